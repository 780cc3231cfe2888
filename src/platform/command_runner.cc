/*
 * Starts programs with posix_spawnp, without a shell, and reports how they ended as a CommandEnd.
 * start_command and wait_command are the two halves: run_command_directly joins them for a command
 * that uses this process's output, while CapturedCommand puts time between them and sends the
 * output to two spill files. A captured command goes through start, finish and copy_output in that
 * order, and its destructor waits for the process if finish was not called. argument_room tells
 * callers how long an argument list may grow.
 */
#include "platform/command_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace jex {

namespace {

// The spawn's settings that the child gets whatever the command: the
// default actions of the signals this process ignores, and no signal
// blocked.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t defaults;
    // An ignored signal stays ignored across exec, so without this set the child would inherit
    // that for SIGPIPE and SIGXFSZ.
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    // The two sets above take effect only through these flags.
    posix_spawnattr_setflags(&attr_,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// Where the child's standard streams come from.
class SpawnStreams {
 public:
  SpawnStreams(bool null_input, int out_fd, int err_fd) {
    posix_spawn_file_actions_init(&actions_);
    if (null_input) {
      posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                       O_RDONLY, 0);
    }
    // A negative descriptor adds no action, so the child keeps this process's stream. The copy
    // made by dup2 stays open across exec even when |out_fd| itself is close-on-exec.
    if (out_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, out_fd, STDOUT_FILENO);
    }
    if (err_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions_, err_fd, STDERR_FILENO);
    }
  }
  ~SpawnStreams() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnStreams(const SpawnStreams&) = delete;
  SpawnStreams& operator=(const SpawnStreams&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

CommandEnd not_started(int err) {
  CommandEnd end;
  end.reason = strerror(err);
  return end;
}

}  // namespace

std::string describe_end(const CommandEnd& end) {
  // The order matters: the exit code means something only for a command that started and was not
  // ended by a signal.
  if (!end.started) return "cannot be started: " + end.reason;
  if (end.signal != 0) {
    const char* name = strsignal(end.signal);
    return "ended by signal " + std::to_string(end.signal) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "exit status " + std::to_string(end.exit_code);
}

pid_t start_command(const std::vector<std::string>& argv, bool null_input,
                    int out_fd, int err_fd, CommandEnd* end) {
  if (argv.empty()) {
    *end = not_started(ENOENT);
    return -1;
  }
  // The pointers borrow the strings of |argv|, which outlive the spawn call; the list must end
  // with a null pointer.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Built once and only read afterwards, so all calls share it.
  static const SpawnAttributes attributes;
  const SpawnStreams streams(null_input, out_fd, err_fd);
  pid_t pid = -1;
  // The error number is the return value; errno is not consulted.
  const int err = posix_spawnp(&pid, args[0], streams.get(), attributes.get(),
                               args.data(), environ);
  if (err != 0) {
    *end = not_started(err);
    return -1;
  }
  return pid;
}

CommandEnd wait_command(pid_t pid) {
  int status = 0;
  // A signal handled by this process can interrupt the wait, which is then taken up again; other
  // errors are reported as a command that was not started.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return not_started(errno);
  }
  CommandEnd end;
  end.started = true;
  if (WIFSIGNALED(status)) {
    end.signal = WTERMSIG(status);
  } else {
    end.exit_code = WEXITSTATUS(status);
  }
  return end;
}

CommandEnd run_command_directly(const std::vector<std::string>& argv,
                                bool null_input) {
  CommandEnd end;
  const pid_t pid = start_command(argv, null_input, -1, -1, &end);
  return pid < 0 ? end : wait_command(pid);
}

std::unique_ptr<CapturedCommand> CapturedCommand::start(
    const std::vector<std::string>& argv, DescriptorBudget* budget,
    std::string* err) {
  err->clear();
  if (budget != nullptr) {
    // Both units are taken before any file is made. When the second is refused, the first goes
    // back, so a failed start holds nothing.
    if (!budget->acquire()) return nullptr;
    if (!budget->acquire()) {
      budget->release();
      return nullptr;
    }
  }
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<CapturedCommand> command(new CapturedCommand);
  // From here on the destructor gives both units back, also on the early return below.
  command->budget_ = budget;
  command->out_ = SpillFile::create(err);
  if (command->out_ != nullptr) command->err_ = SpillFile::create(err);
  // Catches a failure of either file, since the second is tried only after the first was made.
  if (command->err_ == nullptr) return nullptr;
  command->pid_ = start_command(argv, true, command->out_->fd(),
                                command->err_->fd(), &command->end_);
  // There is no process to wait for, yet the object is still returned: finish then gives the
  // reason kept in end_.
  if (command->pid_ < 0) command->waited_ = true;
  return command;
}

CapturedCommand::~CapturedCommand() {
  // Without this wait a command dropped before finish would stay behind as a zombie; the
  // destructor blocks until it ends.
  if (!waited_ && pid_ > 0) wait_command(pid_);
  if (budget_ != nullptr) {
    budget_->release();
    budget_->release();
  }
}

const CommandEnd& CapturedCommand::finish() {
  if (!waited_) {
    end_ = wait_command(pid_);
    waited_ = true;
  }
  return end_;
}

namespace {

// Hands everything |fd| holds, from its start, to |take| in pieces.
void read_whole(int fd, const std::function<void(const char*, size_t)>& take) {
  char buffer[65536];
  off_t at = 0;
  for (;;) {
    // The child wrote through a copy of this descriptor and so moved the shared file offset to the
    // end. pread takes its own position and leaves that offset alone, so the output can be read
    // from its start.
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    take(buffer, static_cast<size_t>(got));
    at += got;
  }
}

}  // namespace

void CapturedCommand::copy_output(
    const std::function<void(const char*, size_t)>& out, int err_fd) const {
  if (out_ != nullptr) read_whole(out_->fd(), out);
  if (err_ == nullptr) return;
  read_whole(err_->fd(), [err_fd](const char* data, size_t n) {
    while (n > 0) {
      // A write may take only part of the piece; the loop goes on with the rest.
      const ssize_t put = write(err_fd, data, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;  // the console is gone: nothing to tell it
      data += put;
      n -= static_cast<size_t>(put);
    }
  });
}

size_t argument_room() {
  const long limit = sysconf(_SC_ARG_MAX);
  // 131072 stands in when the system names no limit.
  size_t room = limit > 0 ? static_cast<size_t>(limit) : size_t{131072};
  size_t taken = 0;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    // Each variable costs its bytes, its NUL and its pointer: "A=b" takes 3 + 1 + 8 = 12 with
    // 8-byte pointers.
    taken += strlen(*e) + 1 + sizeof(char*);
  }
  // As xargs does: a margin for what the kernel adds (the program's
  // name, the auxiliary vector).
  taken += 2048;
  // The comparison keeps the unsigned subtraction from wrapping round: with a limit of 131072 and
  // 132000 taken the room is 0, which the next line raises to 4096.
  room = room > taken ? room - taken : 0;
  return room < 4096 ? 4096 : room;
}

}  // namespace jex
