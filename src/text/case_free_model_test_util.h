#ifndef JEX_TEXT_CASE_FREE_MODEL_TEST_UTIL_H_
#define JEX_TEXT_CASE_FREE_MODEL_TEST_UTIL_H_

// A slow, plain reading of the case-free phrase search, that the finders
// are checked against: every start is tried in turn, character by
// character, each folded by the search of the whole fold list.

#include <string_view>

#include "base/utf8.h"

namespace jex {

// Where the case-free occurrence of |phrase| that starts at |text[at]|
// ends, or -1. A phrase that is not valid UTF-8 is compared byte by byte
// with only A-Z and a-z folded; else each character of the text, read as
// UTF-8 (a byte that starts no well-formed sequence equals nothing), must
// have the case-free form of the phrase's character at its place.
inline int case_free_model_end(std::string_view text, size_t at,
                               std::string_view phrase) {
  if (!is_valid_utf8(phrase)) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (at + phrase.size() > text.size()) return -1;
    for (size_t i = 0; i < phrase.size(); ++i) {
      if (up(text[at + i]) != up(phrase[i])) return -1;
    }
    return static_cast<int>(at + phrase.size());
  }
  for (size_t j = 0; j < phrase.size();) {
    char32_t a, b;
    const size_t n = decode_code_point(text, at, &a);
    j += decode_code_point(phrase, j, &b);
    if (n == 0 || fold_case_high(a) != fold_case_high(b)) return -1;
    at += n;
  }
  return static_cast<int>(at);
}

// The leftmost start at |from| or later of a case-free occurrence of the
// non-empty |phrase| in |text|, or -1.
inline int case_free_model_find(std::string_view text, std::string_view phrase,
                                size_t from = 0) {
  for (size_t at = from; at < text.size(); ++at) {
    if (case_free_model_end(text, at, phrase) >= 0) return static_cast<int>(at);
  }
  return -1;
}

}  // namespace jex

#endif  // JEX_TEXT_CASE_FREE_MODEL_TEST_UTIL_H_
