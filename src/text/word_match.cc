/*
 * Finds whole-word occurrences of a phrase or a step pattern. Both searches produce candidate
 * ranges from left to right and pass them to one boundary test, which looks at the character on
 * each side of the range. Pattern steps see only the piece between the cuts, while the boundary
 * test sees the full text, so a word running across a cut is still recognised.
 */
#include "text/word_match.h"

#include <locale.h>
#include <wctype.h>

#include <string_view>

#include "base/utf8.h"
#include "text/phrases.h"

namespace jex {

namespace {

bool ascii_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Letters and digits beyond ASCII, from the system's Unicode character
// classes; without them, the characters that have a case.
bool wide_word_char(char32_t c) {
  // Created on the first call and kept for the life of the process. If the locale is missing, the
  // fallback below rejects characters without case, such as CJK ideographs.
  static const locale_t unicode =
      newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (unicode != static_cast<locale_t>(nullptr)) {
    return iswalnum_l(static_cast<wint_t>(c), unicode) != 0;
  }
  char32_t variants[kMaxCaseVariants];
  return case_variants(c, variants) > 1;
}

// Leaves marked in |at| (indexed by position, length + 1 entries) the
// places where the steps can be walked to their end from the places marked
// in it before; |next| is room for the walk.
void walk_steps(const std::vector<PatternStep>& steps, const char* line,
                int length, int first, std::vector<char>& at,
                std::vector<char>& next) {
  const auto byte = [&](int p) { return static_cast<unsigned char>(line[p]); };
  for (const PatternStep& step : steps) {
    // Positions are kept as a set, so all partial matches advance together without backtracking.
    // If no position survives a step, the set stays empty through the remaining ones.
    next.assign(at.size(), 0);
    // A walk never goes back: nothing before |first| is marked.
    for (int p = first; p <= length; ++p) {
      if (!at[p]) continue;
      switch (step.kind) {
        case PatternStep::kLineStart:
          if (p == 0) next[p] = 1;
          break;
        case PatternStep::kLineEnd:
          if (p == length || line[p] == '\n') next[p] = 1;
          break;
        case PatternStep::kBytes:
          if (step.repeat == PatternStep::kOnce) {
            if (p < length && step.bytes[byte(p)]) next[p + 1] = 1;
          } else if (step.repeat == PatternStep::kTakenWhenItMatches) {
            // This kind never keeps both choices: where the byte matches, staying at p is not
            // marked.
            next[p < length && step.bytes[byte(p)] ? p + 1 : p] = 1;
          } else {
            // Marks every repeat count, zero included: at p = 1 in "AB C_", the set [B C] marks 1,
            // 2, 3 and 4.
            int q = p;
            next[q] = 1;
            while (q < length && step.bytes[byte(q)]) next[++q] = 1;
          }
          break;
      }
    }
    at.swap(next);
  }
}

}  // namespace

bool word_char_at(const char* text, int length, int at) {
  if (at < 0 || at >= length) return false;
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return ascii_word_byte(c);
  char32_t wide = 0;
  const std::string_view view(text, static_cast<size_t>(length));
  if (decode_code_point(view, static_cast<size_t>(at), &wide) == 0) {
    return false;
  }
  return wide_word_char(wide);
}

bool word_char_before(const char* text, int length, int at) {
  if (at <= 0 || at > length) return false;
  const auto last = static_cast<unsigned char>(text[at - 1]);
  if (last < 0x80) return ascii_word_byte(last);
  // The sequence that ends there starts at most three bytes earlier.
  const std::string_view view(text, static_cast<size_t>(length));
  for (int start = at - 1; start >= 0 && start >= at - 4; --start) {
    char32_t wide = 0;
    const size_t size =
        decode_code_point(view, static_cast<size_t>(start), &wide);
    if (size != 0) {
      // The first start that decodes settles it. In the two bytes of e-acute with at = 1, the
      // sequence from 0 has size 2 and ends past at, so the answer is false.
      return start + static_cast<int>(size) == at && wide_word_char(wide);
    }
  }
  return false;
}

bool stands_as_word(const char* text, int length, int begin, int end) {
  return !word_char_before(text, length, begin) &&
         !word_char_at(text, length, end);
}

int find_word_phrase(int case_sensitive, const WordText& in, int from,
                     int until, const char* phrase, int* end) {
  const char* text = in.text;
  const int size = in.size;
  if (phrase[0] == '\0') {
    for (int pos = from; pos < until && pos <= size; ++pos) {
      if (stands_as_word(text, size, pos, pos)) {
        *end = pos;
        return pos;
      }
    }
    return -1;
  }
  for (int pos = from; pos < until && pos < size;) {
    const int found = case_sensitive
                          ? find_phrase_exact(text + pos, size - pos, phrase)
                          : find_phrase_nocase(text + pos, size - pos, phrase);
    if (found < 0) return -1;
    const int begin = pos + found;
    if (begin >= until) return -1;
    // The matched length is measured in the text because, with case ignored, variants of a
    // character can differ in UTF-8 length.
    const int stop = begin + phrase_match_bytes(text, size, begin, phrase,
                                                case_sensitive == 0);
    if (stands_as_word(text, size, begin, stop)) {
      *end = stop;
      return begin;
    }
    // Advances one byte, not past the occurrence, so overlapping ones are tried: "aa" in "aaa aa"
    // fails at 0 and 1, then stands at 4.
    pos = begin + 1;
  }
  return -1;
}

int find_word_match(const std::vector<PatternStep>& steps, const WordText& in,
                    int from, int until, int* end) {
  const char* line = in.text + in.begin;
  const int length = in.end - in.begin;
  std::vector<char> at;
  std::vector<char> next;
  const size_t places = static_cast<size_t>(length) + 1;
  // Here start counts from the piece's beginning, so from must not lie before in.begin, or the
  // index into the marks would be negative.
  for (int start = from - in.begin; start + in.begin < until && start <= length;
       ++start) {
    at.assign(places, 0);
    at[static_cast<size_t>(start)] = 1;
    walk_steps(steps, line, length, start, at, next);
    int longest = -1;
    // Going down from the end meets the longest match first. For "A[B C]*" on "AB C_", ends 4 and
    // 3 touch a word character, and end 2 is accepted.
    for (int e = length; e >= start; --e) {
      if (!at[static_cast<size_t>(e)]) continue;
      if (longest < 0) longest = e;
      // A match of no bytes counts only as the longest one.
      if (e == start && longest != start) break;
      if (stands_as_word(in.text, in.size, in.begin + start, in.begin + e)) {
        *end = in.begin + e;
        return in.begin + start;
      }
    }
  }
  return -1;
}

}  // namespace jex
