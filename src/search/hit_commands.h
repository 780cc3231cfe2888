#ifndef JEX_SEARCH_HIT_COMMANDS_H_
#define JEX_SEARCH_HIT_COMMANDS_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "search/command_template.h"

namespace jex {

class DescriptorBudget;
class OutStream;

// What runs commands for hits, and how.
struct HitCommandSetup {
  // The command's words as typed, placeholders and all (see
  // CommandTemplate); not empty.
  std::vector<std::string> words;
  // One command with as many hits as the argument room takes, instead of
  // one per hit.
  bool batch = false;
  // Commands per hit that may run side by side (1 or more).
  int threads = 1;
  // Where the descriptors of held output are taken from, while two more
  // stay free for the walk; may be null.
  DescriptorBudget* budget = nullptr;
  // This process's standard output: held output is written through it,
  // and it is flushed before a command writes to the same place itself.
  // Not owned; not null.
  OutStream* out = nullptr;
  // This process's standard error, where held error output goes.
  int err_fd = 2;
  // The bytes a batch command's arguments may take; 0: what the system
  // allows (argument_room).
  size_t room = 0;
};

// Runs a command for the hits handed in, in the order they come. Commands
// per hit run side by side up to |threads|, their standard input
// /dev/null; each one's standard output and standard error are held until
// every earlier one's are written, so they come out whole and in hit
// order. With one thread a command writes straight to this process's
// streams. A batch command keeps this process's standard input. A command
// that cannot be started, exits with a non-zero status or is ended by a
// signal is said on the console (the first one; at the end the number of
// all of them) and makes failed() true. Used on one thread.
class HitCommands {
 public:
  explicit HitCommands(HitCommandSetup setup);
  // Finishes what is left, as finish does.
  ~HitCommands();
  HitCommands(const HitCommands&) = delete;
  HitCommands& operator=(const HitCommands&) = delete;

  // One hit, by its native path. Nothing is started once |out| failed.
  void add(const std::string& path);

  // An archive member, which has no file of its own to hand to a command:
  // counted, and said once at the end.
  void leave_out_member() { ++members_left_out_; }

  // Runs the last batch, waits for every command and writes out what
  // they held; then says the members left out and the number of failed
  // commands. Later calls do nothing.
  void finish();

  bool failed() const { return failures_ > 0; }

 private:
  struct Running {
    std::vector<std::string> argv;
    std::unique_ptr<CapturedCommand> command;
  };

  void add_to_batch(const std::string& path);
  void run_batch();
  // Whether the budget has room to hold one more command's output.
  bool room_to_hold() const;
  void start_captured(std::vector<std::string> argv);
  void write_out_oldest();
  void run_alone(const std::vector<std::string>& argv);
  void note_end(const std::vector<std::string>& argv, const CommandEnd& end);

  HitCommandSetup setup_;
  CommandTemplate template_;
  std::deque<Running> running_;
  std::vector<std::string> batch_;
  size_t batch_cost_ = 0;
  size_t room_ = 0;
  int64_t failures_ = 0;
  int64_t members_left_out_ = 0;
  bool capture_refused_ = false;
  bool finished_ = false;
};

}  // namespace jex

#endif  // JEX_SEARCH_HIT_COMMANDS_H_
