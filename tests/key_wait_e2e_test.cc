// A key wait puts the terminal into raw mode without echo. Whatever ends
// the program during the wait, the user's terminal must come back with line
// editing and echo on.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "harness.h"

namespace {

bool line_mode(int master) {
  termios t{};
  if (tcgetattr(master, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

// Starts |program| with |args| on a new pseudo-terminal of 25 rows and
// 80 columns. Returns the child's pid and the master side.
pid_t start_on_pty(const std::string& program,
                   const std::vector<std::string>& args, int* master) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t pid = forkpty(master, nullptr, nullptr, &size);
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Starts jex without arguments on a new pseudo-terminal; it shows the
// banner and waits for a key.
pid_t start_usage_screen(int* master) {
  return start_on_pty(JEX_BINARY, {}, master);
}

// Reads what the program writes until it has left line mode (it waits for
// a key) or 20 seconds have passed. Returns the text read.
std::string read_until_waiting(int master) {
  std::string screen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      screen.append(buffer, static_cast<size_t>(n));
    } else if (!screen.empty() && !line_mode(master)) {
      break;
    }
  }
  return screen;
}

TEST(KeyWait, SignalDuringTheWaitRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int master = -1;
    pid_t pid = start_usage_screen(&master);
    ASSERT_GT(pid, 0);
    std::string screen = read_until_waiting(master);
    EXPECT_NE(screen.find("JEX"), std::string::npos) << screen;
    EXPECT_FALSE(line_mode(master))
        << "signal " << sig << ": the program is not waiting";
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
        << "signal " << sig << " status " << status;
    EXPECT_TRUE(line_mode(master)) << "signal " << sig;
    close(master);
  }
}

TEST(KeyWait, KeyPressRestoresTheTerminalAndGoesOn) {
  int master = -1;
  pid_t pid = start_usage_screen(&master);
  ASSERT_GT(pid, 0);
  read_until_waiting(master);
  EXPECT_FALSE(line_mode(master));
  ASSERT_EQ(write(master, "x", 1), 1);
  // The next page follows, and the program waits again.
  std::string screen = read_until_waiting(master);
  EXPECT_NE(screen.find("Usage: JEX [options]"), std::string::npos) << screen;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(line_mode(master));
  close(master);
}

// A run that asked for 25 or 50 rows and is ended by Ctrl-C or SIGTERM at
// its last key wait asks the terminal for its start-up size back, as a
// normal end does, and still ends by the signal (status 130 or 143 in a
// shell).
TEST(KeyWait, SignalAfterAScreenModeAsksForTheStartUpSizeBack) {
  jex_test::Fixture fx;
  fx.file("A.TXT", "a");
  for (const char* mode : {"/25", "/50"}) {
    for (int sig : {SIGINT, SIGTERM}) {
      int master = -1;
      pid_t pid =
          start_on_pty(fx.bin_dir() + "/jex", {mode, "C:\\*.TXT"}, &master);
      ASSERT_GT(pid, 0);
      std::string screen = read_until_waiting(master);
      const std::string asked = std::string("\x1b[8;") + (mode + 1) + ";80t";
      EXPECT_NE(std::string::npos, screen.find(asked)) << screen;
      EXPECT_NE(std::string::npos, screen.find("Press any key to continue."))
          << screen;
      kill(pid, sig);
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
          << mode << " signal " << sig << " status " << status;
      // What the program wrote before it ended.
      std::string rest;
      char buffer[4096];
      for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        rest.append(buffer, static_cast<size_t>(n));
      }
      EXPECT_EQ("\x1b[8;25;80t", rest) << mode << " signal " << sig;
      EXPECT_TRUE(line_mode(master));
      close(master);
    }
  }
}

}  // namespace
