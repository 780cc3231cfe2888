#include <gtest/gtest.h>

#include <string>

#include "search/name_patterns.h"

namespace jex {
namespace {

TEST(WildcardMatchTest, Table) {
  static const struct {
    const char* text;
    const char* pattern;
    int expected;
  } kCases[] = {
      // Stars.
      {"", "*", 1},
      {"ANYTHING.AT.ALL", "*", 1},
      {"", "***", 1},
      {"A", "A*", 1},
      {"ABC", "A*", 1},
      {"BA", "A*", 0},
      {"README", "*.", 0},
      {"README.", "*.", 1},
      {"A.TXT", "*.TXT", 1},
      {"A.TXT.BAK", "*.TXT", 0},
      {".TXT", "*.TXT", 1},
      {"TXT", "*.TXT", 0},
      {"ABC", "A**C", 1},
      {"AC", "A*C", 1},
      {"ACB", "A*C", 0},
      // The last segment after a star is anchored at the end even when an
      // earlier place fits it first.
      {"ABCBC", "*BC", 1},
      {"ABCXBC", "A*BC", 1},
      {"ABCXBD", "A*BC", 0},
      {"MISSISSIPPI", "M*SS*PPI", 1},
      {"MISSISSIPPI", "M*SS*SS*PPI", 1},
      {"MISSISSIPPI", "M*SS*SS*SS*PPI", 0},
      {"AXBXC", "*X*X*", 1},
      {"AXB", "*X*X*", 0},
      // Question marks need a character each.
      {"A", "A?", 0},
      {"AB", "A?", 1},
      {"ABC", "A?", 0},
      {"", "?", 0},
      {"A.TXT", "*.T?T", 1},
      {"B.TMT", "*.T?T", 1},
      {"B.TT", "*.T?T", 0},
      {"ABC", "???", 1},
      {"ABC", "?*?", 1},
      {"A", "?*?", 0},
      {"XAB", "*?B", 1},
      // Literals, without a star the whole text must be used.
      {"ABC", "ABC", 1},
      {"ABCD", "ABC", 0},
      {"AB", "ABC", 0},
      {"", "", 1},
      {"A", "", 0},
      {"X.TXT", "Y*", 0},
      // Case of a-z only; other bytes must match exactly.
      {"readme.txt", "README.*", 1},
      {"readme.txt", "*.TXT", 1},
      {"\xe4.TXT", "\xc4.TXT", 0},
      {"[", "[", 1},
      {"C:\\PROJECTS\\DOCS", "*\\DOCS", 1},
      {"C:\\PROJECTS\\DOCS", "*DOCS", 1},
      {"C:\\PROJECTS\\DOCS", "DOCS", 0},
      {"~", "~", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(wildcard_match(c.text, c.pattern), c.expected)
        << "text \"" << c.text << "\" pattern \"" << c.pattern << '"';
  }
}

TEST(WildcardMatchTest, Utf8NamesMatchPerCharacter) {
  static const struct {
    const char* text;
    const char* pattern;
    int expected;
  } kCases[] = {
      // '?' is one character, however many bytes it takes.
      {"caf\xC3\xA9", "CAF?", 1},  // café
      {"caf\xC3\xA9", "CAF??", 0},
      {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "??.TXT", 1},  // 日本.TXT
      {"\xE6\x97\xA5\xE6\x9C\xAC.TXT", "?.TXT", 0},
      {"\xF0\x9F\x98\x80", "?", 1},  // one emoji
      {"x\xC3\xA9y\xC3\xA9z", "*\xC3\xA9?\xC3\xA9*", 1},
      // Accented letters fold in both directions.
      {"\xC3\x89T\xC3\x89.TXT", "\xC3\xA9T\xC3\xA9.*", 1},  // ÉTÉ
      {"caf\xC3\xA9", "CAF\xC3\x89", 1},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x82\xC3\x93"
       "D\xC5\xB9",
       1},
      {"\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", 1},   // αβ, ΑΒ
      {"\xD0\xB6\xD1\x83\xD0\xBA", "\xD0\x96*", 1},  // жук, Ж*
      {"cafe", "CAF\xC3\x89", 0},
      // Not UTF-8: bytes, as before.
      {"caf\xE9", "CAF?", 1},
      {"caf\xE9", "CAF\xC3\x89", 0},
      {"\xC3\xA9", "??", 0},
      {"caf\xC3\xA9\xFF", "CAF???", 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(wildcard_match(c.text, c.pattern), c.expected)
        << "text \"" << c.text << "\" pattern \"" << c.pattern << '"';
  }
  // A name longer than the matcher's stack buffer.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "\xC3\xA9";
  EXPECT_EQ(wildcard_match(text.c_str(), "*\xC3\x89?"), 1);
  EXPECT_EQ(wildcard_match((text + "x").c_str(), "*\xC3\x89"), 0);
}

TEST(WildcardMatchTest, ArgumentsAreNotChanged) {
  char text[] = "readme.txt";
  char pattern[] = "r*.t?t";
  EXPECT_EQ(wildcard_match(text, pattern), 1);
  EXPECT_STREQ(text, "readme.txt");
  EXPECT_STREQ(pattern, "r*.t?t");
}

TEST(WildcardMatchTest, LongTextWithManyNearMisses) {
  // Many places fit the start of the segment; only the end fits it all.
  std::string text(5000, 'A');
  text += "AB";
  EXPECT_EQ(wildcard_match(text.c_str(), "*AAB"), 1);
  EXPECT_EQ(wildcard_match(text.c_str(), "*AAC*"), 0);
  EXPECT_EQ(wildcard_match(text.c_str(), "A*A?B"), 1);
}

}  // namespace
}  // namespace jex
