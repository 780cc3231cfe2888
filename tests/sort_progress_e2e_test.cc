// --sort and --reverse from outside: the whole run's listing in the order
// of each key, the same with one thread or four, into a pipe, with NUL
// line ends, into the listing file and page by page on a terminal; and
// the progress line, which only a terminal sees and which is gone when
// the run ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Names, sizes and dates whose orders all differ; beta.txt and mid.txt
// share size and date, so the path decides between them.
void sorting_tree(Fixture& fx) {
  fx.sized_file("a/zeta.txt", 30, utc_time(2010, 1, 1));
  fx.sized_file("a/mid.txt", 10, utc_time(2005, 6, 1));
  fx.sized_file("b/Alpha.txt", 3, utc_time(2001, 1, 1));
  fx.sized_file("c/beta.txt", 10, utc_time(2005, 6, 1));
}

std::string lines_of(const Lines& lines, char end = '\n') {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// One listing over three items: sorted as a whole, not item by item.
TEST(SortE2E, TheWholeRunComesOutInTheOrderOfTheKey) {
  Fixture fx;
  sorting_tree(fx);
  // The items are upper-cased; the names found below them are not.
  const std::string a = "C:\\A\\zeta.txt", m = "C:\\A\\mid.txt",
                    l = "C:\\B\\Alpha.txt", b = "C:\\C\\beta.txt";
  const struct {
    Args options;
    Lines expected;
  } rows[] = {
      {{"--sort=name"}, {l, b, m, a}},
      {{"--sort=path"}, {m, a, l, b}},
      {{"--sort=size"}, {l, m, b, a}},
      {{"--sort=date"}, {l, m, b, a}},
      {{"--sort=size", "--reverse"}, {a, b, m, l}},
      {{"--reverse", "--sort=name"}, {a, m, b, l}},
  };
  for (const auto& row : rows) {
    Args args = row.options;
    args.insert(args.end(),
                {"/TOTALS", "/OF$P$F", "C:\\c\\*", "C:\\a\\*", "C:\\b\\*"});
    const RunResult r = run_ok(fx, args);
    EXPECT_EQ(lines_of(row.expected), r.out) << label_of(args);
    EXPECT_TRUE(has(r.err, "Total Files Found = 4 Size=53")) << r.err;
  }
  // --reverse alone turns the walk's order round.
  const RunResult walked = run_ok(fx, {"/OF$P$F", "C:\\"});
  const RunResult reversed = run_ok(fx, {"--reverse", "/OF$P$F", "C:\\"});
  Lines lines;
  size_t at = 0;
  for (size_t end; (end = walked.out.find('\n', at)) != std::string::npos;
       at = end + 1) {
    lines.insert(lines.begin(), walked.out.substr(at, end - at));
  }
  EXPECT_EQ(lines_of(lines), reversed.out);
}

// Every kind of listing line is sorted: directories of /+D, members of an
// archive, the bare lines of /DO, native names; the same with one thread
// or four, and with NUL line ends.
TEST(SortE2E, EveryLayoutTheSameWithOneThreadOrFour) {
  Fixture fx;
  sorting_tree(fx);
  fx.file("b/dirs.zip",
          Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip"));
  const Args rows[] = {
      {"--sort=path", "/IC", "/+D", "C:\\"},
      {"--sort=name", "/IC", "/+D", "/OF$F $S $P", "C:\\"},
      {"--sort=date", "--native", "/IC", "C:\\"},
      {"--sort=size", "--reverse", "/IC", "C:\\"},
      {"--sort=name", "/DO", "/IC", "C:\\"},
  };
  for (const Args& args : rows) {
    const RunResult one = run_ok(fx, args, with_threads(1));
    const RunResult four = run_ok(fx, args, with_threads(4));
    EXPECT_EQ(one.out, four.out) << label_of(args);
    // The same lines as the walk's order, only sorted.
    Args unsorted(args.begin() + 1, args.end());
    if (unsorted[0] == "--reverse") unsorted.erase(unsorted.begin());
    EXPECT_EQ(sorted_lines(run_ok(fx, unsorted).out), sorted_lines(one.out))
        << label_of(args);
  }
  // Sorted by path, the lines follow byte order.
  const RunResult r =
      run_ok(fx, {"--sort=path", "/NUL", "/OF$P$F", "/IC", "C:\\"});
  Lines lines;
  size_t at = 0;
  for (size_t end; (end = r.out.find('\0', at)) != std::string::npos;
       at = end + 1) {
    lines.push_back(r.out.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 6u) << r.out;
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << r.out;
  EXPECT_EQ(r.out.size(), at);  // every line ends in NUL
}

TEST(SortE2E, TheListingFileIsSortedToo) {
  Fixture fx;
  sorting_tree(fx);
  const RunResult r = run_ok(
      fx, {"--sort=size", "/OF$P$F", "/FILE" + fx.root() + "/out.lst", "C:\\"});
  EXPECT_EQ("", r.out);
  EXPECT_EQ(
      "C:\\b\\Alpha.txt\r\nC:\\a\\mid.txt\r\nC:\\c\\beta.txt\r\n"
      "C:\\a\\zeta.txt\r\n",
      Fixture::read(fx.root() + "/out.lst"));
}

TEST(SortE2E, AnUnknownKeyIsSaid) {
  Fixture fx;
  sorting_tree(fx);
  RunResult r = run_jex(fx, {"--brief", "--sort=color", "/OF$P$F", "C:\\"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(
      "--sort=color: no sort key (name, path, size or date): it is "
      "ignored.\r\n",
      r.err);
  EXPECT_EQ(4u, count_of(r.out, "\n")) << r.out;  // listed as the walk goes
  r = run_jex(fx, {"--sort", "path", "C:\\"});
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(has(r.err, "--sort")) << r.err;
}

// On a terminal the sorted lines come page by page, the prompt after a
// screen less two lines, and the totals after the last line.
TEST(SortE2E, PagesOnATerminal) {
  Fixture fx;
  for (int i = 12; i >= 1; --i) {
    fx.file((i % 2 ? "x/f" : "y/f") + std::to_string(100 + i), "x");
  }
  PtyOptions options;
  options.rows = 10;
  options.keys = {{"Press any key for more....", ' '}};
  const PtyResult r = run_jex_pty(
      fx, {"--brief", "--sort=name", "/PAUSE", "/TOTALS", "/OF$F", "C:\\"},
      options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  const size_t prompt = r.screen.find("Press any key for more....");
  ASSERT_NE(std::string::npos, prompt) << r.screen;
  std::string first;
  for (int i = 1; i <= 8; ++i) first += "f" + std::to_string(100 + i) + "\n";
  EXPECT_TRUE(has(r.screen.substr(0, prompt), first)) << r.screen;
  EXPECT_FALSE(has(r.screen.substr(0, prompt), "f109")) << r.screen;
  const size_t last = r.screen.find("f112\n");
  ASSERT_NE(std::string::npos, last) << r.screen;
  EXPECT_LT(prompt, r.screen.find("f109\n"));
  EXPECT_LT(last, r.screen.find("Total Files Found = 12"));
}

// A search that finds nothing in 256 MB of empty lines (a gzip file of
// sixteen members, so that the fixture stays small): long enough for the
// progress line to appear.
void long_search_tree(Fixture& fx) {
  ASSERT_EQ(0, shell(fx,
                     "head -c 16000000 /dev/zero | tr '\\0' '\\n' | gzip -1 "
                     "> ../one.gz && for i in {1..16}; do cat ../one.gz; "
                     "done > empty.txt.gz"));
}

const char kErase[] = "\r\x1b[K";

TEST(ProgressE2E, OnlyOnATerminalAndErasedAtTheEnd) {
  Fixture fx;
  long_search_tree(fx);
  const Args args = {"--brief", "/IC",        "/NOLIST",
                     "/TOTALS", "/TEXT=zzzz", "C:\\"};
  PtyOptions options;
  options.timeout_ms = 300000;
  const PtyResult r = run_jex_pty(fx, args, options);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.status) << r.screen;
  const size_t line = r.screen.find("\r1 entries, 0 directories");
  ASSERT_NE(std::string::npos, line) << r.screen;
  // Erased before the next output, and nothing is written behind it.
  const size_t erased = r.screen.find(kErase, line);
  ASSERT_NE(std::string::npos, erased) << r.screen;
  EXPECT_TRUE(has(r.screen.substr(erased), "No matches were found"))
      << r.screen;
  const std::string after_last_erase =
      r.screen.substr(r.screen.rfind(kErase) + sizeof kErase - 1);
  EXPECT_FALSE(has(after_last_erase, "entries, ")) << r.screen;

  // Turned off, on a terminal that cannot erase a line, or standard error
  // no terminal: never.
  Args turned_off = args;
  turned_off.insert(turned_off.begin(), "--no-progress");
  const PtyResult by_option = run_jex_pty(fx, turned_off, options);
  PtyOptions dumb = options;
  dumb.env = {"TERM=dumb"};
  const PtyResult on_dumb = run_jex_pty(fx, args, dumb);
  fx.write_profile("[defaults]\nprogress=no\n");
  const PtyResult by_profile = run_jex_pty(fx, args, options);
  fx.write_profile("");
  for (const PtyResult& off : {by_option, by_profile, on_dumb}) {
    ASSERT_FALSE(off.timed_out);
    EXPECT_FALSE(has(off.screen, "entries, ")) << off.screen;
    EXPECT_FALSE(has(off.screen, "\x1b[K")) << off.screen;
  }
  const RunResult piped = run_jex(fx, args, options);
  EXPECT_EQ(0, piped.status);
  EXPECT_FALSE(has(piped.err, "entries, ")) << piped.err;
  EXPECT_FALSE(has(piped.err, "\x1b")) << piped.err;
}

}  // namespace
}  // namespace jex_test
