// The file lister seen from outside: the listing lines that a tree of known
// sizes, modes and dates gives under each option, the totals line, sizes
// beyond 32 bits, a generated tree checked against a walk of our own, and
// the listing's pause on a terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// The tree most listing tests share. Days of the week, for /W:
// 1994-06-15 Wed, 1995-05-05 Fri, 1999-12-31 Fri, 2000-02-29 Tue,
// 2000-03-01 Wed, 2001-01-01 Mon, 2005-01-15 Sat.
void build_tree(Fixture& fx) {
  fx.file("OLD.TXT", std::string(1234, 'o'), utc_time(1994, 6, 15, 13, 45, 30),
          0444);
  fx.file("NEW.C", "new", utc_time(2005, 1, 15, 8, 9, 10));
  fx.file("README", "readme!", utc_time(1995, 5, 5, 5, 5, 4));
  fx.file(".HIDDEN.C", "h", utc_time(1995, 5, 5));
  fx.file(".DOT/IN.C", "never walked", utc_time(1995, 5, 5));
  fx.sized_file("SUB/MID.DOC", 100, utc_time(1999, 12, 31, 23, 59, 58));
  fx.sized_file("SUB/DEEP/SMYTHE.TXT", 10, utc_time(2000, 2, 29, 12, 0, 0));
  fx.sized_file("SUB/DEEP/archive.tar.gz", 50, utc_time(2000, 3, 1, 7, 6, 2));
  fx.symlink("LINK", "SUB");
  fx.set_mtime("LINK", utc_time(2001, 1, 1, 0, 0, 0));
  fx.set_mtime("SUB/DEEP", utc_time(1996, 2, 3, 4, 5, 6));
  fx.set_mtime("SUB", utc_time(1997, 7, 8, 9, 10, 12));
}

// The default line of every entry of the tree, by name.
const char* const kLink = "       3 01/01/01 00:00:00 ---- C:\\LINK";
const char* const kOld = "    1234 06/15/94 13:45:30 R--A C:\\OLD.TXT";
const char* const kNew = "       3 01/15/05 08:09:10 ---A C:\\NEW.C";
const char* const kReadme = "       7 05/05/95 05:05:04 ---A C:\\README";
const char* const kMid = "     100 12/31/99 23:59:58 ---A C:\\SUB\\MID.DOC";
const char* const kSmythe =
    "      10 02/29/00 12:00:00 ---A C:\\SUB\\DEEP\\SMYTHE.TXT";
const char* const kTarGz =
    "      50 03/01/00 07:06:02 ---A C:\\SUB\\DEEP\\archive.tar.gz";
const char* const kSubDir = "       0 07/08/97 09:10:12 ---- C:\\SUB\\";
const char* const kDeepDir = "       0 02/03/96 04:05:06 ---- C:\\SUB\\DEEP\\";

TEST(ListerE2E, OptionsGiveExactListings) {
  Fixture fx;
  build_tree(fx);
  const struct {
    Args args;
    Lines listing;
  } rows[] = {
      // Default layout; the link is an entry of its own and is not walked,
      // dot names and the dot directory never appear.
      {{"C:\\"}, {kLink, kOld, kNew, kReadme, kMid, kSmythe, kTarGz}},
      {{"C:\\*.*"}, {kLink, kOld, kNew, kReadme, kMid, kSmythe, kTarGz}},
      {{"c:\\sub\\"}, {kMid, kSmythe, kTarGz}},
      // Every token, unpadded; the date text keeps its three-digit year.
      {{"/OF$S|$D|$T|$A|$P|$F|$N|$X|", "C:\\*.GZ"},
       {"      50|03/01/100|07:06:02|---A|C:\\SUB\\DEEP\\|archive.tar.gz|"
        "archive.tar|gz|"}},
      {{"/OF$S|$D|$T|$A|$P|$F|$N|$X|", "C:\\README"},
       {"       7|05/05/95|05:05:04|---A|C:\\|README|README||"}},
      // Widths pad or cut; a name without a dot gets a blank extension.
      {{"/OF[$N8.$X3]", "C:\\[*.GZ,README,*.C]"},
       {"[archive..gz ]", "[README  .   ]", "[NEW     .C  ]"}},
      {{"/OF$P4$F12|", "C:\\*.DOC"}, {"C:\\SMID.DOC     |"}},
      // A second $F stays as written; the width is read from the layout.
      {{"/OF$F $F", "C:\\NEW.C"}, {"NEW.C $F"}},
      // Directories listed with /+D: the full path as $P, empty names.
      {{"/+D", "/OF$P|$F|$N|$X|$A", "C:\\SUB\\"},
       {"C:\\SUB\\DEEP\\||||----", "C:\\SUB\\|MID.DOC|MID|DOC|---A",
        "C:\\SUB\\DEEP\\|SMYTHE.TXT|SMYTHE|TXT|---A",
        "C:\\SUB\\DEEP\\|archive.tar.gz|archive.tar|gz|---A"}},
      {{"/+D", "C:\\"},
       {kLink, kOld, kNew, kReadme, kMid, kSmythe, kTarGz, kSubDir, kDeepDir}},
      // Directories are matched by their full path.
      {{"/+D", "/OF$P", "C:\\*DEEP"}, {"C:\\SUB\\DEEP\\"}},
      // Pattern lists, exclusion and sound-alike names.
      {{"/OF$F", "C:\\[*.C,*.DOC]"}, {"NEW.C", "MID.DOC"}},
      {{"/OF$F", "C:\\[*.C,,NONE,  *.DOC]"}, {"NEW.C"}},
      {{"/OF$F", "C:\\*.*", "/!*.TXT"},
       {"LINK", "NEW.C", "README", "MID.DOC", "archive.tar.gz"}},
      {{"/OF$F", "C:\\", "/!~OLD"},
       {"LINK", "NEW.C", "README", "MID.DOC", "SMYTHE.TXT", "archive.tar.gz"}},
      {{"/OF$F", "C:\\~SMITH"}, {"SMYTHE.TXT"}},
      {{"/OF$F", "C:\\~ARCHIVE"}, {"archive.tar.gz"}},
      // Attributes: read-only; archive (every regular file, not the link).
      {{"/OF$F", "/ZR", "C:\\"}, {"OLD.TXT"}},
      {{"/OF$F", "/ZA", "C:\\"},
       {"OLD.TXT", "NEW.C", "README", "MID.DOC", "SMYTHE.TXT",
        "archive.tar.gz"}},
      // Hidden names are entries only when H is named; then dot
      // directories are walked too, and their entries face the filter.
      {{"/OF$F", "/ZH", "C:\\"}, {".HIDDEN.C"}},
      {{"/OF$F", "/ZHA", "C:\\"},
       {"OLD.TXT", "NEW.C", "README", ".HIDDEN.C", "IN.C", "MID.DOC",
        "SMYTHE.TXT", "archive.tar.gz"}},
      {{"/OF$P$F", "/ZHA", "C:\\*.C"},
       {"C:\\NEW.C", "C:\\.HIDDEN.C", "C:\\.DOT\\IN.C"}},
      {{"/OF$P$F", "/ZH", "/+D", "C:\\"}, {"C:\\.HIDDEN.C", "C:\\.DOT\\"}},
      {{"/DO", "/ZH", "C:\\"},
       {"C:\\SUB\\ ", "C:\\SUB\\DEEP\\ ", "C:\\.DOT\\ "}},
      // Sizes, both bounds inclusive.
      {{"/OF$F", "/SL10", "C:\\"}, {"LINK", "NEW.C", "README", "SMYTHE.TXT"}},
      {{"/OF$F", "/SG100", "C:\\"}, {"OLD.TXT", "MID.DOC"}},
      {{"/OF$F", "/SG100", "/SL100", "C:\\"}, {"MID.DOC"}},
      // Dates: from, to and on, compared as whole dates.
      {{"/OF$F", "/G12-31-99", "C:\\"},
       {"LINK", "NEW.C", "MID.DOC", "SMYTHE.TXT", "archive.tar.gz"}},
      {{"/OF$F", "/G1-1-100", "C:\\"},
       {"LINK", "NEW.C", "SMYTHE.TXT", "archive.tar.gz"}},
      {{"/OF$F", "/L05-05-95", "C:\\"}, {"OLD.TXT", "README"}},
      {{"/OF$F", "/L05-04-95", "C:\\"}, {"OLD.TXT"}},
      {{"/OF$F", "/=12-31-99", "C:\\"}, {"MID.DOC"}},
      {{"/OF$F", "/G06-15-94", "/L12-31-99", "C:\\"},
       {"OLD.TXT", "README", "MID.DOC"}},
      // A two-digit year below 80 is a year from 2000 on.
      {{"/OF$F", "/G01-01-05", "C:\\"}, {"NEW.C"}},
      // Weekdays: Wednesday, Tuesday, none for 7.
      {{"/OF$F", "/W3", "C:\\"}, {"OLD.TXT", "archive.tar.gz"}},
      {{"/OF$F", "/W2", "C:\\"}, {"SMYTHE.TXT"}},
      // Only directories: bare lines whatever the patterns say.
      {{"/DO", "C:\\*.C"}, {"C:\\SUB\\ ", "C:\\SUB\\DEEP\\ "}},
      {{"/DO", "/+D", "/OF$P", "C:\\SUB\\"},
       {"C:\\SUB\\DEEP\\ ", "C:\\SUB\\DEEP\\"}},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    std::string label;
    for (const std::string& arg : row.args) label += arg + " ";
    EXPECT_EQ(sorted_lines(row.listing), sorted_lines(r.out)) << label;
  }
}

// Typed dates mean what they say, for files written from 1980 to 2107.
TEST(ListerE2E, DateOptionsOverTheWholeRange) {
  Fixture fx;
  fx.file("Y1980.A", "", utc_time(1980, 1, 1, 0, 0, 0));
  fx.file("Y1980.B", "", utc_time(1980, 6, 15, 12, 0, 0));
  fx.file("Y1999", "", utc_time(1999, 12, 31, 12, 0, 0));
  fx.file("Y2005", "", utc_time(2005, 1, 1, 12, 0, 0));
  fx.file("Y2020", "", utc_time(2020, 6, 15, 12, 0, 0));
  fx.file("Y2079", "", utc_time(2079, 12, 31, 12, 0, 0));
  fx.file("Y2107", "", utc_time(2107, 12, 31, 12, 0, 0));
  const struct {
    Args args;
    Lines listing;
  } rows[] = {
      {{"/G01-01-05"}, {"Y2005", "Y2020", "Y2079", "Y2107"}},
      {{"/G01-01-2005"}, {"Y2005", "Y2020", "Y2079", "Y2107"}},
      {{"/L01-01-05"}, {"Y1980.A", "Y1980.B", "Y1999", "Y2005"}},
      {{"/L12-31-1999"}, {"Y1980.A", "Y1980.B", "Y1999"}},
      {{"/=06-15-80"}, {"Y1980.B"}},
      {{"/=06-15-1980"}, {"Y1980.B"}},
      {{"/=06-15-20"}, {"Y2020"}},
      {{"/G06-15-80", "/L12-31-79"},
       {"Y1980.B", "Y1999", "Y2005", "Y2020", "Y2079"}},
      {{"/L12-31-2107"},
       {"Y1980.A", "Y1980.B", "Y1999", "Y2005", "Y2020", "Y2079", "Y2107"}},
      {{"/G01-01-1970"},
       {"Y1980.A", "Y1980.B", "Y1999", "Y2005", "Y2020", "Y2079", "Y2107"}},
      {{"/L12-31-1979"}, {}},
      {{"/G01-01-2108"}, {}},
      {{"/#20000"},
       {"Y1980.A", "Y1980.B", "Y1999", "Y2005", "Y2020", "Y2079", "Y2107"}},
  };
  for (const auto& row : rows) {
    Args args = {"/OF$F"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    args.push_back("C:\\Y*");
    RunResult r = run_ok(fx, args);
    EXPECT_EQ(sorted_lines(row.listing), sorted_lines(r.out)) << row.args[0];
  }
  RunResult r = run_ok(fx, {"/G3-1-2005", "/L1-1-05", "/=2-29-100", "C:\\Y*"});
  EXPECT_NE(
      std::string::npos,
      r.err.find("Looking for file with dates Greater or Equal to "
                 "3-1-105\r\n"
                 "Looking for file with dates Less or Equal to 1-1-105\r\n"
                 "Looking for file with dates Equal to 2-29-100\r\n"))
      << r.err;
  // The default layout keeps eight columns for the date: the year modulo
  // 100.
  r = run_ok(fx, {"C:\\Y2020"});
  EXPECT_EQ("       0 06/15/20 12:00:00 ---A C:\\Y2020\n", r.out);
  r = run_ok(fx, {"/OF$D", "C:\\Y2107"});
  EXPECT_EQ("12/31/207\n", r.out);
}

TEST(ListerE2E, DefaultLinesAreExactIncludingTheirEnds) {
  Fixture fx;
  fx.file("A.TXT", "abc", utc_time(1994, 6, 15, 13, 45, 30), 0444);
  RunResult r = run_ok(fx, {"C:\\A.TXT"});
  EXPECT_EQ("       3 06/15/94 13:45:30 R--A C:\\A.TXT\n", r.out);
}

TEST(ListerE2E, SubdirectoryComesBeforeItsSubtree) {
  Fixture fx;
  build_tree(fx);
  RunResult r = run_ok(fx, {"/+D", "/OF$P$F", "C:\\"});
  const size_t sub = r.out.find("C:\\SUB\\\n");
  const size_t deep = r.out.find("C:\\SUB\\DEEP\\\n");
  ASSERT_NE(std::string::npos, sub) << r.out;
  ASSERT_NE(std::string::npos, deep) << r.out;
  EXPECT_LT(sub, r.out.find("C:\\SUB\\MID.DOC")) << r.out;
  EXPECT_LT(sub, deep) << r.out;
  EXPECT_LT(deep, r.out.find("C:\\SUB\\DEEP\\SMYTHE.TXT")) << r.out;
  EXPECT_LT(deep, r.out.find("C:\\SUB\\DEEP\\archive.tar.gz")) << r.out;
}

TEST(ListerE2E, AgeAdmitsRecentEntriesOnly) {
  Fixture fx;
  const time_t now = time(nullptr);
  fx.file("TODAY.LOG", "t", now);
  fx.file("WEEK.LOG", "w", now - 5 * 86400);
  fx.file("OLD.LOG", "o", utc_time(1994, 1, 1));
  const struct {
    const char* option;
    const char* listing;
  } rows[] = {
      {"/#", "TODAY.LOG\n"},
      {"/#2", "TODAY.LOG\n"},
      {"/#30", "TODAY.LOG\nWEEK.LOG\n"},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, {"/OF$F", row.option, "C:\\*.LOG"});
    EXPECT_EQ(row.listing, sorted_lines(r.out)) << row.option;
  }
}

TEST(ListerE2E, NoListWithTotalsCountsOnStandardErrorOnly) {
  Fixture fx;
  build_tree(fx);
  RunResult r = run_ok(fx, {"/NOLIST", "/TOTALS", "C:\\"});
  EXPECT_EQ("", r.out);
  // 3 + 1234 + 3 + 7 + 100 + 10 + 50 bytes in seven entries.
  EXPECT_NE(std::string::npos,
            r.err.find("\nTotal Files Found = 7 Size=1,407\r\n"))
      << r.err;
  r = run_ok(fx, {"/TOTALS", "/SG100", "C:\\"});
  EXPECT_EQ(sorted_lines(Lines{kOld, kMid}), sorted_lines(r.out));
  EXPECT_NE(std::string::npos,
            r.err.find("\nTotal Files Found = 2 Size=1,334\r\n"))
      << r.err;
}

TEST(ListerE2E, SizesBeyondFourGibibytesAreTrue) {
  Fixture fx;
  fx.file("SUB/HUGE.IMG", "", utc_time(2000, 1, 2, 3, 4, 6));
  const off_t huge = (off_t{5} << 30) + 1;  // 5,368,709,121 bytes
  ASSERT_EQ(0, truncate(fx.path("SUB/HUGE.IMG").c_str(), huge));
  fx.set_mtime("SUB/HUGE.IMG", utc_time(2000, 1, 2, 3, 4, 6));
  fx.file("SUB/SMALL.IMG", "12345", utc_time(2000, 1, 2, 3, 4, 6));
  RunResult r = run_ok(fx, {"/TOTALS", "C:\\*.IMG"});
  EXPECT_EQ(
      "       5 01/02/00 03:04:06 ---A C:\\SUB\\SMALL.IMG\n"
      "5368709121 01/02/00 03:04:06 ---A C:\\SUB\\HUGE.IMG\n",
      sorted_lines(r.out));
  EXPECT_NE(std::string::npos,
            r.err.find("\nTotal Files Found = 2 Size=5,368,709,126\r\n"))
      << r.err;
  r = run_ok(fx, {"/OF$S", "/SG4294967296", "C:\\*.IMG"});
  EXPECT_EQ("5368709121\n", r.out);
}

// A generated tree: every name ending in .c, in any case, outside dot
// directories and not itself a dot name, is listed exactly once.
TEST(ListerE2E, GeneratedTreeListsExactlyTheMatchingFiles) {
  Fixture fx;
  std::mt19937 random(20240611);
  const char* const endings[] = {".c",   ".C",  ".cc", ".h", ".c.bak",
                                 ".txt", ".Cx", "",    "c",  ".x.c"};
  std::vector<std::string> dirs = {""};
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto word = [&] {
    std::string w;
    const size_t length = 1 + pick(8);
    for (size_t i = 0; i < length; ++i) {
      w += "abcdefghijXYZ_-0"[pick(16)];
    }
    return w;
  };
  for (int i = 0; i < 40; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    if (parent.size() > 60) continue;
    // Directory names end in "_d", file names in digits and an ending, so
    // the two never collide.
    std::string name = "D" + word() + "_d";
    if (pick(8) == 0) name = "." + name;  // a dot directory, not walked
    if (pick(10) == 0) name += ".C";      // a directory named like a hit
    const std::string dir = parent.empty() ? name : parent + "/" + name;
    fx.dir(dir);
    dirs.push_back(dir);
  }
  for (int i = 0; i < 400; ++i) {
    const std::string& parent = dirs[pick(dirs.size())];
    std::string name = word() + std::to_string(i);
    if (pick(12) == 0) name = "." + name;
    name += endings[pick(std::size(endings))];
    fx.file(parent.empty() ? name : parent + "/" + name, "x");
  }
  for (int i = 0; i < 6; ++i) {  // links, named like hits, to directories
    const std::string& parent = dirs[pick(dirs.size())];
    const std::string name = "link" + std::to_string(i) + ".c";
    fx.symlink(parent.empty() ? name : parent + "/" + name, fx.tree());
  }

  namespace fs = std::filesystem;
  std::multiset<std::string> expected;
  for (auto it = fs::recursive_directory_iterator(fx.tree());
       it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && !it->is_symlink()) {
      if (name[0] == '.') it.disable_recursion_pending();
      continue;
    }
    if (name[0] == '.' || name.size() < 2) continue;
    const std::string tail = name.substr(name.size() - 2);
    if (tail != ".c" && tail != ".C") continue;
    std::string listed =
        "C:\\" + it->path().lexically_relative(fx.tree()).string();
    std::replace(listed.begin(), listed.end(), '/', '\\');
    expected.insert(listed);
  }
  ASSERT_GT(expected.size(), 50u);

  RunResult r = run_ok(fx, {"C:\\*.C", "/OF$P$F"});
  std::multiset<std::string> listed;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) listed.insert(line);
  EXPECT_EQ(expected, listed);
}

// Where the listing lines of |screen| end before |offset|: the number of
// lines that begin with |prefix|.
size_t listed_before(const std::string& screen, size_t offset,
                     const std::string& prefix) {
  return count_of(screen.substr(0, offset), "\n" + prefix);
}

TEST(ListerE2E, PauseOnATerminalEveryFullScreen) {
  Fixture fx;
  for (int i = 0; i < 70; ++i) {
    fx.file("MANY/F" + std::to_string(100 + i) + ".TXT", "x");
  }
  PtyOptions options;
  options.rows = 25;
  options.timeout_ms = 20000;
  for (int i = 0; i < 3; ++i) {
    options.keys.push_back({"Press any key for more....", 'k'});
  }
  PtyResult r = run_jex_pty(fx, {"/PAUSE", "/OF$F", "C:\\MANY\\"}, options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(3u, r.pressed_at.size()) << r.screen;
  EXPECT_EQ(3u, count_of(r.screen, "Press any key for more....\r\n"));
  EXPECT_EQ(70u, count_of(r.screen, ".TXT\n"));
  // The first page holds 23 lines, every later one 22.
  const size_t expected[] = {23, 45, 67};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i], listed_before(r.screen, r.pressed_at[i], "F1"))
        << "prompt " << i << "\n"
        << r.screen;
  }
}

// With standard output redirected neither the listing nor the text search
// pauses, though a terminal is there to wait on.
TEST(ListerE2E, NoPauseWhenStandardOutputIsNoTerminal) {
  Fixture fx;
  for (int i = 0; i < 70; ++i) {
    fx.file("MANY/F" + std::to_string(100 + i) + ".TXT", "x");
  }
  PtyOptions options;
  options.rows = 25;
  options.stdout_to_pipe = true;
  options.timeout_ms = 20000;
  const Args runs[] = {{"/PAUSE", "/OF$F", "C:\\MANY\\"},
                       {"/PAUSE", "/TEXT=x", "C:\\MANY\\"}};
  for (const Args& args : runs) {
    PtyResult r = run_jex_pty(fx, args, options);
    ASSERT_FALSE(r.timed_out) << r.screen;
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(r.pressed_at.empty());
    EXPECT_EQ(std::string::npos, r.screen.find("Press any key")) << r.screen;
    EXPECT_EQ(std::string::npos, r.out.find("Press any key")) << r.out;
    EXPECT_EQ(70u, count_of(r.out, ".TXT\n")) << label_of(args);
  }
}

TEST(ListerE2E, NoPauseWhenListingGoesToAFile) {
  Fixture fx;
  for (int i = 0; i < 70; ++i) {
    fx.file("MANY/F" + std::to_string(100 + i) + ".TXT", "x");
  }
  PtyOptions options;
  options.rows = 25;
  options.cwd = fx.root();
  options.timeout_ms = 20000;
  PtyResult r = run_jex_pty(
      fx, {"/PAUSE", "/FILElist.out", "/OF$F", "C:\\MANY\\"}, options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(std::string::npos, r.screen.find("Press any key")) << r.screen;
  EXPECT_EQ(70u, count_of(Fixture::read(fx.root() + "/list.out"), ".TXT\r\n"));
}

}  // namespace
}  // namespace jex_test
