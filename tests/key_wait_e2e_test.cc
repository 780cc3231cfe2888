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

#include "gtest/gtest.h"

namespace {

bool line_mode(int master) {
  termios t{};
  if (tcgetattr(master, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

// Starts jex without arguments on a new pseudo-terminal; it shows the
// banner and waits for a key. Returns the child's pid and the master side.
pid_t start_usage_screen(int* master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_t pid = forkpty(master, nullptr, nullptr, &size);
  if (pid == 0) {
    execl(JEX_BINARY, JEX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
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

}  // namespace
