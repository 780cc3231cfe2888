#ifndef JEX_TEXT_SHOWN_WINDOW_H_
#define JEX_TEXT_SHOWN_WINDOW_H_

namespace jex {

// Hit lines this long (in bytes) or longer are shown as kShownWidth
// characters from the hit, so that they stay on one screen line.
constexpr int kWideLine = 80;
constexpr int kShownWidth = 78;

// The part of a wide hit line that is shown: bytes [begin, end), which
// take |width| of the kShownWidth places (blanks fill the rest).
struct ShownWindow {
  int begin = 0;
  int end = 0;
  int width = 0;
};

// The window of the hit line |line| (|length| bytes, NUL-terminated, at
// least kWideLine) shown from the hit at |shown_from|, before its control
// bytes become dots: every byte but the last counts as shown, and a zero
// byte at the very end ends the text, as it does when written.
//
// Where the bytes shown are well-formed UTF-8, the window holds up to
// kShownWidth characters and never a part of one: a hit inside a
// character shows that character whole, and a character cut off by the
// start or the end of a piece of a long line is left out. Elsewhere it
// holds up to kShownWidth bytes from the hit, whatever they are; so ASCII
// text is shown byte for byte either way.
ShownWindow shown_window(const char* line, int length, int shown_from);

}  // namespace jex

#endif  // JEX_TEXT_SHOWN_WINDOW_H_
