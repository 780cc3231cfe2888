#include "text/folded_phrase.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "text/phrases.h"

namespace jex {

static_assert(kMaxCaseVariants <= kMaxScanEnds,
              "every case variant of a letter is looked for at once");

namespace {

// How common the case-free character |c| is in ordinary text: a larger
// rank is a rarer one, on the scale of byte_rarity. Greek and Cyrillic
// letters rank by how often they stand in their languages; other
// characters beyond ASCII count as rare.
int letter_rarity(char32_t c) {
  if (c < 0x80) return byte_rarity(static_cast<unsigned char>(c), true);
  static const char32_t kGreek[] = U"ΑΟΙΕΤΣΝΗΥΡΠΚΜΛΩΓΔΘΧΦΒΞΖΨ";
  static const char32_t kCyrillic[] = U"ОЕАИНТСРВЛКМДПУЯЫЬГЗБЧЙХЖШЮЦЩЭФЪЁ";
  for (const char32_t* list : {kGreek, kCyrillic}) {
    for (int rank = 0; list[rank] != 0; ++rank) {
      if (list[rank] == c) return 10 + rank;
    }
  }
  return 45;
}

// The character at |p[at]| of |n| bytes in |*c| and its size, or 0 when
// no well-formed sequence starts there. ASCII and two-byte characters are
// read here; wider ones by decode_code_point.
inline size_t read_character(std::string_view text, size_t at, char32_t* c) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t b = p[at];
  if (b < 0x80) {
    *c = b;
    return 1;
  }
  if (b >= 0xC2 && b <= 0xDF && at + 1 < text.size() &&
      (p[at + 1] & 0xC0) == 0x80) {
    *c = (static_cast<char32_t>(b & 0x1F) << 6) | (p[at + 1] & 0x3F);
    return 2;
  }
  return decode_code_point(text, at, c);
}

}  // namespace

FoldedPhrase::FoldedPhrase(std::string_view phrase) {
  for (size_t i = 0; i < phrase.size();) {
    char32_t c = 0;
    i += decode_code_point(phrase, i, &c);
    folded_.push_back(fold_case(c));
  }
  // The key letter: the rarest, then the one with the longest shortest
  // variant (its bytes pick fewer places), then the one with fewer variants.
  struct Letter {
    size_t shortest = 4, longest = 0, count = 0;
  };
  auto measure = [](char32_t c) {
    char32_t variants[kMaxCaseVariants];
    Letter letter;
    letter.count = case_variants(c, variants);
    for (size_t k = 0; k < letter.count; ++k) {
      char bytes[4];
      const size_t size = encode_code_point(variants[k], bytes);
      letter.shortest = std::min(letter.shortest, size);
      letter.longest = std::max(letter.longest, size);
    }
    return letter;
  };
  auto better = [&](size_t i, size_t than) {
    const int a = letter_rarity(folded_[i]), b = letter_rarity(folded_[than]);
    if (a != b) return a > b;
    const Letter x = measure(folded_[i]), y = measure(folded_[than]);
    if (x.shortest != y.shortest) return x.shortest > y.shortest;
    return x.count < y.count;
  };
  size_t key = 0;
  for (size_t i = 1; i < folded_.size(); ++i) {
    if (better(i, key)) key = i;
  }
  for (size_t i = 0; i < folded_.size(); ++i) {
    const Letter letter = measure(folded_[i]);
    span_ += letter.longest;
    if (i < key) {
      before_min_ += letter.shortest;
      before_max_ += letter.longest;
    } else if (i == key) {
      key_min_ = letter.shortest;
      key_max_ = letter.longest;
    }
  }
  find_wide_variants();
  char32_t variants[kMaxCaseVariants];
  variant_count_ = static_cast<int>(case_variants(folded_[key], variants));
  for (int k = 0; k < variant_count_; ++k) {
    Variant& v = variants_[k];
    v.size = static_cast<uint8_t>(
        encode_code_point(variants[k], reinterpret_cast<char*>(v.bytes)));
    ends_[k] =
        ByteEnd{v.bytes[v.size - 1],
                v.size > 1 ? v.bytes[v.size - 2] : uint8_t{0}, v.size == 1};
  }
}

void FoldedPhrase::find_wide_variants() {
  bool seen[128] = {};
  for (char32_t letter : folded_) {
    if (letter >= 128 || seen[letter]) continue;
    seen[letter] = true;
    char32_t variants[kMaxCaseVariants];
    const size_t n = case_variants(letter, variants);
    for (size_t k = 0; k < n; ++k) {
      if (variants[k] < 0x80) continue;
      if (wide_count_ == kMaxScanEnds) {
        wide_unscanned_ = true;
        return;
      }
      char bytes[4];
      const size_t size = encode_code_point(variants[k], bytes);
      wide_[wide_count_].assign(bytes, size);
      wide_ends_[wide_count_++] =
          ByteEnd{static_cast<uint8_t>(bytes[size - 1]),
                  static_cast<uint8_t>(bytes[size - 2]), false};
    }
  }
}

size_t FoldedPhrase::first_wide_variant(std::string_view text,
                                        size_t limit) const {
  if (wide_unscanned_) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  // A character that starts before |limit| ends at most 3 bytes later.
  const size_t ends_before = std::min(text.size(), limit + 3);
  for (size_t q = 0;; ++q) {
    q = next_end_of(wide_ends_, wide_count_, p, q, ends_before);
    if (q >= ends_before) return limit;
    for (int k = 0; k < wide_count_; ++k) {
      const std::string& c = wide_[k];
      if (q + 1 < c.size()) continue;
      const size_t at = q + 1 - c.size();
      if (at < limit && memcmp(p + at, c.data(), c.size()) == 0) return at;
    }
  }
}

int FoldedPhrase::match_end(std::string_view text, size_t at) const {
  for (char32_t want : folded_) {
    if (at >= text.size()) return -1;
    char32_t c;
    const size_t n = read_character(text, at, &c);
    if (n == 0 || fold_case(c) != want) return -1;
    at += n;
  }
  return static_cast<int>(at);
}

void FoldedPhrase::try_candidate(std::string_view text, size_t from, size_t q,
                                 const Variant& v, int* best) const {
  if (q + 1 < v.size) return;
  const size_t key_at = q + 1 - v.size;  // where the key letter starts
  if (key_at < from + before_min_ ||
      memcmp(text.data() + key_at, v.bytes, v.size) != 0) {
    return;
  }
  // The letters before the key take between before_min_ and before_max_
  // bytes; each start in that range is tried, the leftmost first.
  const size_t lowest =
      key_at >= from + before_max_ ? key_at - before_max_ : from;
  const size_t highest = key_at - before_min_;
  for (size_t s = lowest; s <= highest; ++s) {
    if (*best >= 0 && s >= static_cast<size_t>(*best)) return;
    if (match_end(text, s) >= 0) {
      *best = static_cast<int>(s);
      return;
    }
  }
}

int FoldedPhrase::find(std::string_view text, size_t from) const {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  // An occurrence whose key letter ends at q starts no earlier than
  // q - reach.
  const size_t reach = before_max_ + key_max_ - 1;
  int best = -1;
  for (size_t q = from + before_min_ + key_min_ - 1;; ++q) {
    q = next_end_of(ends_, variant_count_, p, q, n);
    if (q >= n) return best;
    if (best >= 0 && q >= static_cast<size_t>(best) + reach) return best;
    for (int k = 0; k < variant_count_; ++k) {
      try_candidate(text, from, q, variants_[k], &best);
    }
  }
}

}  // namespace jex
