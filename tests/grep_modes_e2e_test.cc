// grep's modes that tell of whole files (--files-with-matches,
// --files-without-match, --count, --quiet) seen from outside: their lines
// and exit statuses, the same output from one thread as from four, inside
// archive members, and the same files as GNU grep names on a random tree.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// Splits lines ended by |end|.
Lines split_at(const std::string& text, char end) {
  Lines lines;
  size_t from = 0;
  for (size_t at; (at = text.find(end, from)) != std::string::npos;
       from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  return lines;
}

void build_tree(Fixture& fx) {
  fx.file("src/two.txt", "mine\nnothing\nMINE again\n");
  fx.file("src/none.txt", "nothing here\n");
  fx.file("src/deep/one.txt", "only mine\n");
  fx.file("src/deep/empty.txt", "");
}

TEST(GrepModesE2E, LinesAndStatuses) {
  Fixture fx;
  build_tree(fx);
  const std::string src = fx.path("src") + "/";
  const std::string two = fx.path("src/two.txt");
  const std::string one = fx.path("src/deep/one.txt");
  const std::string none = fx.path("src/none.txt");
  const std::string empty = fx.path("src/deep/empty.txt");
  const struct {
    Args args;
    int status;
    Lines out;  // sorted: the walk's order is the file system's
  } rows[] = {
      {{"-l", "/OF$U", "/TEXT=mine", "--", src}, 0, {one, two}},
      {{"--files-with-matches", "/OF$U", "/TEXT=absent", "--", src}, 1, {}},
      {{"--files-without-match", "/OF$U", "/TEXT=mine", "--", src},
       0,
       {empty, none}},
      // grep's status: whether a line was found, not whether one was listed.
      {{"--files-without-match", "/OF$U", "/TEXT=absent", "--", src},
       1,
       {empty, none, one, two}},
      {{"--count", "--native", "/TEXT=mine", "--", src},
       0,
       {one + ":1", two + ":2"}},
      {{"--count", "/TEXT=mine", "C:\\SRC\\TWO.TXT"},
       0,
       {"C:\\SRC\\TWO.TXT:2"}},
      {{"--count", "/TEXT=absent", "--", src}, 1, {}},
      {{"-q", "/TEXT=mine", "--", src}, 0, {}},
      {{"--quiet", "/TEXT=absent", "--", src}, 1, {}},
      // An error wins over what was found.
      {{"-l", "/OF$U", "/TEXT=mine", "--", src, fx.path("nodir") + "/"},
       2,
       {one, two}},
      {{"-q", "/REGEXP=[", "--", src}, 2, {}},
      {{"--count", "--", src}, 2, {}},  // no search text
  };
  for (const auto& row : rows) {
    const RunResult r = run_jex(fx, row.args);
    EXPECT_EQ(row.status, r.status) << label_of(row.args) << "\n" << r.err;
    EXPECT_EQ(sorted_lines(row.out), sorted_lines(split_at(r.out, '\n')))
        << label_of(row.args);
  }
}

TEST(GrepModesE2E, DefaultLayoutAndNulLinesFeedXargs) {
  Fixture fx;
  build_tree(fx);
  fx.file("src/odd name\nwith line.txt", "mine\n");
  const std::string src = fx.path("src") + "/";
  RunResult r = run_ok(fx, {"-l", "/NUL", "/OF$U", "/TEXT=mine", "--", src});
  EXPECT_EQ(
      sorted_lines(Lines{fx.path("src/two.txt"), fx.path("src/deep/one.txt"),
                         fx.path("src/odd name\nwith line.txt")}),
      sorted_lines(split_at(r.out, '\0')));
  // Each name reaches xargs -0 whole, the one with a line feed too.
  fx.file("check.sh",
          "\"$1\" -l /NUL '/OF$U' /TEXT=mine -- src/ 2>/dev/null |\n"
          "  xargs -0 sh -c 'for f; do test -f \"$f\" || exit 1; done;"
          " echo $#' x | grep -qx 3\n");
  EXPECT_EQ(0, shell(fx, "bash check.sh '" + fx.bin_dir() + "/jex'"));
  // The default layout: the listing line of the file, nothing else.
  r = run_ok(fx, {"-l", "/TEXT=again", "C:\\SRC\\*.TXT"});
  ASSERT_EQ(1u, split_at(r.out, '\n').size()) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(" ---A C:\\SRC\\two.txt\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Searching for")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("found")) << r.out;
}

// --quiet ends the walk with the first file that has a hit.
TEST(GrepModesE2E, QuietStopsAtTheFirstHit) {
  Fixture fx;
  for (int i = 0; i < 30; ++i) {
    fx.file("q/d" + std::to_string(i % 3) + "/f" + std::to_string(i), "mine\n");
  }
  RunOptions one;
  one.env = {"JEX_THREADS=1"};
  const RunResult r = run_ok(
      fx, {"-q", "/TOTALS", "/TEXT=mine", "--", fx.path("q") + "/"}, one);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, r.err.find("Total Files Found = 1 ")) << r.err;
}

// Every mode writes the same bytes with one thread as with four, archive
// members and colour included.
TEST(GrepModesE2E, ThreadsAndArchivesGiveTheSameOutput) {
  Fixture fx;
  std::mt19937 random(7);
  for (int i = 0; i < 120; ++i) {
    std::string text;
    for (int l = static_cast<int>(random() % 30); l > 0; --l) {
      text += random() % 17 == 0 ? "a mine line\n" : "plain line\n";
    }
    fx.file("t/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
            text);
  }
  ASSERT_EQ(0, shell(fx, "cd t && tar cf pack.tar d1 d2"));
  const std::string t = fx.path("t") + "/";
  const Args modes[] = {
      {"-l"},
      {"--files-without-match"},
      {"--count"},
      {"--count", "--native", "--color=always"},
      {"-l", "--color=always", "/OF$U"},
  };
  for (const Args& mode : modes) {
    Args args = mode;
    for (const char* a : {"/IC", "/TEXT=mine", "--"}) args.push_back(a);
    args.push_back(t);
    const ThreadRuns runs = run_on_one_and_four_threads(fx, args);
    const RunResult& r1 = runs.one;
    const RunResult& r4 = runs.four;
    EXPECT_EQ(r1.out, r4.out) << label_of(args);
    // Members of the archive are among the files.
    EXPECT_NE(std::string::npos, r1.out.find("\\\\")) << label_of(args);
  }
}

// The files GNU grep names for -l, -L and -c (with its zero counts left
// out) on a random tree, and jex's for the same modes, are the same.
TEST(GrepModesE2E, SameFilesAsGnuGrep) {
  if (shell(Fixture(), "grep --version | grep -q GNU") != 0) {
    GTEST_SKIP() << "no GNU grep";
  }
  Fixture fx;
  const char* const words[] = {"alpha", "beta", "gamma", "delta", "Alpha"};
  std::mt19937 random(11);
  for (int i = 0; i < 80; ++i) {
    std::string text;
    for (int l = static_cast<int>(random() % 12); l > 0; --l) {
      for (int w = static_cast<int>(random() % 4); w > 0; --w) {
        text += words[random() % 5];
        text += ' ';
      }
      text += '\n';
    }
    fx.file("g/s" + std::to_string(i % 5) + "/f" + std::to_string(i), text);
  }
  const std::string g = fx.path("g");
  const struct {
    const char* jex_mode;
    const char* grep_mode;
  } rows[] = {{"-l", "-l"}, {"--files-without-match", "-L"}, {"--count", "-c"}};
  for (const auto& row : rows) {
    for (const char* word : {"alpha", "gamma"}) {
      const Args args = {row.jex_mode, "/OF$U",
                         "--native",   std::string("/TEXT=") + word,
                         "--",         g + "/"};
      const RunResult r = run_jex(fx, args);
      const std::string grep_out = fx.root() + "/grep.out";
      shell(fx, std::string("grep -r -i -E ") + row.grep_mode + " '" + word +
                    "' '" + g + "' | grep -v ':0$' > '" + grep_out + "'");
      EXPECT_NE("", Fixture::read(grep_out)) << label_of(args);
      EXPECT_EQ(sorted_lines(Fixture::read(grep_out)), sorted_lines(r.out))
          << label_of(args);
    }
  }
}

}  // namespace
}  // namespace jex_test
