// The command line as a user of find and grep types it: absolute globs
// without "--", start directories that do not exist, "/OF --", symbolic
// links among text hits, native names and colour.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Colour sequences as grep writes them.
const char kMatch[] = "\33[01;31m\33[K";
const char kName[] = "\33[35m\33[K";
const char kEnd[] = "\33[m\33[K";

// The fixture's tree lies below /tmp, so its absolute paths begin with
// "/T", as /TOTALS and /TEXT= do.
TEST(CliE2E, AbsoluteGlobWithoutDoubleDashIsAPath) {
  Fixture fx;
  fx.file("usr/include/stdio.h", "s");
  fx.file("usr/include/README", "r");
  const std::string glob = fx.path("usr/include") + "/*.h";
  const RunResult typed_after = run_ok(fx, {"--", glob});
  const RunResult r = run_ok(fx, {glob});
  EXPECT_EQ(typed_after.out, r.out);
  EXPECT_TRUE(has(r.out, "stdio.h")) << r.out;
  EXPECT_FALSE(has(r.out, "README")) << r.out;
  EXPECT_EQ(1u, count_of(r.err, glob + " is no option: it is searched as a "
                                       "path.\r\n"))
      << r.err;
  EXPECT_FALSE(has(r.err, "Totals will be produced")) << r.err;
}

TEST(CliE2E, AbsoluteGlobInAMissingDirectoryIsAnUnknownOption) {
  Fixture fx;
  fx.file("A.TXT", "a");
  for (const std::string& wrong :
       {fx.path("tmp/x") + "/*.log", fx.path("data") + "/*.csv",
        fx.path("A.TXT") + "/*"}) {
    RunResult r = run_jex(fx, {"C:\\*.TXT", wrong});
    EXPECT_EQ(2, r.status) << wrong;
    EXPECT_EQ("", r.out) << wrong;
    EXPECT_EQ(1u, count_of(r.err, "\n")) << r.err;
    EXPECT_TRUE(has(r.err, "Unknown option " + wrong)) << r.err;
  }
  // Options whose value is free text keep taking values that hold '/'.
  RunResult r = run_ok(
      fx, {"/FILE" + fx.root() + "/no/such/x.lst", "/TEXT=a/b", "C:\\*.TXT"});
  EXPECT_TRUE(has(r.err, "Error opening " + fx.root() + "/no/such/x.lst"))
      << r.err;
  EXPECT_TRUE(has(r.out, "Searching for [a/b]")) << r.out;
}

TEST(CliE2E, MissingStartDirectoriesAreNamedAndTheRestIsSearched) {
  Fixture fx;
  fx.file("SRC/main.c", "c");
  fx.file("SRC/deep/gone/x.c", "x");
  RunResult r = run_jex(
      fx, {"C:\\NOPE\\*.C", "C:\\SRC\\*.C", "--", fx.path("typo") + "/*.c"});
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(has(r.out, "C:\\SRC\\main.c")) << r.out;
  EXPECT_TRUE(has(r.out, "C:\\SRC\\deep\\gone\\x.c")) << r.out;
  EXPECT_EQ(1u, count_of(r.err, "Start directory C:\\NOPE does not exist.\r\n"))
      << r.err;
  EXPECT_EQ(1u, count_of(r.err, "Start directory " + fx.path("typo") +
                                    " does not exist.\r\n"))
      << r.err;
  EXPECT_EQ(2u, count_of(r.err, "Start directory")) << r.err;
  // Every start there: status 0 and no such line.
  r = run_ok(fx, {"C:\\SRC\\*.C"});
  EXPECT_FALSE(has(r.err, "Start directory")) << r.err;
}

// What the shell leaves of an unquoted /OF$U: "/OF" "--". The /OF stands
// last, without a format, and the items after "--" are searched.
TEST(CliE2E, DoubleDashAfterABareFormatOptionEndsTheOptions) {
  Fixture fx;
  fx.file("SRC/a.c", "a");
  fx.file("SRC/b.c", "b");
  RunResult r = run_ok(fx, {"/OF", "--", fx.path("SRC") + "/*.c"});
  EXPECT_EQ("\n\n", r.out);
  EXPECT_TRUE(has(r.err, "Searching drive C:")) << r.err;
}

TEST(CliE2E, TextSearchPassesOverSymbolicLinksWithoutAWord) {
  Fixture fx;
  fx.file("T/a.txt", "one hit\n");
  fx.symlink("T/link.txt", "a.txt");
  fx.symlink("T/dead.txt", "nowhere.txt");
  fx.symlink("T/dir.txt", ".");
  RunResult r = run_ok(fx, {"/TEXT=hit", "C:\\T\\*.TXT"});
  EXPECT_EQ(
      "Searching for [hit] \n***FILE-NAME: C:\\T\\A.TXT\none hit\n"
      "1 hits found in 1 files.\n",
      r.out);
  // They are still listed as entries.
  r = run_ok(fx, {"/OF$F", "C:\\T\\*.TXT"});
  EXPECT_EQ(sorted_lines(Lines{"a.txt", "dead.txt", "dir.txt", "link.txt"}),
            sorted_lines(r.out));
}

TEST(CliE2E, NativeNamesOnRequest) {
  Fixture fx;
  fx.file("Src/Util.C", "int hit;\n");
  fx.file("Src/sub/x.h", "x");
  const std::string util = fx.path("Src/Util.C");
  const struct {
    Args args;
    bool profile;
  } ways[] = {{{"--native"}, false}, {{}, true}};
  for (const auto& way : ways) {
    fx.write_profile(way.profile ? "[display-format]\nnative-paths=yes\n" : "");
    auto run = [&](Args args) {
      args.insert(args.begin(), way.args.begin(), way.args.end());
      return run_ok(fx, args);
    };
    RunResult r = run({"C:\\SRC\\*.C"});
    EXPECT_TRUE(has(r.out, " ---A " + util + "\n")) << r.out;
    EXPECT_FALSE(has(r.out, "C:\\")) << r.out;
    r = run({"/TEXT=hit", "C:\\SRC\\*.C"});
    EXPECT_TRUE(has(r.out, "***FILE-NAME: " + util + "\nint hit;\n")) << r.out;
    r = run({"/DO", "C:\\SRC\\"});
    EXPECT_EQ(fx.path("Src/sub") + "\n", r.out);
    // The tokens keep their meaning.
    r = run({"/OF$P$F", "C:\\SRC\\*.C"});
    EXPECT_EQ("C:\\SRC\\Util.C\n", r.out);
  }
  fx.write_profile("[display-format]\nnative-paths=no\n");
  EXPECT_TRUE(has(run_ok(fx, {"C:\\SRC\\*.C"}).out, " C:\\SRC\\Util.C\n"));
}

// Colour marks the matches and the file name of text hits, on standard
// output only: a pipe or a file gets the plain bytes unless asked.
TEST(CliE2E, ColourThroughAPipe) {
  Fixture fx;
  fx.file("A.TXT", "a hit and a HIT\n");
  const std::string plain =
      "Searching for [hit] \n***FILE-NAME: C:\\A.TXT\na hit and a HIT\n"
      "1 hits found in 1 files.\n";
  const std::string colored =
      "Searching for [hit] \n***FILE-NAME: " + std::string(kName) +
      "C:\\A.TXT" + kEnd + "\na " + kMatch + "hit" + kEnd + " and a " + kMatch +
      "HIT" + kEnd + "\n1 hits found in 1 files.\n";
  const struct {
    Args options;
    const char* profile;
    bool colour;
  } rows[] = {
      {{}, "", false},
      {{"--color=auto"}, "", false},
      {{"--color=never"}, "", false},
      {{"--color=always"}, "", true},
      {{"--colour=always", "--color=never"}, "", false},
      {{}, "[display-format]\ncolor=always\n", true},
      {{"--color=never"}, "[display-format]\ncolor=always\n", false},
  };
  for (const auto& row : rows) {
    fx.write_profile(row.profile);
    Args args = row.options;
    args.push_back("/TEXT=hit");
    args.push_back("C:\\A.TXT");
    RunResult r = run_ok(fx, args);
    EXPECT_EQ(row.colour ? colored : plain, r.out) << label_of(args);
  }
  // The listing file is never coloured.
  fx.write_profile("");
  RunResult r = run_ok(fx, {"--color=always", "/FILE" + fx.root() + "/hits.lst",
                            "/TEXT=hit", "C:\\A.TXT"});
  const std::string listing = Fixture::read(fx.root() + "/hits.lst");
  EXPECT_TRUE(has(listing, "a hit and a HIT")) << listing;
  EXPECT_FALSE(has(listing, "\33[")) << listing;
  // A misspelt mode is an unknown option.
  r = run_jex(fx, {"--color=sometimes", "/TEXT=hit", "C:\\A.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("", r.out);
}

TEST(CliE2E, ColourOnATerminalUnlessNoColor) {
  Fixture fx;
  fx.file("A.TXT", "a hit\n");
  const struct {
    std::vector<std::string> env;
    Args options;
    bool colour;
  } rows[] = {
      {{"NO_COLOR"}, {}, true},
      {{"NO_COLOR="}, {}, true},  // set but empty: no word against colour
      {{"NO_COLOR=1"}, {}, false},
      {{"NO_COLOR=1"}, {"--color=always"}, true},
      {{"NO_COLOR"}, {"--color=never"}, false},
  };
  for (const auto& row : rows) {
    PtyOptions options;
    options.env = row.env;
    Args args = row.options;
    args.push_back("/TEXT=hit");
    args.push_back("C:\\A.TXT");
    PtyResult r = run_jex_pty(fx, args, options);
    ASSERT_FALSE(r.timed_out) << r.screen;
    EXPECT_EQ(0, r.status);
    const std::string label = label_of(args) + " " + row.env[0];
    EXPECT_EQ(row.colour,
              has(r.screen, std::string("a ") + kMatch + "hit" + kEnd + "\n"))
        << label << "\n"
        << r.screen;
    EXPECT_EQ(row.colour, has(r.screen, std::string("***FILE-NAME: ") + kName +
                                            "C:\\A.TXT" + kEnd + "\n"))
        << label;
    EXPECT_EQ(!row.colour, has(r.screen, "\na hit\n")) << label;
  }
  // Standard output into a pipe, the console on the terminal: no colour.
  PtyOptions piped;
  piped.stdout_to_pipe = true;
  piped.env = {"NO_COLOR"};
  PtyResult r = run_jex_pty(fx, {"/TEXT=hit", "C:\\A.TXT"}, piped);
  EXPECT_TRUE(has(r.out, "***FILE-NAME: C:\\A.TXT\na hit\n")) << r.out;
}

// Names that would drive a terminal: a window title, a screen clear, a
// line break, a C1 control in UTF-8. Beside them a UTF-8 name that must
// stay whole.
const char kTitleName[] = "evil\33]0;owned\7.TXT";
const char kClearDir[] = "dir\33[2J";
const char kBreakName[] = "two\nlines.TXT";
const char kC1Name[] =
    "c1\xC2\x9B"
    "31m.TXT";
const char kUtf8Name[] = "caf\xC3\xA9.TXT";

void hostile_tree(Fixture& fx) {
  for (const char* name : {kTitleName, kBreakName, kC1Name, kUtf8Name}) {
    fx.file(name, "x");
  }
  fx.file(std::string(kClearDir) + "/IN.TXT", "x");
}

// On a terminal every control character of a name shows as '?', in each
// place that writes names: the default line, the layout tokens, the bare
// directory lines of /DO, native names. Into a pipe the bytes stay.
TEST(CliE2E, NamesCannotDriveTheTerminal) {
  Fixture fx;
  hostile_tree(fx);
  const Args rows[] = {
      {"C:\\"},
      {"/OF$P$F|$N|$X|$U", "C:\\"},
      {"/DO", "C:\\"},
      {"--native", "C:\\"},
  };
  for (const Args& args : rows) {
    PtyResult r = run_jex_pty(fx, args, PtyOptions());
    ASSERT_FALSE(r.timed_out) << label_of(args);
    EXPECT_EQ(0, r.status) << label_of(args);
    EXPECT_EQ(std::string::npos, r.screen.find_first_of("\33\7\x9B"))
        << label_of(args) << "\n"
        << r.screen;
    EXPECT_FALSE(has(r.screen, "two\nlines")) << label_of(args);
    EXPECT_TRUE(has(r.screen, "dir?[2J")) << label_of(args) << r.screen;
    if (args[0] == "/DO") continue;
    EXPECT_TRUE(has(r.screen, "evil?]0;owned?")) << label_of(args) << r.screen;
    EXPECT_TRUE(has(r.screen, "two?lines")) << label_of(args);
    EXPECT_TRUE(has(r.screen, "c1?31m")) << label_of(args);
    EXPECT_TRUE(has(r.screen, kUtf8Name)) << label_of(args);

    PtyOptions piped;
    piped.stdout_to_pipe = true;
    r = run_jex_pty(fx, args, piped);
    for (const char* name : {kTitleName, kBreakName, kC1Name, kUtf8Name}) {
      EXPECT_TRUE(has(r.out, name)) << label_of(args) << r.out;
    }
  }
  PtyOptions piped;
  piped.stdout_to_pipe = true;
  PtyResult r = run_jex_pty(fx, {"/DO", "C:\\"}, piped);
  EXPECT_TRUE(has(r.out, std::string(kClearDir) + "\\ \n")) << r.out;
}

// The text search's headings name files too: on a terminal their control
// characters show as '?', one thread or several; into a pipe they stay.
TEST(CliE2E, HeadingsCannotDriveTheTerminal) {
  Fixture fx;
  hostile_tree(fx);
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
    PtyOptions options;
    options.env = {threads};
    PtyResult r =
        run_jex_pty(fx, {"/TEXT=x", "--color=never", "C:\\"}, options);
    ASSERT_FALSE(r.timed_out) << threads;
    EXPECT_EQ(0, r.status) << threads;
    EXPECT_EQ(std::string::npos, r.screen.find_first_of("\33\7\x9B"))
        << threads << "\n"
        << r.screen;
    EXPECT_TRUE(has(r.screen, "EVIL?]0;OWNED?")) << threads << r.screen;
    EXPECT_TRUE(has(r.screen, "TWO?LINES")) << threads << r.screen;
  }
  PtyOptions piped;
  piped.stdout_to_pipe = true;
  const PtyResult r = run_jex_pty(fx, {"/TEXT=x", "C:\\"}, piped);
  EXPECT_TRUE(has(r.out, "TWO\nLINES")) << r.out;
}

// Console lines that name a path: on a terminal as '?', into a pipe as
// they are.
TEST(CliE2E, ConsoleNamesCannotDriveTheTerminal) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const std::string missing = fx.path(kClearDir);
  const Args args = {"--", missing + "/*"};
  PtyResult r = run_jex_pty(fx, args, PtyOptions());
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(has(r.screen,
                  "Start directory " + fx.path("dir?[2J") + " does not exist."))
      << r.screen;
  EXPECT_EQ(std::string::npos, r.screen.find('\33')) << r.screen;
  RunResult piped = run_jex(fx, args);
  EXPECT_TRUE(has(piped.err, "Start directory " + missing + " does not exist."))
      << piped.err;
}

// Every mistake on the command line gets one console line; those that
// leave something out end the run with status 2, while a longer word read
// through a shorter option keeps the status and its effect.
TEST(CliE2E, EveryMistakeIsSaidOnce) {
  Fixture fx;
  fx.file("A.TXT", "alpha\nbeta\ngamma\n");
  fx.file("B.TXT", "b");
  const struct {
    Args options;
    const char* line;
    int status;
    bool both_listed;
  } rows[] = {
      {{"/XYZ"}, "Option /XYZ is unknown: it is ignored.\r\n", 2, true},
      {{"/W9"},
       "/W9: no weekday 9 (0 is Sunday, 6 Saturday): it is ignored.\r\n",
       2,
       true},
      {{"/W7"},
       "/W7: no weekday 7 (0 is Sunday, 6 Saturday): it is ignored.\r\n",
       2,
       true},
      {{"/SGx"},
       "/SGx: no size x (digits, optionally followed by K, M, G or T): it is "
       "ignored.\r\n",
       2,
       true},
      {{"/G13-45-26"},
       "/G13-45-26: no date 13-45-26 (mm-dd-yy, month 1 to 12, day 1 to "
       "31): it is ignored.\r\n",
       2,
       true},
      {{"/#abc"},
       "/#abc: no number of days abc (digits): it is ignored.\r\n",
       2,
       true},
      {{"/LINE"},
       "/LINE is read as /L (date Less or Equal); /LINE# shows line "
       "numbers.\r\n",
       0,
       true},
      {{"/TEXT"},
       "/TEXT is read as /T (totals); /TEXT= searches the text of "
       "files.\r\n",
       0,
       true},
      {{"/DIRS"}, "Only directories will be listed.\r\n", 0, false},
  };
  for (const auto& row : rows) {
    Args args = row.options;
    args.push_back("C:\\*.TXT");
    const RunResult r = run_jex(fx, args);
    EXPECT_EQ(row.status, r.status) << label_of(args) << r.err;
    EXPECT_EQ(1u, count_of(r.err, row.line)) << label_of(args) << r.err;
    EXPECT_EQ(row.both_listed, has(r.out, "A.TXT") && has(r.out, "B.TXT"))
        << label_of(args) << r.out;
  }
  // A third phrase is left out and said; the first two are searched.
  const RunResult r = run_jex(fx, {"/TEXT=alpha|gamma|beta", "C:\\A.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err,
                         "/TEXT=alpha|gamma|beta: a search takes two "
                         "phrases at most: it looks for [alpha] OR "
                         "[gamma]; beta is left out.\r\n"))
      << r.err;
  EXPECT_TRUE(has(r.out, "alpha\n")) << r.out;
  EXPECT_TRUE(has(r.out, "gamma\n")) << r.out;
  EXPECT_FALSE(has(r.out, "beta\n")) << r.out;
}

}  // namespace
}  // namespace jex_test
