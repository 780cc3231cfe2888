#include "platform/system.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace jex {
namespace {

bool ends_with_sh(const std::string& program) {
  size_t slash = program.rfind('/');
  std::string base =
      slash == std::string::npos ? program : program.substr(slash + 1);
  return base.size() >= 2 && base.compare(base.size() - 2, 2, "sh") == 0;
}

// Waits for |pid| and turns its end into a status: the exit code, or 128
// plus the signal that ended it, as shells report it.
int wait_status(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int64_t clock_hundredths() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t now = tv.tv_sec;
  struct tm tm;
  if (localtime_r(&now, &tm) == nullptr) return 0;
  return tm.tm_hour * 360000LL + tm.tm_min * 6000LL + tm.tm_sec * 100LL +
         tv.tv_usec / 10000;
}

int64_t steady_millis() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return 0;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void local_today(int* year, int* month, int* day) {
  time_t now = time(nullptr);
  struct tm tm = {};
  localtime_r(&now, &tm);
  *year = tm.tm_year + 1900;
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
}

int run_command(const std::string& command) {
  const char* comspec = getenv("COMSPEC");
  std::string program = comspec != nullptr && *comspec ? comspec : "/bin/sh";
  std::string flag =
      comspec != nullptr && *comspec && !ends_with_sh(program) ? "/c" : "-c";
  // The child reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec) without a word.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv = {program.data(), flag.data(),
                             const_cast<char*>(command.c_str()), nullptr};
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    close(fds[0]);
    // Commands get the usual signals back.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(fds[1], &err, sizeof(err));
    (void)ignored;
    _exit(127);
  }
  close(fds[1]);
  int err = 0;
  ssize_t got;
  do {
    got = read(fds[0], &err, sizeof(err));
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  int status = wait_status(pid);
  return got > 0 ? -1 : status;
}

namespace {

std::string directory_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The first executable file named |name| in the directories of PATH.
std::string find_on_path(const std::string& name) {
  const char* path = getenv("PATH");
  if (path == nullptr) return "";
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry of PATH means the working directory, as for a shell.
    std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    std::string candidate = dir + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  const std::string cwd = working_directory();
  return (cwd == "/" ? cwd : cwd + "/") + path;
}

}  // namespace

std::string program_directory(const char* argv0, const char* self_exe) {
  std::vector<char> buffer(PATH_MAX);
  ssize_t n = self_exe ? readlink(self_exe, buffer.data(), buffer.size()) : -1;
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) {
    return directory_part(std::string(buffer.data(), static_cast<size_t>(n)));
  }
  const std::string name = argv0 != nullptr ? argv0 : "";
  if (name.find('/') != std::string::npos) {
    return directory_part(absolute(name));
  }
  if (name.empty()) return "";
  return directory_part(absolute(find_on_path(name)));
}

std::string expand_home(const std::string& path) {
  if (path.compare(0, 2, "~/") != 0) return path;
  const char* home = getenv("HOME");
  if (home == nullptr) return path;
  std::string h = home;
  if (!h.empty() && h.back() == '/') h.pop_back();
  return h + path.substr(1);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string working_directory() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

std::string resolved_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string out = resolved;
  free(resolved);
  return out;
}

bool read_text(const char* path, std::string* text) {
  // Plain reads: a stream would set up the C++ locale, whose code and
  // tables cost every run more than the files read here.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  char block[4096];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    all.append(block, static_cast<size_t>(n));
  }
  close(fd);
  *text = std::move(all);
  return true;
}

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool regular_file_identity(int fd, uint64_t* device, uint64_t* inode) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *device = static_cast<uint64_t>(st.st_dev);
  *inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

uint64_t open_file_limit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return UINT64_MAX;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

namespace {

// Under a limit of address space, threads must not spend it on reserves
// they never use: each arena of the allocator reserves 64 MB of it, and
// each thread's stack takes what the stack limit says (8 MB as a rule).
// All threads then share one arena, and a thread's stack is 1 MB (the
// search needs no deep recursion).
void fit_address_space_limit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return;
  }
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  if (pthread_attr_setstacksize(&attr, size_t{1} << 20) == 0) {
    pthread_setattr_default_np(&attr);
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

int prepare_process() {
  fit_address_space_limit();
  // A standard stream that is closed would hand its number to the next
  // file opened, and console lines would land in that file.
  int closed = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed |= 1 << fd;
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // Opened on the lowest free number, which is |fd|.
    if (null_fd >= 0 && null_fd != fd) close(null_fd);
  }
  // A closed pipe on standard output, and a file that reaches the size
  // limit, must come back as errors of the write, so that the run can say
  // so and end in order instead of being killed.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return closed;
}

}  // namespace jex
