// The wildcard matcher. It runs once per entry and pattern of every search,
// so it neither allocates nor copies: case is folded through a table as the
// bytes are compared.

#include <array>
#include <cstddef>
#include <cstring>

#include "search/name_patterns.h"

namespace jex {

namespace {

constexpr std::array<unsigned char, 256> make_fold_table() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
  }
  return t;
}

constexpr std::array<unsigned char, 256> kFold = make_fold_table();

using Byte = unsigned char;

// True when the |n| pattern bytes at |p| (no '*' among them) fit the text
// at |t|, which must have at least |n| bytes left.
inline bool segment_fits(const Byte* t, const Byte* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '?' && kFold[p[i]] != kFold[t[i]]) return false;
  }
  return true;
}

// The leftmost position from |t| on (at most |last|) where the segment
// fits, or nullptr.
inline const Byte* find_segment(const Byte* t, const Byte* last, const Byte* p,
                                size_t n) {
  if (p[0] == '?') {
    for (; t <= last; ++t) {
      if (segment_fits(t, p, n)) return t;
    }
    return nullptr;
  }
  // Skip quickly to the candidates whose first byte fits.
  const Byte first = kFold[p[0]];
  for (; t <= last; ++t) {
    if (kFold[*t] == first && segment_fits(t + 1, p + 1, n - 1)) return t;
  }
  return nullptr;
}

}  // namespace

int wildcard_match(const char* text, const char* pattern) {
  const Byte* t = reinterpret_cast<const Byte*>(text);
  const Byte* const end = t + std::strlen(text);
  const Byte* p = reinterpret_cast<const Byte*>(pattern);
  bool after_star = false;
  for (;;) {
    if (*p == '*') {
      after_star = true;
      while (*p == '*') ++p;
    }
    if (*p == '\0') return (after_star || t == end) ? 1 : 0;

    const Byte* segment = p;
    while (*p != '\0' && *p != '*') ++p;
    const size_t n = static_cast<size_t>(p - segment);
    const size_t left = static_cast<size_t>(end - t);
    if (n > left) return 0;

    if (*p == '\0') {
      // The last segment must end where the text ends; after a '*' the
      // leftmost fit that does so is the one at the very end.
      if (after_star) {
        t = end - n;
      } else if (n != left) {
        return 0;
      }
      return segment_fits(t, segment, n) ? 1 : 0;
    }
    if (after_star) {
      t = find_segment(t, end - n, segment, n);
      if (t == nullptr) return 0;
    } else if (!segment_fits(t, segment, n)) {
      return 0;
    }
    t += n;
    after_star = false;
  }
}

}  // namespace jex
