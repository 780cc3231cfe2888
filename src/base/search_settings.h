#ifndef JEX_BASE_SEARCH_SETTINGS_H_
#define JEX_BASE_SEARCH_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace jex {

class OutStream;

// A pattern list holds at most this many patterns.
constexpr int kPatternSlots = 10;
// Letters a drive list can hold: the drives C to Y fit with room to spare.
constexpr size_t kDriveListMax = 27;
// Threads of a search on a network drive unless the profile or the
// environment says otherwise: enough requests in flight to hide the
// network's delay.
constexpr int32_t kDefaultIoThreads = 16;

// What a text search writes: the hit lines under file-name headings, or
// one of grep's modes that tell of whole files.
enum class GrepMode : int32_t {
  lines = 0,
  files_with_matches,   // the listing line of each file with a hit
  files_without_match,  // the listing line of each searched file without
  count,                // "path:N" for each file with N hit lines, N > 0
  quiet,                // nothing; the search stops at the first hit
};

// grep's line modes: which lines of a file are hit lines, and what is
// shown of them and around them. A piece of a long line counts as a line
// of its own.
struct LineModes {
  // --word: a hit only where the phrase or the match stands as a whole
  // word (no letter, digit or '_' just before or after it).
  bool word = false;
  // --invert: the lines without a hit are the hit lines.
  bool invert = false;
  // --max-count: a file's search stops after this many hit lines; -1 sets
  // no bound.
  int64_t max_count = -1;
  // --full-lines: a wide hit line is shown whole, not as a window.
  bool full_lines = false;
  // --before, --after (--context sets both): lines shown before and after
  // each hit line.
  int64_t before = 0;
  int64_t after = 0;

  bool context() const { return before > 0 || after > 0; }
};
// What --sort orders the listing lines by: the entry's last name, its full
// path, its size or its date and time; ties go by the full path.
enum class SortKey : int32_t { none = 0, name, path, size, date };

// How the hit lines of a text search are written: under file-name
// headings, as an editor's quickfix list reads them ("path:line:column:
// text"), or as JSON messages, one a line.
enum class TextOutput : int32_t { headings = 0, vimgrep, json };

// What the text search does with a file whose first block holds a zero
// byte: searches it as text, leaves it out, or writes that it matches in
// place of its hit lines.
enum class BinaryFiles : int32_t { text = 0, skip, notice };

// The run-wide settings and counters. One object lives for the whole run;
// main creates it and hands it down by reference.
struct SearchSettings {
  // Date bounds, with full years. A bound applies only while its flag is
  // set (age_on, from_set, to_set, on_set), so any year, 1980 included, can
  // be a bound. A bound never set reads 0-0-1980.
  int32_t age_month = 0, age_day = 0, age_year = 1980;
  int32_t from_month = 0, from_day = 0, from_year = 1980;
  int32_t to_month = 0, to_day = 0, to_year = 1980;
  int32_t on_month = 0, on_day = 0, on_year = 1980;
  int32_t from_set = 0, to_set = 0, on_set = 0;

  // Size bounds, compared with the entry size as unsigned numbers.
  int64_t size_max = 0;
  int64_t size_min = 0;
  uint32_t attr_mask = 0;

  int32_t dirs_only = 0;
  int32_t include_dirs = 0;
  int32_t no_list = 0;
  int32_t search_network = 0;
  int32_t search_cd = 0;
  int32_t do_pattern = 0;
  int32_t pause = 0;
  int64_t screen_line = 0;
  int32_t weekday_on = 0;
  int32_t size_max_on = 0;
  int32_t size_min_on = 0;
  int32_t format_state = 0;  // 0 default layout, 1 /OF seen, 2 user format
  int32_t compressed_search = 0;
  int32_t age_on = 0;
  int64_t total_size = 0;  // 64 bits: sums above 4 GiB stay true
  int32_t output_to_file = 0;
  int32_t screen_mode_set = 0;
  int32_t show_stats = 0;
  int32_t text_search = 0;
  // 1: /REGEXP=, the search text is the program's own expression;
  // kExtendedRegex: --regex=, it is a POSIX extended one.
  int32_t regexp = 0;
  int32_t line_numbers = 0;
  int32_t case_sensitive = 0;
  int32_t page_length = 25;
  int64_t files_listed = 0;
  int64_t dirs_processed = 0;
  int64_t files_processed = 0;
  int32_t list_file_open = 0;
  int32_t path_width = 0, name_ext_width = 0, base_name_width = 0,
          ext_width = 0;
  int32_t pattx = 0;
  int32_t pattern_count = 0;
  int32_t pattern_matched = 0;
  int64_t elapsed = 0;
  int32_t screen_rows = 0;
  int32_t screen_cols = 0;  // the terminal's columns at start-up
  uint32_t find_attrs = 0x37;
  int64_t start_time = 0, end_time = 0;
  int32_t today_day_number = 0;
  int32_t today_year = 0, today_month = 0, today_day = 0;
  int32_t weekday = 0;
  int32_t debug = 0;
  int32_t console_rows = 0;
  // Threads that may work for the search: 1 is the plain sequential
  // program; 0 (or less) means one per CPU. From the profile's threads=
  // key, overridden by JEX_THREADS.
  int32_t threads = 0;
  // Threads for a search whose start directory is on a network drive, where
  // the work waits on requests rather than on the CPUs; used only while
  // |threads| is 0. From the profile's io-threads= key, overridden by
  // JEX_IO_THREADS.
  int32_t io_threads = kDefaultIoThreads;

  // Where listing lines and text hits go: the listing file when it is open,
  // else standard output. Not owned.
  OutStream* list_out = nullptr;

  std::string list_file_name;
  std::string out_format;
  std::string drive_letters;
  std::string default_drives;
  std::string start_point;
  std::string search_text;
  std::string pattern_part;
  std::string pattern_list[kPatternSlots];
  std::string local_drives, network_drives, cd_drives;
  std::string pre_cmd, post_cmd;
  std::string profile_path;

  // Kept by run control beside the record.
  int32_t show_totals = 0;
  // /NUL: every listing line ends with a NUL byte instead of the line end,
  // for xargs -0 and other readers of names that may hold any byte.
  int32_t nul_line_end = 0;
  // Set when the listing or standard output can no longer be written (a
  // full disk, a closed pipe), or --quiet has found a hit: the search
  // stops as soon as it sees it.
  int32_t output_failed = 0;
  // Set when the start directory of an item does not exist, is no
  // directory or cannot be opened, or no drive holds a path item: the run
  // still searches the other items, and ends with status 2.
  int32_t start_missing = 0;
  // Directories met in the walk that could not be opened or read whole;
  // the run ends with one console line counting them. With --show-errors
  // (show-errors=yes) each gets its own line instead, as it is met.
  int64_t dirs_unreadable = 0;
  int32_t show_errors = 0;
  // Set when an option was not read as typed: no row of the option table
  // reads it, a filter cannot read its value, or phrases of /TEXT= are
  // left out. The run ends with status 2.
  int32_t option_mistake = 0;
  // Set when an archive could not be opened or read to its end: the run
  // ends with status 2.
  int32_t archive_failed = 0;
  // Set when the facts of an entry could not be fetched (it vanished, or
  // its stat failed): the entry was said and left out, and the run ends
  // with status 2.
  int32_t entry_failed = 0;
  // --native or native-paths=yes: every full name the listing, the text
  // search and their messages show is the native path.
  int32_t native_paths = 0;
  // --color or color=: 0 never, 1 on a terminal (auto), 2 always. Hits on
  // standard output are coloured when this says so; the listing file never.
  int32_t color_mode = 1;
  // --files-with-matches, --files-without-match, --count, --quiet: the
  // text search tells of whole files, and the run ends with grep's status
  // (0 something found, 1 nothing found, 2 an error).
  GrepMode grep_mode = GrepMode::lines;
  LineModes line_modes;
  // --patterns-from: the file whose lines are the phrases (or expressions)
  // searched for; empty when none was named.
  std::string patterns_file;
  // --vimgrep, --json: how the hit lines are written (the last typed
  // counts). Both leave out the headings, the announcement and the
  // lines that tell what is searched; --json writes its own summary.
  TextOutput text_output = TextOutput::headings;
  // --binary=text|skip|notice.
  BinaryFiles binary_files = BinaryFiles::text;
  // The masks of /!, upper case: names that match one are left out.
  std::vector<std::string> exclude_masks;
  // --max-depth and --min-depth: the start directory's own entries are at
  // depth 1, an archive's members one below the archive. Entries deeper
  // than max_depth are neither listed nor walked (-1: no bound); entries
  // above min_depth are walked but neither listed nor searched.
  int32_t max_depth = -1;
  int32_t min_depth = 0;
  // --archive-depth: under /IC, how many levels of archives inside
  // archives are opened. 1 opens the archives the walk meets; 2 also the
  // archives and compressed files among their members; and so on.
  int32_t archive_depth = 2;
  // --exclude-dir: directories whose name matches one of these upper-case
  // masks are neither listed nor walked.
  std::vector<std::string> exclude_dirs;
  // --type: the kinds of entry listed and searched (kType... bits); 0
  // lists every kind.
  uint32_t type_mask = 0;
  // --brief or brief=yes: the console leaves out the lines that announce
  // drives and confirm options; errors, totals and statistics stay.
  int32_t brief = 0;
  // --here or search-here=yes: an item without drive letters and without
  // '/' is searched below the working directory instead of the drive set,
  // and a run without any item searches the working directory whole.
  int32_t search_here = 0;
  // --follow: the walk goes through symbolic links as if they were their
  // targets (a directory met again on its own path is not walked again);
  // a link that leads nowhere is an entry of its own.
  int32_t follow_links = 0;
  // --exec and --exec-batch: the words of the command to run for the hits,
  // as typed (empty: none); with exec_batch set one command takes many
  // hits. The hits' listing lines are then not written.
  std::vector<std::string> exec_words;
  int32_t exec_batch = 0;
  // --sort: the key the listing lines of the run come out sorted by, after
  // the walk (none: as the walk finds them). --reverse turns the order
  // round, with or without a key.
  SortKey sort_key = SortKey::none;
  int32_t sort_reverse = 0;
  // --no-progress or progress=no: no progress line on a terminal.
  int32_t progress = 1;
  // --ignore-vcs or ignore-vcs=yes: the walk leaves out what .gitignore,
  // .ignore, .git/info/exclude and git's global excludes ignore, and .git.
  int32_t ignore_vcs = 0;
  // Set when an ignore file that is there could not be read: the run ends
  // with status 2.
  int32_t ignore_failed = 0;
};

// The value of SearchSettings::regexp for --regex=.
constexpr int32_t kExtendedRegex = 2;

// The kinds of entry that --type names.
constexpr uint32_t kTypeFile = 1;       // f: regular files, archive members
constexpr uint32_t kTypeDirectory = 2;  // d: directories
constexpr uint32_t kTypeLink = 4;       // l: symbolic links
constexpr uint32_t kTypeSpecial = 8;    // s: devices, FIFOs, sockets

// Upper-cases the ASCII letters a to z of |s| in place; no other byte changes.
inline void upper_ascii(std::string& s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}
inline void upper_ascii(char* s) {
  for (; *s; ++s) {
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
}

// The standard decimal conversion: leading white space, one optional sign,
// digits up to the first other character; no digits give 0. Never
// overflows: the value saturates.
int64_t read_decimal(const char* text);

}  // namespace jex

#endif  // JEX_BASE_SEARCH_SETTINGS_H_
