#ifndef JEX_RUN_COMMAND_LINE_H_
#define JEX_RUN_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "base/search_settings.h"
#include "platform/drive_table.h"

namespace jex {

// The arguments of the command line as the two passes see them: argument 0
// is the program, the others are options and items. Each argument is kept
// as typed and whole; |format_consumed| marks the
// arguments that a bare /OF took as its format (they are neither options
// nor items).
struct CommandLine {
  std::vector<std::string> typed;
  std::vector<bool> format_consumed;
  // Arguments before "--" that begin with '/' and yet are items (see
  // classify_slash_argument).
  std::vector<bool> path_item;
  // The index of the "--" that ends the options (every argument after it
  // is an item, even one that begins with '/'), or 0 when there is none.
  size_t end_of_options = 0;
  // The words of the command of --exec or --exec-batch and the ";" that
  // ends them: neither options nor items.
  std::vector<bool> command_word;

  CommandLine(int argc, const char* const* argv);
};

// The first pass: hands every argument after the program, in order, to
// apply_option and records which ones were consumed as a format. A path
// item is not applied; it gets one console line saying it is taken as a
// path.
void parse_options(SearchSettings& s, CommandLine& line);

// Whether "--brief", or "--vimgrep" or "--json" (which want nothing on the
// console but errors), stands among the options of |line|: read before the
// options themselves, since the drive lines come first.
bool wants_brief(const CommandLine& line);

// What an argument that begins with '/' and stands before "--" is. One
// that holds no further '/' is an option, as is one that opens with an
// option whose value is free text: a file name, a command, a layout, a
// search text or a mask (/FILE, /PRE, /POST, /OF, /TEXT=, /REGEXP=, /!;
// either case). Any other is a path item when the directory before its
// last '/' exists, else an unknown option: no option that takes a short
// prefix (/T, /D, /L, ...) ever takes a path.
enum class SlashArgument { option, path, unknown };
SlashArgument classify_slash_argument(const std::string& typed);

// Applies one argument (as typed) to |s| and prints the option's console
// message. Returns true when the argument was consumed as the format of a
// preceding bare /OF. "--native" sets native_paths, "--show-errors"
// show_errors, "--color[=WHEN]" color_mode. An empty argument changes nothing
// and returns false; an argument that is not an option changes nothing either
// (it is an item). Commands and the listing file name keep the typed case, the
// search text of /TEXT= and /REGEXP= too; every other value is upper-cased. No
// value is ever cut.
bool apply_option(SearchSettings& s, const std::string& typed);

// True for "--exec" and "--exec-batch": the arguments after it up to a
// lone ";" (or to the end) are the words of a command.
bool is_exec_option(const std::string& typed);

// The index of the ";" that ends the command of the --exec or --exec-batch
// at |i| of |typed|, or typed.size() when none does.
size_t command_words_end(const std::vector<std::string>& typed, size_t i);

// The index of the first "--" among |typed| (argument 0 is the program),
// or 0 when there is none. "--" is never the format of a bare /OF: that
// /OF then stands last, with no format; nor is one among the words of a
// command of --exec or --exec-batch.
size_t find_end_of_options(const std::vector<std::string>& typed);

// True for the options written the GNU way that a search takes:
// "--native", "--show-errors", "--color" or "--colour" alone or with "="
// and a mode that parse_color_mode knows, grep's modes
// "--files-with-matches" ("-l"), "--files-without-match", "--count" and
// "--quiet" ("-q"), "--brief", "--here", "--follow", and "--max-depth=",
// "--min-depth=", "--exclude-dir=", "--type=" and "--sort=" with any value
// (a value they cannot read is said when the options are applied),
// "--reverse" and "--no-progress". They stand before "--" and are no
// items.
bool is_long_option(const std::string& typed);

// True for "/OF" alone (either case): the next argument is its format.
bool is_bare_format_option(const std::string& typed);

// What the arguments before "--" ask for before any search: the usage
// screen (--help, -h, -?, /?), the version (--version, -V), or nothing.
// Any other argument that begins with '-' and a letter, or with "--" and
// more, is an unknown option: its text goes to |unknown|; so is one that
// begins with '/' and that classify_slash_argument finds unknown. The
// first such argument decides. The format of a bare /OF is not examined.
enum class EarlyRequest { search, usage, version, unknown_option };
EarlyRequest early_request(const std::vector<std::string>& typed,
                           std::string* unknown);

// The number of /SL and /SG: a decimal number, then optionally K, M, G or
// T (either case) for 1024 to the power 1 to 4. Saturates instead of
// overflowing.
int64_t read_size(const std::string& value);

// True when |item| begins with drive letters and a colon ("C:", "cd:").
bool is_drive_item(const std::string& item);

// An item written as a POSIX path, as typed (not upper-cased): absolute,
// relative to |cwd|, or "~/..." below |home|. The text after its last '/'
// is the pattern part. |held| is false when no drive holds its directory;
// else |item| is the same search written as a drive item (drive letter,
// the directory below the drive's root, the pattern part; not yet
// upper-cased), and |native_dir| the directory as the file system names
// it, where the search starts.
struct PosixItem {
  bool held = false;
  std::string item;
  std::string native_dir;
};
PosixItem translate_posix_item(const DriveTable& drives,
                               const std::string& typed, const std::string& cwd,
                               const std::string& home);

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
