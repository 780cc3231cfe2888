#ifndef JEX_BASE_VISIBLE_NAME_H_
#define JEX_BASE_VISIBLE_NAME_H_

#include <string>
#include <string_view>

namespace jex {

// A name written to a terminal must not drive it: a newline, an escape
// sequence or a C1 control inside a name could move the cursor, clear the
// screen or retitle the window. Where a name goes to a terminal, each of
// its control characters is shown as '?', as ls does; into files and
// pipes names go byte for byte.
//
// The control characters: the bytes 0x00-0x1F and 0x7F; the characters
// U+0080-U+009F written in UTF-8; and a byte 0x80-0x9F that is no part of
// a well-formed UTF-8 character (an 8-bit terminal reads it as a C1
// control). Every other byte stays, so a UTF-8 name keeps its letters and
// a name in another encoding keeps its bytes from 0xA0 up.

// True when |name| holds a control character.
bool has_control_characters(std::string_view name);

// Appends |name| to |out| with each control character (one byte, or the
// two bytes of U+0080-U+009F) written as one '?'.
void append_visible_name(std::string* out, std::string_view name);

// |name| with each control character written as one '?'.
std::string visible_name(std::string_view name);

}  // namespace jex

#endif  // JEX_BASE_VISIBLE_NAME_H_
