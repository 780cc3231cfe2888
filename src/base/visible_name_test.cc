#include "base/visible_name.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

using namespace std::string_literals;

TEST(VisibleName, ControlCharactersBecomeQuestionMarks) {
  const struct {
    std::string name, shown;
  } rows[] = {
      {"", ""},
      {"plain.txt", "plain.txt"},
      {"two\nlines", "two?lines"},
      {"nul\0byte"s, "nul?byte"},
      {"\x1b[2J\x1b]0;owned\x07", "?[2J?]0;owned?"},  // clear, retitle
      {"tab\there\r", "tab?here?"},
      {"del\x7f", "del?"},
      {"\x1f\x20\x7e", "? ~"},         // the edges of the printable range
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // café stays
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "\xE6\x97\xA5\xF0\x9F\x98\x80"},
      {"\xC4\x9B", "\xC4\x9B"},  // U+011B: its 0x9B is no C1 control
      {"\xC2\x9B"
       "1m",
       "?1m"},  // U+009B, the C1 CSI, in UTF-8
      {"\xC2\x80\xC2\x9F\xC2\xA0", "??\xC2\xA0"},  // C1 ends at U+009F
      {"\x9B"
       "31m",
       "?31m"},                // a raw CSI byte of an 8-bit terminal
      {"caf\xE9", "caf\xE9"},  // Latin-1 keeps its letters
      {"\xE0\x9B", "\xE0?"},   // no UTF-8 character: the 0x9B is one
      {"\xC3", "\xC3"},        // cut short, no control
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, visible_name(row.name)) << row.name;
    EXPECT_EQ(row.shown != row.name, has_control_characters(row.name))
        << row.name;
    std::string appended = "at:";
    append_visible_name(&appended, row.name);
    EXPECT_EQ("at:" + row.shown, appended) << row.name;
  }
}

}  // namespace
}  // namespace jex
