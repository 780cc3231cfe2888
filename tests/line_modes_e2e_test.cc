// grep's line modes (--word, --invert, --max-count, --patterns-from,
// --context, --before, --after, --full-lines) seen from outside: the same
// lines as GNU grep on random text and patterns, the same output from one
// thread as from four, inside archive members and in colour, and the
// statuses of what cannot be read.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

using PerFile = std::map<std::string, std::string>;

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::string(prefix).size(), prefix) == 0;
}

// jex's lines under each heading in grep -n's layout: "N:text" for a hit,
// "N-text" for context, "--" between groups. The announcement and the
// summary are left out.
PerFile jex_per_file(const std::string& out) {
  PerFile files;
  std::string* current = nullptr;
  size_t from = 0;
  for (size_t at; (at = out.find('\n', from)) != std::string::npos;
       from = at + 1) {
    const std::string line = out.substr(from, at - from);
    if (starts_with(line, "***FILE-NAME: ")) {
      current = &files[line.substr(14)];
      continue;
    }
    if (current == nullptr) continue;
    if (line == "--") {
      *current += "--\n";
      continue;
    }
    const size_t mark = line.find_first_not_of("0123456789");
    if (mark < 6 || mark + 1 >= line.size() || line[mark + 1] != ' ' ||
        (line[mark] != ':' && line[mark] != '-')) {
      continue;  // the summary
    }
    *current += std::to_string(std::stoll(line.substr(0, mark))) + line[mark] +
                line.substr(mark + 2) + "\n";
  }
  return files;
}

// grep -H -n's output over the files of |dir|, per file: "N:text" for a
// hit, "N-text" for context, and "--" where it parts two groups of one
// file (grep also writes one between files).
PerFile grep_per_file(const std::string& out, const std::string& dir) {
  PerFile files;
  std::string last;        // the file of the latest line
  bool separated = false;  // a "--" came after it
  size_t from = 0;
  for (size_t at; (at = out.find('\n', from)) != std::string::npos;
       from = at + 1) {
    const std::string line = out.substr(from, at - from);
    if (line == "--") {
      separated = true;
      continue;
    }
    if (!starts_with(line, (dir + "/f").c_str())) continue;
    const size_t name_end =
        line.find_first_not_of("0123456789", dir.size() + 2);
    const std::string file = line.substr(0, name_end);
    const std::string rest = line.substr(name_end + 1);  // after : or -
    std::string& shown = files[file];
    if (separated && file == last) shown += "--\n";
    shown += rest + "\n";
    last = file;
    separated = false;
  }
  return files;
}

// Random lines of words, numbers and the bytes between words; no empty
// line, since jex reads none.
void build_random_tree(Fixture& fx, const std::string& dir, unsigned seed) {
  const char* const words[] = {"foo", "bar", "baz", "x",   "foobar",
                               "o",   "42",  "a1",  "Foo", "bar_foo"};
  const char* const between[] = {" ", " ", "-", ",", "_", ". "};
  std::mt19937 random(seed);
  for (int i = 0; i < 30; ++i) {
    std::string text;
    for (int l = static_cast<int>(random() % 25); l > 0; --l) {
      const int count =
          1 + static_cast<int>(random() % (random() % 9 == 0 ? 30 : 7));
      for (int w = 0; w < count; ++w) {
        if (w > 0) text += between[random() % 6];
        text += words[random() % 10];
      }
      text += '\n';
    }
    fx.file(dir + "/f" + std::to_string(i), text);
  }
}

bool have_gnu_grep() {
  return shell(Fixture(), "grep --version | grep -q GNU") == 0;
}

struct ModeRow {
  Args jex;
  const char* grep;
};

const ModeRow kModeRows[] = {
    {{"--word"}, "-w"},
    {{"--invert"}, "-v"},
    {{"--max-count=2"}, "-m 2"},
    {{"--after=2"}, "-A 2"},
    {{"--before=2"}, "-B 2"},
    {{"--context=1"}, "-C 1"},
    {{"--context=2", "--max-count=1"}, "-C 2 -m 1"},
    {{"--invert", "--word"}, "-v -w"},
    {{"--invert", "--max-count=3", "--after=1"}, "-v -m 3 -A 1"},
    {{"--word", "--before=1", "--after=3"}, "-w -B 1 -A 3"},
};

// Compares jex, with one thread and with four, with grep -n on each file
// of |dir| for every mode row; |jex_pattern| and |grep_pattern| name the
// same search.
void compare_with_grep(Fixture& fx, const std::string& dir,
                       const Args& jex_pattern,
                       const std::string& grep_pattern) {
  size_t files_shown = 0;  // so that a grep that failed is no pass
  for (const ModeRow& row : kModeRows) {
    Args args = {"--native", "--brief", "/LINE#", "--full-lines"};
    args.insert(args.end(), row.jex.begin(), row.jex.end());
    args.insert(args.end(), jex_pattern.begin(), jex_pattern.end());
    args.push_back("--");
    args.push_back(fx.path(dir) + "/");
    const std::string grep_out = fx.root() + "/grep.out";
    shell(fx, "LC_ALL=C grep -H -n -i " + std::string(row.grep) + " " +
                  grep_pattern + " '" + fx.path(dir) + "'/f* > '" + grep_out +
                  "'");
    const PerFile expected =
        grep_per_file(Fixture::read(grep_out), fx.path(dir));
    files_shown += expected.size();
    for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
      RunOptions options;
      options.env = {threads};
      const RunResult r = run_jex(fx, args, options);
      EXPECT_LE(r.status, 1) << label_of(args) << r.err;
      EXPECT_EQ(expected, jex_per_file(r.out)) << label_of(args) << threads;
    }
  }
  EXPECT_GT(files_shown, 0u) << grep_pattern;
}

TEST(LineModesE2E, PhrasesAndExpressionsAsGnuGrepReadsThem) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  const struct {
    const char* jex;   // the option that takes the pattern
    const char* grep;  // grep's way to read it
    std::vector<std::string> patterns;
    unsigned seed;
  } rows[] = {
      {"/TEXT=", "-F", {"foo", "o", "bar f", "a1"}, 5},
      {"/REGEXP=", "-G", {"fo*", "b.r", "^foo", "[0-9][0-9]*", "o$"}, 9},
      {"--regex=",
       "-E",
       {"fo+|ba[rz]", "(o|_)foo", "\\bx|42$", "b?a1", "^(foo|bar)", "o_?"},
       17},
  };
  for (const auto& row : rows) {
    Fixture fx;
    build_random_tree(fx, "r", row.seed);
    for (const std::string& pattern : row.patterns) {
      compare_with_grep(fx, "r", {row.jex + pattern},
                        std::string(row.grep) + " -e '" + pattern + "'");
    }
  }
}

// Files of many lines with few hits, some close together, some in the
// first or last line, over several blocks of the reader: most lines are
// passed over unread, and what is shown around the hits is still grep's.
// Each file ends with a line feed: grep numbers a last line without one
// apart.
TEST(LineModesE2E, FewHitsInLongFilesAsGnuGrep) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::mt19937 random(23);
  for (int i = 0; i < 6; ++i) {
    std::string text;
    const int lines = i == 0 ? 3 : 2000 * i;
    for (int l = 0; l < lines; ++l) {
      const bool edge = l == 0 ? i % 2 == 0 : l == lines - 1 && i % 3 == 0;
      const unsigned r = static_cast<unsigned>(random() % 1500);
      // Long lines with the hit in their last bytes, and runs of hits.
      if (r == 0) text += std::string(300, 'b');
      text += edge || r < 3 || (r < 40 && l % 7 == 0)
                  ? "a foo line"
                  : "plain text, bar, and more words";
      text += '\n';
    }
    fx.file("big/f" + std::to_string(i), text);
  }
  compare_with_grep(fx, "big", {"/TEXT=foo"}, "-F -e foo");
}

TEST(LineModesE2E, PatternListsAsGnuGrepReadsThem) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  build_random_tree(fx, "r", 13);
  const struct {
    const char* list;
    const char* jex;   // the option that makes the lines phrases or not
    const char* grep;  // grep's way to read them
  } lists[] = {
      {"baz\nx\n42\n", "/TEXT=", "-F"},
      {"bar_foo\na1\n\n", "/TEXT=", "-F"},  // an empty line is in every line
      {"", "/TEXT=", "-F"},                 // no pattern is in no line
      {"^x\nba*z$\n", "/REGEXP=", "-G"},
      {"^x\nba*z$\n(o|_)f\n", "--regex=", "-E"},
      {"x|fo+$\n\n", "--regex=", "-E"},
      {"", "--regex=", "-E"},
  };
  for (const auto& list : lists) {
    fx.file("list.txt", list.list);
    const std::string file = fx.path("list.txt");
    compare_with_grep(fx, "r", {"--patterns-from=" + file, list.jex},
                      std::string(list.grep) + " -f '" + file + "'");
  }
}

// A long list of phrases, with the bytes an expression treats specially,
// over long files with few hits and some wide lines: the lines
// without any phrase are passed over by one automaton of them all, and
// what is found is still what grep finds.
TEST(LineModesE2E, LongPhraseListsAsGnuGrep) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::vector<std::string> phrases = {"a.b", "(x)", "c++",  "h*me", "[z]",
                                      "q|r", "^up", "en+d", "\\w",  "{2}"};
  for (int i = 0; i < 40; ++i) phrases.push_back("word" + std::to_string(i));
  std::string list;
  for (const std::string& phrase : phrases) list += phrase + "\n";
  fx.file("list.txt", list);
  std::mt19937 random(31);
  for (int i = 0; i < 4; ++i) {
    std::string text;
    for (int l = 0; l < 1500 * (i + 1); ++l) {
      const unsigned r = static_cast<unsigned>(random() % 400);
      if (r == 0) text += std::string(300 + random() % 4000, 'b');
      text += r < 4   ? "some " + phrases[random() % phrases.size()] + " here"
              : r < 6 ? "WORD" + std::to_string(random() % 50) + " up"
                      : "plain text, words, ab (y) c+ home z";
      text += '\n';
    }
    fx.file("big/f" + std::to_string(i), text);
  }
  compare_with_grep(fx, "big", {"--patterns-from=" + fx.path("list.txt")},
                    "-F -f '" + fx.path("list.txt") + "'");
}

// The modes that tell of whole files count and list by the line modes.
TEST(LineModesE2E, WholeFileModesAsGnuGrep) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  build_random_tree(fx, "r", 21);
  const struct {
    Args jex;
    const char* grep;
  } rows[] = {
      {{"--count", "--invert"}, "-c -v"},
      {{"-l", "--word"}, "-l -w"},
      {{"--count", "--max-count=2"}, "-c -m 2"},
      {{"--files-without-match", "--word"}, "-L -w"},
  };
  const std::string r = fx.path("r");
  for (const auto& row : rows) {
    Args args = row.jex;
    for (const std::string& a :
         {std::string("--native"), std::string("/OF$U"),
          std::string("/TEXT=foo"), std::string("--"), r + "/"}) {
      args.push_back(a);
    }
    const std::string grep_out = fx.root() + "/grep.out";
    shell(fx, std::string("LC_ALL=C grep -r -i -F ") + row.grep + " foo '" + r +
                  "' | grep -v ':0$' > '" + grep_out + "'");
    const RunResult result = run_jex(fx, args);
    EXPECT_EQ(sorted_lines(Fixture::read(grep_out)), sorted_lines(result.out))
        << label_of(args);
  }
}

// Context, inverted lines and full lines inside archive members and in
// colour come out the same from one thread as from four.
TEST(LineModesE2E, ThreadsArchivesAndColourGiveTheSameOutput) {
  Fixture fx;
  build_random_tree(fx, "t/d1", 3);
  build_random_tree(fx, "t/d2", 4);
  ASSERT_EQ(0, shell(fx, "cd t && tar cf pack.tar d1 d2"));
  const Args modes[] = {
      {"--context=2", "/LINE#"},
      {"--invert", "--max-count=4", "--color=always"},
      {"--word", "--before=1", "--full-lines", "--color=always", "--native"},
      {"--after=1", "--max-count=1", "/LINE#", "--color=always"},
  };
  for (const Args& mode : modes) {
    Args args = mode;
    for (const char* a : {"/IC", "/TEXT=foo", "--"}) args.push_back(a);
    args.push_back(fx.path("t") + "/");
    RunOptions one, four;
    one.env = {"JEX_THREADS=1"};
    four.env = {"JEX_THREADS=4"};
    const RunResult r1 = run_ok(fx, args, one);
    const RunResult r4 = run_ok(fx, args, four);
    EXPECT_EQ(r1.out, r4.out) << label_of(args);
    std::string upper = r1.out;
    for (char& c : upper) c = static_cast<char>(toupper(c));
    EXPECT_NE(std::string::npos, upper.find("PACK.TAR\\\\")) << r1.out;
  }
}

TEST(LineModesE2E, WhatCannotBeReadEndsWithStatusTwo) {
  Fixture fx;
  fx.file("a.txt", "foo\n");
  const std::string a = fx.path("a.txt");
  const struct {
    Args args;
    const char* said;
  } rows[] = {
      {{"--patterns-from=" + fx.path("missing"), "--", a},
       "Cannot read the patterns of"},
      {{"--patterns-from=" + fx.root(), "--", a},
       "Cannot read the patterns of"},
      {{"--max-count=x", "/TEXT=foo", "--", a}, "no number of lines"},
      {{"--context=-1", "/TEXT=foo", "--", a}, "no number of lines"},
  };
  for (const auto& row : rows) {
    const RunResult r = run_jex(fx, row.args);
    EXPECT_EQ(2, r.status) << label_of(row.args);
    EXPECT_NE(std::string::npos, r.err.find(row.said)) << r.err;
  }
  // The patterns of a file that can be read turn the search on.
  fx.file("p.txt", "foo\n");
  const RunResult r =
      run_ok(fx, {"--brief", "--patterns-from=" + fx.path("p.txt"), "--", a});
  EXPECT_NE(std::string::npos, r.out.find("\nfoo\n")) << r.out;
}

}  // namespace
}  // namespace jex_test
