#include "text/shown_window.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"

namespace jex {

namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes a sequence with the lead byte |c| takes; 0 for a byte that
// leads none.
int sequence_bytes(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Whether the bytes from |at| to |end| are the front of a character whose
// rest lies beyond |end|.
bool cut_off_at_end(const char* line, int at, int end) {
  const int need = sequence_bytes(line[at]);
  if (need == 0 || at + need <= end) return false;
  for (int i = at + 1; i < end; ++i) {
    if (!is_continuation(line[i])) return false;
  }
  return true;
}

// Where the UTF-8 window starts for a hit at |at|: at the character that
// holds it, or past the continuation bytes that start the line; -1 when
// the bytes there are not UTF-8.
int character_start(const char* line, int text_end, int at) {
  if (at >= text_end || !is_continuation(line[at])) return at;
  int lead = at;
  while (lead > 0 && lead > at - 3 && is_continuation(line[lead])) --lead;
  if (is_continuation(line[lead])) {
    if (lead != 0) return -1;
    // The line starts inside a character: it is left out.
    while (at < text_end && is_continuation(line[at])) ++at;
    return at;
  }
  char32_t c;
  const std::string_view text(line, static_cast<size_t>(text_end));
  const size_t n = decode_code_point(text, static_cast<size_t>(lead), &c);
  return lead + static_cast<int>(n) > at ? lead : -1;
}

// kShownWidth characters from |begin|; false when a byte on the way is
// not UTF-8.
bool utf8_window(const char* line, int text_end, int begin,
                 ShownWindow* window) {
  const std::string_view text(line, static_cast<size_t>(text_end));
  int at = begin;
  int width = 0;
  while (width < kShownWidth && at < text_end) {
    if (static_cast<unsigned char>(line[at]) < 0x80) {
      ++at;
    } else {
      char32_t c;
      const size_t n = decode_code_point(text, static_cast<size_t>(at), &c);
      if (n == 0) {
        if (cut_off_at_end(line, at, text_end)) break;
        return false;
      }
      at += static_cast<int>(n);
    }
    ++width;
  }
  *window = {begin, at, width};
  return true;
}

}  // namespace

ShownWindow shown_window(const char* line, int length, int shown_from) {
  const int text_end = line[length - 1] == '\0' ? length - 1 : length;
  const int from = std::min(shown_from, text_end);
  ShownWindow window;
  const int begin = character_start(line, text_end, from);
  if (begin >= 0 && utf8_window(line, text_end, begin, &window)) {
    return window;
  }
  const int end = std::min(from + kShownWidth, text_end);
  return {from, end, end - from};
}

}  // namespace jex
