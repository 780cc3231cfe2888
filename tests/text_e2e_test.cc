// The text search seen from outside: hit lines from files with every kind
// of line end, NUL and control bytes and over-long lines; phrases with
// escapes, both-or-either and case; expressions and their errors; the
// summary on standard output or in the listing file; the page pause on a
// terminal; and the hits of a generated set of files checked against a
// line scan of our own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
    RunResult r = run_jex(fx, row.args);
    // A pattern that does not compile ends the run with an error status.
    EXPECT_EQ(row.err_line.empty() ? 0 : 2, r.status) << label_of(row.args);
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
  RunResult r = run_jex(fx, {"/REGEXP=[", "C:\\[LF.TXT,ESC.TXT,CR.TXT]"});
  // A script can tell a pattern that does not compile from no match.
  EXPECT_EQ(2, r.status);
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

// A FIFO in the tree is listed and said to be unopenable, but never
// opened: opening a device or a FIFO can set things going (a writer waiting
// on the FIFO would be let through). A writer thread waits on the FIFO's
// open; only the test itself may release it.
TEST(TextE2E, DevicesAndFifosAreNeverOpened) {
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
    Fixture fx;
    const std::string fifo = fx.path("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
    std::atomic<bool> run_over{false};
    std::atomic<bool> released_by_run{false};
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      if (!run_over.load()) released_by_run = true;
      if (fd >= 0) close(fd);
    });
    RunOptions options;
    options.env = {threads};
    RunResult r = run_ok(fx, {"/TEXT=mine", "C:\\"}, options);
    run_over = true;
    const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (release >= 0) close(release);
    EXPECT_FALSE(released_by_run.load()) << threads;
    EXPECT_EQ(
        "Searching for [mine] \n"
        "Unable to open C:\\PIPE - KESTO bypassing\n"
        "No matches were found in this run.\n",
        r.out)
        << threads;
  }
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
  options.env = {"NO_COLOR=1"};  // the hits as plain text, to be counted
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

// A tree of mixed files: hits and misses, very long lines, files with many
// hits, line ends of every kind, symbolic links and directories (which do
// not open) and a ZIP archive (whose members do not open).
void build_random_tree(Fixture& fx, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* const words[] = {"hit ", "miss ", "HIT", "\t",
                               "x ",   "h",     "it",  "yours "};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  fx.file("ARC/dirs.zip",
          Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip"));
  for (int f = 0; f < 120; ++f) {
    const std::string dir =
        "D" + std::to_string(pick(6)) + "/S" + std::to_string(pick(3)) + "/";
    const std::string name = dir + "f" + std::to_string(f) + ".txt";
    std::string text;
    const unsigned kind = pick(12);
    if (kind == 0) {
      for (int i = 0; i < 9000; ++i) text += "hit " + std::to_string(i) + "\n";
    } else if (kind == 1) {
      // Now and then the hit sits across the end of a 5,001-byte piece.
      const size_t before = pick(2) ? pick(15000) : 5001 * (1 + pick(2)) - 2;
      text = std::string(before, 'a') + "hit" + std::string(pick(200), 'b');
    } else if (kind == 2) {
      fx.symlink(name, "f" + std::to_string(f - 1) + ".txt");
      continue;
    } else {
      for (unsigned l = pick(60); l > 0; --l) {
        for (unsigned w = pick(10); w > 0; --w) text += words[pick(8)];
        text += ends[pick(3)];
      }
    }
    fx.file(name, text);
  }
}

// The console lines that tell the run's time.
std::string without_timing(const std::string& err) {
  std::istringstream in(err);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.find("Execution time") == std::string::npos &&
        line.find("per second") == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

// Files searched ahead on several threads give the bytes of the run that
// searches one file at a time: the same lines in the same order, the same
// console, the same listing file.
TEST(TextE2E, ParallelRunWritesWhatTheOneThreadRunWrites) {
  const Args argument_sets[] = {
      {"/TEXT=hit", "/LINE#", "/IC", "C:\\"},
      {"/TEXT=hit|yours", "/+D", "C:\\"},
      {"/TEXT=HIT&x", "/CASE", "C:\\D1\\"},
      {"/REGEXP=h.t", "/LINE#", "C:\\"},
      {"/TEXT=hit", "/FILEhits.lst", "C:\\"},
      // Expressions without a literal, matches and phrases across the
      // pieces of long lines, with and without case.
      {"/REGEXP=:a:a:a:a:a", "/LINE#", "C:\\"},
      {"/REGEXP=a+hit", "/CASE", "/LINE#", "C:\\"},
      {"/REGEXP=AHI-T$", "C:\\"},
      {"/TEXT=ahit", "/LINE#", "C:\\"},
  };
  for (unsigned seed : {11u, 12u}) {
    Fixture fx;
    build_random_tree(fx, seed);
    for (const Args& args : argument_sets) {
      RunResult results[3];
      std::string listings[3];
      const char* const threads[] = {"JEX_THREADS=1", "JEX_THREADS=4",
                                     "JEX_THREADS"};
      for (int i = 0; i < 3; ++i) {
        RunOptions options;
        options.cwd = fx.root();
        options.env = {threads[i]};
        results[i] = run_ok(fx, args, options);
        listings[i] = Fixture::read(fx.root() + "/hits.lst");
      }
      // Links write nothing, so a set that searches one directory gives
      // less than the others.
      EXPECT_GT(results[0].out.size() + listings[0].size(), 500u)
          << label_of(args);
      for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(results[0].out, results[i].out)
            << label_of(args) << " " << threads[i];
        EXPECT_EQ(without_timing(results[0].err),
                  without_timing(results[i].err))
            << label_of(args) << " " << threads[i];
        EXPECT_EQ(listings[0], listings[i]) << label_of(args);
      }
    }
  }
}

// The page pauses fall after the same lines, across files, on every
// number of threads.
TEST(TextE2E, ParallelRunPausesWhereTheOneThreadRunPauses) {
  Fixture fx;
  for (int f = 0; f < 4; ++f) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "hit " + std::to_string(i) + "\n";
    fx.file("P/F" + std::to_string(f) + ".TXT", text);
  }
  std::string screens[2];
  for (int i = 0; i < 2; ++i) {
    PtyOptions options;
    options.env = {i == 0 ? "JEX_THREADS=1" : "JEX_THREADS=3"};
    options.timeout_ms = 20000;
    for (int k = 0; k < 3; ++k) {
      options.keys.push_back({"Press any key to continue..", ' '});
    }
    PtyResult r = run_jex_pty(fx, {"/PAUSE", "/TEXT=hit", "C:\\P\\"}, options);
    ASSERT_FALSE(r.timed_out) << r.screen;
    EXPECT_EQ(3u, r.pressed_at.size());
    screens[i] = r.screen;
  }
  EXPECT_EQ(screens[0], screens[1]);
}

// Runs jex in the tree with standard output sent to |out_path|; gives the
// console.
std::string run_into_file(const Fixture& fx, const Args& args,
                          const std::string& out_path,
                          const std::string& threads) {
  const std::string err_path = fx.root() + "/err.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(fx.tree().c_str()) != 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    const std::string program = fx.bin_dir() + "/jex";
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + fx.root(),
                                    "TZ=UTC", threads};
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return Fixture::read(err_path);
}

// A listing file or a redirected standard output inside the searched tree
// would grow while it is read: it is passed over with a console line.
TEST(TextE2E, TheRunNeverSearchesItsOwnOutput) {
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
    Fixture fx;
    fx.file("A.TXT", "mine\n");
    fx.file("Z.TXT", "more mine\n");
    RunOptions options;
    options.env = {threads};
    RunResult r = run_ok(fx, {"/TEXT=mine", "/FILEout.lst", "C:\\"}, options);
    const std::string listing = Fixture::read(fx.path("out.lst"));
    EXPECT_EQ(std::string::npos, listing.find("OUT.LST")) << listing;
    EXPECT_NE(std::string::npos, listing.find("2 hits found in 2 files."))
        << listing;
    EXPECT_NE(std::string::npos,
              r.err.find("Skipping C:\\OUT.LST: it is this run's output\r\n"))
        << r.err;

    unlink(fx.path("out.lst").c_str());  // it holds hits of its own
    const std::string err =
        run_into_file(fx, {"/TEXT=mine", "C:\\"}, fx.path("out.txt"), threads);
    const std::string out = Fixture::read(fx.path("out.txt"));
    EXPECT_EQ(std::string::npos, out.find("OUT.TXT")) << out;
    EXPECT_NE(std::string::npos, out.find("\n2 hits found in 2 files.\n"))
        << out;
    EXPECT_NE(std::string::npos,
              err.find("Skipping C:\\OUT.TXT: it is this run's output\r\n"))
        << err;
  }
}

// Paths of several thousand characters reach the output whole.
TEST(TextE2E, LongPathsAreShownWhole) {
  Fixture fx;
  std::string relative, shown = "C:";
  for (int i = 0; i < 14; ++i) {
    const std::string name = std::string(200, static_cast<char>('a' + i));
    relative += name + "/";
    shown += "\\" + std::string(200, static_cast<char>('A' + i));
  }
  fx.file(relative + "deep.txt", "mine\n");
  RunResult r = run_ok(fx, {"/TEXT=mine", "C:\\"});
  EXPECT_NE(std::string::npos,
            r.out.find("***FILE-NAME: " + shown + "\\DEEP.TXT\nmine\n"))
      << r.out.substr(0, 300);
}

}  // namespace
// Search texts typed on the command line are used whole: a phrase of 300
// characters finds only the line that holds all of it, in plain and in
// expression mode, and a pair of long phrases keeps both whole.
TEST(TextE2E, LongSearchTextsAreUsedWhole) {
  Fixture fx;
  const std::string phrase(299, 'p');
  fx.file("A.TXT", "short " + phrase.substr(0, 200) + "\n" + "whole " + phrase +
                       "q end\n");
  const std::string wide = "whole " + phrase + "q end";
  const struct {
    Args args;
    std::string hits;
  } rows[] = {
      {{"/TEXT=" + phrase + "q"}, wide.substr(6, 78)},
      {{"/REGEXP=" + phrase.substr(0, 126) + "q", "/CASE"},
       wide.substr(6 + 299 - 126, 78)},
      {{"/TEXT=" + phrase + "q&" + phrase + "x"}, ""},
      {{"/TEXT=" + phrase + "q|" + phrase + "x"}, wide.substr(6, 78)},
  };
  for (const auto& row : rows) {
    Args args = row.args;
    args.push_back("C:\\A.TXT");
    RunResult r = run_ok(fx, args);
    const std::string want =
        row.hits.empty() ? "" : "***FILE-NAME: C:\\A.TXT\n" + row.hits + "\n";
    EXPECT_NE(std::string::npos, r.out.find("[" + phrase.substr(0, 126)))
        << r.out;
    if (want.empty()) {
      EXPECT_EQ(std::string::npos, r.out.find("FILE-NAME")) << r.out;
    } else {
      EXPECT_NE(std::string::npos, r.out.find(want)) << r.out;
    }
  }
  // An expression too large for the compiled program is said to be so,
  // never cut to fit, and the run ends with an error status.
  RunResult r = run_jex(fx, {"/REGEXP=" + phrase + "q", "C:\\A.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.err.find("Pattern too complex\n")) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("Error compiling pattern.\n"))
      << r.out;
}

// A sparse file gives the output of its copy without holes, line numbers
// included, with one thread and with several.
TEST(TextE2E, ASparseFileGivesTheOutputOfItsCopyWithoutHoles) {
  Fixture fx;
  constexpr off_t kMiB = off_t{1} << 20;
  // Text, a hole that a line runs through, text after a line feed, and a
  // hole at the end.
  const std::string before = "one hello\nhello two";
  const std::string after = "hello three\n\nfour hello\n";
  const off_t hole = 3 * kMiB + 1234;
  const off_t size = static_cast<off_t>(before.size()) + hole +
                     static_cast<off_t>(after.size()) + 2 * kMiB;
  for (const char* dir : {"S", "D"}) {
    fx.file(std::string(dir) + "/A.TXT", "hello a\n");
    fx.file(std::string(dir) + "/Z.TXT", "z hello\n");
  }
  const int fd = open(fx.path("S/M.TXT").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(before.size()),
            pwrite(fd, before.data(), before.size(), 0));
  ASSERT_EQ(static_cast<ssize_t>(after.size()),
            pwrite(fd, after.data(), after.size(),
                   static_cast<off_t>(before.size()) + hole));
  ASSERT_EQ(0, ftruncate(fd, size));
  close(fd);
  std::string dense(static_cast<size_t>(size), '\0');
  dense.replace(0, before.size(), before);
  dense.replace(before.size() + static_cast<size_t>(hole), after.size(), after);
  fx.file("D/M.TXT", dense);
  for (const char* threads : {"1", "4"}) {
    RunOptions options;
    options.env = {std::string("JEX_THREADS=") + threads};
    const RunResult s =
        run_jex(fx, {"C:\\S\\*.TXT", "/TEXT=hello", "/LINE#"}, options);
    const RunResult d =
        run_jex(fx, {"C:\\D\\*.TXT", "/TEXT=hello", "/LINE#"}, options);
    EXPECT_EQ(0, s.status) << threads;
    std::string expected = d.out;
    for (size_t at; (at = expected.find("C:\\D\\")) != std::string::npos;) {
      expected[at + 3] = 'S';
    }
    EXPECT_EQ(expected, s.out) << threads;
    EXPECT_NE(std::string::npos, s.out.find("000004: four hello")) << s.out;
  }
}

}  // namespace jex_test

namespace jex_test {
namespace {

// Files are counted one by one, whatever name the summary's path shows:
// two files whose names differ only in case are two files, shown in the
// listing's upper case or in their own.
TEST(TextE2E, EveryFileWithHitsCountsOnce) {
  Fixture fx;
  fx.file("DOCS/note.txt", "a hit\nanother hit\n");
  fx.file("DOCS/NOTE.txt", "a hit\n");
  fx.file("DOCS/none.txt", "nothing\n");
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
    for (const char* native : {"", "--native"}) {
      RunOptions options;
      options.env = {threads};
      Args args = {"/TEXT=hit", "C:\\DOCS\\*.TXT"};
      if (*native != '\0') args.push_back(native);
      const RunResult r = run_ok(fx, args, options);
      EXPECT_NE(std::string::npos, r.out.find("\n3 hits found in 2 files.\n"))
          << threads << " " << native << "\n"
          << r.out;
    }
  }
}

}  // namespace
}  // namespace jex_test
