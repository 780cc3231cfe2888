#include "search/ignore_rules.h"

#include <gtest/gtest.h>

namespace jex {
namespace {

constexpr IgnoreVerdict kNone = IgnoreVerdict::none;
constexpr IgnoreVerdict kIgnored = IgnoreVerdict::ignored;
constexpr IgnoreVerdict kKept = IgnoreVerdict::kept;

// The lines of one ignore file against paths from its directory, after
// the rules and examples of gitignore(5).
TEST(IgnoreRulesTest, ReadsLinesAsGitDoes) {
  const struct {
    const char* lines;
    const char* path;
    bool is_dir;
    IgnoreVerdict verdict;
  } cases[] = {
      // A name without '/' matches at any depth, files and directories.
      {"bar\n", "bar", false, kIgnored},
      {"bar\n", "a/b/bar", true, kIgnored},
      {"bar\n", "a/bar/c", false, kNone},
      {"*.o\n", "x/y.o", false, kIgnored},
      // A '/' at the start or in the middle anchors to the file's
      // directory.
      {"/bar\n", "bar", false, kIgnored},
      {"/bar\n", "a/bar", false, kNone},
      {"doc/frotz\n", "doc/frotz", false, kIgnored},
      {"doc/frotz\n", "a/doc/frotz", false, kNone},
      {"/*.c\n", "cat-file.c", false, kIgnored},
      {"/*.c\n", "mozilla-sha1/sha1.c", false, kNone},
      {"foo/*\n", "foo/test.json", false, kIgnored},
      {"foo/*\n", "foo/bar/hello.c", false, kNone},
      {"foo/**\n", "foo/bar/hello.c", false, kIgnored},
      {"**/foo\n", "a/foo", false, kIgnored},
      // A trailing '/' wants a directory and does not anchor.
      {"frotz/\n", "frotz", true, kIgnored},
      {"frotz/\n", "a/frotz", true, kIgnored},
      {"frotz/\n", "frotz", false, kNone},
      {"doc/frotz/\n", "doc/frotz", true, kIgnored},
      {"doc/frotz/\n", "a/doc/frotz", true, kNone},
      {"doc/frotz/\n", "doc/frotz", false, kNone},
      {"a/**/\n", "a/b", true, kIgnored},
      {"a/**/\n", "a/b", false, kNone},
      // The last line that matches decides; a negation keeps.
      {"*.html\n!foo.html\n", "foo.html", false, kKept},
      {"*.html\n!foo.html\n", "bar.html", false, kIgnored},
      {"!foo.html\n*.html\n", "foo.html", false, kIgnored},
      {"*.o\n!keep.o\n", "keep.o", false, kKept},
      {"build\n!build/\n", "build", true, kKept},
      {"build\n!build/\n", "build", false, kIgnored},
      {"*\n!*/\n", "d", true, kKept},
      {"*\n!*/\n", "f", false, kIgnored},
      // Comments, blanks, escapes.
      {"# bar\n", "# bar", false, kNone},
      {"#bar\n", "#bar", false, kNone},
      {"\\#bar\n", "#bar", false, kIgnored},
      {"\\!bar\n", "!bar", false, kIgnored},
      {"\\!bar\n", "bar", false, kNone},
      {"!\n", "x", false, kNone},
      {"\n\n   \n", "", false, kNone},
      {"/\n", "x", true, kNone},
      {"bar   \n", "bar", false, kIgnored},
      {"bar\\ \n", "bar ", false, kIgnored},
      {"bar\\ \n", "bar", false, kNone},
      {"bar\\  \n", "bar ", false, kIgnored},
      {"bar\t\n", "bar", false, kNone},
      {"bar\t\n", "bar\t", false, kIgnored},
      {" bar\n", "bar", false, kNone},
      {" bar\n", " bar", false, kIgnored},
      // Line ends and a byte order mark; the last line needs no end.
      {"a\r\nb\r\n", "a", false, kIgnored},
      {"a\r\nb\r\n", "b", false, kIgnored},
      {"a\r", "a\r", false, kIgnored},
      {"\xEF\xBB\xBF"
       "a\n",
       "a", false, kIgnored},
      {"x\ny", "y", false, kIgnored},
      // Case counts.
      {"Makefile\n", "makefile", false, kNone},
  };
  for (const auto& c : cases) {
    IgnoreRules rules;
    rules.add_lines(c.lines);
    EXPECT_EQ(c.verdict, rules.match(c.path, c.is_dir))
        << "lines [" << c.lines << "] path [" << c.path << "] dir " << c.is_dir;
  }
}

TEST(IgnoreRulesTest, EmptyOnlyWithoutLinesThatMatch) {
  IgnoreRules rules;
  rules.add_lines("# only a comment\n\n");
  EXPECT_TRUE(rules.empty());
  rules.add_lines("*.o\n");
  EXPECT_FALSE(rules.empty());
}

}  // namespace
}  // namespace jex
