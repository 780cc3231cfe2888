// --here and search-here=yes from outside: items without a drive or a '/'
// search below the working directory, named as any start directory is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class HereE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    fx_.file("top.c", "needle\n");
    fx_.file("src/main.c", "needle\n");
    fx_.file("src/notes.txt", "needle\n");
    fx_.file("src/sub/util.c", "hay\n");
    here_.cwd = fx_.path("src");
  }
  Fixture fx_;
  RunOptions here_;
};

TEST_F(HereE2E, BarePatternsSearchBelowTheWorkingDirectory) {
  struct Row {
    Args args;
    std::string profile;
    std::string out;
  };
  const Row rows[] = {
      {{"--here", "*.c"}, "", "C:\\SRC\\main.c\nC:\\SRC\\sub\\util.c\n"},
      {{"*.c"},
       "[defaults]\nsearch-here=yes\n",
       "C:\\SRC\\main.c\nC:\\SRC\\sub\\util.c\n"},
      // The same as the path typed out.
      {{"./*.c"}, "", "C:\\SRC\\main.c\nC:\\SRC\\sub\\util.c\n"},
      // Without it, the drive set is searched.
      {{"*.c"}, "", "C:\\src\\main.c\nC:\\src\\sub\\util.c\nC:\\top.c\n"},
      {{"*.c"},
       "[defaults]\nsearch-here=no\n",
       "C:\\src\\main.c\nC:\\src\\sub\\util.c\nC:\\top.c\n"},
      // Items with a drive or a '/' keep their meaning.
      {{"--here", "C:\\*.c"},
       "",
       "C:\\src\\main.c\nC:\\src\\sub\\util.c\nC:\\top.c\n"},
      {{"--here", "sub/*.c"}, "", "C:\\SRC\\SUB\\util.c\n"},
      // After "--" a bare pattern is an item like any other.
      {{"--here", "--", "*.txt"}, "", "C:\\SRC\\notes.txt\n"},
      // Options alone search everything where one stands.
      {{"--here"},
       "",
       "C:\\SRC\\main.c\nC:\\SRC\\notes.txt\nC:\\SRC\\sub\\util.c\n"},
  };
  for (const Row& row : rows) {
    fx_.write_profile(row.profile);
    Args args = {"--brief", "/OF$P$F"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const RunResult r = run_ok(fx_, args, here_);
    EXPECT_EQ(sorted_lines(row.out), sorted_lines(r.out))
        << label_of(args) << " " << row.profile;
  }
}

TEST_F(HereE2E, TextSearchWithoutAnItemAndThreads) {
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
    RunOptions options = here_;
    options.env = {threads};
    const RunResult r =
        run_ok(fx_, {"--here", "--brief", "/TEXT=needle"}, options);
    EXPECT_TRUE(has(r.out, "C:\\SRC\\MAIN.C")) << r.out;
    EXPECT_TRUE(has(r.out, "C:\\SRC\\NOTES.TXT")) << r.out;
    EXPECT_FALSE(has(r.out, "TOP.C")) << r.out;
    EXPECT_TRUE(has(r.out, "2 hits found in 2 files.")) << r.out;
  }
  // Without --here nothing names where to search.
  const RunResult r = run_ok(fx_, {"--brief", "/TEXT=needle"}, here_);
  EXPECT_FALSE(has(r.out, "MAIN.C")) << r.out;
}

// A working directory that no drive holds is said, as a path item's is.
TEST_F(HereE2E, WorkingDirectoryOutsideTheDrives) {
  fx_.write_profile("", "C=" + fx_.path("src/sub"));
  const RunResult r = run_jex(fx_, {"--here", "--brief", "*.c"}, here_);
  EXPECT_EQ(2, r.status) << r.err;
  EXPECT_TRUE(
      has(r.err, "No drive holds " + fx_.path("src") + ": it is not searched."))
      << r.err;
  EXPECT_EQ("", r.out);
}

}  // namespace
}  // namespace jex_test
