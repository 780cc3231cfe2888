#include "search/hit_commands.h"

#include <cinttypes>

#include "base/utf8.h"
#include "console/console.h"
#include "platform/descriptor_budget.h"
#include "platform/out_stream.h"

namespace jex {

namespace {

// Descriptors that held output leaves in the budget, so that the walk can
// always open the next directory (it gives back its own by parking).
constexpr int64_t kUnitsLeftForTheWalk = 2;

// Characters of a command that its failure line shows: a batch can hold
// megabytes of names.
constexpr size_t kShownCommandMax = 200;

// The command as the console shows it: its words between blanks, cut
// after kShownCommandMax characters.
std::string shown_command(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& word : argv) {
    if (!text.empty()) text += ' ';
    text += word;
    if (text.size() > 4 * kShownCommandMax) break;
  }
  const size_t cut = prefix_bytes(text, kShownCommandMax);
  if (cut < text.size()) text.replace(cut, std::string::npos, " ...");
  return console_name(text);
}

}  // namespace

HitCommands::HitCommands(HitCommandSetup setup)
    : setup_(std::move(setup)), template_(setup_.words) {
  if (setup_.threads < 1) setup_.threads = 1;
  if (setup_.batch) {
    room_ = setup_.room != 0 ? setup_.room : argument_room();
  }
}

HitCommands::~HitCommands() { finish(); }

void HitCommands::add(const std::string& path) {
  if (finished_ || setup_.out->failed()) return;
  if (setup_.batch) {
    add_to_batch(path);
  } else if (setup_.threads == 1) {
    run_alone(template_.for_hit(path));
  } else {
    start_captured(template_.for_hit(path));
  }
}

void HitCommands::add_to_batch(const std::string& path) {
  const size_t cost = template_.cost_of(path);
  if (!batch_.empty() && template_.fixed_cost() + batch_cost_ + cost > room_) {
    run_batch();
  }
  batch_.push_back(path);
  batch_cost_ += cost;
}

void HitCommands::run_batch() {
  if (batch_.empty()) return;
  run_alone(template_.for_hits(batch_));
  batch_.clear();
  batch_cost_ = 0;
}

bool HitCommands::room_to_hold() const {
  return setup_.budget == nullptr ||
         setup_.budget->left() >= 2 + kUnitsLeftForTheWalk;
}

void HitCommands::start_captured(std::vector<std::string> argv) {
  while (running_.size() >= static_cast<size_t>(setup_.threads)) {
    write_out_oldest();
  }
  // Few descriptors to spare: the earlier commands give theirs back.
  while (!room_to_hold() && !running_.empty()) write_out_oldest();
  std::string err;
  std::unique_ptr<CapturedCommand> command;
  if (room_to_hold()) {
    command = CapturedCommand::start(argv, setup_.budget, &err);
  }
  if (command != nullptr) {
    running_.push_back({std::move(argv), std::move(command)});
    return;
  }
  // Nothing can be held: the command runs on its own, after the others.
  while (!running_.empty()) write_out_oldest();
  if (!err.empty() && !capture_refused_) {
    capture_refused_ = true;
    console_print("%s; commands run one at a time.\r\n", err.c_str());
  }
  run_alone(argv);
}

void HitCommands::write_out_oldest() {
  Running oldest = std::move(running_.front());
  running_.pop_front();
  const CommandEnd& end = oldest.command->finish();
  OutStream* out = setup_.out;
  oldest.command->copy_output(
      [out](const char* data, size_t n) { out->write(data, n); },
      setup_.err_fd);
  note_end(oldest.argv, end);
}

void HitCommands::run_alone(const std::vector<std::string>& argv) {
  // What this process wrote so far comes before what the command writes.
  setup_.out->flush();
  note_end(argv, run_command_directly(argv, !setup_.batch));
}

void HitCommands::note_end(const std::vector<std::string>& argv,
                           const CommandEnd& end) {
  if (end.ok()) return;
  if (failures_++ > 0) return;
  setup_.out->flush();
  console_print("Command failed: %s: %s\r\n", shown_command(argv).c_str(),
                describe_end(end).c_str());
}

void HitCommands::finish() {
  if (finished_) return;
  if (!setup_.out->failed()) run_batch();
  while (!running_.empty()) write_out_oldest();
  finished_ = true;
  setup_.out->flush();
  if (members_left_out_ > 0) {
    console_print("%" PRId64
                  " archive members were not handed to the command: they "
                  "have no file of their own.\r\n",
                  members_left_out_);
  }
  if (failures_ > 1) {
    console_print("%" PRId64 " commands failed in all.\r\n", failures_);
  }
}

}  // namespace jex
