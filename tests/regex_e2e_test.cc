// --regex=PATTERN from outside: the lines GNU grep -E (and grep -Ei) finds
// in random text for random patterns, the case-free matches of letters
// beyond ASCII, and patterns that do not compile.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// The line numbers of the hit lines jex writes with /LINE#.
std::set<int> jex_line_numbers(const std::string& out) {
  std::set<int> numbers;
  size_t from = 0;
  for (size_t at; (at = out.find('\n', from)) != std::string::npos;
       from = at + 1) {
    const std::string line = out.substr(from, at - from);
    if (line.size() > 8 && line[6] == ':' && line[7] == ' ') {
      numbers.insert(std::stoi(line.substr(0, 6)));
    }
  }
  return numbers;
}

// The line numbers of grep -n's lines.
std::set<int> grep_line_numbers(const std::string& out) {
  std::set<int> numbers;
  size_t from = 0;
  for (size_t at; (at = out.find('\n', from)) != std::string::npos;
       from = at + 1) {
    numbers.insert(std::stoi(out.substr(from, at - from)));
  }
  return numbers;
}

// Random patterns of grep -E's syntax, of the parts where GNU grep says
// nothing but its matches.
class RandomPattern {
 public:
  explicit RandomPattern(uint32_t seed) : random_(seed) {}
  std::string make(int depth = 0) {
    std::string out = piece(depth);
    while (pick(3) != 0) out += piece(depth);
    if (depth < 2 && pick(4) == 0) out += "|" + make(depth + 1);
    return out;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % n); }
  std::string piece(int depth) {
    static const char* const kAnchors[] = {"^",   "$",   "\\b",
                                           "\\B", "\\<", "\\>"};
    static const char* const kAtoms[] = {
        "a",     "b",     "c",   "A",           ".",           "[ab]",
        "[^a ]", "[a-c]", "\\w", "\\W",         "\\s",         "\\S",
        "1",     "-",     "x",   "[[:alpha:]]", "[[:digit:]]", "[[:upper:]]"};
    static const char* const kRepeats[] = {"",  "",    "",     "*",    "+",
                                           "?", "{2}", "{1,}", "{,2}", "{1,3}"};
    // Anchors stand outside groups: GNU grep 3.8 misses matches of some
    // repeated groups that hold one ("(^\\w|b){1,3}a" does not find "ba").
    if (depth == 0 && pick(8) == 0) return kAnchors[pick(6)];
    std::string atom = depth < 3 && pick(6) == 0
                           ? "(" + make(depth + 1) + ")"
                           : kAtoms[pick(sizeof kAtoms / sizeof kAtoms[0])];
    return atom + kRepeats[pick(sizeof kRepeats / sizeof kRepeats[0])];
  }
  std::mt19937 random_;
};

bool have_gnu_grep() {
  return shell(Fixture(), "grep --version | grep -q GNU") == 0;
}

std::string random_text(std::mt19937& random, int lines) {
  static const char kLetters[] = "abcxAB1- _.\t";
  std::string text;
  for (int l = 0; l < lines; ++l) {
    const int n = 1 + static_cast<int>(random() % 20);
    for (int i = 0; i < n; ++i) text += kLetters[random() % 12];
    text += '\n';
  }
  return text;
}

TEST(RegexE2E, SameLinesAsGnuGrep) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::mt19937 random(24);
  fx.file("t.txt", random_text(random, 300));
  const std::string file = fx.path("t.txt");
  const std::string grep_out = fx.root() + "/grep.out";
  RandomPattern patterns(2026);
  int with_hits = 0;
  // The pattern reaches grep through a file, untouched by any shell.
  for (int round = 0; round < 90; ++round) {
    const std::string pattern = patterns.make();
    const bool fold = round % 2 == 0;
    Args args = {"/LINE#", "--regex=" + pattern};
    if (!fold) args.push_back("/CASE");
    args.push_back("--");
    args.push_back(file);
    const RunResult r = run_ok(fx, args);
    fx.file("pattern", pattern + "\n");
    ASSERT_EQ(0, shell(fx, std::string("LC_ALL=C.UTF-8 grep -n -E ") +
                               (fold ? "-i " : "") +
                               "-f pattern t.txt | cut -d: -f1 > '" + grep_out +
                               "'; true"));
    const std::set<int> expected = grep_line_numbers(Fixture::read(grep_out));
    EXPECT_EQ(expected, jex_line_numbers(r.out)) << label_of(args);
    if (!expected.empty()) ++with_hits;
  }
  // The patterns are not all too rare or too common to tell anything.
  EXPECT_GT(with_hits, 20);
}

// Whole words and lists of patterns: the lines grep -E -w, grep -E -f and
// grep -E -w -f find, the list given to both as the same file, in the C
// locale and in C.UTF-8.
TEST(RegexE2E, WordsAndListsAsGnuGrep) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::mt19937 random(18);
  fx.file("t.txt", random_text(random, 300));
  const std::string file = fx.path("t.txt");
  const std::string list = fx.path("list");
  const std::string grep_out = fx.root() + "/grep.out";
  RandomPattern patterns(1218);
  int with_hits = 0;
  for (int round = 0; round < 120; ++round) {
    const bool words = round % 3 != 1;
    const bool listed = round % 3 != 0;
    const bool fold = round % 2 == 0;
    std::string lines = patterns.make() + "\n";
    for (int more = listed ? static_cast<int>(random() % 4) : 0; more > 0;
         --more) {
      lines += patterns.make() + "\n";
    }
    fx.file("list", lines);
    // Where a pattern can match no text, grep -w takes such a match only
    // where no longer match starts; GNU grep does so in C.UTF-8, while in
    // the C locale its quicker automaton takes it anywhere.
    const bool no_text = shell(fx, "echo | grep -q -E -f list") == 0;
    const bool utf8 = round % 4 < 2 || (words && no_text);
    Args args = {"/LINE#"};
    if (listed) {
      args.push_back("--patterns-from=" + list);
      args.push_back("--regex=");
    } else {
      args.push_back("--regex=" + lines.substr(0, lines.size() - 1));
    }
    if (words) args.push_back("--word");
    if (!fold) args.push_back("/CASE");
    args.push_back("--");
    args.push_back(file);
    const RunResult r = run_ok(fx, args);
    ASSERT_EQ(0, shell(fx, std::string(utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C") +
                               " grep -n -E " + (fold ? "-i " : "") +
                               (words ? "-w " : "") +
                               "-f list t.txt | cut -d: -f1 > '" + grep_out +
                               "'; true"));
    const std::set<int> expected = grep_line_numbers(Fixture::read(grep_out));
    EXPECT_EQ(expected, jex_line_numbers(r.out)) << label_of(args) << "\n"
                                                 << lines;
    if (!expected.empty()) ++with_hits;
  }
  EXPECT_GT(with_hits, 30);
}

TEST(RegexE2E, CountsAsGnuGrepDoes) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::mt19937 random(5);
  for (int i = 0; i < 12; ++i) {
    fx.file("c/d" + std::to_string(i % 3) + "/f" + std::to_string(i),
            random_text(random, 40));
  }
  const std::string dir = fx.path("c");
  const std::string grep_out = fx.root() + "/grep.out";
  for (const char* pattern :
       {"a(b|c)+", "\\<[ab]+\\>", "^[[:alpha:]]{3}", "x|1-", "(ab|cd){2,}"}) {
    const Args args = {"--count", "--native", std::string("--regex=") + pattern,
                       "--", dir + "/"};
    const RunResult r = run_jex(fx, args);
    fx.file("pattern", std::string(pattern) + "\n");
    shell(fx, "LC_ALL=C.UTF-8 grep -r -c -i -E -f pattern '" + dir +
                  "' | grep -v ':0$' > '" + grep_out + "'");
    EXPECT_EQ(sorted_lines(Fixture::read(grep_out)), sorted_lines(r.out))
        << label_of(args);
    EXPECT_EQ(Fixture::read(grep_out).empty() ? 1 : 0, r.status)
        << label_of(args);
  }
}

// Choices of a few texts are looked for together, and a pattern that is
// nothing but such a choice is decided by the texts alone: the same lines
// as grep, in short lines, lines of many pieces and around the block
// edges of a large file.
TEST(RegexE2E, ChoicesOfTextsFindWhatGnuGrepFinds) {
  if (shell(Fixture(), "grep --version | grep -q GNU") != 0) {
    GTEST_SKIP() << "no GNU grep";
  }
  Fixture fx;
  std::mt19937 random(77);
  std::string text;
  for (int block = 0; block < 60; ++block) {
    text += random_text(random, 200);
    // A line of many pieces now and then.
    if (block % 7 == 3) {
      std::string wide = random_text(random, 700);
      for (char& c : wide) c = c == '\n' ? ' ' : c;
      text += wide + "\n";
    }
  }
  fx.file("t.txt", text);
  const std::string grep_out = fx.root() + "/grep.out";
  int with_hits = 0;
  for (const char* pattern :
       {"ab|x1", "AB|cx|b-", "(ab|ba)(c|x) ", "[ax][b1]", "a_|_.|1\\.",
        "(ab|cA)+x|-1", "\\<(ab|xc)", "(bc|a1)$", "(ca|1b)[[:alpha:]]x"}) {
    for (const bool fold : {false, true}) {
      Args args = {"/LINE#", std::string("--regex=") + pattern};
      if (!fold) args.push_back("/CASE");
      args.push_back("--");
      args.push_back(fx.path("t.txt"));
      const RunResult r = run_ok(fx, args);
      fx.file("pattern", std::string(pattern) + "\n");
      ASSERT_EQ(0, shell(fx, std::string("LC_ALL=C.UTF-8 grep -n -E ") +
                                 (fold ? "-i " : "") +
                                 "-f pattern t.txt | cut -d: -f1 > '" +
                                 grep_out + "'; true"));
      const std::set<int> expected = grep_line_numbers(Fixture::read(grep_out));
      EXPECT_EQ(expected, jex_line_numbers(r.out)) << label_of(args);
      if (!expected.empty()) ++with_hits;
    }
  }
  EXPECT_GT(with_hits, 14);
}

// A wide line is shown from its first match: for a choice of texts, where
// the first of them starts, as for the same choice repeated (which the
// automaton decides).
TEST(RegexE2E, ChoicesShowWideLinesFromTheirFirstText) {
  Fixture fx;
  std::mt19937 random(91);
  std::string text;
  for (int l = 0; l < 400; ++l) {
    const size_t n = 60 + random() % 240;
    for (size_t i = 0; i < n; ++i) text += "abcxAB1- "[random() % 9];
    text += '\n';
  }
  fx.file("t.txt", text);
  for (const char* pattern : {"ab|x1", "AB|cx|b-", "bab|ab|1-a"}) {
    for (const bool fold : {false, true}) {
      Args args = {"/LINE#", std::string("--regex=") + pattern};
      Args repeated = {"/LINE#", std::string("--regex=(") + pattern + ")+"};
      for (Args* a : {&args, &repeated}) {
        if (!fold) a->push_back("/CASE");
        a->push_back("--");
        a->push_back(fx.path("t.txt"));
      }
      // All but the first line, which echoes the pattern.
      auto hits = [&fx](const Args& a) {
        const std::string out = run_ok(fx, a).out;
        return out.substr(out.find('\n'));
      };
      const std::string choice = hits(args);
      EXPECT_EQ(hits(repeated), choice) << label_of(args);
      EXPECT_GT(std::count(choice.begin(), choice.end(), '\n'), 100);
    }
  }
}

// A line longer than 5,001 bytes is read in pieces, but only its own start
// and end are line edges, and a word's edge is decided by the characters
// on both sides of a cut: the same lines as grep, wherever the cut falls.
TEST(RegexE2E, CutsOfLongLinesAreNoLineEdges) {
  if (!have_gnu_grep()) GTEST_SKIP() << "no GNU grep";
  Fixture fx;
  std::string text;
  for (int k = 0; k < 12; ++k) {
    // The words fall before, on and after the cut at 5,001 bytes.
    const std::string run(4994 + static_cast<size_t>(k),
                          k % 3 == 0 ? ' ' : 'x');
    text +=
        run + "foo bar" + (k % 2 == 0 ? "" : std::string(k * 700, 'y')) + "\n";
  }
  text += std::string(10002, 'x') + "bar foo\n" + "foo bar\n";
  fx.file("t.txt", text);
  const std::string grep_out = fx.root() + "/grep.out";
  for (const char* pattern :
       {"foo$", "bar$", "\\bfoo", "^bar", "\\<bar", "\\Bfoo", "x$", "^x",
        "y\\>", "\\Bbar", "xfoo", "o b", "[a-z]+$", "^foo"}) {
    Args args = {"/LINE#", "/CASE", std::string("--regex=") + pattern, "--",
                 fx.path("t.txt")};
    const RunResult r = run_ok(fx, args);
    fx.file("pattern", std::string(pattern) + "\n");
    ASSERT_EQ(0, shell(fx,
                       "LC_ALL=C grep -n -E -f pattern t.txt | cut -d: "
                       "-f1 > '" +
                           grep_out + "'; true"));
    EXPECT_EQ(grep_line_numbers(Fixture::read(grep_out)),
              jex_line_numbers(r.out))
        << label_of(args);
  }
}

// Letters beyond ASCII match without case as phrases do, and '.' and
// bracket expressions take a whole character.
TEST(RegexE2E, CaseFreeBeyondAscii) {
  Fixture fx;
  fx.file("u.txt",
          "stra\xc3\x9f"
          "e\n"  // 1 straße
          "STRA\xe1\xba\x9e"
          "E\n"  // 2 STRAẞE
          "\xe2\x84\xaa"
          "elvin\n"                     // 3 Kelvin sign
          "\xcf\x83\xce\xa3\xcf\x82\n"  // 4 σΣς
          "L'\xc3\x89T\xc3\x89\n"       // 5 L'ÉTÉ
          "caf\xc3\xa9 au lait\n"       // 6 café au lait
          "plain ascii\n");             // 7
  const struct {
    const char* pattern;
    bool with_case;
    std::set<int> lines;
  } rows[] = {
      {"STRA\xc3\x9f"
       "E",
       false,
       {1, 2}},
      {"stra\xe1\xba\x9e"
       "e",
       true,
       {}},
      {"^kelvin$", false, {3}},
      {"^kelvin$", true, {}},
      {"^\xcf\x82+$", false, {4}},
      {"\xc3\xa9t\xc3\xa9", false, {5}},
      {"^caf.\\>", true, {6}},
      {"^caf..\\>", true, {}},
      {"^[^a-z]+$", false, {4}},
      {"\\w+ au", true, {6}},
  };
  for (const auto& row : rows) {
    Args args = {"/LINE#", std::string("--regex=") + row.pattern};
    if (row.with_case) args.push_back("/CASE");
    args.push_back("--");
    args.push_back(fx.path("u.txt"));
    const RunResult r = run_ok(fx, args);
    EXPECT_EQ(row.lines, jex_line_numbers(r.out)) << label_of(args) << r.out;
  }
}

// One thread writes what four write, with archive members, colour and
// line numbers; a wide line is shown from its first match, coloured as grep
// colours it.
TEST(RegexE2E, ThreadsArchivesAndTheShownWindow) {
  Fixture fx;
  std::mt19937 random(3);
  for (int i = 0; i < 60; ++i) {
    fx.file("t/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".txt",
            random_text(random, 30));
  }
  ASSERT_EQ(0, shell(fx, "cd t && tar cf pack.tar d1 d2"));
  const Args args = {
      "/IC", "/LINE#",          "--color=always", "--regex=(ab|b1)+x?",
      "--",  fx.path("t") + "/"};
  RunOptions one, four;
  one.env = {"JEX_THREADS=1"};
  four.env = {"JEX_THREADS=4"};
  const RunResult r1 = run_ok(fx, args, one);
  const RunResult r4 = run_ok(fx, args, four);
  EXPECT_EQ(r1.out, r4.out);
  EXPECT_NE(std::string::npos, r1.out.find("PACK.TAR\\")) << r1.out;
  EXPECT_NE(std::string::npos, r1.out.find("\33[01;31m")) << r1.out;

  fx.file("w.txt", std::string(100, '.') + " the Word words\n");
  const RunResult wide = run_ok(
      fx, {"--color=always", "--regex=\\<w[a-z]+s?", "--", fx.path("w.txt")});
  EXPECT_NE(std::string::npos,
            wide.out.find("\n\33[01;31m\33[KWord\33[m\33[K \33[01;31m\33[K"
                          "words\33[m\33[K"))
      << wide.out;
}

// A wide line is shown from the leftmost hit of any pattern of a list, and
// only the hits that stand as words are coloured under --word.
TEST(RegexE2E, WindowAndColourOfListsAndWords) {
  Fixture fx;
  fx.file("w.txt", std::string(100, '.') + "xb1 b2 zzz b3x\n");
  fx.file("list", "zzz\nb[0-9]\n");
  const std::string on = "\33[01;31m\33[K", off = "\33[m\33[K";
  const struct {
    bool words;
    std::string shown;  // the hit line as written, before its padding
  } rows[] = {
      {false, on + "b1" + off + " " + on + "b2" + off + " " + on + "zzz" + off +
                  " " + on + "b3" + off + "x"},
      {true, on + "b2" + off + " " + on + "zzz" + off + " b3x"},
  };
  for (const auto& row : rows) {
    Args args = {"--color=always", "--patterns-from=" + fx.path("list"),
                 "--regex="};
    if (row.words) args.push_back("--word");
    args.push_back("--");
    args.push_back(fx.path("w.txt"));
    const RunResult r = run_ok(fx, args);
    EXPECT_NE(std::string::npos, r.out.find("\n" + row.shown + " "))
        << label_of(args) << r.out;
  }
}

// A pattern that does not compile is said with its reason, and the run
// ends with status 2 in every mode.
TEST(RegexE2E, MistakesEndWithStatusTwo) {
  Fixture fx;
  fx.file("m.txt", "abc\n");
  const struct {
    const char* pattern;
    const char* reason;
  } rows[] = {
      {"(ab", "Unmatched ( or \\("},
      {"(a)\\1", "back-references (\\1 to \\9) are not supported"},
      {"[[:nope:]]", "Invalid character class name"},
  };
  for (const auto& row : rows) {
    for (const char* mode : {"/LINE#", "--count", "-q"}) {
      const Args args = {mode, std::string("--regex=") + row.pattern, "--",
                         fx.path("m.txt")};
      const RunResult r = run_jex(fx, args);
      EXPECT_EQ(2, r.status) << label_of(args);
      EXPECT_NE(std::string::npos, r.err.find(std::string("--regex=") +
                                              row.pattern + ": " + row.reason))
          << label_of(args) << r.err;
    }
  }
}

}  // namespace
}  // namespace jex_test
