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
