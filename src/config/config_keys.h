#ifndef JEX_CONFIG_CONFIG_KEYS_H_
#define JEX_CONFIG_CONFIG_KEYS_H_

#include <string>
#include <vector>

#include "base/search_settings.h"
#include "platform/drive_table.h"

namespace jex {

// Finds and reads the profile: the first that exists of the file named by
// JEX_INI, jex.ini in |program_dir| (the program's directory with a
// trailing '/'; empty when unknown), $XDG_CONFIG_HOME/jex/jex.ini
// (~/.config/jex/jex.ini when that is not set) and /etc/jex.ini; it is
// read once (profile_load) and its path goes to |path|, which stays empty
// when none exists: then every key has its default. Returns false, with
// the console line in |err| ("Profile <path> cannot be read: <reason>"),
// when the first that exists cannot be read whole or is no regular file,
// and when JEX_INI names no file: a profile that was meant must never be
// passed over for another or for the defaults.
bool find_profile(const std::string& program_dir, std::string* path,
                  std::string* err);

// Reads the keys of jex.ini at s.profile_path into |s|: the listing format,
// the pre- and post-commands, the default drives, the listing file, and the
// network, CD-ROM and compressed-search flags, the thread count, native
// names, the colour mode, show-errors, brief, search-here and progress.
void read_config_keys(SearchSettings& s);

// The most threads a run may use, the main one included.
constexpr int32_t kMostThreads = 256;

// Reads a thread count (JEX_THREADS or JEX_IO_THREADS, or the threads= or
// io-threads= key of [defaults]):
// the whole of |text| must be a decimal number from 1 to kMostThreads,
// white space around it aside. Returns false for anything else (empty
// text, a sign, other characters, 0, a number too large for any type).
bool parse_thread_count(const std::string& text, int32_t* threads);

// Takes the thread count |text| given by |origin| ("JEX_THREADS=", or
// "threads=" of the profile, and the like) into |*threads|; text that is no
// thread count leaves |*threads| as it is, after one console line.
void take_thread_count(int32_t* threads, const char* origin,
                       const std::string& text);

// A yes/no word, either case: 1 for yes, true, on, 1; 0 for no, false,
// off, 0; -1 for anything else.
int parse_yes_no(const std::string& value);

// A colour mode as grep names them, either case: 0 (never, no, none), 1
// (auto, tty, if-tty), 2 (always, yes, force); -1 for anything else.
int parse_color_mode(const std::string& value);

// Reads the [drives] section of the profile at |profile_path|: one setting
// per letter key A to Z (either case) that holds a value, in letter order.
std::vector<DriveSetting> read_drive_keys(const std::string& profile_path);

}  // namespace jex

#endif  // JEX_CONFIG_CONFIG_KEYS_H_
