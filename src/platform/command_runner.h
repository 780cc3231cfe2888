#ifndef JEX_PLATFORM_COMMAND_RUNNER_H_
#define JEX_PLATFORM_COMMAND_RUNNER_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/descriptor_budget.h"
#include "platform/spill_file.h"

namespace jex {

// How a command ended.
struct CommandEnd {
  // False when it could not be started; |reason| then says why.
  bool started = false;
  int exit_code = 0;
  // The signal that ended it; 0 when it exited.
  int signal = 0;
  std::string reason;

  bool ok() const { return started && signal == 0 && exit_code == 0; }
};

// How |end| reads on the console: "exit status 1", "ended by signal 9
// (Killed)", "cannot be started: No such file or directory".
std::string describe_end(const CommandEnd& end);

// A command started directly, never through a shell: argument 0 is looked
// up along PATH when it holds no '/', and every argument reaches the
// program as it is, whatever bytes it holds. Its standard input is
// /dev/null when |null_input| is set, else this process's; standard output
// and standard error go to |out_fd| and |err_fd|, or to this process's
// when they are -1. SIGPIPE and SIGXFSZ have their default actions in it.
// Returns the process, or -1 with |end| filled when it cannot be started
// (no such program, no permission, arguments too long).
pid_t start_command(const std::vector<std::string>& argv, bool null_input,
                    int out_fd, int err_fd, CommandEnd* end);

// Waits for the process of start_command and says how it ended.
CommandEnd wait_command(pid_t pid);

// Starts |argv| as start_command does and waits for it.
CommandEnd run_command_directly(const std::vector<std::string>& argv,
                                bool null_input);

// A command whose standard output and standard error are held in unnamed
// temporary files until it is its turn to be written out, so that commands
// running side by side never mix their output and held output takes no
// memory. Its standard input is /dev/null. It holds two descriptors, taken
// from the budget given to start and given back when it is destroyed.
class CapturedCommand {
 public:
  // Starts |argv|. Null when the two files cannot be made, with the reason
  // in |err|, or when |budget| (may be null) has no two units left, with
  // |err| empty: the command was then not started.
  static std::unique_ptr<CapturedCommand> start(
      const std::vector<std::string>& argv, DescriptorBudget* budget,
      std::string* err);

  ~CapturedCommand();
  CapturedCommand(const CapturedCommand&) = delete;
  CapturedCommand& operator=(const CapturedCommand&) = delete;

  // Waits for the command (once; later calls give the same end).
  const CommandEnd& finish();

  // After finish: hands the whole standard output to |out| in pieces, in
  // order, then writes the whole standard error to |err_fd|.
  void copy_output(const std::function<void(const char*, size_t)>& out,
                   int err_fd) const;

 private:
  CapturedCommand() = default;

  std::unique_ptr<SpillFile> out_, err_;
  DescriptorBudget* budget_ = nullptr;
  pid_t pid_ = -1;
  bool waited_ = false;
  CommandEnd end_;
};

// The bytes that the arguments of one command may take, for commands that
// take as many names as fit: the system's limit less what the environment
// takes and a margin. Never below 4096.
size_t argument_room();

// What one argument takes of argument_room: its bytes, its NUL and its
// pointer.
inline size_t argument_cost(const std::string& arg) {
  return arg.size() + 1 + sizeof(char*);
}

}  // namespace jex

#endif  // JEX_PLATFORM_COMMAND_RUNNER_H_
