// The text search seen from outside: hit lines from files with every kind
// of line end, NUL and control bytes and over-long lines; phrases with
// escapes, both-or-either and case; expressions and their errors; the
// summary on standard output or in the listing file; the page pause on a
// terminal; and the hits of a generated set of files checked against a
// line scan of our own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

template <size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// One line of 5009 bytes: "mine", 5000 'a', "yours"; the reader hands it
// on as 5001 bytes and then the last 8.
std::string long_line() { return "mine" + std::string(5000, 'a') + "yours\n"; }

// Line 2 of LONG12K.TXT: 12,000 bytes, which the reader hands on as 5001,
// 5001 and 1998 bytes, each piece starting with "mine".
std::string long_12k() {
  const std::string rest(4997, 'a');
  return "mine" + rest + "mine" + rest + "mine" + std::string(1994, 'a');
}

void build_files(Fixture& fx) {
  fx.file("LF.TXT", "alpha mine\nbeta\n\nGamma MINE and yours\n");
  fx.file("CRLF.TXT", "one\r\nmine two\r\n\r\nthree yours\r\nfour mine yours");
  fx.file("CR.TXT", "mine a\rb yours\r\rmine c\r");
  fx.file("NUL.BIN", bytes("x\0mine\0y\n\0\0\nmine\0"));
  fx.file("CTRL.TXT", "tab\there mine\x01x\x07\nmine\x1b\n");
  fx.file("LONG.TXT", long_line());
  fx.file("LONG12K.TXT", "head\n" + long_12k() + "\ntail mine\n");
  fx.file("WIDE.TXT", std::string(75, 'x') + "mine\n" + std::string(10, 'y') +
                          "mine" + std::string(66, 'z') + "\n" +
                          std::string(10, 'y') + "yours" +
                          std::string(70, 'z') + "mine\n");
  fx.file("ESC.TXT", "a&b here\nx|y there\ntab\there\nprice $5\nA\n");
}

TEST(TextE2E, PlainPhrasesGiveExactOutput) {
  Fixture fx;
  build_files(fx);
  const std::string wide_80 = "mine" + std::string(66, 'z') + "        \n";
  const std::string long_78 = "mine" + std::string(74, 'a') + "\n";
  const struct {
    Args args;
    std::string out;
  } rows[] = {
      {{"/TEXT=mine", "C:\\LF.TXT"},
       "Searching for [mine] \n***FILE-NAME: C:\\LF.TXT\nalpha mine\n"
       "Gamma MINE and yours\n2 hits found in 1 files.\n"},
      {{"/TEXT=MINE", "/CASE", "C:\\LF.TXT"},
       "Searching for [MINE] \n***FILE-NAME: C:\\LF.TXT\n"
       "Gamma MINE and yours\n1 hits found in 1 files.\n"},
      {{"/TEXT=absent", "C:\\LF.TXT"},
       "Searching for [absent] \nNo matches were found in this run.\n"},
      // CR LF ends; the last line has no line feed of its own.
      {{"/TEXT=mine&yours", "/LINE#", "C:\\CRLF.TXT"},
       "Searching for [mine] AND [yours]\n***FILE-NAME: C:\\CRLF.TXT\n"
       "000004: four mine yours\n1 hits found in 1 files.\n"},
      {{"/TEXT=two|three", "/LINE#", "c:\\crlf.txt"},
       "Searching for [two] OR [three]\n***FILE-NAME: C:\\CRLF.TXT\n"
       "000002: mine two\n000004: three yours\n2 hits found in 1 files.\n"},
      // CR alone ends lines, none of which counts.
      {{"/TEXT=mine|yours", "/LINE#", "C:\\CR.TXT"},
       "Searching for [mine] OR [yours]\n***FILE-NAME: C:\\CR.TXT\n"
       "000000: mine a\n000000: b yours\n000000: mine c\n"
       "3 hits found in 1 files.\n"},
      // NUL bytes are line content, written as dots; a line of NULs is a
      // line; the last byte of a line goes out as it is, so a NUL there
      // ends the text.
      {{"/TEXT=mine", "/LINE#", "C:\\NUL.BIN"},
       bytes("Searching for [mine] \n***FILE-NAME: C:\\NUL.BIN\n"
             "000001: x.mine.y\n000002: mine\n"
             "2 hits found in 1 files.\n")},
      {{"/TEXT=mine", "C:\\CTRL.TXT"},
       "Searching for [mine] \n***FILE-NAME: C:\\CTRL.TXT\n"
       "tab.here mine.x\x07\nmine\x1b\n2 hits found in 1 files.\n"},
      // A line longer than the reader's 5001 bytes comes in two pieces;
      // the long piece shows 78 bytes from the hit.
      {{"/TEXT=mine|yours", "C:\\LONG.TXT"},
       "Searching for [mine] OR [yours]\n***FILE-NAME: C:\\LONG.TXT\n" +
           long_78 + "aaayours\n2 hits found in 1 files.\n"},
      // The pieces of one long line all show that line's number.
      {{"/TEXT=mine", "/LINE#", "C:\\LONG12K.TXT"},
       "Searching for [mine] \n***FILE-NAME: C:\\LONG12K.TXT\n"
       "000002: " +
           long_78 + "000002: " + long_78 + "000002: " + long_78 +
           "000003: tail mine\n4 hits found in 1 files.\n"},
      // 79 bytes are written whole, 80 from the hit, padded to 78; with
      // both phrases, from the earlier hit.
      {{"/TEXT=mine|yours", "C:\\WIDE.TXT"},
       "Searching for [mine] OR [yours]\n***FILE-NAME: C:\\WIDE.TXT\n" +
           std::string(75, 'x') + "mine\n" + wide_80 + "yours" +
           std::string(70, 'z') + "min" + "\n3 hits found in 1 files.\n"},
      // Escapes are decoded after the split.
      {{"/TEXT=a$26b", "C:\\ESC.TXT"},
       "Searching for [a&b] \n***FILE-NAME: C:\\ESC.TXT\na&b here\n"
       "1 hits found in 1 files.\n"},
      {{"/TEXT=x$7cy|nothing", "C:\\ESC.TXT"},
       "Searching for [x|y] OR [nothing]\n***FILE-NAME: C:\\ESC.TXT\n"
       "x|y there\n1 hits found in 1 files.\n"},
      {{"/TEXT=tab$09here", "C:\\ESC.TXT"},
       "Searching for [tab\there] \n***FILE-NAME: C:\\ESC.TXT\ntab.here\n"
       "1 hits found in 1 files.\n"},
      {{"/TEXT=\\$5", "C:\\ESC.TXT"},
       "Searching for [$5] \n***FILE-NAME: C:\\ESC.TXT\nprice $5\n"
       "1 hits found in 1 files.\n"},
      {{"/TEXT=$41", "/CASE", "C:\\ESC.TXT"},
       "Searching for [A] \n***FILE-NAME: C:\\ESC.TXT\nA\n"
       "1 hits found in 1 files.\n"},
      // An empty first phrase is found in every line.
      {{"/TEXT=&here", "C:\\ESC.TXT"},
       "Searching for [] AND [here]\n***FILE-NAME: C:\\ESC.TXT\na&b here\n"
       "x|y there\ntab.here\n3 hits found in 1 files.\n"},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(row.out, r.out) << label_of(row.args);
  }
}

TEST(TextE2E, HitsAreCountedPerFileOverSeveralFiles) {
  Fixture fx;
  build_files(fx);
  RunResult r = run_ok(fx, {"/TEXT=mine", "C:\\[LF.TXT,CR.TXT,ESC.TXT]"});
  EXPECT_EQ(0u, r.out.find("Searching for [mine] \n")) << r.out;
  EXPECT_EQ(2u, count_of(r.out, "***FILE-NAME: ")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("ESC.TXT")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("\n4 hits found in 2 files.\n"))
      << r.out;
}

TEST(TextE2E, ExpressionsAndTheirErrors) {
  Fixture fx;
  build_files(fx);
  const struct {
    Args args;
    std::string out, err_line;
  } rows[] = {
      {{"/REGEXP=gam+a", "C:\\LF.TXT"},
       "pattern:GAM+A\nSearching for [GAM+A] \n"
       "Regular Expresion search active.\n***FILE-NAME: C:\\LF.TXT\n"
       "Gamma MINE and yours\n1 hits found in 1 files.\n",
       ""},
      {{"/REGEXP=^[a-c]:a*$", "/CASE", "C:\\LF.TXT"},
       "pattern:^[a-c]:a*$\nSearching for [^[a-c]:a*$] \n"
       "Regular Expresion search active.\n***FILE-NAME: C:\\LF.TXT\n"
       "beta\n1 hits found in 1 files.\n",
       ""},
      // '&' and '|' are ordinary characters of an expression.
      {{"/REGEXP=x|y", "C:\\ESC.TXT"},
       "pattern:X|Y\nSearching for [X|Y] \n"
       "Regular Expresion search active.\n***FILE-NAME: C:\\ESC.TXT\n"
       "x|y there\n1 hits found in 1 files.\n",
       ""},
      {{"/REGEXP=[abc", "C:\\LF.TXT"},
       "pattern:[ABC\nError compiling pattern.\n"
       "No matches were found in this run.\n",
       "grep: Unterminated class, pattern is\"[ABC\"\n"},
      {{"/REGEXP=*a", "/CASE", "C:\\LF.TXT"},
       "pattern:*a\nError compiling pattern.\n"
       "No matches were found in this run.\n",
       "grep: Illegal occurrance op., pattern is\"*a\"\n"},
      {{"/REGEXP=a:x", "C:\\LF.TXT"},
       "pattern:A:X\nError compiling pattern.\n"
       "No matches were found in this run.\n",
       "grep: Unknown : type, pattern is\"A:X\"\n"},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(row.out, r.out) << label_of(row.args);
    if (row.err_line.empty()) {
      EXPECT_EQ(std::string::npos, r.err.find("grep:")) << r.err;
    } else {
      EXPECT_NE(std::string::npos, r.err.find("\r\n" + row.err_line))
          << label_of(row.args) << r.err;
    }
  }
}

TEST(TextE2E, AFailedPatternSearchesNoLaterFile) {
  Fixture fx;
  build_files(fx);
  RunResult r = run_ok(fx, {"/REGEXP=[", "C:\\[LF.TXT,ESC.TXT,CR.TXT]"});
  // The pattern is compiled once, and nothing is matched.
  EXPECT_EQ(1u, count_of(r.out, "pattern:[\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("FILE-NAME")) << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("No matches were found in this run.\n"))
      << r.out;
}

TEST(TextE2E, HitsAndSummaryGoToTheListingFileBeforeThePostCommand) {
  Fixture fx;
  build_files(fx);
  RunOptions outside;
  outside.cwd = fx.root();
  RunResult r = run_ok(fx,
                       {"/TEXT=mine", "/LINE#", "/FILEhits.lst",
                        "/POSTcat hits.lst", "C:\\LF.TXT"},
                       outside);
  const std::string expected =
      "Searching for [mine] \r\n***FILE-NAME: C:\\LF.TXT\r\n"
      "000001: alpha mine\r\n000004: Gamma MINE and yours\r\n"
      "2 hits found in 1 files.\r\n";
  EXPECT_EQ(expected, Fixture::read(fx.root() + "/hits.lst"));
  // The post-command's own output is the only thing on standard output.
  EXPECT_EQ(expected, r.out);
}

TEST(TextE2E, DirectoriesCannotBeOpened) {
  Fixture fx;
  fx.file("SUB/In/in.txt", "mine\n");
  RunResult r = run_ok(fx, {"/TEXT=mine", "/+D", "C:\\SUB\\"});
  EXPECT_EQ(
      "Searching for [mine] \n"
      "Unable to open C:\\SUB\\IN\\ - KESTO bypassing\n"
      "***FILE-NAME: C:\\SUB\\IN\\IN.TXT\nmine\n1 hits found in 1 files.\n",
      r.out);
}

TEST(TextE2E, PagePauseOnATerminal) {
  Fixture fx;
  std::string text;
  for (int i = 10; i < 70; ++i) text += "hit " + std::to_string(i) + "\n";
  fx.file("MANY.TXT", text);
  PtyOptions options;
  options.rows = 25;
  options.timeout_ms = 20000;
  options.keys = {{"Press any key to continue..", 'a'},
                  {"Press any key to continue..", 'b'}};
  PtyResult r =
      run_jex_pty(fx, {"/PAUSE", "/TEXT=hit", "C:\\MANY.TXT"}, options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(2u, r.pressed_at.size()) << r.screen;
  // 23 written lines to a page: the file-name line and 22 hits, then 23
  // hits; the prompt is blanked after each key.
  EXPECT_EQ(22u, count_of(r.screen.substr(0, r.pressed_at[0]), "hit "));
  EXPECT_EQ(45u, count_of(r.screen.substr(0, r.pressed_at[1]), "hit "));
  EXPECT_EQ(2u, count_of(r.screen, "Press any key to continue..\r" +
                                       std::string(27, ' ') + "\r"))
      << r.screen;
  EXPECT_EQ(60u, count_of(r.screen, "hit "));
  EXPECT_NE(std::string::npos, r.screen.find("60 hits found in 1 files.\n"));
}

// A generated set of files: the hits that the program reports are exactly
// the non-empty lines that hold the phrase in any case, with line numbers
// counting the line feeds read up to the end of the line.
TEST(TextE2E, GeneratedFilesGiveExactlyTheLinesThatHoldThePhrase) {
  Fixture fx;
  std::mt19937 random(77);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const char* const words[] = {"hay",     "stack", "needle", "NEEDLE",
                               "Needles", "need",  "eedle",  "ne edle",
                               "needl",   "x",     "NeEdLe", "\t"};
  // Lines are never empty, so that the line end after a carriage return
  // is always the next line's text or a line feed; blank lines come before
  // a line.
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::multiset<std::string> expected;
  size_t expected_hits = 0, expected_files = 0;
  for (int f = 0; f < 40; ++f) {
    const std::string name = "F" + std::to_string(100 + f) + ".TXT";
    std::string content;
    int line_feeds = 0;
    std::string next_blank;
    bool blank_counted = false;
    bool file_hit = false;
    const size_t lines = pick(30);
    for (size_t l = 0; l < lines; ++l) {
      std::string line;
      for (size_t w = 1 + pick(6); w > 0; --w) line += words[pick(12)];
      const std::string end = ends[pick(3)];
      const std::string blank = next_blank;
      next_blank = l + 1 < lines && pick(4) == 0 ? "\n" : "";
      content += blank + line + end;
      if (!blank_counted) line_feeds += static_cast<int>(blank.size());
      line_feeds += static_cast<int>(count_of(end, "\n"));
      // After a lone carriage return the reader takes a line feed that
      // follows as the end of this line.
      blank_counted = end == "\r" && !next_blank.empty();
      if (blank_counted) ++line_feeds;
      std::string upper = line;
      for (char& c : upper) c = static_cast<char>(toupper(c));
      if (upper.find("NEEDLE") == std::string::npos) continue;
      // Control bytes show as dots, all but the last byte of the line.
      std::replace(line.begin(), line.end() - 1, '\t', '.');
      char number[16];
      snprintf(number, sizeof number, "%06d: ", line_feeds);
      expected.insert("C:\\GEN\\" + name + " " + number + line);
      ++expected_hits;
      file_hit = true;
    }
    if (file_hit) ++expected_files;
    fx.file("GEN/" + name, content);
  }
  ASSERT_GT(expected_hits, 20u);

  RunResult r = run_ok(fx, {"/TEXT=needle", "/LINE#", "C:\\GEN\\"});
  std::multiset<std::string> found;
  std::string current;
  size_t hits = 0;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ("Searching for [needle] ", line);
  while (std::getline(in, line)) {
    if (line.rfind("***FILE-NAME: ", 0) == 0) {
      current = line.substr(14);
    } else if (line.size() > 8 && line[6] == ':') {
      found.insert(current + " " + line);
      ++hits;
    } else {
      EXPECT_EQ(std::to_string(expected_hits) + " hits found in " +
                    std::to_string(expected_files) + " files.",
                line);
    }
  }
  EXPECT_EQ(expected_hits, hits);
  EXPECT_EQ(expected, found);
  for (const std::string& hit : expected) {
    EXPECT_EQ(1u, found.count(hit)) << "missed: " << hit;
  }
  for (const std::string& hit : found) {
    EXPECT_EQ(1u, expected.count(hit)) << "extra: " << hit;
  }
}

}  // namespace
}  // namespace jex_test
