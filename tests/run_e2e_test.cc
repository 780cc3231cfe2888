// The run from start-up to exit, seen from outside: console messages on
// standard error, the listing on standard output or in the listing file,
// commands, statistics, the usage screen and the key waits on a terminal.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// The console text that the options printed: between the drive lines and
// the "will be searched" lines.
std::string option_messages(const std::string& console) {
  const std::string before = "CD-ROM Drives Found=";
  const size_t start = console.find(before);
  if (start == std::string::npos) return "<no drive lines>";
  const size_t from = console.find("\r\n", start) + 2;
  const size_t to = console.find("Networked drive(s) will ", from);
  if (to == std::string::npos) return "<no search lines>";
  return console.substr(from, to - from);
}

TEST(RunE2E, OptionMessagesByteForByte) {
  const struct {
    const char* arg;
    const char* console;
    int status = 0;
  } rows[] = {
      {"/TOTALS", "Totals will be produced.\r\n"},
      {"/TEXT",
       "Totals will be produced.\r\n"
       "/TEXT is read as /T (totals); /TEXT= searches the text of "
       "files.\r\n"},
      {"/NOLIST", "File list will not be produced.\r\n"},
      {"/DIRS", "Only directories will be listed.\r\n"},
      {"/+D", "Directory will also be listed.\r\n"},
      {"/pause", "Pause on screen full.\r\n"},
      {"/SL10K", "Look for files with sizes Less than or Equal to 10K.\r\n"},
      {"/SG0", "Look for files with sizes Greater than or Equal to 0.\r\n"},
      {"/G06-01-94",
       "Looking for file with dates Greater or Equal to 6-1-94\r\n"},
      {"/L12-31-99",
       "Looking for file with dates Less or Equal to 12-31-99\r\n"},
      {"/=01-15-95", "Looking for file with dates Equal to 1-15-95\r\n"},
      {"/LINE",
       "Looking for file with dates Less or Equal to 0-0-80\r\n"
       "/LINE is read as /L (date Less or Equal); /LINE# shows line "
       "numbers.\r\n"},
      {"/Zrh", "Looking for files with attrs of RH\r\n"},
      {"/QUIET", "Option /QUIET is unknown: it is ignored.\r\n", 2},
      {"/TEXT=x", ""},
      {"/STATS", ""},
  };
  Fixture fx;
  for (const auto& row : rows) {
    RunResult r = run_jex(fx, {row.arg, "C:\\"});
    EXPECT_EQ(row.status, r.status) << row.arg;
    EXPECT_EQ(row.console, option_messages(r.err)) << row.arg;
  }
}

TEST(RunE2E, DriveLinesAndSearchChoices) {
  Fixture fx;
  RunResult r = run_ok(fx, {"C:\\"});
  EXPECT_NE(std::string::npos,
            r.err.find("Local  Drives Found=C\r\n"
                       "Lan    Drives Found=\r\n"
                       "CD-ROM Drives Found=\r\n"
                       "Networked drive(s) will not be searched.\r\n"
                       "CD-ROM drive(s) will not be searched.\r\n"
                       "Compressed files will not be searched.\r\n"))
      << r.err;
  r = run_ok(fx, {"/NET", "/CD", "/IC", "C:\\"});
  EXPECT_NE(std::string::npos,
            r.err.find("Networked drive(s) will be searched.\r\n"
                       "CD-ROM drive(s) will be searched.\r\n"
                       "Compressed files will be searched.\r\n"))
      << r.err;
  EXPECT_EQ("", r.out);
}

TEST(RunE2E, ItemFormsChooseDrivesAndStartDirectory) {
  Fixture fx;
  fx.file("SUB/A.TXT", "a");
  fx.file("SUB/B.DOC", "b");
  fx.file("TOP.TXT", "t");
  fx.write_profile("", "C=" + fx.tree() + "\nD=" + fx.path("SUB") + "\n");
  const struct {
    const char* item;
    const char* console;  // from the "Drives" line on
    std::vector<const char*> listed, not_listed;
  } rows[] = {
      {"C:\\SUB\\*.TXT",
       "Drives C will be searched.\r\nSearching drive C:\r\n",
       {"C:\\SUB\\A.TXT"},
       {"B.DOC", "TOP.TXT"}},
      {"CDC:*.TXT",
       "Drives CD will be searched.\r\nSearching drive C:\r\n"
       "Searching drive D:\r\n",
       {"C:\\SUB\\A.TXT", "C:\\TOP.TXT", "D:\\A.TXT"},
       {"B.DOC"}},
      {"c:\\sub\\",
       "Drives C will be searched.\r\nSearching drive C:\r\n",
       {"A.TXT", "B.DOC"},
       {"TOP.TXT"}},
      {"C:[*.DOC,TOP*]",
       "Drives C will be searched.\r\n",
       {"C:\\SUB\\B.DOC", "C:\\TOP.TXT"},
       {"A.TXT"}},
      // The start directory names a drive of its own: walked once, without
      // a drive line.
      {"C:D:",
       "Drives C will be searched.\r\n",
       {"D:\\A.TXT", "D:\\B.DOC"},
       {"TOP.TXT", "Searching drive"}},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, {row.item});
    const std::string both = r.err + r.out;
    EXPECT_NE(std::string::npos, r.err.find(row.console)) << row.item << r.err;
    for (const char* name : row.listed) {
      EXPECT_NE(std::string::npos, r.out.find(name)) << row.item << r.out;
    }
    for (const char* name : row.not_listed) {
      EXPECT_EQ(std::string::npos, both.find(name)) << row.item << both;
    }
  }
}

TEST(RunE2E, ItemWithDriveButNoDirectoryIsBypassed) {
  Fixture fx;
  fx.file("A.TXT", "a");
  RunResult r = run_ok(fx, {"C:D:X", "C:\\*.TXT"});
  EXPECT_NE(std::string::npos,
            r.err.find("Drives C will be searched.\r\n"
                       "ERROR IN SEARCH PARAMETER:\r\nD:X\r\n"
                       "File search parameter does not specify beginning "
                       "search directory.\r\n"
                       "BYPASSING THIS SEARCH REQUEST\r\n"
                       "Drives C will be searched.\r\nSearching drive C:\r\n"))
      << r.err;
  // The next item is still searched.
  EXPECT_NE(std::string::npos, r.out.find("C:\\A.TXT")) << r.out;
}

TEST(RunE2E, FormatArgumentAndEmptyArgumentAreNoItems) {
  Fixture fx;
  fx.file("A.TXT", "a");
  // The argument after a bare /OF is the layout, even when it looks like
  // an option; an empty argument is skipped by both passes.
  const struct {
    Args args;
    const char* listing;
  } rows[] = {
      {{"/OF", "", "$F", "C:\\*.TXT"}, "A.TXT\n"},
      {{"/OF", "/TOTALS", "C:\\*.TXT"}, "/TOTALS\n"},
      {{"C:\\*.TXT", "/OF", "C:\\X"}, "C:\\X\n"},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(row.listing, r.out) << row.args[1];
    EXPECT_EQ(1u, count_of(r.err, "Drives C will be searched.")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("Total")) << r.err;
  }
}

TEST(RunE2E, DebugTracesStartUpAndEachItem) {
  Fixture fx;
  fx.file("SUB/A.TXT", "a");
  RunOptions debug;
  debug.env = {"JEX_DEBUG=", "LINES=30"};
  RunResult r = run_ok(fx, {"C:\\SUB\\*.TXT"}, debug);
  EXPECT_EQ(0u, r.err.find("Screen rows = 30\r\nargv0 = ")) << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("Drives C will be searched.\r\n"
                       "start_point=\\SUB=\r\npattern----=*.TXT=\r\n"
                       "do_pattern-=1=\r\nSearching drive C:\r\n"))
      << r.err;
  // Another program's switch starts no trace.
  RunOptions other;
  other.env = {"DEBUG=1", "LINES=30"};
  r = run_ok(fx, {"C:\\SUB\\*.TXT"}, other);
  EXPECT_EQ(std::string::npos, r.err.find("Screen rows")) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("start_point")) << r.err;
}

TEST(RunE2E, TotalsLineGroupsTheSize) {
  const struct {
    size_t size;
    const char* line;
  } rows[] = {
      {1234567, "\nTotal Files Found = 1 Size=1,234,567\r\n"},
      {123, "\nTotal Files Found = 1 Size=123\r\n"},
  };
  for (const auto& row : rows) {
    Fixture fx;
    fx.sized_file("BIG.DAT", row.size);
    RunResult r = run_ok(fx, {"/TOTALS", "C:\\*.DAT"});
    EXPECT_NE(std::string::npos, r.err.find(row.line)) << row.size << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("Total")) << r.out;
  }
}

TEST(RunE2E, StatisticsAskForAKeyOnlyWhenListingOnTheConsole) {
  Fixture fx;
  fx.file("SUB/A.TXT", "a");
  fx.file("SUB/IN/B.TXT", "b");
  RunResult r = run_ok(fx, {"C:\\SUB\\", "/STATS"});
  EXPECT_NE(std::string::npos,
            r.err.find("Press any key to see Stats.\r\nExecution time was "))
      << r.err;
  // The walk entered one directory below the start and saw two files.
  EXPECT_NE(std::string::npos,
            r.err.find("1 Directories processed and 2 Files processed.\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos, r.err.find("Approximately ")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(" Items Processed per second.\r\n"));

  RunOptions outside;
  outside.cwd = fx.root();
  r = run_ok(fx, {"C:\\SUB\\", "/FILElist.out"}, outside);
  EXPECT_EQ(std::string::npos, r.err.find("Press any key")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("Execution time was ")) << r.err;

  r = run_ok(fx, {"C:\\SUB\\"});
  EXPECT_EQ(std::string::npos, r.err.find("Execution time")) << r.err;
}

TEST(RunE2E, ListingFileGetsCrLfLinesAndStandardOutputNothing) {
  Fixture fx;
  fx.file("SUB/A.TXT", "a");
  fx.file("SUB/B.TXT", "b");
  RunOptions outside;
  outside.cwd = fx.root();
  RunResult r =
      run_ok(fx, {"/FILElist.out", "/OF$F", "C:\\SUB\\*.TXT"}, outside);
  EXPECT_NE(std::string::npos, r.err.find("Listing will go to list.out\r\n"))
      << r.err;
  EXPECT_EQ("", r.out);
  const std::string listing = Fixture::read(fx.root() + "/list.out");
  EXPECT_EQ(2u, count_of(listing, "\r\n")) << listing;
  EXPECT_EQ(0u, count_of(listing, "\n") - count_of(listing, "\r\n"));
  EXPECT_NE(std::string::npos, listing.find("A.TXT\r\n")) << listing;

  // A drive path goes through the drive table, the name keeps its case.
  fx.dir("OUT");
  r = run_ok(fx, {"/FILEC:\\out\\Dos.Lst", "C:\\SUB\\*.TXT"});
  EXPECT_NE(std::string::npos,
            r.err.find("Listing will go to C:\\out\\Dos.Lst\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos,
            Fixture::read(fx.path("OUT/Dos.Lst")).find("A.TXT"));
}

TEST(RunE2E, UnopenableListingFileFallsBackToStandardOutput) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const struct {
    const char* option;
    const char* name;
    const char* reason;
  } rows[] = {
      {"/FILE", "", "empty file name"},
      {"/FILE/no/such/dir/x.lst", "/no/such/dir/x.lst",
       "No such file or directory"},
      {"/FILEQ:\\X.LST", "Q:\\X.LST", "no drive Q: is defined"},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, {row.option, "C:\\*.TXT"});
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("Error opening ") + row.name +
                         "\r\nListing will go to STDOUT.\r\nReason: " +
                         row.reason + "\r\n"))
        << row.option << r.err;
    EXPECT_NE(std::string::npos, r.out.find("C:\\A.TXT")) << row.option;
    // The listing did not go to a file, so no statistics either.
    EXPECT_EQ(std::string::npos, r.err.find("Execution time")) << row.option;
  }
}

TEST(RunE2E, PreAndPostCommandsRunInOrderAndReportFailures) {
  Fixture fx;
  fx.file("A.TXT", "a");
  RunResult r = run_ok(fx, {"/PREecho Before", "/POSTecho After", "C:\\*.TXT"});
  const size_t before = r.out.find("Before\n");
  const size_t listed = r.out.find("C:\\A.TXT");
  const size_t after = r.out.find("After\n");
  ASSERT_NE(std::string::npos, before) << r.out;
  ASSERT_NE(std::string::npos, listed) << r.out;
  ASSERT_NE(std::string::npos, after) << r.out;
  EXPECT_LT(before, listed);
  EXPECT_LT(listed, after);
  EXPECT_EQ(std::string::npos, r.err.find("COMMAND")) << r.err;

  r = run_ok(fx, {"/PREexit 3", "/POSTexit 4", "C:\\*.TXT"});
  EXPECT_NE(std::string::npos,
            r.err.find("PRE-COMMAND exit 3 ENDED with a non zero return "
                       "code\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("POST-COMMAND exit 4 ENDED with a non zero return "
                       "code\n"))
      << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("code\r\n\n")) << r.err;

  // A command processor that cannot be started counts as a failure.
  RunOptions missing;
  missing.env = {"COMSPEC=" + fx.root() + "/no-such-shell"};
  r = run_ok(fx, {"/PREtrue", "C:\\*.TXT"}, missing);
  EXPECT_NE(std::string::npos, r.err.find("PRE-COMMAND true ENDED")) << r.err;
}

TEST(RunE2E, PostCommandSeesTheClosedListingFile) {
  Fixture fx;
  fx.file("A.TXT", "hello");
  RunOptions outside;
  outside.cwd = fx.root();
  RunResult r = run_ok(
      fx, {"/TEXT=hello", "/FILEhits.lst", "/POSTcat hits.lst", "C:\\*.TXT"},
      outside);
  // The summary is in the file before the post-command reads it.
  const std::string file = Fixture::read(fx.root() + "/hits.lst");
  EXPECT_NE(std::string::npos, file.find("hits found in")) << file;
  EXPECT_NE(std::string::npos, r.out.find("hits found in")) << r.out;
}

TEST(RunE2E, UsageScreenWithoutArgumentsNeverWaitsWithoutTerminal) {
  Fixture fx;
  RunResult r = run_ok(fx, {});
  EXPECT_NE(std::string::npos,
            r.err.find("Usage: JEX [options] [item(s)-to-list] [options]\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos,
            r.err.find("  Examples:  JEX /TOTALS E: D:MINE\r\n"));
  EXPECT_EQ(std::string::npos, r.err.find("Drives Found")) << r.err;
  EXPECT_EQ("", r.out);
}

TEST(RunE2E, UsageScreenWaitsForAKeyAfterBannerAndEachPage) {
  Fixture fx;
  PtyOptions options;
  options.stdout_to_pipe = true;
  options.keys = {{"", 'a'},
                  {"  PRESS ANY KEY FOR MORE.....\r\n", 'b'},
                  {"  MORE OPTIONS:\r\n", 'c'},
                  {"  MORE OPTIONS:\r\n", 'd'}};
  PtyResult r = run_jex_pty(fx, {}, options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(4u, r.pressed_at.size()) << r.screen;
  // Nothing of a page appears before the key that asks for it.
  EXPECT_EQ(std::string::npos,
            r.screen.substr(0, r.pressed_at[0]).find("Usage:"));
  EXPECT_EQ(std::string::npos,
            r.screen.substr(0, r.pressed_at[1]).find("OPTIONS ARE:"));
  EXPECT_EQ(std::string::npos,
            r.screen.substr(0, r.pressed_at[3]).find("Examples:"));
  EXPECT_NE(std::string::npos,
            r.screen.find("  Examples:  JEX /TOTALS E: D:MINE"));
  // Redirected standard output captures none of it.
  EXPECT_EQ("", r.out);
}

TEST(RunE2E, StatisticsAndScreenModeWaitOnATerminal) {
  Fixture fx;
  fx.file("A.TXT", "a");
  PtyOptions options;
  options.keys = {{"Press any key to see Stats.\r\n", 'x'},
                  {"Press any key to continue.\r\n", 'y'}};
  PtyResult r = run_jex_pty(fx, {"/STATS", "/25", "C:\\*.TXT"}, options);
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(2u, r.pressed_at.size()) << r.screen;
  EXPECT_EQ(std::string::npos,
            r.screen.substr(0, r.pressed_at[0]).find("Execution time"));
  // The listing shares the terminal and comes before the statistics.
  const size_t listed = r.screen.find("C:\\A.TXT");
  ASSERT_NE(std::string::npos, listed) << r.screen;
  EXPECT_LT(listed, r.screen.find("Press any key to see Stats."));
}

// The mode asked for by /25 or /50 is undone at the end, after a key: back
// to the rows and columns of the start, whatever they were. (A
// pseudo-terminal ignores the requests, so the size read again stays that
// of the start.)
TEST(RunE2E, ScreenModeReturnsToTheSizeOfTheStart) {
  const struct {
    unsigned short rows, cols;
    const char* option;
    const char* set;
    const char* restored;
  } rows[] = {
      {25, 80, "/50", "\x1b[8;50;80t", "\x1b[8;25;80t"},
      {50, 132, "/25", "\x1b[8;25;80t", "\x1b[8;50;132t"},
      {43, 100, "/50", "\x1b[8;50;80t", "\x1b[8;43;100t"},
      {30, 80, "/25", "\x1b[8;25;80t", "\x1b[8;30;80t"},
      {61, 200, "/50", "\x1b[8;50;80t", "\x1b[8;61;200t"},
  };
  Fixture fx;
  fx.file("A.TXT", "a");
  for (const auto& row : rows) {
    const std::string label = std::to_string(row.rows) + " rows " + row.option;
    PtyOptions options;
    options.rows = row.rows;
    options.cols = row.cols;
    options.keys = {{"Press any key to continue.\r\n", 'x'}};
    PtyResult r = run_jex_pty(fx, {row.option, "C:\\*.TXT"}, options);
    ASSERT_FALSE(r.timed_out) << label << r.screen;
    EXPECT_EQ(0, r.status) << label;
    ASSERT_EQ(1u, r.pressed_at.size()) << label << r.screen;
    const std::string before = r.screen.substr(0, r.pressed_at[0]);
    const std::string after = r.screen.substr(r.pressed_at[0]);
    EXPECT_EQ(1u, count_of(before, row.set)) << label;
    EXPECT_LT(before.find(row.set), before.find("Drives C will be searched."))
        << label;
    EXPECT_EQ(0u, after.find(row.restored)) << label << after;
  }
}

// A symbolic link is an entry of its own: the text search does not read the
// file it points to, which may lie outside the searched tree.
TEST(RunE2E, TextSearchDoesNotReadThroughSymbolicLinks) {
  Fixture fx;
  fx.file("PLAIN.TXT", "secret here\n");
  const std::string outside = fx.root() + "/outside.txt";
  std::ofstream(outside) << "secret there\n";
  fx.symlink("LINK.TXT", outside);
  RunResult r = run_ok(fx, {"/TEXT=secret", "C:\\*.TXT"});
  EXPECT_NE(std::string::npos, r.out.find("secret here")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("secret there")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("1 hits found in 1 files.")) << r.out;
}

// On POSIX a name may hold a backslash. The text search must read the file
// the walk found, not the one its display path would name when translated.
TEST(RunE2E, TextSearchReadsTheFileTheWalkFound) {
  Fixture fx;
  fx.file("WE\\IRD.TXT", "needle in the odd name\n");
  fx.file("WE/IRD.TXT", "nothing here\n");
  RunResult r = run_ok(fx, {"/TEXT=needle", "C:\\*.TXT"});
  EXPECT_NE(std::string::npos, r.out.find("needle in the odd name")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("1 hits found in 1 files.")) << r.out;
}

}  // namespace
// The profile is the first of JEX_INI, jex.ini beside the program, the XDG
// place and /etc/jex.ini; a jex.ini that merely lies in the working
// directory is never read.
TEST(RunE2E, ProfileLocations) {
  Fixture fx;
  fx.file("A.TXT", "a");
  auto profile = [&](const std::string& tag) {
    return "[drives]\nC=" + fx.tree() +
           "\n[display-format]\noutput-line=" + tag + " $F\n";
  };
  auto write = [](const std::string& path, const std::string& text) {
    std::string command = "mkdir -p \"$(dirname '" + path + "')\"";
    ASSERT_EQ(0, std::system(command.c_str()));
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fputs(text.c_str(), f);
    fclose(f);
  };
  // A drive item that names the tree from "/", for runs without [drives].
  std::string item = "C:" + fx.tree() + "/A.TXT";
  for (char& c : item) {
    if (c == '/') c = '\\';
  }

  write(fx.bin_dir() + "/jex.ini", profile("BESIDE"));
  write(fx.root() + "/named.ini", profile("NAMED"));
  write(fx.root() + "/.config/jex/jex.ini", profile("XDG"));
  write(fx.tree() + "/jex.ini", profile("CWD"));
  RunOptions named;
  named.env = {"JEX_INI=" + fx.root() + "/named.ini"};
  EXPECT_EQ("NAMED A.TXT\n", run_ok(fx, {"C:\\A.TXT"}, named).out);
  EXPECT_EQ("BESIDE A.TXT\n", run_ok(fx, {"C:\\A.TXT"}).out);
  ASSERT_EQ(0, unlink((fx.bin_dir() + "/jex.ini").c_str()));
  EXPECT_EQ("XDG A.TXT\n", run_ok(fx, {"C:\\A.TXT"}).out);
  RunOptions xdg;
  xdg.env = {"XDG_CONFIG_HOME=" + fx.root() + "/other"};
  write(fx.root() + "/other/jex/jex.ini", profile("OTHER"));
  EXPECT_EQ("OTHER A.TXT\n", run_ok(fx, {"C:\\A.TXT"}, xdg).out);
  ASSERT_EQ(0, unlink((fx.root() + "/.config/jex/jex.ini").c_str()));
  // Only the working directory holds one now: the defaults apply.
  RunResult r = run_ok(fx, {item});
  EXPECT_EQ(std::string::npos, r.out.find("CWD")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find("A.TXT")) << r.out;
}

// Drive configuration errors are said, and never papered over with the
// automatic table.
TEST(RunE2E, DriveConfigurationErrors) {
  Fixture fx;
  fx.file("A.TXT", "a");
  // Relative to the profile's directory (bin/), not the working directory.
  fx.write_profile("", "C=../tree\nD=missing\n");
  RunOptions elsewhere;
  elsewhere.cwd = "/";
  RunResult r = run_ok(fx, {"/OF$P$F", "C:\\A.TXT"}, elsewhere);
  EXPECT_EQ("C:\\A.TXT\n", r.out);
  EXPECT_NE(std::string::npos,
            r.err.find("Drive D: " + fx.bin_dir() +
                       "/missing is no directory; the drive is left out.\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos, r.err.find("Local  Drives Found=C\r\n"))
      << r.err;
  // A table whose only drive is missing is still the whole table: nothing
  // is searched, and certainly not all of "/".
  fx.write_profile("", "Q=" + fx.root() + "/gone\n");
  r = run_ok(fx, {"/OF$P$F", "*.TXT"});
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos, r.err.find("Drive Q: " + fx.root() + "/gone"))
      << r.err;
  EXPECT_NE(std::string::npos, r.err.find("Local  Drives Found=\r\n")) << r.err;
  EXPECT_EQ(std::string::npos, r.err.find("Searching drive")) << r.err;
}

// Long commands, listing file names and start directories are used whole:
// a cut would run another command, write another file, search another
// directory.
TEST(RunE2E, LongValuesReachTheirTargetWhole) {
  Fixture fx;
  std::string deep;  // about 700 characters of directories in the tree
  for (int i = 0; i < 7; ++i) deep += (i ? "/" : "") + std::string(99, 'a' + i);
  fx.file(deep + "/IN.TXT", "x");
  fx.file(deep.substr(0, 99) + "/OUT.TXT", "y");
  std::string item = "C:\\" + deep + "\\*.TXT";
  for (char& c : item) {
    if (c == '/') c = '\\';
  }
  const std::string list_dir = fx.root() + "/" + deep;
  ASSERT_EQ(0, std::system(("mkdir -p '" + list_dir + "'").c_str()));
  const std::string list_file = list_dir + "/list.out";
  const std::string word(3000, 'w');
  const std::string marker = fx.root() + "/pre.out";
  const std::string pre = "/PREprintf %s " + word + " > '" + marker + "'";
  RunResult r = run_ok(fx, {pre, "/FILE" + list_file, "/OF$F", item});
  EXPECT_EQ(word, Fixture::read(marker));
  EXPECT_EQ("IN.TXT\r\n", Fixture::read(list_file));
  EXPECT_NE(std::string::npos, r.err.find("Listing will go to " + list_file))
      << r.err;
}

// A write that fails is said once, naming the file and the error; the run
// still does its other duties and ends with status 2. A closed pipe ends
// the run quietly.
TEST(RunE2E, WriteFailuresAreSaid) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string err = fx.root() + "/err.txt";
  const std::string post = fx.root() + "/post.txt";
  // The listing file on a full device.
  int status = shell(fx, jex + " 'C:\\\\A.TXT' /FILE/dev/full '/POSTtouch " +
                             post + "' 2>'" + err + "'");
  EXPECT_EQ(2, status);
  std::string console = Fixture::read(err);
  EXPECT_EQ(1u, count_of(console,
                         "Error writing /dev/full: No space left on "
                         "device\r\n"))
      << console;
  EXPECT_TRUE(Fixture::exists(post));
  EXPECT_NE(std::string::npos, console.find("Execution time was")) << console;
  // Standard output on a full device.
  status = shell(fx, jex + " 'C:\\\\A.TXT' /TOTALS >/dev/full 2>'" + err + "'");
  EXPECT_EQ(2, status);
  console = Fixture::read(err);
  EXPECT_EQ(1u, count_of(console,
                         "Error writing standard output: No space "
                         "left on device\r\n"))
      << console;
  EXPECT_NE(std::string::npos, console.find("Total Files Found = 1"))
      << console;
  // A reader that stops early: no message, status 0.
  for (int i = 0; i < 3000; ++i) fx.file("MANY/F" + std::to_string(i), "");
  status = shell(fx, "set -o pipefail; " + jex + " 'C:\\\\MANY\\\\' 2>'" + err +
                         "' | head -c 10 >/dev/null");
  EXPECT_EQ(0, status);
  console = Fixture::read(err);
  EXPECT_EQ(std::string::npos, console.find("Error")) << console;
}

}  // namespace jex_test
