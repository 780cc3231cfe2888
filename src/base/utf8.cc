#include "base/utf8.h"

namespace jex {

namespace {

// Length of the sequence that |lead| starts, or 0 for a byte that starts
// none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t n = sequence_length(lead);
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if (!is_continuation(static_cast<unsigned char>(text[i + k]))) {
        return false;
      }
    }
    if (n >= 3) {
      const unsigned char second = static_cast<unsigned char>(text[i + 1]);
      if (lead == 0xE0 && second < 0xA0) return false;  // overlong
      if (lead == 0xED && second > 0x9F) return false;  // surrogate
      if (lead == 0xF0 && second < 0x90) return false;  // overlong
      if (lead == 0xF4 && second > 0x8F) return false;  // above U+10FFFF
    }
    i += n;
  }
  return true;
}

char32_t next_code_point(std::string_view text, size_t* pos) {
  const unsigned char lead = static_cast<unsigned char>(text[*pos]);
  size_t n = sequence_length(lead);
  if (n == 0 || *pos + n > text.size()) n = 1;  // not valid: one byte
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[*pos + k]) & 0x3F);
  }
  *pos += n;
  return c;
}

char32_t fold_case(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
  if (c < 0x100) {
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;  // y with diaeresis
    return c;
  }
  if (c < 0x180) {
    // Latin Extended-A: pairs of upper and lower case side by side.
    if (c <= 0x137) return c & ~char32_t{1};
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    return c;
  }
  if (c >= 0x370 && c < 0x400) {  // Greek
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x3B1 && c <= 0x3CB) return c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    return c;
  }
  if (c >= 0x400 && c < 0x460) {  // Cyrillic
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450) return c - 0x50;
    return c;
  }
  return c;
}

bool equal_fold(std::string_view a, std::string_view b) {
  if (is_ascii(a) && is_ascii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (fold_case(static_cast<unsigned char>(a[i])) !=
          fold_case(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }
  if (!is_valid_utf8(a) || !is_valid_utf8(b)) {
    // Byte rules: only a-z fold.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      const unsigned char x = static_cast<unsigned char>(a[i]);
      const unsigned char y = static_cast<unsigned char>(b[i]);
      if (x != y && (x >= 0x80 || y >= 0x80 || fold_case(x) != fold_case(y))) {
        return false;
      }
    }
    return true;
  }
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = fold_case(next_code_point(a, &i));
    const char32_t y = fold_case(next_code_point(b, &j));
    if (x != y) return false;
  }
  return i == a.size() && j == b.size();
}

size_t count_characters(std::string_view text) {
  if (is_ascii(text) || !is_valid_utf8(text)) return text.size();
  size_t n = 0;
  for (char c : text) {
    if (!is_continuation(static_cast<unsigned char>(c))) ++n;
  }
  return n;
}

size_t prefix_bytes(std::string_view text, size_t n) {
  if (is_ascii(text) || !is_valid_utf8(text)) {
    return n < text.size() ? n : text.size();
  }
  size_t pos = 0;
  for (size_t k = 0; k < n && pos < text.size(); ++k) {
    next_code_point(text, &pos);
  }
  return pos;
}

}  // namespace jex
