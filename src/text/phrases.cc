#include "text/phrases.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "base/fields.h"
#include "base/mutex.h"
#include "base/utf8.h"
#include "text/folded_phrase.h"

namespace jex {

namespace {

inline unsigned char fold(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

inline unsigned char other_case(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  return c;
}

// Value of one escape digit: decimal digits count their value, anything
// else its upper-cased code minus 55 (so A-F give 10-15).
int digit_value(char c) {
  unsigned char u = fold(static_cast<unsigned char>(c));
  return (u >= '0' && u <= '9') ? u - '0' : u - 55;
}

bool equal_nocase(const unsigned char* a, const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The empty phrase sits at the first zero byte of the line.
int find_empty(const char* line, int length) {
  const void* zero = memchr(line, '\0', static_cast<size_t>(length) + 1);
  return static_cast<int>(static_cast<const char*>(zero) - line);
}

// Walks the positions of one byte value through a range with memchr.
struct CandidateScan {
  CandidateScan(unsigned char v, const char* from, const char* end)
      : value(v), at(nullptr), end_(end) {
    find(from);
  }
  // Moves on when the current candidate is |p| (or lies before it).
  void advance_past(const char* p) {
    if (at != nullptr && at <= p) find(p + 1);
  }
  unsigned char value;
  const char* at;  // the current candidate, or nullptr when there is none

 private:
  void find(const char* from) {
    at = from < end_ ? static_cast<const char*>(memchr(
                           from, value, static_cast<size_t>(end_ - from)))
                     : nullptr;
  }
  const char* end_;
};

}  // namespace

void split_phrases(const std::string& text, std::string* phrase_1,
                   std::string* phrase_2, int* and_mode, int* or_mode) {
  *and_mode = 0;
  *or_mode = 0;
  phrase_1->clear();
  phrase_2->clear();
  char separator;
  if (count_fields(text.c_str(), '|') > 1) {
    *or_mode = 1;
    separator = '|';
  } else if (count_fields(text.c_str(), '&') > 1) {
    *and_mode = 1;
    separator = '&';
  } else {
    *phrase_1 = text.substr(0, text.find('\0'));
    return;
  }
  // Fields are the stretches between separators; only the first two count.
  const size_t first_end = text.find(separator);
  *phrase_1 = text.substr(0, first_end);
  const size_t second_end = text.find(separator, first_end + 1);
  *phrase_2 = text.substr(first_end + 1, second_end == std::string::npos
                                             ? std::string::npos
                                             : second_end - first_end - 1);
}

void decode_phrase(std::string* phrase) {
  if (phrase->empty()) return;
  const std::string copy = *phrase;
  std::string& out = *phrase;
  out.clear();
  int digits_read = -1;  // -1: not in a byte; else digits of the byte so far
  int high = 0;
  for (const char* p = copy.c_str(); *p != '\0'; ++p) {
    if (*p == '$') {
      digits_read = 0;  // starts a byte, or starts the current one again
    } else if (digits_read == 0) {
      high = digit_value(*p);
      digits_read = 1;
    } else if (digits_read == 1) {
      const char byte =
          static_cast<char>(((high << 4) | digit_value(*p)) & 0xff);
      if (byte == '\0') break;  // a decoded zero byte ends the phrase
      out.push_back(byte);
      digits_read = -1;
    } else if (p[0] == '\\' && p[1] == '$') {
      out.push_back('$');
      ++p;
    } else {
      out.push_back(*p);
    }
  }
}

int find_phrase_exact(const char* line, int length, const char* phrase) {
  size_t m = strlen(phrase);
  if (m == 0) return find_empty(line, length);
  if (m > static_cast<size_t>(length)) return -1;
  const char* last = line + (length - m);  // last possible start
  for (const char* p = line; p <= last; ++p) {
    p = static_cast<const char*>(
        memchr(p, phrase[0], static_cast<size_t>(last - p) + 1));
    if (p == nullptr) return -1;
    if (memcmp(p + 1, phrase + 1, m - 1) == 0) {
      return static_cast<int>(p - line);
    }
  }
  return -1;
}

namespace {

// The case-free search with only A-Z and a-z folded, byte by byte.
int find_ascii_nocase(const char* line, int length, const char* phrase) {
  size_t m = strlen(phrase);
  if (m == 0) return find_empty(line, length);
  if (m > static_cast<size_t>(length)) return -1;
  const auto* want = reinterpret_cast<const unsigned char*>(phrase);
  const char* end = line + (length - m) + 1;  // past the last possible start
  // The next candidate of each case of the first byte; a scan starts again
  // only past the candidate it found, so no byte is scanned twice.
  CandidateScan a{want[0], line, end};
  CandidateScan b{other_case(want[0]), line, end};
  for (;;) {
    const char* p = a.at;
    if (b.value != a.value && (p == nullptr || (b.at && b.at < p))) p = b.at;
    if (p == nullptr) return -1;
    if (equal_nocase(reinterpret_cast<const unsigned char*>(p) + 1, want + 1,
                     m - 1)) {
      return static_cast<int>(p - line);
    }
    a.advance_past(p);
    if (b.value != a.value) b.advance_past(p);
  }
}

}  // namespace

int byte_rarity(unsigned char c, bool nocase) {
  // Letters from the most to the least common in English text and code.
  static const char kLetters[] = "etaoinsrhldcumfpgwybvkxjqz";
  const bool capital = c >= 'A' && c <= 'Z';
  unsigned char lower = capital ? c + 32 : c;
  if (const char* at = strchr(kLetters, lower); at != nullptr && lower != 0) {
    const int rank = static_cast<int>(at - kLetters);
    return capital && !nocase ? 41 + rank : 10 + rank;
  }
  if (c == ' ') return 0;
  if (c == '\n' || c == '\t' || c == '\r') return 5;
  if (c >= '0' && c <= '9') return 20;
  if (c < 32 || c >= 127) return 60;
  return 40;  // punctuation
}

namespace {

// Offsets of the two rarest bytes of the |m| bytes of |want| (the same
// offset twice for a single byte).
void rarest_offsets(const unsigned char* want, size_t m, bool nocase,
                    size_t* k1, size_t* k2) {
  auto rarity = [nocase](unsigned char c) { return byte_rarity(c, nocase); };
  *k1 = 0;
  for (size_t i = 1; i < m; ++i) {
    if (rarity(want[i]) > rarity(want[*k1])) *k1 = i;
  }
  *k2 = *k1;
  for (size_t i = 0; i < m; ++i) {
    if (i == *k1) continue;
    if (*k2 == *k1 || rarity(want[i]) > rarity(want[*k2])) *k2 = i;
  }
}

// The rank from which a byte is rare enough that memchr, which stops only
// at it, outruns testing every start.
constexpr int kRareRank = 41;

// The leftmost start s in [0, starts) where |want| matches as it is, found
// by stopping only where its byte at |k| stands.
int find_by_rare_byte(const unsigned char* data, size_t starts,
                      const unsigned char* want, size_t m, size_t k) {
  const unsigned char* end = data + k + starts;  // past the last candidate
  for (const unsigned char* at = data + k; at < end; ++at) {
    at = static_cast<const unsigned char*>(
        memchr(at, want[k], static_cast<size_t>(end - at)));
    if (at == nullptr) return -1;
    if (memcmp(at - k, want, m) == 0) return static_cast<int>(at - k - data);
  }
  return -1;
}

// What a block scan looks for: the phrase, and the two bytes (each in one
// or two forms) at the offsets k1 and k2 that pick the candidates.
#if defined(__x86_64__) && defined(__GNUC__)
// The candidates among 32 starts from |at|: bit i is set when start at + i
// has the two probed bytes (either case of them with |kNocase|). With
// |kWatch|, |*loaded| receives the bytes at offset k1 of these starts.
template <bool kNocase, bool kWatch>
__attribute__((target("avx2"))) inline unsigned candidates_avx2(
    const unsigned char* data, size_t at, const BlockProbe& p, __m256i va1,
    __m256i va2, __m256i vb1, __m256i vb2, __m256i* loaded) {
  const __m256i x =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + p.k1));
  const __m256i y =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + p.k2));
  if constexpr (kWatch) *loaded = x;
  __m256i hit_a = _mm256_cmpeq_epi8(x, va1);
  __m256i hit_b = _mm256_cmpeq_epi8(y, vb1);
  if (kNocase) {
    hit_a = _mm256_or_si256(hit_a, _mm256_cmpeq_epi8(x, va2));
    hit_b = _mm256_or_si256(hit_b, _mm256_cmpeq_epi8(y, vb2));
  }
  return static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_and_si256(hit_a, hit_b)));
}

// Sixty-four starts a round, on machines that have AVX2. Moves |*s| on
// while fewer than |starts| and returns the first match, or -1. With
// |kWatch|, sets |*wide| when a byte at offset k1 of a start it tested,
// or of one up to 63 starts further, is 0x80 or above: one test for every
// 64 bytes, which keeps the scan as fast as without it.
template <bool kNocase, bool kWatch>
__attribute__((target("avx2"))) int scan_avx2(const unsigned char* data,
                                              size_t starts,
                                              const BlockProbe& p, size_t* s,
                                              bool* wide) {
  const __m256i va1 = _mm256_set1_epi8(static_cast<char>(p.a1));
  const __m256i va2 = _mm256_set1_epi8(static_cast<char>(p.a2));
  const __m256i vb1 = _mm256_set1_epi8(static_cast<char>(p.b1));
  const __m256i vb2 = _mm256_set1_epi8(static_cast<char>(p.b2));
  for (; *s + 64 <= starts; *s += 64) {
    __m256i x_low, x_high;
    const uint64_t low = candidates_avx2<kNocase, kWatch>(data, *s, p, va1, va2,
                                                          vb1, vb2, &x_low);
    const uint64_t high = candidates_avx2<kNocase, kWatch>(
        data, *s + 32, p, va1, va2, vb1, vb2, &x_high);
    if constexpr (kWatch) {
      if (_mm256_movemask_epi8(_mm256_or_si256(x_low, x_high)) != 0) {
        *wide = true;
      }
    }
    for (uint64_t mask = low | (high << 32); mask != 0; mask &= mask - 1) {
      const size_t at = *s + static_cast<size_t>(__builtin_ctzll(mask));
      if (p.matches(data + at)) return static_cast<int>(at);
    }
  }
  for (; *s + 32 <= starts; *s += 32) {
    __m256i x;
    unsigned mask =
        candidates_avx2<kNocase, kWatch>(data, *s, p, va1, va2, vb1, vb2, &x);
    if constexpr (kWatch) {
      if (_mm256_movemask_epi8(x) != 0) *wide = true;
    }
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = *s + static_cast<size_t>(__builtin_ctz(mask));
      if (p.matches(data + at)) return static_cast<int>(at);
    }
  }
  return -1;
}

bool have_avx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

bool any_wide_byte(const unsigned char* data, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (data[i] >= 0x80) return true;
  }
  return false;
}

// The leftmost start s in [0, n - m] where the probe's phrase matches,
// with or without case. Candidates are the starts whose two rarest bytes match;
// many starts are tested at once where the machine can. When |wide| is given
// (only without case), it is set if a byte at 0x80 or above lies before
// the match, or anywhere when there is none; it may be set for one a
// little further on too.
int find_block(const unsigned char* data, size_t n, const BlockProbe& p,
               bool* wide = nullptr) {
  const size_t m = p.m;
  const bool nocase = p.nocase;
  if (m == 0 || m > n) {
    if (wide != nullptr) *wide = any_wide_byte(data, 0, n);
    return -1;
  }
  if (p.by_rare_byte)
    return find_by_rare_byte(data, n - m + 1, p.want, m, p.k1);
  // Bytes s + k .. s + k + 15 (or 31) lie inside the data while s + 15 (or
  // 31) is a start.
  const size_t starts = n - m + 1;
  size_t s = 0;
  bool seen_wide = false;
  // The bytes the scans below do not pass: those before offset k1, and
  // those after the last start's byte at k1 when nothing is found.
  auto result = [&](int found) {
    if (wide != nullptr) {
      const size_t limit = found < 0 ? n : static_cast<size_t>(found);
      *wide = seen_wide || any_wide_byte(data, 0, std::min(p.k1, limit)) ||
              (found < 0 && any_wide_byte(data, starts + p.k1, n));
    }
    return found;
  };
#if defined(__x86_64__) && defined(__GNUC__)
  if (have_avx2()) {
    const int found =
        !nocase ? scan_avx2<false, false>(data, starts, p, &s, nullptr)
        : wide != nullptr
            ? scan_avx2<true, true>(data, starts, p, &s, &seen_wide)
            : scan_avx2<true, false>(data, starts, p, &s, nullptr);
    if (found >= 0) return result(found);
  }
#endif
#ifdef __SSE2__
  const __m128i va1 = _mm_set1_epi8(static_cast<char>(p.a1));
  const __m128i va2 = _mm_set1_epi8(static_cast<char>(p.a2));
  const __m128i vb1 = _mm_set1_epi8(static_cast<char>(p.b1));
  const __m128i vb2 = _mm_set1_epi8(static_cast<char>(p.b2));
  for (; s + 16 <= starts; s += 16) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s + p.k1));
    const __m128i y =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + s + p.k2));
    if (wide != nullptr && _mm_movemask_epi8(x) != 0) seen_wide = true;
    const __m128i hit = _mm_and_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, va1), _mm_cmpeq_epi8(x, va2)),
        _mm_or_si128(_mm_cmpeq_epi8(y, vb1), _mm_cmpeq_epi8(y, vb2)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    while (mask != 0) {
      const size_t at = s + static_cast<size_t>(__builtin_ctz(mask));
      if (p.matches(data + at)) return result(static_cast<int>(at));
      mask &= mask - 1;
    }
  }
#endif
  for (; s < starts; ++s) {
    const unsigned char x = data[s + p.k1], y = data[s + p.k2];
    seen_wide |= x >= 0x80;
    if ((x == p.a1 || x == p.a2) && (y == p.b1 || y == p.b2) &&
        p.matches(data + s)) {
      return result(static_cast<int>(s));
    }
  }
  return result(-1);
}

// How a case-free phrase is matched. Most phrases are plain ASCII and keep
// the byte search: it is exact unless a character of several bytes can
// fold to one of their letters (long s to S, the Kelvin sign to K, dotless
// i to I), and such a character is looked for first. A phrase that holds a
// letter beyond ASCII is matched character by character.
enum class FoldKind {
  kBytes,    // the byte search with A-Z folded is exact
  kWatch,    // the byte search, unless the text holds a watched character
  kUnicode,  // character by character
};

std::string_view text_of(const char* data, int length) {
  return std::string_view(data, static_cast<size_t>(length));
}

// Which ASCII letters some character beyond ASCII folds to (long s to S,
// the Kelvin sign to K, dotless i to I).
struct WideVariants {
  bool of[128] = {};
  WideVariants() {
    for (char32_t c = 'A'; c <= 'Z'; ++c) {
      char32_t variants[kMaxCaseVariants];
      of[c] = of[c + 32] = case_variants(c, variants) > 2;
    }
  }
};

const WideVariants& wide_variants() {
  static const WideVariants table;
  return table;
}

// The |m| bytes of a phrase that is not valid UTF-8 are matched as bytes:
// its letters beyond ASCII are not known.
FoldKind fold_kind(const char* phrase, size_t m) {
  const std::string_view text(phrase, m);
  const WideVariants& wide = wide_variants();
  FoldKind kind = FoldKind::kBytes;
  for (size_t i = 0; i < m;) {
    const unsigned char b = static_cast<unsigned char>(phrase[i]);
    if (b < 0x80) {
      if (wide.of[b] && kind == FoldKind::kBytes) kind = FoldKind::kWatch;
      ++i;
      continue;
    }
    char32_t c;
    const size_t n = decode_code_point(text, i, &c);
    if (n == 0) return FoldKind::kBytes;
    char32_t variants[kMaxCaseVariants];
    if (case_variants(c, variants) > 1) kind = FoldKind::kUnicode;
    i += n;
  }
  return kind;
}

// How a case-free phrase is matched, worked out once per phrase: its
// fold kind, and for any but kBytes the phrase as case-free characters.
struct CaseFreeForm {
  FoldKind kind = FoldKind::kBytes;
  std::shared_ptr<const FoldedPhrase> folded;
};

CaseFreeForm case_free_form(const char* phrase, size_t m) {
  CaseFreeForm form;
  form.kind = fold_kind(phrase, m);
  if (form.kind != FoldKind::kBytes) {
    form.folded = std::make_shared<FoldedPhrase>(std::string_view(phrase, m));
  }
  return form;
}

// The forms of the phrases one thread was given.
struct FormCache {
  // Looked up by the phrase's bytes without making a string of them.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  // A list of phrases may be long; a cache that has grown this large is
  // emptied rather than grown further.
  static constexpr size_t kMostForms = 4096;
  std::unordered_map<std::string, CaseFreeForm, Hash, std::equal_to<>> forms;
};

// This thread's cache. The thread keeps only a plain pointer (a
// thread_local with a destructor ends the process when its first use is
// refused memory); the caches are kept in one list for the process.
FormCache& thread_form_cache() {
  thread_local FormCache* cache = nullptr;
  if (cache == nullptr) {
    static auto* mutex = new Mutex;
    static auto* all = new std::vector<std::unique_ptr<FormCache>>;
    auto made = std::make_unique<FormCache>();
    MutexLock lock(mutex);
    all->push_back(std::move(made));
    cache = all->back().get();
  }
  return *cache;
}

// The form of |phrase|, worked out once, not once a file or a line: each
// thread keeps the forms of the phrases it was given (a run searches for
// one or two, or for a list of any length).
const CaseFreeForm& cached_form(const char* phrase, size_t m) {
  FormCache& cache = thread_form_cache();
  const std::string_view wanted(phrase, m);
  if (auto found = cache.forms.find(wanted); found != cache.forms.end()) {
    return found->second;
  }
  if (cache.forms.size() >= FormCache::kMostForms) cache.forms.clear();
  // Inserted whole or not at all, when memory is refused.
  CaseFreeForm form = case_free_form(phrase, m);
  return cache.forms.emplace(std::string(wanted), std::move(form))
      .first->second;
}

// The leftmost case-free occurrence of a phrase of |m| bytes (m > 0) in
// |length| bytes of |data|, its form being |form|. |ascii_find(wide)|
// gives it with A-Z folded only; when |wide| is not null it also tells
// whether a byte at 0x80 or above may lie before what it found (or
// anywhere, when nothing).
template <typename AsciiFind>
int find_folded(const char* data, int length, size_t m,
                const CaseFreeForm& form, AsciiFind ascii_find) {
  if (form.kind == FoldKind::kBytes) return ascii_find(nullptr);
  const std::string_view text = text_of(data, length);
  size_t from = 0;
  if (form.kind == FoldKind::kWatch) {
    bool wide = true;
    const int found = ascii_find(&wide);
    if (!wide) return found;
    const size_t limit = found < 0 ? text.size() : static_cast<size_t>(found);
    const size_t watched = form.folded->first_wide_variant(text, limit);
    if (watched == limit) return found;
    // An occurrence that holds a watched character starts at most m - 1
    // bytes before the first one; none that starts earlier is all ASCII,
    // or the byte search would have found it before that character.
    from = watched >= m - 1 ? watched - (m - 1) : 0;
  }
  return form.folded->find(text, from);
}

}  // namespace

bool BlockProbe::matches(const unsigned char* at) const {
  return nocase ? equal_nocase(at, want, m) : memcmp(at, want, m) == 0;
}

void prepare_block_probe(const char* phrase, bool nocase, BlockProbe* p) {
  const auto* want = reinterpret_cast<const unsigned char*>(phrase);
  const size_t m = strlen(phrase);
  *p = BlockProbe{};
  p->want = want;
  p->m = m;
  p->nocase = nocase;
  if (m == 0) return;
  rarest_offsets(want, m, nocase, &p->k1, &p->k2);
  p->by_rare_byte = !nocase && byte_rarity(want[p->k1], false) >= kRareRank;
  p->a1 = want[p->k1];
  p->b1 = want[p->k2];
  p->a2 = nocase ? other_case(p->a1) : p->a1;
  p->b2 = nocase ? other_case(p->b1) : p->b1;
  if (!nocase) return;
  // A probe is prepared for every file: the form is worked out once.
  const CaseFreeForm& form = cached_form(phrase, m);
  p->fold = static_cast<unsigned char>(form.kind);
  p->folded = form.folded;
}

int find_with_probe(const char* data, int length, const BlockProbe& p) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  const size_t n = static_cast<size_t>(length);
  if (!p.nocase) return find_block(bytes, n, p);
  const CaseFreeForm form{static_cast<FoldKind>(p.fold), p.folded};
  return find_folded(data, length, p.m, form,
                     [&](bool* wide) { return find_block(bytes, n, p, wide); });
}

int find_phrase_exact_block(const char* data, int length, const char* phrase) {
  BlockProbe probe;
  prepare_block_probe(phrase, false, &probe);
  return find_with_probe(data, length, probe);
}

int find_phrase_nocase(const char* line, int length, const char* phrase) {
  const size_t m = strlen(phrase);
  if (m == 0) return find_empty(line, length);
  // Lines are short: the byte search leaves the look for wider characters
  // to the caller.
  return find_folded(line, length, m, cached_form(phrase, m), [&](bool*) {
    return find_ascii_nocase(line, length, phrase);
  });
}

int find_phrase_nocase_block(const char* data, int length, const char* phrase) {
  BlockProbe probe;
  prepare_block_probe(phrase, true, &probe);
  return find_with_probe(data, length, probe);
}

int phrase_match_bytes(const char* line, int length, int at, const char* phrase,
                       bool nocase) {
  const size_t m = strlen(phrase);
  if (!nocase || m == 0) return static_cast<int>(m);
  const CaseFreeForm& form = cached_form(phrase, m);
  if (form.kind == FoldKind::kBytes) return static_cast<int>(m);
  const int end = form.folded->match_end(text_of(line, length), at);
  return end < 0 ? static_cast<int>(m) : end - at;
}

int phrase_span(const char* phrase, bool nocase) {
  const size_t m = strlen(phrase);
  if (!nocase || m == 0) return static_cast<int>(m);
  const CaseFreeForm& form = cached_form(phrase, m);
  if (form.kind == FoldKind::kBytes) return static_cast<int>(m);
  return static_cast<int>(form.folded->span());
}

}  // namespace jex
