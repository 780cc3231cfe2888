// Fuzz target: the option parser and the item split. The input is a whole
// argument vector, the arguments separated by zero bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "base/search_settings.h"
#include "console/console.h"
#include "run/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"jex"};
  args.emplace_back();
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());

  std::string console;
  jex::console_capture(&console);
  jex::SearchSettings s;
  jex::CommandLine line(static_cast<int>(argv.size()), argv.data());
  jex::parse_options(s, line);
  // Every argument that is no option is an item, split as the run does.
  for (size_t i = 1; i < line.typed.size(); ++i) {
    const std::string& typed = line.typed[i];
    if (typed.empty() || typed[0] == '/' || line.format_consumed[i]) continue;
    std::string item = typed;
    jex::upper_ascii(item);
    const std::string rest = jex::select_item_drives(s, item);
    s.do_pattern = 0;
    s.start_point.clear();
    jex::split_item_path(s, rest);
  }
  jex::console_capture(nullptr);
  return 0;
}
