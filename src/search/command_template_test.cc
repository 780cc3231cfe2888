/*
 * Checks how placeholders expand, how single and batch commands are put together, and that the
 * cost methods agree with the commands built. The paths are plain strings: no file is touched and
 * no command is run.
 */
#include "search/command_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_runner.h"

namespace jex {
namespace {

TEST(CommandTemplateTest, PlaceholdersExpand) {
  struct Case {
    const char* arg;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"{}", "/t/dir/a.tar.gz", "/t/dir/a.tar.gz"},
      {"{/}", "/t/dir/a.tar.gz", "a.tar.gz"},
      {"{//}", "/t/dir/a.tar.gz", "/t/dir"},
      {"{.}", "/t/dir/a.tar.gz", "/t/dir/a.tar"},
      {"{/.}", "/t/dir/a.tar.gz", "a.tar"},
      // A dot in a directory's name is no extension of the file.
      {"{.}", "/t/v1.2/README", "/t/v1.2/README"},
      {"{/.}", "/t/v1.2/README", "README"},
      // A name that begins with its only dot has no extension.
      {"{.}", "/t/.profile", "/t/.profile"},
      {"{/.}", "/t/.profile", ".profile"},
      {"{.}", "/t/name.", "/t/name"},
      {"{//}", "/top", "/"},
      {"{//}", "alone", "."},
      {"{/}", "/", "/"},
      {"{//}", "/", "/"},
      // Several in one argument, with text around them.
      {"--out={//}/{/.}.o", "/s/x.c", "--out=/s/x.o"},
      {"{}{}", "/a", "/a/a"},
      // What only looks like a placeholder stays.
      {"{x}", "/a", "{x}"},
      {"{", "/a", "{"},
      {"{/", "/a", "{/"},
      {"}{", "/a", "}{"},
      // Bytes of the path are never read again as placeholders.
      {"[{}]", "/t/{}/{/}", "[/t/{}/{/}]"},
      {"{/}", "/t/a b\n-c'\"", "a b\n-c'\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, expand_placeholders(c.arg, c.path))
        << c.arg << " with " << c.path;
    // Text in which no placeholder is found must come out unchanged, as "{x}" does; a case where
    // expansion changes the text while has_placeholder says no fails here.
    EXPECT_TRUE(has_placeholder(c.arg) || std::string(c.arg) == c.expected)
        << c.arg;
  }
}

TEST(CommandTemplateTest, WithoutPlaceholderThePathGoesLast) {
  const CommandTemplate command({"wc", "-c"});
  EXPECT_EQ((std::vector<std::string>{"wc", "-c", "/t/x"}),
            command.for_hit("/t/x"));
  EXPECT_EQ((std::vector<std::string>{"wc", "-c", "/t/x", "/t/y"}),
            command.for_hits({"/t/x", "/t/y"}));
}

TEST(CommandTemplateTest, BatchRepeatsEachWordWithAPlaceholder) {
  // Four fixed words and two with a placeholder make 4 + 2 * 2 = 8 arguments for two paths. Each
  // such word is repeated where it stands, so both parents come before "--" and both paths after
  // it.
  const CommandTemplate command({"cp", "-t", "{//}", "--", "{}", "end"});
  EXPECT_EQ((std::vector<std::string>{"cp", "-t", "/a", "/b", "--", "/a/x",
                                      "/b/y", "end"}),
            command.for_hits({"/a/x", "/b/y"}));
  EXPECT_EQ((std::vector<std::string>{"cp", "-t", "/a", "--", "/a/x", "end"}),
            command.for_hit("/a/x"));
}

TEST(CommandTemplateTest, CostsAddUpToTheWholeCommand) {
  const CommandTemplate command({"echo", "<{/}>", "{//}"});
  const std::vector<std::string> paths = {"/one/a", "/two/bb"};
  // The sum starts with the list's closing null, which fixed_cost counts too. The batch is "echo",
  // "<a>", "<bb>", "/one", "/two"; names of unequal length make each path's share differ, and the
  // brackets around "{/}" must be paid for once per path.
  size_t whole = sizeof(char*);
  for (const std::string& word : command.for_hits(paths)) {
    whole += argument_cost(word);
  }
  EXPECT_EQ(whole, command.fixed_cost() + command.cost_of(paths[0]) +
                       command.cost_of(paths[1]));
}

}  // namespace
}  // namespace jex
