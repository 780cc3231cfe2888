#include "text/shown_window.h"

#include <gtest/gtest.h>

#include <string>

#include "text/line_search.h"

namespace jex {
namespace {

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kE = "\xC3\xA9";              // é, 2 bytes
const std::string kEuro = "\xE2\x82\xAC";       // €, 3 bytes
const std::string kSmile = "\xF0\x9F\x98\x80";  // 😀, 4 bytes

// The text written for a hit line: the window and its padding.
std::string written(std::string line, int shown_from) {
  std::string out;
  format_hit_line(line.data(), static_cast<int>(line.size()), shown_from, 0, 0,
                  &out);
  return out;
}

// In UTF-8 text the window holds 78 characters and cuts none; elsewhere
// it holds 78 bytes, as it always did for ASCII.
TEST(ShownWindowTest, CutsOnCharacterBoundariesInUtf8Text) {
  const struct {
    const char* name;
    std::string line;
    int shown_from;
    std::string shown;  // the bytes shown, before the padding
    int width;
  } cases[] = {
      {"ascii", times("x", 10) + "hit" + times("y", 100), 10,
       "hit" + times("y", 75), 78},
      {"ascii to the end", times("x", 90), 50, times("x", 40), 40},
      {"ascii ending with a zero byte", times("x", 100) + std::string(1, '\0'),
       60, times("x", 40), 40},
      {"2-byte characters", "hit" + times(kE, 100), 0, "hit" + times(kE, 75),
       78},
      {"3-byte characters", times(kEuro, 80), 0, times(kEuro, 78), 78},
      {"4-byte characters", times(kSmile, 80), 0, times(kSmile, 78), 78},
      {"78 bytes would end inside a character", "a" + times(kE, 100), 0,
       "a" + times(kE, 77), 78},
      {"a hit inside a character shows it whole",
       times("x", 80) + kEuro + times("y", 100), 81, kEuro + times("y", 77),
       78},
      {"4-byte character at the start", times("x", 80) + kSmile + "abc", 83,
       kSmile + "abc", 4},
      {"the piece starts inside a character",
       kEuro.substr(1) + "abc" + times("x", 100), 0, "abc" + times("x", 75),
       78},
      {"the piece ends inside a 3-byte character",
       times("x", 100) + kEuro.substr(0, 2), 60, times("x", 40), 40},
      {"the piece ends inside a 4-byte character",
       times(kE, 50) + kSmile.substr(0, 3), 80, times(kE, 10), 10},
      {"the hit is the cut character", times("z", 100) + kEuro.substr(0, 1),
       100, "", 0},
      {"not UTF-8: bytes", "caf\xE9 " + times("y", 100), 0,
       "caf\xE9 " + times("y", 73), 78},
      {"not UTF-8 further on: bytes", times(kE, 10) + "\xFF" + times(kE, 50), 0,
       times(kE, 10) + "\xFF" + times(kE, 28) + "\xC3", 78},
  };
  for (const auto& c : cases) {
    const int length = static_cast<int>(c.line.size());
    ASSERT_GE(length, kWideLine) << c.name;
    const ShownWindow w = shown_window(c.line.c_str(), length, c.shown_from);
    EXPECT_EQ(c.shown, c.line.substr(w.begin, w.end - w.begin)) << c.name;
    EXPECT_EQ(c.width, w.width) << c.name;
    EXPECT_EQ(c.shown + std::string(78 - c.width, ' ') + "\n",
              written(c.line, c.shown_from))
        << c.name;
  }
}

// The colour marks follow the window: a hit that the characters of the
// window reach is marked, though it lies more than 78 bytes on.
TEST(ShownWindowTest, MarksFollowTheWindow) {
  SearchPlan plan;
  plan.phrase_1 = "hit";
  const std::string line = "hit" + times(kE, 40) + "hit" + times(kE, 60);
  const int length = static_cast<int>(line.size());
  HitMarks marks;
  find_hit_marks(plan, 1, line.c_str(), length, 0, &marks);
  EXPECT_EQ((HitMarks{{0, 3}, {83, 86}}), marks);
  std::string out;
  std::string copy = line;
  format_hit_line(copy.data(), length, 0, 0, 0, &out, &marks);
  EXPECT_EQ(std::string(kMatchColor) + "hit" + kColorEnd + times(kE, 40) +
                kMatchColor + "hit" + kColorEnd + times(kE, 32) + "\n",
            out);
}

}  // namespace
}  // namespace jex
