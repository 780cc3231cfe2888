/*
 * Runs the platform helpers against the real system: a shell, the clock, the file system and the
 * process's own limits. Environment variables belong to the whole process, so tests that set one
 * save a copy first and write it back at the end. Tests that need files make a fresh directory
 * under /tmp and remove it.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace jex {
namespace {

// Sets COMSPEC for one test and puts the old value back.
class ComspecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("COMSPEC");
    // Tells an unset variable from an empty one, so that TearDown unsets it rather than leaving it
    // set to "".
    had_ = old != nullptr;
    // Copied, because the pointer from getenv may not outlive the unsetenv below.
    if (had_) old_ = old;
    unsetenv("COMSPEC");
  }
  void TearDown() override {
    if (had_) {
      setenv("COMSPEC", old_.c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
  }
  bool had_ = false;
  std::string old_;
};

// 255 is the largest status a process can exit with. The shell's 127 differs from the -1 expected
// when the processor itself cannot start.
TEST_F(ComspecTest, ReturnsTheExitStatus) {
  struct Case {
    const char* command;
    int status;
  } cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"test \"a b\" = 'a b'", 0},
      {"no-such-program-jex 2>/dev/null", 127},  // the shell's own answer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, run_command(c.command)) << c.command;
  }
}

TEST_F(ComspecTest, UsesComspecWithTheRightFlag) {
  setenv("COMSPEC", "/bin/bash", 1);  // ends in "sh": -c
  EXPECT_EQ(4, run_command("exit 4"));
  setenv("COMSPEC", "sh", 1);  // found along PATH
  EXPECT_EQ(5, run_command("exit 5"));
  // Any other processor gets "/c", which /bin/echo prints and succeeds.
  setenv("COMSPEC", "/bin/echo", 1);
  // Status 0 instead of 6 shows that no shell read the command; the redirection is then plain text
  // to echo.
  EXPECT_EQ(0, run_command("exit 6 >/dev/null"));
}

TEST_F(ComspecTest, MissingProcessorGivesMinusOne) {
  setenv("COMSPEC", "/nonexistent/cmd.exe", 1);
  EXPECT_EQ(-1, run_command("exit 0"));
  setenv("COMSPEC", "/dev/null", 1);  // exists, cannot be started
  EXPECT_EQ(-1, run_command("exit 0"));
}

TEST(SystemTest, ClockAndToday) {
  int64_t now = clock_hundredths();
  EXPECT_GE(now, 0);
  // An hour has 360000 hundredths, so the last value of a day is 8639999.
  EXPECT_LT(now, 24 * 360000);
  int year = 0, month = 0, day = 0;
  local_today(&year, &month, &day);
  EXPECT_GE(year, 2020);
  EXPECT_TRUE(month >= 1 && month <= 12) << month;
  EXPECT_TRUE(day >= 1 && day <= 31) << day;
}

TEST(SystemTest, ProgramAndWorkingDirectory) {
  std::string dir = program_directory("ignored");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ('/', dir.front());
  EXPECT_EQ('/', dir.back());
  EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  EXPECT_EQ(std::filesystem::current_path().string(), working_directory());
}

TEST(SystemTest, ResolvedPath) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(cwd, resolved_path("."));
  EXPECT_EQ("/", resolved_path("/tmp/.."));
  EXPECT_EQ("", resolved_path("/no/such/directory"));
  char tmpl[] = "/tmp/jex_resolved_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  // Resolved first, since /tmp may itself be a link and the result below has no links left.
  const std::string dir = resolved_path(tmpl);
  // The link points to the directory that holds it, so following it twice ends in |dir| again.
  ASSERT_EQ(0, symlink(dir.c_str(), (dir + "/link").c_str()));
  EXPECT_EQ(dir, resolved_path(dir + "/link/./link/"));
  std::filesystem::remove_all(dir);
}

// Without /proc the program is found from argument 0, and along PATH when
// it names no directory; never in the working directory by default.
TEST(SystemTest, ProgramDirectoryWithoutProc) {
  char tmpl[] = "/tmp/jex_progdir_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  std::filesystem::create_directory(dir + "/bin");
  const std::string program = dir + "/bin/jexprog";
  FILE* f = fopen(program.c_str(), "w");
  ASSERT_NE(nullptr, f);
  fclose(f);
  chmod(program.c_str(), 0755);
  const char* old_path = getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  // The first entry does not exist, so the search must go on to the second.
  setenv("PATH", ("/nonexistent:" + dir + "/bin").c_str(), 1);
  const std::string cwd = working_directory();
  // Takes the place of the /proc link, which forces the fallback to argument 0.
  const char* missing = "/nonexistent/self/exe";
  const struct {
    const char* argv0;
    std::string expected;
  } cases[] = {
      {"/opt/x/jex", "/opt/x/"},
      {"rel/jex", (cwd == "/" ? "/" : cwd + "/") + "rel/"},
      {"jexprog", dir + "/bin/"},
      {"not-a-program-anywhere", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, program_directory(c.argv0, missing)) << c.argv0;
  }
  setenv("PATH", saved.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(SystemTest, ExpandHome) {
  const char* old_home = getenv("HOME");
  const std::string saved = old_home ? old_home : "";
  // The final slash must not be doubled: "~/x/y" gives one slash after "me".
  setenv("HOME", "/home/me/", 1);
  EXPECT_EQ("/home/me/x/y", expand_home("~/x/y"));
  EXPECT_EQ("~x", expand_home("~x"));
  EXPECT_EQ("a/~/b", expand_home("a/~/b"));
  setenv("HOME", saved.c_str(), 1);
}

TEST(SystemTest, PrepareProcessRaisesTheFileLimit) {
  prepare_process();
  struct rlimit limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  // A process may raise its soft limit up to the hard one without privileges.
  EXPECT_EQ(limit.rlim_max, limit.rlim_cur);
}

}  // namespace
}  // namespace jex
