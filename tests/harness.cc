/*
 * Runs the built program in a child process against a throwaway directory tree and collects its
 * output and exit status. A Fixture comes first: it makes the tree, the program's directory and
 * the profile, and the run functions take their paths from it. Both run functions fork, set up the
 * child's descriptors and end in exec_jex, while the parent polls and drains until the outputs
 * close or the deadline passes, then reaps through finish_child. One works over two pipes, the
 * other over a pseudo-terminal on which it also presses keys. The functions at the end put
 * listings into a comparable form.
 */
#include "harness.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gtest/gtest.h"

#ifndef JEX_BINARY
#error "JEX_BINARY must name the built program"
#endif

namespace jex_test {

namespace {

// The text comes from errno, so this must be called straight after the call that failed.
void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + strerror(errno));
}

// Makes each prefix that ends before a '/': "/a/b/c" gives "/a" and "/a/b" but not "/a/b/c". With
// a '/' at the end the last name is made as well, which Fixture::dir relies on. The search starts
// at 1 to pass over the root's own '/'.
void make_parents(const std::string& native) {
  for (size_t pos = native.find('/', 1); pos != std::string::npos;
       pos = native.find('/', pos + 1)) {
    std::string dir = native.substr(0, pos);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir " + dir);
  }
}

void set_times(const std::string& native, time_t mtime) {
  if (mtime == 0) return;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = mtime;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // Without following links, a symbolic link gets the time itself and its target keeps its own.
  if (utimensat(AT_FDCWD, native.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    fail("utimensat " + native);
  }
}

void write_whole(const std::string& native, const std::string& content) {
  std::ofstream f(native, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!f) fail("write " + native);
}

void place_binary(const std::string& target) {
  // A hard link saves the copy but works only within one file system; otherwise the bytes are
  // copied and made executable. A linked bin/jex is the same file as the built program, so
  // changing it in place would change the build's.
  if (link(JEX_BINARY, target.c_str()) == 0) return;
  write_whole(target, Fixture::read(JEX_BINARY));
  if (chmod(target.c_str(), 0755) != 0) fail("chmod " + target);
}

int make_writable(const char* path, const struct stat* st, int type,
                  struct FTW*) {
  // Removing an entry needs write and search permission on its directory, not on the entry, so
  // only directories are changed.
  if (type == FTW_D || type == FTW_DNR) chmod(path, st->st_mode | 0700);
  return 0;
}

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  // Zero even when the removal failed: any other value would stop nftw and leave the rest behind.
  return 0;
}

// The child's environment: the minimal one with the test's changes.
std::vector<std::string> child_env(const Fixture& fx,
                                   const std::vector<std::string>& changes) {
  const char* path = getenv("PATH");
  std::vector<std::string> env = {
      std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
      "HOME=" + fx.root(), "TZ=UTC"};
  // Each change first erases the variable of that name, then appends itself if it has a '='.
  // "TZ=EST" takes the place of "TZ=UTC"; "HOME" alone only erases.
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    for (size_t i = 0; i < env.size(); ++i) {
      // The '=' is part of the comparison, so a change to "PAT" does not match "PATH=...".
      if (env[i].compare(0, name.size() + 1, name + "=") == 0) {
        env.erase(env.begin() + static_cast<long>(i));
        break;
      }
    }
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into |strings|, which must outlive them and stay unchanged until execve. The
// null at the end is how execve finds the end of the array.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Runs in the child after fork: never returns.
[[noreturn]] void exec_jex(const Fixture& fx,
                           const std::vector<std::string>& args,
                           const RunOptions& options) {
  const std::string cwd = options.cwd.empty() ? fx.tree() : options.cwd;
  // _exit, not exit: the forked child must not run the test process's exit handlers or flush its
  // copied output buffers. A test sees 126 when the working directory cannot be entered and 127
  // when execve fails.
  if (chdir(cwd.c_str()) != 0) _exit(126);
  std::vector<std::string> argv = {fx.bin_dir() + "/jex"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = child_env(fx, options.env);
  std::vector<char*> argv_c = c_strings(argv), env_c = c_strings(env);
  execve(argv_c[0], argv_c.data(), env_c.data());
  _exit(127);
}

using Clock = std::chrono::steady_clock;

// Never negative, since poll would take a negative timeout as no limit. Less than one whole
// millisecond counts as 0, which the loops treat as time up.
int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is there from |fd| into |sink|. Returns false at the end
// (end of file, or EIO from a pseudo-terminal whose other side closed).
bool drain(int fd, std::string* sink) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    sink->append(buffer, static_cast<size_t>(n));
    return true;
  }
  // An interrupted or empty read counts as "not at the end", so the caller polls again; n == 0 is
  // end of file.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Kills the child's process group (the child leads it) and reaps it.
int finish_child(pid_t pid, bool kill_it) {
  if (kill_it) {
    kill(-pid, SIGKILL);
    // The group exists only once the child has called setsid; this second kill reaches a child
    // that has not got that far.
    kill(pid, SIGKILL);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

time_t utc_time(int year, int month, int day, int hour, int minute,
                int second) {
  struct tm t = {};
  // struct tm counts years from 1900 and months from 0: March 2024 is tm_year 124, tm_mon 2.
  // timegm reads the fields as UTC whatever TZ the test runs under.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

Fixture::Fixture() {
  const char* tmp = getenv("TMPDIR");
  std::string templ =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/jex-e2e-XXXXXX";
  // mkdtemp writes the chosen name over the X's in |templ|, so root_ is taken from it afterwards.
  if (mkdtemp(templ.data()) == nullptr) fail("mkdtemp");
  root_ = templ;
  tree_ = root_ + "/tree";
  bin_ = root_ + "/bin";
  if (mkdir(tree_.c_str(), 0755) != 0) fail("mkdir tree");
  if (mkdir(bin_.c_str(), 0755) != 0) fail("mkdir bin");
  place_binary(bin_ + "/jex");
  write_profile("");
}

Fixture::~Fixture() {
  nftw(root_.c_str(), make_writable, 16, FTW_PHYS);
  // FTW_DEPTH visits a directory after its contents, when it can be removed; FTW_PHYS removes
  // links themselves and does not walk into their targets.
  nftw(root_.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

std::string Fixture::path(const std::string& relative) const {
  return relative.empty() ? tree_ : tree_ + "/" + relative;
}

void Fixture::file(const std::string& relative, const std::string& content,
                   time_t mtime, mode_t mode) {
  const std::string native = path(relative);
  make_parents(native);
  write_whole(native, content);
  // Set after writing, so that a read-only mode does not block the write and the umask has no say.
  // The time comes last because writing changes it.
  if (chmod(native.c_str(), mode) != 0) fail("chmod " + native);
  set_times(native, mtime);
}

void Fixture::sized_file(const std::string& relative, size_t size,
                         time_t mtime) {
  file(relative, std::string(size, 'x'), mtime);
}

// Adding an entry later moves the directory's time again, so a test that needs |mtime| sets it
// after the contents are in place.
void Fixture::dir(const std::string& relative, time_t mtime, mode_t mode) {
  const std::string native = path(relative);
  make_parents(native + "/");
  if (chmod(native.c_str(), mode) != 0) fail("chmod " + native);
  set_times(native, mtime);
}

void Fixture::symlink(const std::string& relative, const std::string& target) {
  const std::string native = path(relative);
  make_parents(native);
  if (::symlink(target.c_str(), native.c_str()) != 0) fail("symlink " + native);
}

void Fixture::set_mtime(const std::string& relative, time_t mtime) {
  set_times(path(relative), mtime);
}

void Fixture::write_profile(const std::string& other_sections,
                            const std::string& drives_lines) {
  std::string text = "[drives]\n";
  // The caller's lines are copied as they stand: they need their own final line feed when sections
  // follow.
  text += drives_lines.empty() ? "C=" + tree_ + "\n" : drives_lines;
  text += other_sections;
  write_whole(bin_ + "/jex.ini", text);
}

std::string Fixture::read(const std::string& native_path) {
  std::ifstream f(native_path, std::ios::binary);
  std::ostringstream content;
  content << f.rdbuf();
  return content.str();
}

bool Fixture::exists(const std::string& native_path) {
  struct stat st;
  // lstat looks at the link itself, so a dangling symbolic link exists.
  return lstat(native_path.c_str(), &st) == 0;
}

namespace {

// In a child about to run the program: sets the open-file limit and fills
// the descriptors below it, leaving |free| of them.
void leave_descriptors(int limit, int free) {
  // Descriptors of the test's own close at exec: closed now, so that what
  // is left free is exactly |free|.
  for (int fd = 3; fd < limit; ++fd) close(fd);
  struct rlimit r = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
  setrlimit(RLIMIT_NOFILE, &r);
  std::vector<int> opened;
  for (;;) {
    // Opened without O_CLOEXEC on purpose: these must stay open in the program. With a limit of 10
    // and 3 to leave free, 3 to 9 are opened and then 9, 8 and 7 closed.
    const int fd = open("/dev/null", O_RDONLY);
    if (fd < 0) break;
    opened.push_back(fd);
  }
  for (int i = 0; i < free && !opened.empty(); ++i) {
    close(opened.back());
    opened.pop_back();
  }
}

}  // namespace

RunResult run_jex(const Fixture& fx, const std::vector<std::string>& args,
                  const RunOptions& options) {
  RunResult result;
  int out_pipe[2], err_pipe[2];
  // O_CLOEXEC keeps the original pipe ends out of the program; the copies made by dup2 do not
  // carry the flag and survive exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    fail("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    // A session of its own: no controlling terminal, so key waits return.
    setsid();
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(null_fd, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (options.descriptor_limit > 0) {
      leave_descriptors(options.descriptor_limit, options.free_descriptors);
    }
    exec_jex(fx, args, options);
  }
  // While the parent held a write end, its reads would never come to end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    const int left = ms_left(deadline);
    if (left == 0 || poll(fds, 2, left) == 0) {
      result.timed_out = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0 &&
          !drain(fds[i].fd, sinks[i])) {
        close(fds[i].fd);
        // poll skips negative descriptors, so the other stream is still served.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (const auto& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  result.status = finish_child(pid, result.timed_out);
  // The program may have exited by itself just before the kill; a timeout reports -1 all the same.
  if (result.timed_out) result.status = -1;
  return result;
}

namespace {

// True when the terminal behind |master| has left line mode, that is the
// program is waiting for a single key.
bool waiting_for_key(int master) {
  struct termios t;
  return tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0;
}

struct PtySession {
  int master = -1;
  int out_fd = -1;  // the pipe of standard output, when asked for
  size_t next_key = 0;
  // Offset in the screen just past the last answered prompt, so a repeated prompt has to appear
  // again before its next key goes out.
  size_t search_from = 0;
};

// Presses the next key when its prompt is on the screen and the program
// waits. A program that never leaves line mode gets the key after 3 seconds
// anyway, so that a wait of another kind cannot hang the test.
void maybe_press(PtySession& session, const PtyOptions& options,
                 PtyResult& result, Clock::time_point& prompt_seen) {
  if (session.next_key >= options.keys.size()) return;
  const KeyPress& key = options.keys[session.next_key];
  const size_t at = result.screen.find(key.prompt, session.search_from);
  if (at == std::string::npos) return;
  // A default time_point stands for "prompt not seen yet"; the 3 seconds run from the first round
  // that finds it.
  if (prompt_seen == Clock::time_point()) prompt_seen = Clock::now();
  const bool late = Clock::now() - prompt_seen > std::chrono::seconds(3);
  if (!waiting_for_key(session.master) && !late) return;
  if (write(session.master, &key.key, 1) != 1) return;
  result.pressed_at.push_back(result.screen.size());
  session.search_from = at + key.prompt.size();
  ++session.next_key;
  prompt_seen = Clock::time_point();
}

void pty_loop(PtySession& session, const PtyOptions& options,
              PtyResult& result) {
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  Clock::time_point prompt_seen;
  // Without a pipe out_fd is -1, which poll skips, and the loop then ends with the terminal alone.
  struct pollfd fds[2] = {{session.master, POLLIN, 0},
                          {session.out_fd, POLLIN, 0}};
  std::string* sinks[2] = {&result.screen, &result.out};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    maybe_press(session, options, result, prompt_seen);
    const int left = ms_left(deadline);
    if (left == 0) {
      result.timed_out = true;
      return;
    }
    // Short polls while a prompt is pending, so the key goes out promptly.
    if (poll(fds, 2, left < 50 ? left : 50) < 0 && errno != EINTR) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd >= 0 && fds[i].revents != 0 &&
          !drain(fds[i].fd, sinks[i])) {
        // Only dropped from the polling: run_jex_pty still reads from the terminal after this and
        // closes both descriptors itself.
        fds[i].fd = -1;
      }
    }
  }
}

}  // namespace

PtyResult run_jex_pty(const Fixture& fx, const std::vector<std::string>& args,
                      const PtyOptions& options) {
  PtyResult result;
  PtySession session;
  int out_pipe[2] = {-1, -1};
  if (options.stdout_to_pipe && pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe");
  struct winsize size = {};
  size.ws_row = options.rows;
  size.ws_col = options.cols;
  const pid_t pid = forkpty(&session.master, nullptr, nullptr, &size);
  if (pid < 0) fail("forkpty");
  if (pid == 0) {
    struct termios t;
    if (tcgetattr(STDIN_FILENO, &t) == 0) {
      // Done before exec, so the setting holds from the program's first byte.
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(STDIN_FILENO, TCSANOW, &t);
    }
    if (out_pipe[1] >= 0) dup2(out_pipe[1], STDOUT_FILENO);
    exec_jex(fx, args, options);
  }
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  session.out_fd = out_pipe[0];
  pty_loop(session, options, result);
  result.status = finish_child(pid, result.timed_out);
  if (result.timed_out) result.status = -1;
  // Whatever the program wrote just before it ended.
  while (drain(session.master, &result.screen)) {
  }
  // Closed only after the child is reaped, because closing the master hangs up the terminal under
  // a running program.
  close(session.master);
  if (session.out_fd >= 0) close(session.out_fd);
  return result;
}

int shell(const Fixture& fx, const std::string& command) {
  const std::string line = "cd '" + fx.tree() + "' && " + command;
  // The line stands in double quotes for the shell that system starts, so '$', '"' and backquotes
  // in |command| are read there before bash sees them.
  const int status = std::system(("bash -c \"" + line + "\"").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The search goes on behind each match, so "aa" counts twice in "aaaa". |needle| must not be
// empty, or the search would not advance.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

RunOptions with_threads(int threads) {
  RunOptions options;
  options.env = {"JEX_THREADS=" + std::to_string(threads)};
  return options;
}

RunResult run_ok(const Fixture& fx, const Args& args,
                 const RunOptions& options) {
  RunResult r = run_jex(fx, args, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(0, r.status) << r.err;
  return r;
}

ThreadRuns run_on_one_and_four_threads(const Fixture& fx, const Args& args) {
  RunOptions one, four;
  one.env = {"JEX_THREADS=1"};
  four.env = {"JEX_THREADS=4"};
  // Braced initializers are evaluated left to right, so the run with one thread has ended before
  // the other starts.
  return ThreadRuns{run_ok(fx, args, one), run_ok(fx, args, four)};
}

std::string label_of(const Args& args) {
  std::string label;
  for (const std::string& arg : args) label += arg + " ";
  return label;
}

// Duplicates are kept, and a last line without a line feed gets one, so "b\na" and "a\nb\n" come
// out equal.
std::string sorted_lines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

Lines split_nul(const std::string& out) {
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = out.find('\0', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(out.substr(start, end - start));
  }
  // |start| is just past the last NUL: 4 for "a\0b\0", the whole size. Empty output passes with no
  // lines.
  EXPECT_EQ(out.size(), start) << "text after the last NUL";
  return lines;
}

// A name that holds a line feed is split into two lines here, so both sides of a comparison must
// go through sorted_lines.
std::string sorted_lines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return sorted_lines(text);
}

}  // namespace jex_test
