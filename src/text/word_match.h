#ifndef JEX_TEXT_WORD_MATCH_H_
#define JEX_TEXT_WORD_MATCH_H_

#include <vector>

#include "text/regex.h"

namespace jex {

// Whole words, as grep -w sees them. A word character is an ASCII letter,
// digit or '_', or a letter or digit written as a well-formed UTF-8
// sequence; every other byte (a stray byte of a broken sequence among
// them) stands between words.

// Whether the character that starts at text[at] (of |length| bytes) is a
// word character; false at the end.
bool word_char_at(const char* text, int length, int at);

// Whether the character that ends just before text[at] is a word
// character; false at the start.
bool word_char_before(const char* text, int length, int at);

// Whether text[begin, end) stands as a whole word: no word character just
// before it or just after it (the text's edges count as none).
bool stands_as_word(const char* text, int length, int begin, int end);

// A line, or a piece of a long one, with what is known of its line around
// it: text[0, size) holds the piece at [begin, end), and before and after
// it bytes of its line beyond its cuts, which only the word test reads.
// text[size] is a zero byte.
struct WordText {
  const char* text = nullptr;
  int size = 0;
  int begin = 0;
  int end = 0;
};

// The first place in [from, until) of |in|'s text where |phrase|
// (NUL-terminated) occurs as a whole word, with or without case; -1 when
// there is none. An occurrence may run on past the piece's end. The
// occurrences are tried left to right, overlapping ones too; an empty
// phrase occurs at every place with no bytes. |*end| receives where the
// occurrence ends.
int find_word_phrase(int case_sensitive, const WordText& in, int from,
                     int until, const char* phrase, int* end);

// The first start in [from, until) of |in|'s text of a match of |steps|
// inside the piece (which the steps read as the whole line) that stands
// as a whole word; -1 when there is none. As grep -w: the starts where a
// match begins are tried left to right; at each, the longest match first,
// then each shorter one that takes bytes; a match of no bytes counts only
// where nothing longer starts. |*end| receives where the match ends.
int find_word_match(const std::vector<PatternStep>& steps, const WordText& in,
                    int from, int until, int* end);

}  // namespace jex

#endif  // JEX_TEXT_WORD_MATCH_H_
