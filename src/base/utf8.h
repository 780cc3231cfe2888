#ifndef JEX_BASE_UTF8_H_
#define JEX_BASE_UTF8_H_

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

// The case-free form of |c|: the upper-case letter for the Latin letters
// (ASCII, Latin-1 Supplement, Latin Extended-A), Greek and Cyrillic; every
// other character is itself. Fixed tables, no locale.
char32_t fold_case(char32_t c);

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
