#include "run/run_sequence.h"

#include <errno.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "config/config_keys.h"
#include "console/console.h"
#include "console/progress_line.h"
#include "drives/drive_discovery.h"
#include "platform/descriptor_budget.h"
#include "platform/directory.h"
#include "platform/drive_table.h"
#include "platform/mounts.h"
#include "platform/out_stream.h"
#include "platform/read_file.h"
#include "platform/system.h"
#include "platform/terminal.h"
#include "platform/worker_pool.h"
#include "run/line_mode_options.h"
#include "run/usage.h"
#include "search/entry_source.h"
#include "search/git_excludes.h"
#include "search/hit_commands.h"
#include "search/ignore_rules.h"
#include "search/listing.h"
#include "search/sorted_listing.h"
#include "search/walk.h"
#include "text/text_search.h"

namespace jex {

namespace {

constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

// Descriptors kept out of the budget of the walk and the text search when
// enough are free.
constexpr int64_t kReservedDescriptors = 16;

// Everything the run owns. One object lives from start-up to the exit.
struct Run {
  SearchSettings s;
  MountTable mounts;
  DriveTable drives;
  // Configured drives whose directory does not exist.
  std::vector<DriveSetting> missing_drives;
  // Before the text search, whose threads give its units back until they
  // stop.
  std::unique_ptr<DescriptorBudget> budget;
  TextSearchState text;
  // Standard output in binary mode: on POSIX its lines end in "\n".
  OutStream std_out{STDOUT_FILENO, false, false};
  std::unique_ptr<OutStream> list_file;
  SearchContext ctx;
  // Git's global excludes, under --ignore-vcs.
  IgnoreRules git_excludes;
  std::unique_ptr<EntrySource> source;
  // The commands of --exec and --exec-batch, when one is asked for.
  std::unique_ptr<HitCommands> commands;
  // The listing lines held until the walk is over, under --sort or
  // --reverse.
  std::unique_ptr<SortedListing> sorted;
  // The progress line on the terminal of standard error, while the items
  // are searched.
  std::unique_ptr<ProgressLine> progress;
  // A write of the listing or of standard output failed for another
  // reason than a closed pipe: the exit status is then 2.
  bool write_failed = false;
};

// Watches |out| (named |name| in messages): its first failure stops the
// search; a closed pipe ends the run quietly, any other error is said once.
void watch_output(Run& run, OutStream& out, const std::string& name) {
  out.on_failure([&run, name](int err) {
    run.s.output_failed = 1;
    if (err == EPIPE) return;
    run.write_failed = true;
    console_print("Error writing %s: %s\r\n", console_name(name).c_str(),
                  strerror(err));
  });
}

// Returns false, after a console line, when the profile cannot be read:
// then nothing is searched.
bool start_up(Run& run, const char* argv0) {
  SearchSettings& s = run.s;
  // Standard output closed at start-up reaches nobody: what the run has
  // to write there fails as a write to a closed descriptor does.
  if ((prepare_process() & (1 << STDOUT_FILENO)) != 0) {
    run.std_out.refuse_writes(EBADF);
  }
  run_timer(s, 1);
  std::string err;
  if (!find_profile(program_directory(argv0), &s.profile_path, &err)) {
    console_print("%s\r\n", err.c_str());
    return false;
  }
  read_config_keys(s);
  run.mounts.load();
  const size_t slash = s.profile_path.rfind('/');
  const std::string profile_dir =
      slash == std::string::npos ? "" : s.profile_path.substr(0, slash);
  run.drives.build(read_drive_keys(s.profile_path),
                   profile_dir.empty() && slash == 0 ? "/" : profile_dir,
                   run.mounts, working_directory(), &run.missing_drives);

  int year = 0, month = 0, day = 0;
  local_today(&year, &month, &day);
  s.today_year = year;
  s.today_month = month;
  s.today_day = day;
  s.today_day_number = date_to_day_number(year, month, day);

  // Another program's DEBUG must never start a trace that waits for keys.
  s.debug = getenv("JEX_DEBUG") != nullptr ? 1 : 0;
  if (const char* threads = getenv("JEX_THREADS");
      threads != nullptr && *threads != '\0') {
    take_thread_count(&s.threads, "JEX_THREADS=", threads);
  }
  if (const char* threads = getenv("JEX_IO_THREADS");
      threads != nullptr && *threads != '\0') {
    take_thread_count(&s.io_threads, "JEX_IO_THREADS=", threads);
  }
  const int rows = console_screen_rows();
  s.console_rows = rows;
  s.screen_rows = rows;
  s.screen_cols = console_screen_cols();
  s.page_length = rows - 2;
  if (s.debug) {
    console_print("Screen rows = %d\r\n", rows);
    console_print("argv0 = %s\r\n", argv0);
    console_wait_key();
  }
  return true;
}

// The text search must never read what this run writes: a listing file
// inside the searched tree would grow while it is read.
void add_own_output(TextSearchState& text, int fd) {
  uint64_t device = 0, inode = 0;
  if (!regular_file_identity(fd, &device, &inode)) return;
  text.own_outputs.emplace_back(device, inode);
}

void wire_streams(Run& run) {
  // On a terminal the listing and the console share the screen: write the
  // listing through at once so both appear in the order they were written.
  if (is_terminal(STDOUT_FILENO)) {
    run.std_out.set_write_through(true);
    console_attach_listing(&run.std_out);
  }
  run.text.std_out = &run.std_out;
  // The trace waits for keys in the middle of the walk: it gets the plain
  // one-file-at-a-time search.
  run.text.threads = run.s.debug ? 1 : run.s.threads;
  // The walk's directories and the files searched ahead share the
  // descriptors that are free now, less a few for the listing file, the
  // terminal and the archive being listed.
  run.budget = std::make_unique<DescriptorBudget>(
      DescriptorBudget::free_units(kReservedDescriptors));
  run.ctx.budget = run.budget.get();
  run.text.budget = run.budget.get();
  add_own_output(run.text, STDOUT_FILENO);
  // A failed output stops a search ahead where the one-thread search stops,
  // with these counts.
  run.text.counters = {&run.s.dirs_processed, &run.s.files_processed,
                       &run.s.files_listed, &run.s.total_size};
  // Directories, devices and the like name no file whose text could be
  // read. A symbolic link is an entry of its own, as in the walk: its
  // target, which may lie outside the tree, is not read (unless --follow
  // takes every link for its target).
  run.source = std::make_unique<EntrySource>(run.ctx);
  EntrySource* source = run.source.get();
  TextSearchState* text = &run.text;
  run.text.open_later = [source, text](const char* path, bool now,
                                       TextSearchState::LaterFile* later) {
    return source->open_later(path, now, later,
                              [text] { drain_text_search(*text); });
  };
  watch_output(run, run.std_out, "standard output");
  run.ctx.settings = &run.s;
  run.ctx.drives = &run.drives;
  run.ctx.mounts = &run.mounts;
  run.ctx.text = &run.text;
}

// Whether hits on standard output are coloured under |mode| (0 never,
// 1 auto, 2 always): in auto mode when standard output is a terminal and
// NO_COLOR is not set to a non-empty value.
bool use_color(int mode) {
  if (mode != 1) return mode == 2;
  const char* no_color = getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  return is_terminal(STDOUT_FILENO);
}

// Starts the progress line when standard error is a terminal that can
// erase a line (TERM is not "dumb") and it is not turned off. Whatever
// else reaches the terminal erases it first.
void start_progress(Run& run) {
  if (!run.s.progress || !is_terminal(STDERR_FILENO)) return;
  const char* term = getenv("TERM");
  if (term != nullptr && strcmp(term, "dumb") == 0) return;
  auto write = [](std::string_view bytes, bool shown) {
    // A signal that ends the run erases a line that stands.
    if (shown) terminal_note_line_shown(true);
    write_error_text(bytes.data(), bytes.size());
    if (!shown) terminal_note_line_shown(false);
  };
  run.progress = std::make_unique<ProgressLine>(steady_millis, write,
                                                console_screen_cols());
  ProgressLine* progress = run.progress.get();
  progress->watch(&run.s.files_processed, &run.s.dirs_processed);
  terminal_erase_line_on_signal();
  console_attach_progress(progress);
  if (is_terminal(STDOUT_FILENO)) {
    run.std_out.before_write([progress] { progress->clear(); });
  }
}

void stop_progress(Run& run) {
  if (run.progress == nullptr) return;
  run.progress->finish();
  console_attach_progress(nullptr);
  run.std_out.before_write(nullptr);
}

void print_will_be_searched(const char* what, int32_t flag) {
  console_print("%s will ", what);
  if (flag == 0) console_print("not ");
  console_print("be searched.\r\n");
}

// A name "X:..." names a file on drive X; anything else is a native path,
// relative to the working directory. Fills |err| with the reason when the
// file cannot be opened.
std::unique_ptr<OutStream> open_listing_file(const DriveTable& drives,
                                             const std::string& name,
                                             std::string* err) {
  std::string native = name;
  const bool dos_form = name.size() >= 2 && name[1] == ':' &&
                        ((name[0] >= 'A' && name[0] <= 'Z') ||
                         (name[0] >= 'a' && name[0] <= 'z'));
  if (dos_form && !drives.translate(name, &native)) {
    *err = std::string("no drive ") + name[0] + ": is defined";
    return nullptr;
  }
  return std::unique_ptr<OutStream>(OutStream::open_file(native, err));
}

void start_listing(Run& run) {
  SearchSettings& s = run.s;
  if (s.output_to_file == 1) {
    std::string err;
    run.list_file = open_listing_file(run.drives, s.list_file_name, &err);
    if (run.list_file) {
      watch_output(run, *run.list_file, s.list_file_name);
      s.list_out = run.list_file.get();
      console_print("Listing will go to %s\r\n",
                    console_name(s.list_file_name).c_str());
      s.list_file_open = 1;
      add_own_output(run.text, run.list_file->fd());
      s.pause = 0;
    } else {
      console_print("Error opening %s\r\n",
                    console_name(s.list_file_name).c_str());
      console_print("Listing will go to STDOUT.\r\n");
      console_print("Reason: %s\r\n", err.c_str());
      s.output_to_file = 0;
    }
  }
}

// Runs a pre- or post-command; what the program wrote so far goes out
// first, so that the command's own output follows it.
int run_user_command(Run& run, const std::string& command) {
  run.std_out.flush();
  if (run.list_file) run.list_file->flush();
  return run_command(command);
}

void write_summary(Run& run) {
  SearchSettings& s = run.s;
  search_file_text(run.text, s.page_length, 1, 0, 0, 0, 0, *s.list_out,
                   s.search_text.c_str(), nullptr);
}

void print_totals(const SearchSettings& s) {
  char number[32];
  snprintf(number, sizeof number, "%" PRId64, s.total_size);
  console_print("\nTotal Files Found = %" PRId64 " Size=%s\r\n", s.files_listed,
                group_digits(number).c_str());
}

void print_statistics(const SearchSettings& s) {
  if (s.output_to_file == 0) {
    console_print("Press any key to see Stats.\r\n");
    console_wait_key();
  }
  console_print("Execution time was %" PRId64 " hundredths of seconds.\r\n",
                s.elapsed);
  console_print("%" PRId64 " Directories processed and %" PRId64
                " Files processed.\r\n",
                s.dirs_processed, s.files_processed);
  console_print(
      "Approximately %" PRId64 " Items Processed per second.\r\n",
      items_per_second(s.dirs_processed + s.files_processed, s.elapsed));
}

void restore_screen_mode(const SearchSettings& s) {
  console_print("Press any key to continue.\r\n");
  console_wait_key();
  // Back to the size of the start, whatever it was.
  console_set_size(s.screen_rows, s.screen_cols);
}

// Hands grep's line modes to the text search, with the phrases of
// --patterns-from, which turn the text search on; a search text typed as
// well is one more of them, unless it is empty. False when the file
// cannot be read: that is said, and the run ends with status 2 without
// searching.
bool take_line_modes(Run& run) {
  SearchSettings& s = run.s;
  run.text.line_modes = s.line_modes;
  if (s.patterns_file.empty()) return true;
  std::vector<std::string> lines;
  std::string err;
  if (!read_pattern_lines(s.patterns_file, &lines, &err)) {
    console_print("Cannot read the patterns of %s: %s\r\n",
                  console_name(s.patterns_file).c_str(), err.c_str());
    s.option_mistake = 1;
    s.text_search = 0;
    return false;
  }
  if (s.text_search == 1 && !s.search_text.empty()) {
    lines.push_back(s.search_text);
  }
  run.text.patterns_listed = true;
  run.text.patterns = std::move(lines);
  s.text_search = 1;
  s.no_list = 1;
  return true;
}

// --exec and --exec-batch: the hits go to the commands instead of the
// listing. Under a text search a hit is a file that --files-with-matches
// would list (--files-without-match: one that it would list).
void start_commands(Run& run) {
  SearchSettings& s = run.s;
  HitCommandSetup setup;
  setup.words = s.exec_words;
  setup.batch = s.exec_batch != 0;
  setup.threads = WorkerPool::threads_for(s.debug ? 1 : s.threads);
  setup.budget = run.budget.get();
  setup.out = &run.std_out;
  run.commands = std::make_unique<HitCommands>(std::move(setup));
  run.ctx.commands = run.commands.get();
  if (s.text_search == 1) {
    run.text.mode = s.grep_mode == GrepMode::files_without_match
                        ? GrepMode::files_without_match
                        : GrepMode::files_with_matches;
  }
}

// Reads git's global excludes for every walk of the run.
void load_global_excludes(Run& run) {
  const char* home = getenv("HOME");
  const char* xdg = getenv("XDG_CONFIG_HOME");
  std::string err;
  if (!load_git_excludes(home != nullptr ? home : "", xdg != nullptr ? xdg : "",
                         &run.git_excludes, &err)) {
    console_print("%s\r\n", console_name(err).c_str());
    run.s.ignore_failed = 1;
  }
  run.ctx.global_ignore = &run.git_excludes;
}

void search(Run& run, CommandLine& line) {
  SearchSettings& s = run.s;
  for (const DriveSetting& d : run.missing_drives) {
    console_print("Drive %c: %s is no directory; the drive is left out.\r\n",
                  d.letter, console_name(d.path).c_str());
  }
  discover_drives(s, run.drives);
  if (wants_brief(line)) s.brief = 1;
  if (!s.brief) {
    console_print("Local  Drives Found=%s\r\n", s.local_drives.c_str());
    console_print("Lan    Drives Found=%s\r\n", s.network_drives.c_str());
    console_print("CD-ROM Drives Found=%s\r\n", s.cd_drives.c_str());
  }
  parse_options(s, line);
  if (!take_line_modes(run)) return;
  if (s.sort_key != SortKey::none || s.sort_reverse) {
    run.sorted = std::make_unique<SortedListing>(s.sort_key, s.sort_reverse);
    run.ctx.sorted = run.sorted.get();
  }
  run.text.color = use_color(s.color_mode);
  run.text.follow_links = s.follow_links != 0;
  run.text.mode = s.grep_mode;
  if (!s.exec_words.empty()) start_commands(run);
  run.text.output = s.text_output;
  run.text.binary = s.binary_files;
  if (s.text_output == TextOutput::vimgrep && s.text_search != 1) {
    console_print("--vimgrep needs a search text (/TEXT= or /REGEXP=)\r\n");
    s.option_mistake = 1;
  }
  if (s.grep_mode != GrepMode::lines && s.text_search != 1) {
    console_print(
        "--files-with-matches, --files-without-match, --count and --quiet "
        "need a search text (/TEXT= or /REGEXP=)\r\n");
    s.option_mistake = 1;
  }
  if (!s.brief) {
    print_will_be_searched("Networked drive(s)", s.search_network);
    print_will_be_searched("CD-ROM drive(s)", s.search_cd);
    print_will_be_searched("Compressed files", s.compressed_search);
  }
  if (s.ignore_vcs) load_global_excludes(run);
  start_listing(run);
  if (!s.pre_cmd.empty() && run_user_command(run, s.pre_cmd) != 0) {
    console_print("PRE-COMMAND %s ENDED with a non zero return code\r\n",
                  s.pre_cmd.c_str());
  }
  if (s.output_to_file == 0) {
    s.list_out = &run.std_out;
    run.ctx.names_on_terminal = is_terminal(STDOUT_FILENO);
    run.text.names_on_terminal = run.ctx.names_on_terminal;
    // Pausing is for a person reading the listing on the terminal: when it
    // goes to a file or a pipe, no prompt goes into it and no key is
    // awaited, as with a listing file.
    if (!is_terminal(STDOUT_FILENO)) s.pause = 0;
  }
  start_progress(run);
  run_items(run.ctx, line);
}

// Directories of the walk that could not be read are counted, and said
// in one line at the end, unless each had its own line.
void print_unreadable(const SearchSettings& s) {
  if (s.dirs_unreadable == 0 || s.show_errors) return;
  console_print("%" PRId64
                " directories could not be read; --show-errors names them\r\n",
                s.dirs_unreadable);
}

void finish(Run& run) {
  SearchSettings& s = run.s;
  drain_text_search(run.text);
  stop_progress(run);
  if (run.commands != nullptr) run.commands->finish();
  // The whole run's listing, sorted, before the totals and messages that
  // end it.
  write_held_lines(run.ctx);
  print_unreadable(s);
  if (s.show_totals) print_totals(s);
  if (s.list_file_open == 1) {
    if (s.text_search == 1) write_summary(run);
    run.list_file->close();
  }
  if (!s.post_cmd.empty() && run_user_command(run, s.post_cmd) != 0) {
    console_print("POST-COMMAND %s ENDED with a non zero return code\n",
                  s.post_cmd.c_str());
  }
  run_timer(s, 2);
  s.elapsed = run_timer(s, 3);
  if (s.show_stats == 1 || s.output_to_file == 1) print_statistics(s);
  if (s.screen_mode_set == 1) restore_screen_mode(s);
  if (s.text_search == 1 && s.list_file_open != 1) {
    s.list_out = &run.std_out;
    write_summary(run);
  }
}

}  // namespace

int64_t run_timer(SearchSettings& s, int mode) {
  const int64_t now = clock_hundredths();
  switch (mode) {
    case 1:
      s.start_time = now;
      return 0;
    case 2:
      s.end_time = now;
      return 0;
    case 3: {
      const int64_t diff = s.end_time - s.start_time;
      return diff < 0 ? diff + kHundredthsPerDay : diff;
    }
    default:
      return 0;
  }
}

std::string group_digits(const std::string& number) {
  const size_t sign = !number.empty() && number[0] == '-' ? 1 : 0;
  const size_t digits = number.size() - sign;
  std::string out = number.substr(0, sign);
  for (size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out += ',';
    out += number[sign + i];
  }
  return out;
}

int64_t items_per_second(int64_t items, int64_t elapsed) {
  if (elapsed <= 0) elapsed = 1;
  return items / elapsed * 100;
}

namespace {

// Whether |typed| is searched below the working directory: under --here,
// an item with neither drive letters nor a '/'.
bool is_here_item(const SearchSettings& s, const std::string& typed) {
  return s.search_here && !is_drive_item(typed) &&
         typed.find('/') == std::string::npos;
}

// The item of argument |typed| as the drive search reads it: a drive item
// with '/' between its parts gets '\\' there; a POSIX path (or, under
// --here, a bare pattern, taken as one in the working directory) becomes
// the drive item of the drive that holds it, and |native_dir| its
// directory. Returns false, after a console line, for a path that no
// drive holds (the run then ends with status 2).
bool item_of(const SearchContext& ctx, const std::string& typed,
             std::string* item, std::string* native_dir) {
  native_dir->clear();
  if (is_drive_item(typed)) {
    *item = typed;
    const size_t colon = item->find(':');
    for (size_t i = colon + 1; i < item->size(); ++i) {
      if ((*item)[i] == '/') (*item)[i] = '\\';
    }
  } else if (typed.find('/') != std::string::npos ||
             is_here_item(*ctx.settings, typed)) {
    const char* home = getenv("HOME");
    const std::string path =
        typed.find('/') != std::string::npos ? typed : "./" + typed;
    PosixItem posix = translate_posix_item(
        *ctx.drives, path, working_directory(), home != nullptr ? home : "");
    if (!posix.held) {
      console_print("No drive holds %s: it is not searched.\r\n",
                    console_name(posix.native_dir).c_str());
      ctx.settings->start_missing = 1;
      return false;
    }
    *item = posix.item;
    *native_dir = posix.native_dir;
  } else {
    *item = typed;
  }
  upper_ascii(*item);
  return true;
}

// Sets the walk's start directory for the time of one item's search.
class StartOverride {
 public:
  StartOverride(SearchContext& ctx, const std::string& native_dir) : ctx_(ctx) {
    if (!native_dir.empty()) ctx_.start_native = &native_dir;
  }
  ~StartOverride() { ctx_.start_native = nullptr; }
  StartOverride(const StartOverride&) = delete;
  StartOverride& operator=(const StartOverride&) = delete;

 private:
  SearchContext& ctx_;
};

// Searches the item |typed| on each drive it names.
void search_item(SearchContext& ctx, const std::string& typed) {
  SearchSettings& s = *ctx.settings;
  s.do_pattern = 0;
  s.start_point.clear();
  // Console lines follow: what the text search holds goes out first.
  if (ctx.text != nullptr) drain_text_search(*ctx.text);
  std::string item, native_dir;
  if (!item_of(ctx, typed, &item, &native_dir)) return;
  std::string rest = select_item_drives(s, item);
  remove_repeated_letters(s.drive_letters);
  if (!s.brief) {
    console_print("Drives %s will be searched.\r\n", s.drive_letters.c_str());
  }
  if (!split_item_path(s, rest)) return;
  if (s.debug) {
    console_print("start_point=%s=\r\n", s.start_point.c_str());
    console_print("pattern----=%s=\r\n", s.pattern_part.c_str());
    console_print("do_pattern-=%d=\r\n", s.do_pattern);
    console_wait_key();
  }
  StartOverride start(ctx, native_dir);
  if (s.start_point.size() >= 2 && s.start_point[1] == ':') {
    do_dir(ctx, s.start_point);
    return;
  }
  for (char letter : std::string(s.drive_letters)) {
    std::string drive_path = std::string(1, letter) + ":";
    if (ctx.text != nullptr) drain_text_search(*ctx.text);
    if (!s.brief) console_print("Searching drive %s\r\n", drive_path.c_str());
    do_dir(ctx, drive_path + s.start_point);
  }
}

}  // namespace

void run_items(SearchContext& ctx, const CommandLine& line) {
  const size_t end = line.end_of_options;
  bool any_item = false;
  for (size_t i = 1; i < line.typed.size(); ++i) {
    const std::string& typed = line.typed[i];
    const bool after_end = end != 0 && i > end;
    if (typed.empty() || line.format_consumed[i] || line.command_word[i] ||
        i == end) {
      continue;
    }
    if (!after_end &&
        (typed[0] == '/' ? !line.path_item[i] : is_long_option(typed))) {
      continue;
    }
    any_item = true;
    search_item(ctx, typed);
  }
  // Where one stands, a run of options alone searches everything there.
  if (!any_item && ctx.settings->search_here) search_item(ctx, "./");
}

namespace {

// The usage screen or the version could not be written: said as a failed
// write of the run is. Returns the exit status.
int say_early_write_failure() {
  if (errno != EPIPE) {
    console_print("Error writing standard output: %s\r\n", strerror(errno));
  }
  return 2;
}

// Answers --help, --version and unknown dash options before any search.
// Returns -1 when the run goes on to search, else its exit status.
int answer_early_request(int argc, char** argv) {
  std::vector<std::string> typed(argv, argv + argc);
  std::string unknown;
  switch (early_request(typed, &unknown)) {
    case EarlyRequest::search:
      return -1;
    case EarlyRequest::usage: {
      // Asked for: to standard output, so that it can be paged or piped.
      const std::string help = help_text();
      if (fwrite(help.data(), 1, help.size(), stdout) != help.size() ||
          fflush(stdout) != 0) {
        return say_early_write_failure();
      }
      return 0;
    }
    case EarlyRequest::version:
      if (printf("JEX %s\n", JEX_VERSION) < 0 || fflush(stdout) != 0) {
        return say_early_write_failure();
      }
      return 0;
    case EarlyRequest::unknown_option:
      if (unknown[0] == '/') {
        const std::string dir = unknown.substr(0, unknown.rfind('/'));
        console_print(
            "Unknown option %s (and no directory %s to search it "
            "as a path; jex --help lists the options)\r\n",
            unknown.c_str(), dir.c_str());
      } else {
        console_print(
            "Unknown option %s (JEX options begin with /; "
            "jex --help lists them)\r\n",
            unknown.c_str());
      }
      return 2;
  }
  return -1;
}

}  // namespace

namespace {

// The run after the requests answered early: everything but a refusal of
// memory, which jex_main turns into a line and status 2.
int run_search(std::unique_ptr<Run>& run, int argc, char** argv) {
  // Large (the two stream buffers): kept off the stack.
  run = std::make_unique<Run>();
  if (!start_up(*run, argc > 0 ? argv[0] : "")) return 2;
  wire_streams(*run);
  if (argc < 2) {
    show_usage();
  } else {
    CommandLine line(argc, argv);
    search(*run, line);
    finish(*run);
  }
  run->std_out.flush();
  console_attach_listing(nullptr);
  const bool failed = run->write_failed || run->text.read_failed ||
                      run->s.start_missing || run->s.option_mistake ||
                      run->s.archive_failed || run->s.entry_failed ||
                      (run->commands != nullptr && run->commands->failed()) ||
                      run->s.ignore_failed || run->budget->exhausted();
  if (failed) return 2;
  // grep's modes say whether anything was found.
  if (run->s.grep_mode != GrepMode::lines && !run->text.found) return 1;
  return 0;
}

}  // namespace

int jex_main(int argc, char** argv) {
  std::unique_ptr<Run> run;
  try {
    if (argc >= 2) {
      if (const int status = answer_early_request(argc, argv); status >= 0) {
        return status;
      }
    }
    return run_search(run, argc, argv);
  } catch (const std::bad_alloc&) {
    // The threads that search ahead stop first; whatever was written so
    // far goes out; the run ends in order.
    if (run != nullptr) {
      stop_text_search(run->text);
      run->std_out.flush();
    }
    console_attach_listing(nullptr);
    console_print("Out of memory: the run stops here.\r\n");
    if (run != nullptr) stop_progress(*run);
    return 2;
  }
}

}  // namespace jex
