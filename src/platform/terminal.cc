#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

namespace jex {
namespace {

// The terminal state to put back when a signal ends a key wait.
volatile sig_atomic_t g_tty_fd = -1;
struct termios g_saved_termios;

// The request that asks the terminal for its start-up size back, written
// when a signal ends the run; none until the size was changed.
char g_size_back[48];
volatile sig_atomic_t g_size_back_length = 0;

// A progress line stands on the terminal of standard error.
volatile sig_atomic_t g_line_shown = 0;

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Puts the terminal back as the run found it (its mode, during a key wait,
// and its size), then ends the program by |sig| as if it were not caught.
// Only async-signal-safe calls.
void restore_and_reraise(int sig) {
  int fd = g_tty_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_saved_termios);
  if (g_line_shown) write_all(2, "\r\x1b[K", 4);
  const sig_atomic_t length = g_size_back_length;
  if (length > 0) write_all(2, g_size_back, static_cast<size_t>(length));
  signal(sig, SIG_DFL);
  raise(sig);
}

// The signals that end a key wait: the terminal is put back first.
constexpr int kWaitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Reads one key press: its first byte, then whatever bytes of the same key
// (an escape sequence, a multi-byte character) are already waiting.
int read_key(int fd) {
  unsigned char first = 0;
  ssize_t n;
  do {
    n = read(fd, &first, 1);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return 0;
  struct pollfd p = {fd, POLLIN, 0};
  unsigned char rest[64];
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    if (read(fd, rest, sizeof(rest)) <= 0) break;
  }
  return first;
}

// Lets Ctrl-C and SIGTERM put the terminal back before they end the
// program; a signal that the program was started to ignore stays ignored.
void restore_on_ending_signals() {
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction action = {}, old = {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
      continue;
    }
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

}  // namespace

void write_error_text(const char* data, size_t size) {
  write_all(2, data, size);
}

// True when standard output and standard error are one terminal, so that
// listing lines and messages must leave in the order they were written.
bool output_shares_terminal() {
  if (!isatty(1) || !isatty(2)) return false;
  struct stat out, err;
  return fstat(1, &out) == 0 && fstat(2, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

int terminal_wait_key() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return 0;
  }
  g_saved_termios = saved;
  g_tty_fd = fd;
  struct sigaction action = {}, old[3];
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kWaitSignals[i], &action, &old[i]);

  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  int key = 0;
  if (tcsetattr(fd, TCSANOW, &raw) == 0) key = read_key(fd);

  tcsetattr(fd, TCSANOW, &saved);
  g_tty_fd = -1;
  for (int i = 0; i < 3; ++i) sigaction(kWaitSignals[i], &old[i], nullptr);
  close(fd);
  return key;
}

bool terminal_size(int* rows, int* cols) {
  struct winsize tty = {};
  struct winsize* ws = &tty;
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  bool found = fd >= 0 && ioctl(fd, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  if (fd >= 0) close(fd);
  if (!found) found = ioctl(2, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  if (!found) found = ioctl(1, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  if (!found) return false;
  *rows = ws->ws_row;
  *cols = ws->ws_col;
  return true;
}

void terminal_request_size(int rows, int cols) {
  if (!isatty(2)) return;
  char request[48];
  int n = snprintf(request, sizeof(request), "\x1b[8;%d;%dt", rows, cols);
  if (n > 0) write_all(2, request, static_cast<size_t>(n));
}

void terminal_size_back_on_signal(int rows, int cols) {
  if (!isatty(2)) return;
  g_size_back_length = 0;  // the handler never sees a half-made request
  const int n =
      snprintf(g_size_back, sizeof(g_size_back), "\x1b[8;%d;%dt", rows, cols);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(g_size_back)) return;
  g_size_back_length = n;
  restore_on_ending_signals();
}

void terminal_note_line_shown(bool shown) { g_line_shown = shown ? 1 : 0; }

void terminal_erase_line_on_signal() { restore_on_ending_signals(); }

}  // namespace jex
