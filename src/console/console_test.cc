#include "console/console.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace jex {
namespace {

// Runs |body| in a child that has no controlling terminal, and returns
// what the child exits with (or -1 when it did not end by itself).
int in_session_without_terminal(int (*body)()) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ConsoleTest, PrintFormatsIntoTheCapture) {
  std::string sink;
  console_capture(&sink);
  console_print("Drives %s will be searched.\r\n", "CD");
  std::string big(5000, 'x');
  console_print("%s|%d", big.c_str(), 42);  // beyond the stack buffer
  console_print("bell\a");
  console_capture(nullptr);
  EXPECT_EQ("Drives CD will be searched.\r\n" + big + "|42" + "bell\a", sink);
}

TEST(ConsoleTest, WaitKeyWithoutTerminalReturnsAtOnce) {
  int result = in_session_without_terminal([] {
    alarm(20);  // a hang ends the child, and the test fails
    return console_wait_key() == 0 ? 7 : 1;
  });
  EXPECT_EQ(7, result);
}

TEST(ConsoleTest, ScreenRowsWithoutTerminal) {
  struct Case {
    const char* lines;  // nullptr: LINES unset
    int rows;
  } cases[] = {
      {nullptr, 25}, {"50", 50}, {"43", 43},  {"abc", 25},
      {"", 25},      {"-5", 25}, {"40x", 25},
  };
  for (const Case& c : cases) {
    if (c.lines) {
      setenv("LINES", c.lines, 1);
    } else {
      unsetenv("LINES");
    }
    // Standard error and output go to /dev/null in the child, so no
    // descriptor can report a window size.
    int rows = in_session_without_terminal([] {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      return console_screen_rows();
    });
    EXPECT_EQ(c.rows, rows) << (c.lines ? c.lines : "(unset)");
  }
  unsetenv("LINES");
}

}  // namespace
}  // namespace jex
