/*
 * Decodes, checks and encodes UTF-8 and compares text without regard to case. Validation is a run
 * of strict decodes, each starting where the last one ended; next_code_point skips those checks,
 * so the functions here call it only once is_valid_utf8 has passed the text. Folding reads a
 * direct table below U+0800 and binary-searches the sorted fold list above it. Text that is not
 * valid UTF-8 is compared, counted and cut by bytes.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace jex {

namespace {

// Length of the sequence that |lead| starts, or 0 for a byte that starts
// none.
size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 only values above
  // U+10FFFF, so they count as no lead at all.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

struct CaseFold {
  char32_t from, to;
};

// Members fill from the front; a zero ends the list when there are fewer than kMaxCaseVariants.
struct CaseClass {
  char32_t folded;
  char32_t members[kMaxCaseVariants];
};

#include "base/case_table.inc"

}  // namespace

bool is_ascii(std::string_view text) {
  // Eight bytes at a time: a line is mostly read whole.
  const char* p = text.data();
  size_t n = text.size();
  uint64_t any = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // Copied rather than read through a cast pointer, since |p| may have any alignment.
    memcpy(&word, p, sizeof word);
    any |= word;
  }
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ULL) == 0;
}

size_t decode_code_point(std::string_view text, size_t pos, char32_t* c) {
  if (pos >= text.size()) return 0;
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  const size_t n = sequence_length(lead);
  if (n == 0 || pos + n > text.size()) return 0;
  // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For C3
  // A9, 0x03 moved up by 6 and joined with 0x29 gives U+00E9.
  char32_t value = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[pos + k]);
    if (!is_continuation(next)) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // These ranges depend on both lead and second byte, so sequence_length cannot rule them out.
  // Two-byte forms need no such check, as their leads start at 0xC2.
  if (n >= 3) {
    const unsigned char second = static_cast<unsigned char>(text[pos + 1]);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
  }
  *c = value;
  return n;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  char32_t c;
  while (i < text.size()) {
    const size_t n = decode_code_point(text, i, &c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

char32_t next_code_point(std::string_view text, size_t* pos) {
  const unsigned char lead = static_cast<unsigned char>(text[*pos]);
  size_t n = sequence_length(lead);
  // Moving on by at least one byte keeps callers' loops finite. |*pos| must be below the size.
  if (n == 0 || *pos + n > text.size()) n = 1;  // not valid: one byte
  char32_t c = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    c = (c << 6) | (static_cast<unsigned char>(text[*pos + k]) & 0x3F);
  }
  *pos += n;
  return c;
}

size_t encode_code_point(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  size_t n = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  static const unsigned char kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
  // Filled from the back, because the low six bits belong to the last byte. U+00E9 writes 0xA9
  // first, leaving 3, which makes the lead 0xC3.
  for (size_t k = n - 1; k > 0; --k) {
    out[k] = static_cast<char>(0x80 | (c & 0x3F));
    c >>= 6;
  }
  out[0] = static_cast<char>(kLead[n] | c);
  return n;
}

namespace {

// The folds of the table below U+0800 laid out by character.
constexpr std::array<char16_t, 0x800> low_case_folds() {
  std::array<char16_t, 0x800> out{};
  for (char32_t c = 0; c < 0x800; ++c) out[c] = static_cast<char16_t>(c);
  for (const CaseFold& f : kCaseFolds) {
    // Stopping here relies on the list being in ascending order of |from|, as does the search in
    // fold_case_high.
    if (f.from >= 0x800) break;
    out[f.from] = static_cast<char16_t>(f.to);
  }
  return out;
}

constexpr bool low_folds_fit_16_bits() {
  for (const CaseFold& f : kCaseFolds) {
    if (f.from < 0x800 && f.to > 0xFFFF) return false;
  }
  return true;
}
// Guards the narrowing cast in low_case_folds: a fold target may lie beyond the table, as U+2C6F
// does for U+0250, but must fit in 16 bits.
static_assert(low_folds_fit_16_bits());

}  // namespace

// Built at compile time, so initializers of other static objects can already fold.
constinit const std::array<char16_t, 0x800> kLowCaseFolds = low_case_folds();

char32_t fold_case_high(char32_t c) {
  const CaseFold* end = kCaseFolds + std::size(kCaseFolds);
  const CaseFold* at = std::lower_bound(
      kCaseFolds, end, c,
      [](const CaseFold& f, char32_t value) { return f.from < value; });
  return at != end && at->from == c ? at->to : c;
}

size_t case_variants(char32_t c, char32_t out[kMaxCaseVariants]) {
  const char32_t folded = fold_case(c);
  const CaseClass* end = kCaseClasses + std::size(kCaseClasses);
  const CaseClass* at = std::lower_bound(
      kCaseClasses, end, folded,
      [](const CaseClass& k, char32_t value) { return k.folded < value; });
  // A character without a class is its own only variant.
  if (at == end || at->folded != folded) {
    out[0] = c;
    return 1;
  }
  size_t n = 0;
  while (n < kMaxCaseVariants && at->members[n] != 0) {
    out[n] = at->members[n];
    ++n;
  }
  return n;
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
      // Bytes from 0x80 up must match exactly; fold_case would take them for the characters U+0080
      // to U+00FF and fold 0xE9 to 0xC9.
      if (x != y && (x >= 0x80 || y >= 0x80 || fold_case(x) != fold_case(y))) {
        return false;
      }
    }
    return true;
  }
  // Sizes are not compared here, since equal characters may differ in length: the Kelvin sign
  // takes three bytes and K one.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = fold_case(next_code_point(a, &i));
    const char32_t y = fold_case(next_code_point(b, &j));
    if (x != y) return false;
  }
  // If one text runs out first, the other has characters left over and they differ.
  return i == a.size() && j == b.size();
}

size_t count_characters(std::string_view text) {
  if (is_ascii(text) || !is_valid_utf8(text)) return text.size();
  size_t n = 0;
  for (char c : text) {
    // In valid text each character has exactly one byte that is not a continuation.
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
