// JEX as a POSIX user meets it: --help and --version, unknown dash
// options, paths as items (after --, relative, below ~), C:/ items, the
// native path token and NUL-ended lines, size suffixes and UTF-8 names.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

TEST(PosixE2E, HelpVersionAndUnknownOptions) {
  Fixture fx;
  fx.file("A.TXT", "a");
  // Help asked for goes to standard output, to be paged or piped.
  for (const char* help : {"--help", "-h", "-?", "/?"}) {
    RunResult r = run_jex(fx, {help, "C:\\*.TXT"});
    EXPECT_EQ(0, r.status) << help;
    EXPECT_NE(std::string::npos, r.out.find("Usage: JEX [options]")) << help;
    EXPECT_NE(std::string::npos, r.out.find("--version")) << help;
    EXPECT_NE(std::string::npos, r.out.find("/etc/jex.ini")) << help;
    EXPECT_NE(std::string::npos, r.out.find("could not be written")) << help;
    EXPECT_EQ(std::string::npos, r.out.find("Drives Found")) << help;
    EXPECT_EQ(std::string::npos, r.out.find('\r')) << help;
    EXPECT_EQ("", r.err) << help;
  }
  // Bare jex keeps the usage screen on the console.
  RunResult bare = run_jex(fx, {});
  EXPECT_EQ(0, bare.status);
  EXPECT_EQ("", bare.out);
  EXPECT_NE(std::string::npos, bare.err.find("Usage: JEX [options]"));
  // A help that cannot be written fails.
  const std::string script = "'" + fx.bin_dir() + "/jex' --help >/dev/full";
  EXPECT_EQ(2, WEXITSTATUS(system(script.c_str())));
  for (const char* version : {"--version", "-V"}) {
    RunResult r = run_jex(fx, {version});
    EXPECT_EQ(0, r.status) << version;
    EXPECT_EQ("JEX " JEX_VERSION "\n", r.out) << version;
    EXPECT_EQ("", r.err) << version;
  }
  for (const char* unknown : {"-x", "--HELP", "--frobnicate", "-v"}) {
    RunResult r = run_jex(fx, {"C:\\*.TXT", unknown});
    EXPECT_EQ(2, r.status) << unknown;
    EXPECT_EQ("", r.out) << unknown;
    EXPECT_EQ(1u, count_of(r.err, "\n")) << r.err;
    EXPECT_NE(std::string::npos,
              r.err.find(std::string("Unknown option ") + unknown))
        << r.err;
  }
  // After "--" they are items like any other.
  fx.file("-x", "x");
  RunResult r = run_ok(fx, {"--", "-x"});
  EXPECT_NE(std::string::npos, r.out.find("C:\\-x\n")) << r.out;
}

TEST(PosixE2E, PathItemsListWhatTheirDriveItemsList) {
  Fixture fx;
  fx.file("usr/include/stdio.h", "s");
  fx.file("usr/include/sys/types.h", "t");
  fx.file("usr/include/README", "r");
  fx.file("lib/sub/lower.h", "l");
  fx.file("lib/Sub/upper.h", "u");  // differs only in case, sorts first
  fx.dir("home");
  const std::string tree = fx.tree();
  const std::string expected =
      sorted_lines(run_ok(fx, {"C:\\USR\\INCLUDE\\*.H"}).out);
  ASSERT_NE(std::string::npos, expected.find("C:\\USR\\INCLUDE\\stdio.h"));
  RunOptions in_usr;
  in_usr.cwd = fx.path("usr");
  RunOptions home;
  home.env = {"HOME=" + tree + "/usr"};
  const struct {
    Args args;
    RunOptions options;
  } rows[] = {
      {{"--", tree + "/usr/include/*.h"}, {}},
      {{"--", tree + "/usr/include/*.H"}, {}},
      {{"usr/include/*.h"}, {}},
      {{"./usr//include/./*.h"}, {}},
      {{"--", "include/*.h"}, in_usr},
      {{"../usr/include/*.h"}, in_usr},
      {{"~/include/*.h"}, home},
      {{"C:/USR/INCLUDE/*.H"}, {}},
      {{"c:/usr/include/*.h"}, {}},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args, row.options);
    EXPECT_EQ(expected, sorted_lines(r.out)) << label_of(row.args);
    EXPECT_NE(std::string::npos, r.err.find("Drives C will be searched.\r\n"
                                            "Searching drive C:\r\n"))
        << r.err;
  }
  // The typed directory is taken as written, where two differ in case.
  RunResult r = run_ok(fx, {"--", tree + "/lib/sub/*"});
  EXPECT_NE(std::string::npos, r.out.find("lower.h")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("upper.h")) << r.out;
  // A trailing slash searches the whole directory.
  r = run_ok(fx, {"usr/include/sys/"});
  EXPECT_NE(std::string::npos, r.out.find("C:\\USR\\INCLUDE\\SYS\\types.h"))
      << r.out;
}

TEST(PosixE2E, PathThatNoDriveHoldsIsSkippedWithOneLine) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const std::string outside = fx.root() + "/bin/*.ini";
  // The other items are searched; the run ends with status 2, as for a
  // start directory that does not exist.
  RunResult r = run_jex(fx, {"--", outside, "C:\\*.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err, "No drive holds " + fx.root() + "/bin"))
      << r.err;
  EXPECT_EQ(1u, count_of(r.err, "Drives C will be searched.")) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("C:\\A.TXT")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("jex.ini")) << r.out;
}

TEST(PosixE2E, OptionNamingAPathGetsAHint) {
  Fixture fx;
  fx.file("A.TXT", "a");
  // "/" matches no option and names the root directory: it is ignored,
  // with the hint as its one line, and the run ends with status 2.
  RunResult r = run_jex(fx, {"/", "C:\\*.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err,
                         "/ is no option; to search it, write it "
                         "after --: jex -- /\r\n"))
      << r.err;
  EXPECT_NE(std::string::npos, r.out.find("C:\\A.TXT")) << r.out;
  // No hint for an option that names nothing, nor for one of ours.
  r = run_jex(fx, {"/QUUX", "C:\\*.TXT"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(std::string::npos, r.err.find("is no option")) << r.err;
  for (const char* option : {"/NOLIST", "/TOTALS"}) {
    r = run_ok(fx, {option, "C:\\*.TXT"});
    EXPECT_EQ(std::string::npos, r.err.find("is no option")) << r.err;
  }
}

TEST(PosixE2E, NativePathTokenAndNulLines) {
  Fixture fx;
  fx.file("src/caf\xC3\xA9 main.c", "c");
  fx.file("src/Outer$Node.class", "j");
  fx.file("src/line\nbreak.c", "n");
  fx.file("src/ARC.ZIP", "");
  RunResult r = run_ok(fx, {"/NUL", "/OF$U", "--", fx.path("src") + "/"});
  const Lines lines = split_nul(r.out);
  EXPECT_EQ(
      sorted_lines(Lines{
          fx.path("src/ARC.ZIP"), fx.path("src/Outer$Node.class"),
          fx.path("src/caf\xC3\xA9 main.c"), fx.path("src/line\nbreak.c")}),
      sorted_lines(lines));
  for (const std::string& line : lines) {
    struct stat st;
    EXPECT_EQ(0, lstat(line.c_str(), &st)) << line;
  }
  // The same names reach xargs -0 whole.
  const std::string script = "cd '" + fx.root() + "' && '" + fx.bin_dir() +
                             "/jex' /NUL '/OF$U' 'C:/SRC/*.C' 2>/dev/null | "
                             "xargs -0 ls -l";
  FILE* pipe = popen(script.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string listed;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    listed.append(buffer, n);
  }
  EXPECT_EQ(0, pclose(pipe));
  EXPECT_NE(std::string::npos, listed.find("caf\xC3\xA9 main.c")) << listed;
  EXPECT_NE(std::string::npos, listed.find("break.c")) << listed;
  // The default layout ends with NUL as well.
  r = run_ok(fx, {"/nul", "C:\\SRC\\*.CLASS"});
  EXPECT_EQ(1u, split_nul(r.out).size()) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find('\n'));
  // So do the directory lines of /DO.
  fx.dir("src/deeper");
  r = run_ok(fx, {"/NUL", "/DO", "C:\\"});
  EXPECT_EQ(sorted_lines(Lines{"C:\\src\\ ", "C:\\src\\deeper\\ "}),
            sorted_lines(split_nul(r.out)));
}

// The native path follows the walk into subdirectories and archives, with
// the names as the file system holds them.
TEST(PosixE2E, NativePathBelowTheStartAndInArchives) {
  Fixture fx;
  fx.file("Top/Sub Dir/arc.zip",
          Fixture::read(std::string(JEX_TESTDATA) + "/archives/comment.zip"));
  fx.file("Top/Sub Dir/Deep/x.c", "x");
  fx.file("Top/y.c", "y");
  RunResult r = run_ok(fx, {"/IC", "/+D", "/OF$U", "C:\\TOP\\"});
  const std::string archive = fx.path("Top/Sub Dir/arc.zip");
  size_t members = 0;
  Lines files;
  size_t start = 0;
  for (size_t end; (end = r.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = r.out.substr(start, end - start);
    if (line.find("\\\\") != std::string::npos) {
      EXPECT_EQ(0u, line.find(archive + "\\\\")) << line;
      ++members;
    } else {
      files.push_back(line);
    }
  }
  EXPECT_LT(0u, members) << r.out;
  EXPECT_EQ(sorted_lines(Lines{
                fx.path("Top/Sub Dir"), fx.path("Top/Sub Dir/Deep"),
                fx.path("Top/Sub Dir/Deep/x.c"), archive, fx.path("Top/y.c")}),
            sorted_lines(files));
}

TEST(PosixE2E, SizeSuffixes) {
  Fixture fx;
  fx.sized_file("k1.bin", 1024);
  fx.sized_file("k1plus.bin", 1025);
  fx.sized_file("m1.bin", 1048576);
  fx.sized_file("small.bin", 1);
  const struct {
    Args args;
    Lines listed;
  } rows[] = {
      {{"/SG1M", "/OF$F", "C:\\*.BIN"}, {"m1.bin"}},
      {{"/sg1m", "/OF$F", "C:\\*.BIN"}, {"m1.bin"}},
      {{"/SL1K", "/OF$F", "C:\\*.BIN"}, {"k1.bin", "small.bin"}},
      {{"/SG1k", "/SL1025", "/OF$F", "C:\\*.BIN"}, {"k1.bin", "k1plus.bin"}},
      {{"/SG1G", "/OF$F", "C:\\*.BIN"}, {}},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(sorted_lines(row.listed), sorted_lines(r.out))
        << label_of(row.args);
  }
  RunResult r = run_ok(fx, {"/SG1M", "C:\\*.NONE"});
  EXPECT_NE(std::string::npos,
            r.err.find("Look for files with sizes Greater than or Equal to "
                       "1M.\r\n"));
}

TEST(PosixE2E, Utf8NamesMatchFoldAndKeepTheirWidths) {
  Fixture fx;
  fx.file("Caf\xC3\xA9/caf\xC3\xA9.txt", "c");
  fx.file("Caf\xC3\xA9/\xC3\x89T\xC3\x89.txt", "e");
  fx.file("Caf\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "j");
  fx.file("Caf\xC3\xA9/cafe.txt", "a");
  fx.file("Caf\xC3\xA9/caf\xE9.txt", "l");  // Latin-1, not UTF-8
  const struct {
    Args args;
    Lines listed;
  } rows[] = {
      {{"/OF$F", "C:\\CAF\xC3\x89\\CAF?.TXT"},
       {"caf\xC3\xA9.txt", "cafe.txt", "caf\xE9.txt"}},
      {{"/OF$F", "C:\\caf\xC3\xA9\\\xC3\xA9t\xC3\xA9.*"},
       {"\xC3\x89T\xC3\x89.txt"}},
      {{"/OF$F", "C:\\CAF\xC3\x89\\???.TXT"},
       {"\xC3\x89T\xC3\x89.txt", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"}},
      {{"/OF$F", "C:\\CAF\xC3\x89\\CAF\xC3\x89.TXT"}, {"caf\xC3\xA9.txt"}},
      {{"/OF[$N2|$X4|$F5]", "C:\\CAF\xC3\x89\\???.TXT"},
       {"[\xC3\x89T|txt |\xC3\x89T\xC3\x89.t]",
        "[\xE6\x97\xA5\xE6\x9C\xAC|txt |"
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.t]"}},
      {{"/OF[$P9]", "C:\\CAF\xC3\x89\\\xE6\x97\xA5*"},
       {"[C:\\CAF\xC3\x89\\ ]"}},
      {{"/OF[$F4]", "C:\\CAF\xC3\x89\\CAF?.TXT"},
       {"[caf\xC3\xA9]", "[cafe]", "[caf\xE9]"}},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(sorted_lines(row.listed), sorted_lines(r.out))
        << label_of(row.args);
  }
}

}  // namespace
}  // namespace jex_test
