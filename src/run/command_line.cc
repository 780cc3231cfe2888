#include "run/command_line.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "config/config_keys.h"
#include "console/console.h"
#include "platform/system.h"
#include "run/line_mode_options.h"
#include "run/option_reading.h"
#include "search/entry_filter.h"
#include "search/listing.h"
#include "search/name_patterns.h"

namespace jex {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

std::string upper_copy(std::string s) {
  upper_ascii(s);
  return s;
}

// The character at |i|, or NUL past the end.
char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

std::string rest_from(const std::string& s, size_t i) {
  return i < s.size() ? s.substr(i) : std::string();
}

void toggle(int32_t& flag) { flag ^= 1; }

// A line that confirms an option; --brief leaves it out.
template <typename... Args>
void confirm(const SearchSettings& s, const char* format, Args... args) {
  if (!s.brief) console_print(format, args...);
}
// The same for a line without values, which is no format.
void confirm(const SearchSettings& s, const char* line) {
  if (!s.brief) console_print("%s", line);
}

void take_format(SearchSettings& s, std::string format) {
  s.out_format = std::move(format);
  prepare_format(s);
  s.format_state = 2;
}

void take_search_text(SearchSettings& s, const std::string& typed,
                      size_t prefix) {
  s.search_text = rest_from(typed, prefix);
  s.text_search = 1;
  s.no_list = 1;
}

// A /! mask adds to the earlier ones; a bare /! clears them.
void add_exclude_mask(SearchSettings& s, std::string mask) {
  if (mask.empty()) {
    s.exclude_masks.clear();
  } else {
    s.exclude_masks.push_back(std::move(mask));
  }
}

// The rows that switch something on or take their whole value.
bool apply_switch_row(SearchSettings& s, OptionRow row, const std::string& arg,
                      const std::string& typed) {
  switch (row) {
    case OptionRow::text:
      take_search_text(s, typed, 6);
      break;
    case OptionRow::line_numbers:
      s.line_numbers = 1;
      break;
    case OptionRow::case_sensitive:
      s.case_sensitive = 1;
      break;
    case OptionRow::regexp:
      take_search_text(s, typed, 8);
      s.regexp = 1;
      break;
    case OptionRow::totals:
      s.show_totals = 1;
      confirm(s, "Totals will be produced.\r\n");
      break;
    case OptionRow::no_list:
      s.no_list = 1;
      confirm(s, "File list will not be produced.\r\n");
      break;
    case OptionRow::network:
      toggle(s.search_network);
      break;
    case OptionRow::nul:
      s.nul_line_end = 1;
      break;
    case OptionRow::cd:
      toggle(s.search_cd);
      break;
    case OptionRow::format:
      s.format_state = 1;
      if (s.debug) console_print("/OF found\n");
      if (arg.size() > 3) take_format(s, arg.substr(3));
      break;
    case OptionRow::dirs_only:
      s.dirs_only = 1;
      confirm(s, "Only directories will be listed.\r\n");
      break;
    case OptionRow::include_dirs:
      s.include_dirs = 1;
      confirm(s, "Directory will also be listed.\r\n");
      break;
    default:
      return false;
  }
  return true;
}

void set_screen_mode(SearchSettings& s, int rows) {
  s.screen_mode_set = 1;
  // An interrupted run, too, leaves the terminal at the size it found.
  console_size_back_on_signal(s.screen_rows, s.screen_cols);
  console_set_mode(rows);
  s.console_rows = console_screen_rows();
}

// The rows named by a word, and those whose value is free text.
bool apply_named_row(SearchSettings& s, OptionRow row, const std::string& arg,
                     const std::string& typed) {
  switch (row) {
    case OptionRow::stats:
      s.show_stats = 1;
      break;
    case OptionRow::rows_25:
      set_screen_mode(s, 25);
      break;
    case OptionRow::rows_50:
      set_screen_mode(s, 50);
      break;
    case OptionRow::pause:
      s.pause = 1;
      confirm(s, "Pause on screen full.\r\n");
      break;
    case OptionRow::file:
      s.list_file_name = rest_from(typed, 5);
      toggle(s.output_to_file);
      break;
    case OptionRow::archives:
      toggle(s.compressed_search);
      break;
    case OptionRow::exclude:
      add_exclude_mask(s, rest_from(arg, 2));
      break;
    case OptionRow::pre:
      s.pre_cmd = rest_from(typed, 4);
      break;
    case OptionRow::post:
      s.post_cmd = rest_from(typed, 5);
      break;
    default:
      return false;
  }
  return true;
}

void apply_size_row(SearchSettings& s, OptionRow row, const std::string& arg,
                    bool take_value) {
  const std::string value = rest_from(arg, 3);
  if (row == OptionRow::size_max) {
    if (take_value) {
      s.size_max_on = 1;
      s.size_max = read_size(value);
    }
    confirm(s, "Look for files with sizes Less than or Equal to %s.\r\n",
            value.c_str());
  } else {
    if (take_value) {
      s.size_min_on = 1;
      s.size_min = read_size(value);
    }
    confirm(s, "Look for files with sizes Greater than or Equal to %s.\r\n",
            value.c_str());
  }
}

// The date rows print the bound as it stands after the value, applied or
// not.
void apply_date_row(SearchSettings& s, OptionRow row, const std::string& arg,
                    bool take_value) {
  if (row == OptionRow::age) {
    if (take_value) parse_age_option(s, arg.c_str());
    confirm(s, "Looking for file with dates Greater or Equal to %d-%d-%d\r\n",
            s.age_month, s.age_day, s.age_year - 1900);
    return;
  }
  if (take_value) parse_date_option(s, arg.c_str());
  if (row == OptionRow::date_from) {
    confirm(s, "Looking for file with dates Greater or Equal to %d-%d-%d\r\n",
            s.from_month, s.from_day, s.from_year - 1900);
  } else if (row == OptionRow::date_to) {
    confirm(s, "Looking for file with dates Less or Equal to %d-%d-%d\r\n",
            s.to_month, s.to_day, s.to_year - 1900);
  } else {
    confirm(s, "Looking for file with dates Equal to %d-%d-%d\r\n", s.on_month,
            s.on_day, s.on_year - 1900);
  }
}

// The filter rows. With |take_value| false the value, which could not be
// read, is left unapplied; the row's message still comes.
void apply_filter_row(SearchSettings& s, OptionRow row, const std::string& arg,
                      bool take_value) {
  switch (row) {
    case OptionRow::weekday:
      if (!take_value) break;
      s.weekday_on = 1;
      s.weekday = static_cast<int32_t>(read_decimal(rest_from(arg, 2).c_str()));
      break;
    case OptionRow::size_max:
    case OptionRow::size_min:
      apply_size_row(s, row, arg, take_value);
      break;
    case OptionRow::attributes:
      parse_attr_option(s, arg.c_str());
      confirm(s, "Looking for files with attrs of %s\r\n",
              rest_from(arg, 2).c_str());
      break;
    case OptionRow::date_from:
    case OptionRow::date_to:
    case OptionRow::date_on:
    case OptionRow::age:
      apply_date_row(s, row, arg, take_value);
      break;
    default:
      break;  // an option this program does not know: ignored
  }
}

// Applies the option |typed| (upper-cased in |arg|), then says how it was
// read when that is worth a line; a mistake makes the run end with
// status 2.
void apply_slash_option(SearchSettings& s, const std::string& arg,
                        const std::string& typed) {
  const OptionRow row = option_row(arg);
  const OptionNote note = note_option(typed, row);
  if (!apply_switch_row(s, row, arg, typed) &&
      !apply_named_row(s, row, arg, typed)) {
    apply_filter_row(s, row, arg, note.take_value);
  }
  if (note.reading == Reading::as_typed) return;
  console_print("%s", note.line.c_str());
  if (note.reading != Reading::read_as) s.option_mistake = 1;
}

}  // namespace

int64_t read_size(const std::string& value) {
  const int64_t number = read_decimal(value.c_str());
  size_t end = 0;
  while (end < value.size() && (value[end] == ' ' || value[end] == '\t')) ++end;
  if (end < value.size() && (value[end] == '+' || value[end] == '-')) ++end;
  while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
  int shift = 0;
  switch (end < value.size() ? value[end] : '\0') {
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
    case 'T':
    case 't':
      shift = 40;
      break;
    default:
      return number;
  }
  const int64_t limit = INT64_MAX >> shift;
  if (number > limit) return INT64_MAX;
  if (number < -limit) return INT64_MIN;
  return number * (int64_t{1} << shift);
}

bool is_exec_option(const std::string& typed) {
  return typed == "--exec" || typed == "--exec-batch";
}

size_t command_words_end(const std::vector<std::string>& typed, size_t i) {
  for (size_t j = i + 1; j < typed.size(); ++j) {
    if (typed[j] == ";") return j;
  }
  return typed.size();
}

size_t find_end_of_options(const std::vector<std::string>& typed) {
  for (size_t i = 1; i < typed.size(); ++i) {
    if (typed[i] == "--") return i;
    // A "--" among a command's words is the command's.
    if (is_exec_option(typed[i])) i = command_words_end(typed, i);
  }
  return 0;
}

namespace {

// Options whose value is free text that may well hold a '/'.
const char* const kFreeTextOptions[] = {"/FILE",  "/PRE",     "/POST", "/OF",
                                        "/TEXT=", "/REGEXP=", "/!"};

// Calls |visit| with the index of every argument before "--" that is not
// empty and not the format of a bare /OF.
template <typename Visit>
void for_each_option_place(const std::vector<std::string>& typed, Visit visit) {
  const size_t end = find_end_of_options(typed);
  bool format_next = false;
  for (size_t i = 1; i < typed.size() && (end == 0 || i < end); ++i) {
    const std::string& a = typed[i];
    if (a.empty()) continue;  // changes nothing, takes no format
    if (format_next) {        // the format of a bare /OF, whatever it says
      format_next = false;
      continue;
    }
    format_next = is_bare_format_option(a);
    if (!visit(i)) return;
    if (is_exec_option(a)) i = command_words_end(typed, i);
  }
}

}  // namespace

namespace {

// The colour mode of "--color" or "--color=WHEN" (also spelt "colour"),
// -1 when |typed| is neither or WHEN means nothing. A bare "--color" is
// auto, as with grep.
int color_option_mode(const std::string& typed) {
  for (const char* name : {"--color", "--colour"}) {
    const size_t n = strlen(name);
    if (typed.compare(0, n, name) != 0) continue;
    if (typed.size() == n) return 1;
    if (typed[n] == '=') return parse_color_mode(typed.substr(n + 1));
  }
  return -1;
}

// grep's modes that tell of whole files, by their long and short names.
struct GrepModeName {
  const char* long_name;
  const char* short_name;  // null: none
  GrepMode mode;
};
constexpr GrepModeName kGrepModeNames[] = {
    {"--files-with-matches", "-l", GrepMode::files_with_matches},
    {"--files-without-match", nullptr, GrepMode::files_without_match},
    {"--count", nullptr, GrepMode::count},
    {"--quiet", "-q", GrepMode::quiet},
};

// The mode |typed| names, or lines when it names none.
GrepMode grep_mode_option(const std::string& typed) {
  for (const GrepModeName& m : kGrepModeNames) {
    if (typed == m.long_name ||
        (m.short_name != nullptr && typed == m.short_name)) {
      return m.mode;
    }
  }
  return GrepMode::lines;
}

}  // namespace

namespace {

// The find-like options: --max-depth=N, --min-depth=N, --archive-depth=N,
// --exclude-dir=MASK, --type=f|d|l|s, --brief, --here, --follow and
// --ignore-vcs; and the forms of the text search's output:
// --binary=text|skip|notice, --vimgrep and --json.

// A depth: decimal digits only; false for anything else (a sign, a blank,
// a number past what a depth can be).
bool read_depth(const std::string& value, int32_t* depth) {
  int64_t n = 0;
  if (!read_digits(value, 9, &n)) return false;
  *depth = static_cast<int32_t>(n);
  return true;
}

// The --type bit of |value|, 0 when it names no kind of entry.
uint32_t read_type(const std::string& value) {
  if (value == "f") return kTypeFile;
  if (value == "d") return kTypeDirectory;
  if (value == "l") return kTypeLink;
  if (value == "s") return kTypeSpecial;
  return 0;
}

void say_ignored(SearchSettings& s, const std::string& typed,
                 const char* form) {
  console_print("%s: %s: it is ignored.\r\n", console_name(typed).c_str(),
                form);
  s.option_mistake = 1;
}

void take_depth(SearchSettings* s, const std::string& typed,
                const std::string& value, int32_t* depth) {
  if (s == nullptr) return;
  if (!read_depth(value, depth)) {
    say_ignored(*s, typed, "no depth (digits)");
  }
}

// --archive-depth=N: 1 or more levels.
void take_archive_depth(SearchSettings* s, const std::string& typed,
                        const std::string& value) {
  if (s == nullptr) return;
  int32_t depth = 0;
  if (!read_depth(value, &depth) || depth < 1) {
    say_ignored(*s, typed, "no archive depth (1 or more)");
    return;
  }
  s->archive_depth = depth;
}

// Whether |typed| is one of the find-like options; applies it to |s| when
// |s| is given. A value that cannot be read is said on the console and
// makes the run end with status 2.
bool apply_find_option(SearchSettings* s, const std::string& typed) {
  std::string value;
  if (typed == "--brief") {
    if (s != nullptr) s->brief = 1;
  } else if (typed == "--here") {
    if (s != nullptr) s->search_here = 1;
  } else if (typed == "--follow") {
    if (s != nullptr) s->follow_links = 1;
  } else if (typed == "--ignore-vcs") {
    if (s != nullptr) s->ignore_vcs = 1;
  } else if (long_value(typed, "--max-depth", &value)) {
    take_depth(s, typed, value, s ? &s->max_depth : nullptr);
  } else if (long_value(typed, "--min-depth", &value)) {
    take_depth(s, typed, value, s ? &s->min_depth : nullptr);
  } else if (long_value(typed, "--archive-depth", &value)) {
    take_archive_depth(s, typed, value);
  } else if (long_value(typed, "--exclude-dir", &value)) {
    if (s == nullptr) return true;
    if (value.empty()) {
      say_ignored(*s, typed, "no mask");
    } else {
      upper_ascii(value);
      s->exclude_dirs.push_back(value);
    }
  } else if (long_value(typed, "--binary", &value)) {
    if (s == nullptr) return true;
    if (value == "text") {
      s->binary_files = BinaryFiles::text;
    } else if (value == "skip") {
      s->binary_files = BinaryFiles::skip;
    } else if (value == "notice") {
      s->binary_files = BinaryFiles::notice;
    } else {
      say_ignored(*s, typed, "no way with binary files (text, skip or notice)");
    }
  } else if (typed == "--vimgrep" || typed == "--json") {
    if (s != nullptr) {
      s->text_output =
          typed == "--json" ? TextOutput::json : TextOutput::vimgrep;
    }
  } else if (long_value(typed, "--type", &value)) {
    if (s == nullptr) return true;
    const uint32_t type = read_type(value);
    if (type == 0) {
      say_ignored(*s, typed, "no type (f, d, l or s)");
    }
    s->type_mask |= type;
  } else {
    return false;
  }
  return true;
}

// The key --sort=KEY names, none when it names no key.
SortKey read_sort_key(const std::string& value) {
  if (value == "name") return SortKey::name;
  if (value == "path") return SortKey::path;
  if (value == "size") return SortKey::size;
  if (value == "date") return SortKey::date;
  return SortKey::none;
}

// Whether |typed| is --sort=KEY, --reverse or --no-progress; applies it to
// |s| when |s| is given. A key that cannot be read is said on the console
// and makes the run end with status 2.
bool apply_output_option(SearchSettings* s, const std::string& typed) {
  std::string value;
  if (typed == "--reverse") {
    if (s != nullptr) s->sort_reverse = 1;
  } else if (typed == "--no-progress") {
    if (s != nullptr) s->progress = 0;
  } else if (long_value(typed, "--sort", &value)) {
    if (s == nullptr) return true;
    const SortKey key = read_sort_key(value);
    if (key == SortKey::none) {
      say_ignored(*s, typed, "no sort key (name, path, size or date)");
    } else {
      s->sort_key = key;
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace {

// --regex=PATTERN: the search text is a POSIX extended expression.
bool apply_regex_option(SearchSettings* s, const std::string& typed) {
  std::string value;
  if (!long_value(typed, "--regex", &value)) return false;
  if (s != nullptr) {
    take_search_text(*s, typed, strlen("--regex="));
    s->regexp = kExtendedRegex;
  }
  return true;
}

}  // namespace

bool is_long_option(const std::string& typed) {
  return typed == "--native" || typed == "--show-errors" ||
         is_exec_option(typed) || apply_regex_option(nullptr, typed) ||
         color_option_mode(typed) >= 0 ||
         grep_mode_option(typed) != GrepMode::lines ||
         apply_find_option(nullptr, typed) ||
         apply_line_mode_option(nullptr, typed) ||
         apply_output_option(nullptr, typed);
}

bool wants_brief(const CommandLine& line) {
  for (size_t i = 1; i < line.typed.size(); ++i) {
    if (line.end_of_options != 0 && i >= line.end_of_options) break;
    const std::string& typed = line.typed[i];
    // The editor's and the script's forms want nothing but their lines.
    if (typed == "--brief" || typed == "--vimgrep" || typed == "--json") {
      return true;
    }
    if (is_exec_option(typed)) i = command_words_end(line.typed, i);
  }
  return false;
}

SlashArgument classify_slash_argument(const std::string& typed) {
  const size_t last = typed.rfind('/');
  if (typed.empty() || typed[0] != '/' || last == 0) {
    return SlashArgument::option;
  }
  std::string upper = typed;
  upper_ascii(upper);
  for (const char* option : kFreeTextOptions) {
    if (starts_with(upper, option)) return SlashArgument::option;
  }
  return is_directory(typed.substr(0, last)) ? SlashArgument::path
                                             : SlashArgument::unknown;
}

bool is_bare_format_option(const std::string& typed) {
  return typed.size() == 3 && typed[0] == '/' &&
         (typed[1] == 'O' || typed[1] == 'o') &&
         (typed[2] == 'F' || typed[2] == 'f');
}

EarlyRequest early_request(const std::vector<std::string>& typed,
                           std::string* unknown) {
  EarlyRequest request = EarlyRequest::search;
  for_each_option_place(typed, [&](size_t i) {
    const std::string& a = typed[i];
    if (a == "--help" || a == "-h" || a == "-?" || a == "/?") {
      request = EarlyRequest::usage;
    } else if (a == "--version" || a == "-V") {
      request = EarlyRequest::version;
    } else {
      const bool letter =
          a.size() >= 2 && a[0] == '-' &&
          ((a[1] >= 'A' && a[1] <= 'Z') || (a[1] >= 'a' && a[1] <= 'z')) &&
          !is_long_option(a);
      const bool long_option =
          a.size() > 2 && a[0] == '-' && a[1] == '-' && !is_long_option(a);
      const bool unknown_slash =
          a[0] == '/' && classify_slash_argument(a) == SlashArgument::unknown;
      if (!letter && !long_option && !unknown_slash) return true;
      if (unknown != nullptr) *unknown = a;
      request = EarlyRequest::unknown_option;
    }
    return false;
  });
  return request;
}

CommandLine::CommandLine(int argc, const char* const* argv) {
  for (int i = 0; i < argc; ++i) {
    typed.emplace_back(argv[i] ? argv[i] : "");
  }
  format_consumed.assign(typed.size(), false);
  path_item.assign(typed.size(), false);
  command_word.assign(typed.size(), false);
  end_of_options = find_end_of_options(typed);
  for_each_option_place(typed, [this](size_t i) {
    path_item[i] = typed[i][0] == '/' &&
                   classify_slash_argument(typed[i]) == SlashArgument::path;
    if (is_exec_option(typed[i])) {
      const size_t end = command_words_end(typed, i);
      for (size_t j = i + 1; j <= end && j < typed.size(); ++j) {
        command_word[j] = true;
      }
    }
    return true;
  });
}

namespace {

// --exec or --exec-batch at |i| of |line|: takes the words of its command.
// A command without words is said and ignored.
void take_command(SearchSettings& s, const CommandLine& line, size_t i) {
  const std::string& typed = line.typed[i];
  const size_t end = command_words_end(line.typed, i);
  std::vector<std::string> words(line.typed.begin() + i + 1,
                                 line.typed.begin() + end);
  if (words.empty()) {
    say_ignored(s, typed, "no command");
    return;
  }
  if (!s.exec_words.empty()) {
    console_print("%s: a second command: the one before it is not run.\r\n",
                  typed.c_str());
  }
  s.exec_words = std::move(words);
  s.exec_batch = typed == "--exec-batch" ? 1 : 0;
}

}  // namespace

void parse_options(SearchSettings& s, CommandLine& line) {
  size_t last_text = 0;  // the last /TEXT= option
  for (size_t i = 1; i < line.typed.size(); ++i) {
    if (line.end_of_options != 0 && i >= line.end_of_options) break;
    if (line.command_word[i]) continue;
    if (is_exec_option(line.typed[i]) && s.format_state != 1) {
      take_command(s, line, i);
      continue;
    }
    if (line.path_item[i]) {
      confirm(s, "%s is no option: it is searched as a path.\r\n",
              console_name(line.typed[i]).c_str());
      continue;
    }
    if (apply_option(s, line.typed[i])) {
      line.format_consumed[i] = true;
    } else if (starts_with(upper_copy(line.typed[i]), "/TEXT=")) {
      last_text = i;
    }
  }
  // Said once the text is final: a later /TEXT= replaces it, and after a
  // /REGEXP= it is an expression, where '|' and '&' are no separators.
  if (last_text == 0 || !s.text_search || s.regexp) return;
  const OptionNote note = note_phrases(line.typed[last_text]);
  if (note.reading == Reading::as_typed) return;
  console_print("%s", note.line.c_str());
  s.option_mistake = 1;
}

bool apply_option(SearchSettings& s, const std::string& typed_argument) {
  if (typed_argument.empty()) return false;
  std::string typed = typed_argument;
  std::string arg = typed;
  upper_ascii(arg);
  if (s.format_state == 1) {
    take_format(s, arg);
    if (s.debug) console_print("out_format=%s\n", s.out_format.c_str());
    return true;
  }
  if (typed == "--native") {
    s.native_paths = 1;
    return false;
  }
  if (typed == "--show-errors") {
    s.show_errors = 1;
    return false;
  }
  if (const int mode = color_option_mode(typed); mode >= 0) {
    s.color_mode = mode;
    return false;
  }
  if (const GrepMode mode = grep_mode_option(typed); mode != GrepMode::lines) {
    s.grep_mode = mode;  // the last one typed counts
    return false;
  }
  if (apply_find_option(&s, typed)) return false;
  if (apply_line_mode_option(&s, typed)) return false;
  if (apply_output_option(&s, typed)) return false;
  if (apply_regex_option(&s, typed)) return false;
  if (arg[0] != '/') return false;
  apply_slash_option(s, arg, typed);
  return false;
}

std::string select_item_drives(SearchSettings& s, const std::string& item) {
  const size_t colon = item.find(':');
  if (colon != std::string::npos) {
    s.drive_letters = item.substr(0, colon);
    std::string rest = item.substr(colon + 1);
    return rest.empty() ? "\\" : rest;
  }
  s.drive_letters =
      s.default_drives.empty() ? s.local_drives : s.default_drives;
  if (s.search_network) s.drive_letters += s.network_drives;
  if (s.search_cd) s.drive_letters += s.cd_drives;
  return item;
}

namespace {

void fill_pattern_list(SearchSettings& s) {
  s.do_pattern = 1;
  if (parse_pattern_list(s)) return;
  s.pattern_list[0] = s.pattern_part;
  s.pattern_count = 1;
}

}  // namespace

bool is_drive_item(const std::string& item) {
  const size_t colon = item.find(':');
  if (colon == 0 || colon == std::string::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = item[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

namespace {

// |path| made absolute and free of ".", ".." and repeated slashes, by its
// text alone (for a directory that does not exist).
std::string normalize_lexically(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

PosixItem translate_posix_item(const DriveTable& drives,
                               const std::string& typed, const std::string& cwd,
                               const std::string& home) {
  PosixItem result;
  const size_t slash = typed.rfind('/');
  // "/name" lies in the root directory itself.
  std::string dir = slash == 0 ? "/" : typed.substr(0, slash);
  const std::string pattern = typed.substr(slash + 1);
  if (dir == "~" || dir.compare(0, 2, "~/") == 0) {
    dir = home + dir.substr(1);
  }
  if (dir.empty() || dir[0] != '/') dir = cwd + "/" + dir;
  char resolved[PATH_MAX];
  result.native_dir = realpath(dir.c_str(), resolved) != nullptr
                          ? std::string(resolved)
                          : normalize_lexically(dir);
  std::string rest;
  const Drive* drive = drives.drive_holding(result.native_dir, &rest);
  if (drive == nullptr) return result;
  result.held = true;
  result.item = std::string(1, drive->letter) + ":\\";
  for (char c : rest) result.item += c == '/' ? '\\' : c;
  if (!rest.empty()) result.item += '\\';
  result.item += pattern;
  return result;
}

bool split_item_path(SearchSettings& s, std::string rest) {
  s.do_pattern = 0;
  s.start_point.clear();
  if (!rest.empty() && rest.back() == ':') rest += '\\';
  const size_t slash = rest.rfind('\\');
  if (slash != std::string::npos) {
    s.start_point = rest.substr(0, slash);
    s.pattern_part = rest.substr(slash + 1);
    if (!s.pattern_part.empty()) fill_pattern_list(s);
    return true;
  }
  if (at(rest, 1) == ':') {
    console_print("ERROR IN SEARCH PARAMETER:\r\n");
    console_print("%s\r\n", rest.c_str());
    console_print("File search parameter does not specify beginning ");
    console_print("search directory.\r\n");
    console_print("BYPASSING THIS SEARCH REQUEST\r\n");
    return false;
  }
  s.pattern_part = rest;
  fill_pattern_list(s);
  return true;
}

}  // namespace jex
