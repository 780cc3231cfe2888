#include "text/literal_set_scan.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "text/phrases.h"

namespace jex {
namespace {

unsigned char lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

unsigned char upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace

void LiteralSetScan::reset(const std::vector<std::string>& texts, bool nocase) {
  texts_ = texts;
  nocase_ = nocase;
  probes_.clear();
  reach_ = 0;
  for (const std::string& text : texts_) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    auto rarity = [&](size_t k) { return byte_rarity(t[k], nocase); };
    size_t k1 = 0;
    for (size_t j = 1; j < text.size(); ++j) {
      if (rarity(j) > rarity(k1)) k1 = j;
    }
    size_t k2 = k1 == 0 && text.size() > 1 ? 1 : 0;
    for (size_t j = 0; j < text.size(); ++j) {
      if (j != k1 && rarity(j) > rarity(k2)) k2 = j;
    }
    Probe p{k1, k2, t[k1], t[k1], t[k2], t[k2]};
    if (nocase) {
      p.a1 = lower(t[k1]);
      p.a2 = upper(t[k1]);
      p.b1 = lower(t[k2]);
      p.b2 = upper(t[k2]);
    }
    probes_.push_back(p);
    reach_ = std::max({reach_, k1, k2});
  }
}

bool LiteralSetScan::occurs(size_t i, const unsigned char* data, size_t length,
                            size_t start) const {
  const std::string& t = texts_[i];
  if (start + t.size() > length) return false;
  const auto* want = reinterpret_cast<const unsigned char*>(t.data());
  if (!nocase_) return memcmp(data + start, want, t.size()) == 0;
  for (size_t j = 0; j < t.size(); ++j) {
    if (lower(data[start + j]) != lower(want[j])) return false;
  }
  return true;
}

bool LiteralSetScan::any_at(const unsigned char* data, size_t length,
                            size_t start) const {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (occurs(i, data, length, start)) return true;
  }
  return false;
}

size_t LiteralSetScan::find(const char* text, size_t length) const {
  const auto* data = reinterpret_cast<const unsigned char*>(text);
  const size_t count = probes_.size();
  size_t s = 0;
  if (count > 0 && length >= 16 + reach_) {
    __m128i a1[16], a2[16], b1[16], b2[16];
    for (size_t i = 0; i < count; ++i) {
      a1[i] = _mm_set1_epi8(static_cast<char>(probes_[i].a1));
      a2[i] = _mm_set1_epi8(static_cast<char>(probes_[i].a2));
      b1[i] = _mm_set1_epi8(static_cast<char>(probes_[i].b1));
      b2[i] = _mm_set1_epi8(static_cast<char>(probes_[i].b2));
    }
    // Sixteen starts a round, while every probed byte of them is held.
    for (; s + 16 + reach_ <= length; s += 16) {
      __m128i any = _mm_setzero_si128();
      for (size_t i = 0; i < count; ++i) {
        const __m128i x = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(data + s + probes_[i].k1));
        const __m128i y = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(data + s + probes_[i].k2));
        const __m128i first =
            _mm_or_si128(_mm_cmpeq_epi8(x, a1[i]), _mm_cmpeq_epi8(x, a2[i]));
        const __m128i second =
            _mm_or_si128(_mm_cmpeq_epi8(y, b1[i]), _mm_cmpeq_epi8(y, b2[i]));
        any = _mm_or_si128(any, _mm_and_si128(first, second));
      }
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(any));
           mask != 0; mask &= mask - 1) {
        const size_t start = s + static_cast<size_t>(__builtin_ctz(mask));
        if (any_at(data, length, start)) return start;
      }
    }
  }
  for (; s < length; ++s) {
    if (any_at(data, length, s)) return s;
  }
  return length;
}

}  // namespace jex
