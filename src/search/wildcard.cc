// The wildcard matcher. It runs once per entry and pattern of every search,
// so it neither allocates nor copies for the common names: case is folded
// through a table as the bytes are compared. A name or pattern that holds
// UTF-8 is matched per character instead, so that '?' stands for one
// character and accented letters fold; a name that is not valid UTF-8
// keeps the byte rules.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/utf8.h"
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

inline char32_t fold_unit(Byte b) { return kFold[b]; }
inline char32_t fold_unit(char32_t c) { return c; }  // folded when decoded

// True when the |n| pattern units at |p| (no '*' among them) fit the text
// at |t|, which must have at least |n| units left.
template <typename Unit>
inline bool segment_fits(const Unit* t, const Unit* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '?' && fold_unit(p[i]) != fold_unit(t[i])) return false;
  }
  return true;
}

// The leftmost position from |t| on (at most |last|) where the segment
// fits, or nullptr.
template <typename Unit>
inline const Unit* find_segment(const Unit* t, const Unit* last, const Unit* p,
                                size_t n) {
  if (p[0] == '?') {
    for (; t <= last; ++t) {
      if (segment_fits(t, p, n)) return t;
    }
    return nullptr;
  }
  // Skip quickly to the candidates whose first unit fits.
  const char32_t first = fold_unit(p[0]);
  for (; t <= last; ++t) {
    if (fold_unit(*t) == first && segment_fits(t + 1, p + 1, n - 1)) return t;
  }
  return nullptr;
}

// The scan over units (bytes, or folded characters): each run of pattern
// between stars is placed leftmost, the last one at the very end.
template <typename Unit>
int match_units(const Unit* t, const Unit* const end, const Unit* p,
                const Unit* const p_end) {
  bool after_star = false;
  for (;;) {
    if (p != p_end && *p == '*') {
      after_star = true;
      while (p != p_end && *p == '*') ++p;
    }
    if (p == p_end) return (after_star || t == end) ? 1 : 0;

    const Unit* segment = p;
    while (p != p_end && *p != '*') ++p;
    const size_t n = static_cast<size_t>(p - segment);
    const size_t left = static_cast<size_t>(end - t);
    if (n > left) return 0;

    if (p == p_end) {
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

// Decodes |text| into folded characters; a stack buffer serves the usual
// name, longer ones spill into |spill|.
struct Decoded {
  char32_t buffer[256];
  std::vector<char32_t> spill;
  const char32_t* data = nullptr;
  size_t size = 0;

  explicit Decoded(std::string_view text) {
    char32_t* out = buffer;
    if (text.size() > std::size(buffer)) {
      spill.resize(text.size());
      out = spill.data();
    }
    size_t pos = 0;
    while (pos < text.size()) {
      out[size++] = fold_case(next_code_point(text, &pos));
    }
    data = out;
  }
};

}  // namespace

int wildcard_match(const char* text, const char* pattern) {
  const std::string_view name(text), pat(pattern);
  if ((!is_ascii(name) || !is_ascii(pat)) && is_valid_utf8(name) &&
      is_valid_utf8(pat)) {
    const Decoded t(name), p(pat);
    return match_units(t.data, t.data + t.size, p.data, p.data + p.size);
  }
  const Byte* t = reinterpret_cast<const Byte*>(name.data());
  const Byte* p = reinterpret_cast<const Byte*>(pat.data());
  return match_units(t, t + name.size(), p, p + pat.size());
}

}  // namespace jex
