#ifndef JEX_BASE_UTF8_H_
#define JEX_BASE_UTF8_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace jex {

// Names on POSIX are bytes; most are UTF-8. Where a name is valid UTF-8,
// patterns, case folding and layout widths work per character; where it is
// not, they keep working per byte, so that no name becomes unmatchable.

// True when |text| is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Pure ASCII is valid.
bool is_valid_utf8(std::string_view text);

// True when every byte of |text| is below 0x80.
bool is_ascii(std::string_view text);

// Decodes the character at |text[*pos]| of a valid UTF-8 text and moves
// |*pos| past it.
char32_t next_code_point(std::string_view text, size_t* pos);

// Bytes of the well-formed UTF-8 sequence at |text[pos]|, with its
// character in |*c|; 0 (and |*c| untouched) when the bytes there start
// none, or |pos| is at the end.
size_t decode_code_point(std::string_view text, size_t pos, char32_t* c);

// Writes the UTF-8 form of the character |c| (at most U+10FFFF, not a
// surrogate) to |out|, which has room for 4 bytes; returns its length.
size_t encode_code_point(char32_t c, char* out);

// The case-free form of |c|, the same for every script: Unicode's simple
// case folding, then the simple upper-case mapping of that. Letters fold
// to their capital (a to A, e-acute to E-acute, sigma and final sigma to
// Sigma); the Kelvin sign folds to K, long s to S and dotless i to I,
// while the dotted capital I folds only to itself. Characters without case
// are themselves. One fixed table, no locale. Characters of one and two
// bytes in UTF-8 (below U+0800) are looked up directly, the rest searched.
inline char32_t fold_case(char32_t c);

// The case-free form of every character below U+0800, by character.
extern const std::array<char16_t, 0x800> kLowCaseFolds;
// fold_case of a character at U+0800 or above.
char32_t fold_case_high(char32_t c);

inline char32_t fold_case(char32_t c) {
  return c < 0x800 ? kLowCaseFolds[c] : fold_case_high(c);
}

// The most characters that share one case-free form.
constexpr size_t kMaxCaseVariants = 4;

// Fills |out| with every character whose case-free form is that of |c|,
// |c| among them, and returns how many there are (1 to kMaxCaseVariants).
size_t case_variants(char32_t c, char32_t out[kMaxCaseVariants]);

// True when |a| and |b| are equal without regard to case: per character
// with fold_case when both are valid UTF-8, else per byte with only a-z
// folded.
bool equal_fold(std::string_view a, std::string_view b);

// Characters in |text|: code points when it is valid UTF-8, else bytes.
size_t count_characters(std::string_view text);

// Bytes taken by the first |n| characters of |text| (as counted by
// count_characters); the whole text when it holds fewer.
size_t prefix_bytes(std::string_view text, size_t n);

}  // namespace jex

#endif  // JEX_BASE_UTF8_H_
