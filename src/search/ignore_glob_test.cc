#include "search/ignore_glob.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

// The patterns of git's ignore files against whole paths, from the rules
// that gitignore(5) and git's matcher give.
TEST(IgnoreGlobTest, MatchesAsGitDoes) {
  const struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      // '*' and '?' stay within one name.
      {"*.o", "a.o", true},
      {"*.o", ".o", true},
      {"*.o", "d/a.o", false},
      {"d/*.o", "d/a.o", true},
      {"d/*.o", "d/e/a.o", false},
      {"d/*", "d/", true},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"a?c", "ac", false},
      {"*", "", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      // Leading "**/": in every directory, the top one included.
      {"**/foo", "foo", true},
      {"**/foo", "a/b/foo", true},
      {"**/foo", "a/bfoo", false},
      {"**/foo/bar", "x/foo/bar", true},
      {"**/foo/bar", "foo/bar", true},
      // Trailing "/**": everything inside, not the directory itself.
      {"abc/**", "abc/x", true},
      {"abc/**", "abc/x/y", true},
      {"abc/**", "abc", false},
      {"abc/**", "xabc/x", false},
      // "/**/": no directory or any number of them.
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a/**/b", "ab", false},
      {"a/***/b", "a/x/b", true},
      // Other runs of stars are one star.
      {"a**b", "axxb", true},
      {"a**b", "ax/xb", false},
      {"**foo", "xfoo", true},
      {"**foo", "x/foo", false},
      {"foo**/bar", "foox/bar", true},
      {"foo**/bar", "foo/x/bar", false},
      {"**", "a/b/c", true},
      // Classes: ranges, negation with '!' or '^', ']' first, named ones,
      // never '/'.
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "b", false},
      {"[^a-c]", "d", true},
      {"[]a]", "]", true},
      {"[!]a]", "]", false},
      {"[!]a]", "b", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[a-c-e]", "-", true},
      {"[a-c-e]", "d", false},
      {"[[:digit:]]x", "7x", true},
      {"[[:digit:]]x", "ax", false},
      {"[[:alpha:][:digit:]]", "q", true},
      {"[![:upper:]]", "Q", false},
      {"[[:space:]]", " ", true},
      {"[[:xdigit:]]", "F", true},
      {"[[:punct:]]", "!", true},
      {"[[:foo:]]", "f", false},
      {"[[:digit]", ":", true},
      {"[[:digit]", "[", true},
      {"a[/]b", "a/b", false},
      {"a[!x]b", "a/b", false},
      {"[\\]]", "]", true},
      {"[a\\-c]", "-", true},
      {"[a\\-c]", "b", false},
      {"[z-a]", "m", false},
      // A class that is not closed matches nothing.
      {"a[bc", "a[bc", false},
      {"a[bc", "ab", false},
      {"[", "[", false},
      // Escapes.
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"\\?", "?", true},
      {"\\[a]", "[a]", true},
      {"a\\b", "ab", true},
      {"\\#x", "#x", true},
      {"\\!x", "!x", true},
      {"a\\", "a", false},
      {"a\\", "a\\", false},
      // Bytes, case and other characters as they are.
      {"ABC", "abc", false},
      {"\xC3\xA9*", "\xC3\xA9t\xC3\xA9", true},
      {"?", "\xC3\xA9", false},
      {"??", "\xC3\xA9", true},
      {"[\x80-\xFF]", "\xE9", true},
      {"a b", "a b", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.match, IgnoreGlob(c.pattern).matches(c.text))
        << "pattern [" << c.pattern << "] text [" << c.text << "]";
  }
}

// A pattern of many stars and classes against a long path takes no
// longer than the automaton's steps: it ends, and gives the right answer.
TEST(IgnoreGlobTest, ManyStarsAgainstALongPath) {
  std::string pattern;
  for (int i = 0; i < 200; ++i) pattern += "*a";
  pattern += "b";
  const std::string text(5000, 'a');
  EXPECT_FALSE(IgnoreGlob(pattern).matches(text));
  EXPECT_TRUE(IgnoreGlob(pattern).matches(text + "b"));
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "d/";
  EXPECT_TRUE(IgnoreGlob("**/d/**/d/**/x").matches(deep + "x"));
  EXPECT_FALSE(IgnoreGlob("**/d/**/d/**/x").matches(deep + "y"));
}

}  // namespace
}  // namespace jex
