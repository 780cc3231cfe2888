#include "run/command_line.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>

#include "config/config_keys.h"
#include "console/console.h"
#include "platform/system.h"
#include "search/entry_filter.h"
#include "search/listing.h"
#include "search/name_patterns.h"

namespace jex {

namespace {

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// The character at |i|, or NUL past the end.
char at(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

std::string rest_from(const std::string& s, size_t i) {
  return i < s.size() ? s.substr(i) : std::string();
}

void toggle(int32_t& flag) { flag ^= 1; }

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

// Options recognised by their full name at the head of the table.
bool apply_text_option(SearchSettings& s, const std::string& arg,
                       const std::string& typed) {
  if (starts_with(arg, "/TEXT=")) {
    take_search_text(s, typed, 6);
  } else if (starts_with(arg, "/LINE#")) {
    s.line_numbers = 1;
  } else if (starts_with(arg, "/CASE")) {
    s.case_sensitive = 1;
  } else if (starts_with(arg, "/REGEXP=")) {
    take_search_text(s, typed, 8);
    s.regexp = 1;
  } else {
    return false;
  }
  return true;
}

// Options told apart by their second and third characters.
bool apply_letter_option(SearchSettings& s, const std::string& arg) {
  const char c2 = at(arg, 1), c3 = at(arg, 2);
  if (c2 == 'T') {
    s.show_totals = 1;
    console_print("Totals will be produced.\r\n");
  } else if (c2 == 'N' && c3 == 'O') {
    s.no_list = 1;
    console_print("File list will not be produced.\r\n");
  } else if (c2 == 'N' && c3 == 'E') {
    toggle(s.search_network);
  } else if (c2 == 'N' && c3 == 'U') {
    s.nul_line_end = 1;
  } else if (c2 == 'C' && c3 == 'D') {
    toggle(s.search_cd);
  } else if (c2 == 'O' && c3 == 'F') {
    s.format_state = 1;
    if (s.debug) console_print("/OF found\n");
    if (arg.size() > 3) take_format(s, arg.substr(3));
  } else if (c2 == 'D') {
    s.dirs_only = 1;
    console_print("Only directories will be listed.\r\n");
  } else if (c2 == '+') {
    s.include_dirs = 1;
    console_print("Directory will also be listed.\r\n");
  } else {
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

bool apply_named_option(SearchSettings& s, const std::string& arg,
                        const std::string& typed) {
  if (starts_with(arg, "/STATS")) {
    s.show_stats = 1;
  } else if (starts_with(arg, "/25")) {
    set_screen_mode(s, 25);
  } else if (starts_with(arg, "/50")) {
    set_screen_mode(s, 50);
  } else if (starts_with(arg, "/PAUSE")) {
    s.pause = 1;
    console_print("Pause on screen full.\r\n");
  } else if (starts_with(arg, "/FILE")) {
    s.list_file_name = rest_from(typed, 5);
    toggle(s.output_to_file);
  } else {
    return false;
  }
  return true;
}

bool apply_size_option(SearchSettings& s, const std::string& arg) {
  const char c2 = at(arg, 1), c3 = at(arg, 2);
  if (c2 != 'S' || (c3 != 'L' && c3 != 'G')) return false;
  const std::string value = rest_from(arg, 3);
  if (c3 == 'L') {
    s.size_max_on = 1;
    s.size_max = read_size(value);
    console_print("Look for files with sizes Less than or Equal to %s.\r\n",
                  value.c_str());
  } else {
    s.size_min_on = 1;
    s.size_min = read_size(value);
    console_print("Look for files with sizes Greater than or Equal to %s.\r\n",
                  value.c_str());
  }
  return true;
}

bool apply_date_option(SearchSettings& s, const std::string& arg) {
  const char c2 = at(arg, 1);
  if (c2 == 'G') {
    parse_date_option(s, arg.c_str());
    console_print(
        "Looking for file with dates Greater or Equal to %d-%d-%d\r\n",
        s.from_month, s.from_day, s.from_year - 1900);
  } else if (c2 == 'L') {
    parse_date_option(s, arg.c_str());
    console_print("Looking for file with dates Less or Equal to %d-%d-%d\r\n",
                  s.to_month, s.to_day, s.to_year - 1900);
  } else if (c2 == '=') {
    parse_date_option(s, arg.c_str());
    console_print("Looking for file with dates Equal to %d-%d-%d\r\n",
                  s.on_month, s.on_day, s.on_year - 1900);
  } else if (c2 == '#') {
    parse_age_option(s, arg.c_str());
    console_print(
        "Looking for file with dates Greater or Equal to %d-%d-%d\r\n",
        s.age_month, s.age_day, s.age_year - 1900);
  } else {
    return false;
  }
  return true;
}

// An option that is no option of ours but names an existing file or
// directory was most likely meant as a path: say how to search it.
void hint_at_path(const std::string& typed) {
  if (!path_exists(typed)) return;
  console_print(
      "%s is no option; to search it, write it after --: "
      "jex -- %s\r\n",
      typed.c_str(), typed.c_str());
}

// The options that carry a value, from /W on, in the table's order.
void apply_value_option(SearchSettings& s, const std::string& arg,
                        const std::string& typed) {
  const char c2 = at(arg, 1), c3 = at(arg, 2);
  if (c2 == 'W') {
    s.weekday_on = 1;
    s.weekday = static_cast<int32_t>(read_decimal(rest_from(arg, 2).c_str()));
  } else if (c2 == 'I' && c3 == 'C') {
    toggle(s.compressed_search);
  } else if (apply_size_option(s, arg)) {
  } else if (c2 == 'Z') {
    parse_attr_option(s, arg.c_str());
    console_print("Looking for files with attrs of %s\r\n",
                  rest_from(arg, 2).c_str());
  } else if (c2 == '!') {
    s.exclude_mask = rest_from(arg, 2);
  } else if (apply_date_option(s, arg)) {
  } else if (starts_with(arg, "/PRE")) {
    s.pre_cmd = rest_from(typed, 4);
  } else if (starts_with(arg, "/POST")) {
    s.post_cmd = rest_from(typed, 5);
  } else {
    // An option this program does not know: ignored.
    hint_at_path(typed);
  }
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

size_t find_end_of_options(const std::vector<std::string>& typed) {
  for (size_t i = 1; i < typed.size(); ++i) {
    if (typed[i] == "--") return i;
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

}  // namespace

bool is_long_option(const std::string& typed) {
  return typed == "--native" || color_option_mode(typed) >= 0;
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
          ((a[1] >= 'A' && a[1] <= 'Z') || (a[1] >= 'a' && a[1] <= 'z'));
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
  end_of_options = find_end_of_options(typed);
  for_each_option_place(typed, [this](size_t i) {
    path_item[i] = typed[i][0] == '/' &&
                   classify_slash_argument(typed[i]) == SlashArgument::path;
    return true;
  });
}

void parse_options(SearchSettings& s, CommandLine& line) {
  for (size_t i = 1; i < line.typed.size(); ++i) {
    if (line.end_of_options != 0 && i >= line.end_of_options) break;
    if (line.path_item[i]) {
      console_print("%s is no option: it is searched as a path.\r\n",
                    console_name(line.typed[i]).c_str());
      continue;
    }
    if (apply_option(s, line.typed[i])) line.format_consumed[i] = true;
  }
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
  if (const int mode = color_option_mode(typed); mode >= 0) {
    s.color_mode = mode;
    return false;
  }
  if (arg[0] != '/') return false;
  if (apply_text_option(s, arg, typed)) return false;
  if (apply_letter_option(s, arg)) return false;
  if (apply_named_option(s, arg, typed)) return false;
  apply_value_option(s, arg, typed);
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
