#ifndef JEX_RUN_COMMAND_LINE_H_
#define JEX_RUN_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "base/search_settings.h"

namespace jex {

// The arguments of the command line as the two passes see them: argument 0
// is the program, the others are options and items. Each argument is kept
// as typed and whole; |format_consumed| marks the
// arguments that a bare /OF took as its format (they are neither options
// nor items).
struct CommandLine {
  std::vector<std::string> typed;
  std::vector<bool> format_consumed;

  CommandLine(int argc, const char* const* argv);
};

// The first pass: hands every argument after the program, in order, to
// apply_option and records which ones were consumed as a format.
void parse_options(SearchSettings& s, CommandLine& line);

// Applies one argument (as typed) to |s| and prints the option's console
// message. Returns true when the argument was consumed as the format of a
// preceding bare /OF. An empty argument changes nothing and returns false;
// an argument that is not an option changes nothing either (it is an item).
// Commands and the listing file name keep the typed case, the search text
// of /TEXT= and /REGEXP= too; every other value is upper-cased. No value is
// ever cut.
bool apply_option(SearchSettings& s, const std::string& typed);

// First step of an item (already upper-cased): sets drive_letters (the
// letters before the first colon, else the default set) and returns the
// rest of the item. A drive-only item ("E:") gives the rest "\".
std::string select_item_drives(SearchSettings& s, const std::string& item);

// Second step: splits |rest| into start_point, pattern_part and do_pattern
// and fills the pattern list. Returns false, after printing the error block
// on the console, when the item names a drive but no start directory (such
// as "D:X"); then nothing is to be searched for it.
bool split_item_path(SearchSettings& s, std::string rest);

}  // namespace jex

#endif  // JEX_RUN_COMMAND_LINE_H_
