/*
 * Checks how the line mode options are read into SearchSettings and how a pattern file is cut into
 * phrases. The first two tests feed typed words to apply_line_mode_option and look at the fields
 * it leaves, the second also catching the console text. The last one writes small files into a
 * temporary directory of its own and compares the lines read back.
 */
#include "run/line_mode_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "run/command_line.h"

namespace jex {
namespace {

TEST(LineModeOptions, EachSetsItsMode) {
  // The expected values stand in the order word, invert, max_count, full_lines, before, after. A
  // max_count of -1 is the untouched default, which keeps --max-count=0 distinct from no limit
  // typed.
  const struct {
    std::vector<const char*> typed;
    LineModes expected;
  } rows[] = {
      {{"--word"}, {true, false, -1, false, 0, 0}},
      {{"--invert"}, {false, true, -1, false, 0, 0}},
      {{"--full-lines"}, {false, false, -1, true, 0, 0}},
      {{"--max-count=0"}, {false, false, 0, false, 0, 0}},
      {{"--max-count=12"}, {false, false, 12, false, 0, 0}},
      {{"--context=3"}, {false, false, -1, false, 3, 3}},
      {{"--before=2", "--after=5"}, {false, false, -1, false, 2, 5}},
      // The last one typed counts.
      {{"--context=3", "--after=1"}, {false, false, -1, false, 3, 1}},
      {{"--after=1", "--context=3"}, {false, false, -1, false, 3, 3}},
  };
  for (const auto& row : rows) {
    // New settings for each row, shared by the words within it, so that a row can show how a later
    // word changes an earlier one.
    SearchSettings s;
    for (const char* typed : row.typed) {
      EXPECT_TRUE(apply_line_mode_option(&s, typed)) << typed;
      // The command line knows it, so it is no unknown option.
      EXPECT_TRUE(is_long_option(typed)) << typed;
    }
    const LineModes& m = s.line_modes;
    EXPECT_EQ(row.expected.word, m.word) << row.typed[0];
    EXPECT_EQ(row.expected.invert, m.invert) << row.typed[0];
    EXPECT_EQ(row.expected.full_lines, m.full_lines) << row.typed[0];
    EXPECT_EQ(row.expected.max_count, m.max_count) << row.typed[0];
    EXPECT_EQ(row.expected.before, m.before) << row.typed[0];
    EXPECT_EQ(row.expected.after, m.after) << row.typed[0];
    EXPECT_EQ(0, s.option_mistake) << row.typed[0];
  }
  SearchSettings s;
  EXPECT_TRUE(apply_line_mode_option(&s, "--patterns-from=a b.txt"));
  EXPECT_EQ("a b.txt", s.patterns_file);
}

TEST(LineModeOptions, CountsThatCannotBeReadAreSaid) {
  // An empty value, signs, a letter and a trailing blank are refused, and so are nineteen digits:
  // that number would fit an int64_t, but the limit is on length.
  for (const char* typed :
       {"--max-count=", "--max-count=-1", "--context=x", "--before=1 ",
        "--after=+2", "--after=1234567890123456789"}) {
    SearchSettings s;
    std::string console;
    console_capture(&console);
    EXPECT_TRUE(apply_line_mode_option(&s, typed)) << typed;
    // Ends the capture before the string it writes to goes out of scope.
    console_capture(nullptr);
    EXPECT_EQ(1, s.option_mistake) << typed;
    EXPECT_NE(std::string::npos, console.find("no number of lines")) << typed;
    EXPECT_EQ(-1, s.line_modes.max_count) << typed;
    EXPECT_EQ(0, s.line_modes.after) << typed;
  }
  // The flags are compared whole, so "--words" is not --word, and a count option without '=' is
  // not one. Null settings suffice, as nothing is to be stored.
  EXPECT_FALSE(apply_line_mode_option(nullptr, "--words"));
  EXPECT_FALSE(apply_line_mode_option(nullptr, "--max-count"));
}

TEST(LineModeOptions, PatternLines) {
  // A writable array, because mkdtemp puts the real name over the X's.
  char dir[] = "/tmp/jex_patterns_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/p";
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } rows[] = {
      {"", {}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\nb\n", {"a", "", "b"}},  // an empty line is a phrase
      {"\n", {""}},
      {"x\ry\n", {"x\ry"}},
  };
  for (const auto& row : rows) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(row.content.data(), 1, row.content.size(), f);
    fclose(f);
    // The stale entry shows that the reader clears the vector, even for an empty file.
    std::vector<std::string> lines = {"left over"};
    std::string err;
    EXPECT_TRUE(read_pattern_lines(path, &lines, &err)) << err;
    EXPECT_EQ(row.lines, lines) << row.content;
  }
  std::vector<std::string> lines;
  std::string err;
  EXPECT_FALSE(read_pattern_lines(std::string(dir) + "/none", &lines, &err));
  EXPECT_EQ("No such file or directory", err);
  // A directory must fail too. Only the presence of a reason is checked, since its wording depends
  // on how the open or read fails.
  EXPECT_FALSE(read_pattern_lines(dir, &lines, &err));
  EXPECT_FALSE(err.empty());
  // The file goes first, because rmdir removes only an empty directory.
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace jex
