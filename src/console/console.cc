#include "console/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "base/formatted_text.h"
#include "platform/out_stream.h"

namespace jex {
namespace {

std::string* g_capture = nullptr;
OutStream* g_listing = nullptr;

// The terminal state to put back when a signal ends a key wait.
volatile sig_atomic_t g_tty_fd = -1;
struct termios g_saved_termios;

// The request that asks the terminal for its start-up size back, written
// when a signal ends the run; none until the size was changed.
char g_size_back[48];
volatile sig_atomic_t g_size_back_length = 0;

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

// True when standard output and standard error are one terminal, so that
// listing lines and messages must leave in the order they were written.
bool output_shares_terminal() {
  if (!isatty(1) || !isatty(2)) return false;
  struct stat out, err;
  return fstat(1, &out) == 0 && fstat(2, &err) == 0 &&
         out.st_rdev == err.st_rdev;
}

void emit(const char* text, size_t size) {
  if (g_capture != nullptr) {
    g_capture->append(text, size);
    return;
  }
  if (g_listing != nullptr && output_shares_terminal()) g_listing->flush();
  write_all(2, text, size);
}

// Puts the terminal back as the run found it (its mode, during a key wait,
// and its size), then ends the program by |sig| as if it were not caught.
// Only async-signal-safe calls.
void restore_and_reraise(int sig) {
  int fd = g_tty_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_saved_termios);
  const sig_atomic_t length = g_size_back_length;
  if (length > 0) write_all(2, g_size_back, static_cast<size_t>(length));
  signal(sig, SIG_DFL);
  raise(sig);
}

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

}  // namespace

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const FormattedText text(format, args);
  va_end(args);
  if (text.size() > 0) emit(text.data(), text.size());
}

int console_wait_key() {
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

namespace {

// The terminal's size, or false when no terminal tells it.
bool terminal_size(struct winsize* ws) {
  *ws = {};
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  bool found = fd >= 0 && ioctl(fd, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  if (fd >= 0) close(fd);
  if (!found) found = ioctl(2, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  if (!found) found = ioctl(1, TIOCGWINSZ, ws) == 0 && ws->ws_row > 0;
  return found;
}

// A positive number held whole by the environment variable |name|, else
// |fallback|.
int number_from_env(const char* name, int fallback) {
  const char* text = getenv(name);
  if (text != nullptr && *text) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (*end == '\0' && value > 0 && value < 10000)
      return static_cast<int>(value);
  }
  return fallback;
}

void request_size(int rows, int cols) {
  if (!isatty(2)) return;
  char request[48];
  int n = snprintf(request, sizeof(request), "\x1b[8;%d;%dt", rows, cols);
  if (n > 0) write_all(2, request, static_cast<size_t>(n));
}

}  // namespace

int console_screen_rows() {
  struct winsize ws;
  if (terminal_size(&ws)) return ws.ws_row;
  return number_from_env("LINES", 25);
}

int console_screen_cols() {
  struct winsize ws;
  if (terminal_size(&ws) && ws.ws_col > 0) return ws.ws_col;
  return number_from_env("COLUMNS", 80);
}

void console_set_mode(int rows) { request_size(rows, 80); }

void console_size_back_on_signal(int rows, int cols) {
  if (!isatty(2)) return;
  g_size_back_length = 0;  // the handler never sees a half-made request
  const int n =
      snprintf(g_size_back, sizeof(g_size_back), "\x1b[8;%d;%dt", rows, cols);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof(g_size_back)) return;
  g_size_back_length = n;
  for (int sig : {SIGINT, SIGTERM}) {
    struct sigaction action = {}, old = {};
    // A signal that the run was started to ignore stays ignored.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
      continue;
    }
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

void console_set_size(int rows, int cols) { request_size(rows, cols); }

void console_capture(std::string* sink) { g_capture = sink; }

void console_attach_listing(OutStream* out) { g_listing = out; }

}  // namespace jex
