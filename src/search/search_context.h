#ifndef JEX_SEARCH_SEARCH_CONTEXT_H_
#define JEX_SEARCH_SEARCH_CONTEXT_H_

#include <string>

#include "base/file_entry.h"
#include "base/search_settings.h"

namespace jex {

class ArchiveFormat;
class DescriptorBudget;
class DirCalls;
class DirectorySearch;
class DriveTable;
class HitCommands;
class IgnoreRules;
class MountTable;
class OutStream;
class ReadFile;
class SortedListing;
struct TextSearchState;

// The code of the current sound-alike pattern: up to 7 letters and a NUL.
struct SoundCodeStore {
  char code[8] = {};
};

// What the file search needs besides the settings: the run's module records
// and the platform objects. Owned by the run; every member is borrowed.
struct SearchContext {
  SearchSettings* settings = nullptr;
  const DriveTable* drives = nullptr;
  const MountTable* mounts = nullptr;
  TextSearchState* text = nullptr;  // may be null when no text search runs
  // The commands that --exec and --exec-batch run for the hits, in place
  // of their listing lines; null when none is asked for.
  HitCommands* commands = nullptr;
  // The directory calls the walk makes (null: the system's) and the budget
  // its open directories take from (null: the walk keeps its own bound).
  DirCalls* dir_calls = nullptr;
  DescriptorBudget* budget = nullptr;
  SoundCodeStore sound;
  // Git's global excludes, read once for the run under --ignore-vcs; null
  // when there are none.
  const IgnoreRules* global_ignore = nullptr;
  // The listing goes to a terminal: names are shown with their control
  // characters as '?' (see visible_name), so that no name can drive it.
  bool names_on_terminal = false;
  // Under --sort or --reverse: where the listing lines are held until the
  // walk is over (write_held_lines writes them); null: they are written as
  // they come.
  SortedListing* sorted = nullptr;

  // While the walk hands on an entry of an open directory: that directory,
  // its display path and the entry's name. The entry's file is then opened
  // relative to the directory, by the name the walk found, instead of by
  // translating its display path again (which could not tell a '\' inside
  // a name from a separator).
  const DirectorySearch* open_dir = nullptr;
  const std::string* open_dir_path = nullptr;
  const char* open_entry_name = nullptr;
  // The entry is known to be a directory, a device, a FIFO or a socket:
  // it names no file whose text could be read, and opening one of them can
  // have effects of its own (a watchdog starts, a tape rewinds), so it is
  // never opened.
  bool open_entry_no_file = false;
  // The entry is a symbolic link: it is listed, but the text search passes
  // it over without a word (its target may lie anywhere).
  bool open_entry_link = false;

  // While the walk hands on the members of an archive: the archive's
  // format, the archive as the walk opened it (null when it did not open),
  // and the member at hand.
  const ArchiveFormat* open_format = nullptr;
  const ReadFile* open_archive = nullptr;
  const FileEntry* open_member = nullptr;
  // The item's pattern names the archive being listed exactly: all its
  // members are wanted.
  bool members_named = false;
  // How deep in a nest of archives the members handed on lie: 1 for the
  // members of an archive the walk met, 2 for those of an archive among
  // them, and so on; 0 outside archives. Members of the levels below
  // --archive-depth that are archives are listed instead of searched, and
  // compressed ones are searched decompressed.
  int archive_level = 0;

  // While the walk hands on an entry: the native path of the display path
  // it hands on with it (the directory of a file, the directory itself for
  // a directory entry, the archive for a member), built from the names the
  // walk found. Null outside a walk.
  const std::string* native_path = nullptr;
  // When set, the walk starts at this native directory instead of
  // translating its display path (an item written as a POSIX path, whose
  // directory is known exactly as typed).
  const std::string* start_native = nullptr;
};

// True when |path| is the display path of the entry that the walk is
// handing on (its directory's path, a backslash, its name).
bool is_open_entry(const SearchContext& ctx, const char* path);

}  // namespace jex

#endif  // JEX_SEARCH_SEARCH_CONTEXT_H_
