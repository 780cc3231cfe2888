#include "config/config_keys.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/profile.h"
#include "console/console.h"
#include "platform/system.h"
#include "search/listing.h"

namespace jex {

namespace {

// What a missing file, section or key reads as; a value written as NULL,
// in any case, means the same.
constexpr char kAbsent[] = "NULL";

// Reads a text key as typed. Returns false when it counts as absent.
bool read_text_key(const SearchSettings& s, const char* section,
                   const char* key, std::string* value) {
  *value = profile_read_text(section, key, kAbsent, s.profile_path.c_str());
  std::string upper = *value;
  upper_ascii(upper);
  return upper != kAbsent;
}

// Reads a text key that is used upper-cased. Returns false when absent.
bool read_upper_key(const SearchSettings& s, const char* section,
                    const char* key, std::string* value) {
  if (!read_text_key(s, section, key, value)) return false;
  upper_ascii(*value);
  return true;
}

void read_output_line(SearchSettings& s) {
  std::string value;
  if (read_upper_key(s, "display-format", "output-line", &value)) {
    s.out_format = value;
    prepare_format(s);
    s.format_state = 2;
  } else {
    s.out_format.clear();
    s.format_state = 0;
  }
}

// Commands keep the case they were typed in: on a file system that tells
// case apart, upper-casing would name another program or file.
void read_command(SearchSettings& s, const char* key, std::string* command) {
  std::string value;
  if (!read_text_key(s, "user-exits", key, &value)) value.clear();
  *command = value;
}

void read_default_drives(SearchSettings& s) {
  std::string value;
  if (!read_upper_key(s, "defaults", "default-drives", &value)) value.clear();
  s.default_drives = value;
}

// The listing file name keeps its case, like the commands.
void read_output_file(SearchSettings& s) {
  std::string value;
  if (read_text_key(s, "defaults", "output-file", &value)) {
    // "~/" stands for the home directory, as in [drives].
    s.list_file_name = expand_home(value);
    s.output_to_file = 1;
  } else {
    s.list_file_name.clear();
  }
}

int read_number_key(const SearchSettings& s, const char* key) {
  return profile_read_int("defaults", key, 0, s.profile_path.c_str());
}

// The [display-format] keys of this port: native-paths= (a yes/no word)
// and color= (a colour mode). A value that means nothing keeps the default.
void read_display_keys(SearchSettings& s) {
  std::string value;
  if (read_text_key(s, "display-format", "native-paths", &value)) {
    const int yes = parse_yes_no(value);
    if (yes >= 0) s.native_paths = yes;
  }
  if (read_text_key(s, "display-format", "color", &value)) {
    const int mode = parse_color_mode(value);
    if (mode >= 0) s.color_mode = mode;
  }
}

// The yes/no words under [defaults]: show-errors= (each directory of the
// walk that cannot be read gets a console line of its own), brief= (the
// console leaves out the lines that announce drives and confirm options),
// search-here= (items without a drive or a '/' search the working
// directory), progress= (a progress line on a terminal) and ignore-vcs=
// (the walk honours ignore files). A word that means nothing keeps the
// default.
void read_yes_no_keys(SearchSettings& s) {
  const struct {
    const char* key;
    int32_t* field;
  } kKeys[] = {
      {"show-errors", &s.show_errors}, {"brief", &s.brief},
      {"search-here", &s.search_here}, {"progress", &s.progress},
      {"ignore-vcs", &s.ignore_vcs},
  };
  for (const auto& k : kKeys) {
    std::string value;
    if (!read_text_key(s, "defaults", k.key, &value)) continue;
    const int yes = parse_yes_no(value);
    if (yes >= 0) *k.field = yes;
  }
}

// archive-depth= under [defaults]: how many levels of archives inside
// archives /IC opens, 1 or more, as --archive-depth. Anything else is said
// and keeps the default.
void read_archive_depth_key(SearchSettings& s) {
  std::string value;
  if (!read_text_key(s, "defaults", "archive-depth", &value)) return;
  int64_t depth = 0;
  bool digits = !value.empty() && value.size() <= 9;
  for (const char c : value) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) depth = depth * 10 + (c - '0');
  }
  if (digits && depth >= 1) {
    s.archive_depth = static_cast<int32_t>(depth);
    return;
  }
  console_print(
      "archive-depth=%s is no archive depth (1 or more): it is "
      "ignored.\r\n",
      value.c_str());
}

bool equal_ignoring_case(const std::string& a, const char* b) {
  std::string upper_a = a, upper_b = b;
  upper_ascii(upper_a);
  upper_ascii(upper_b);
  return upper_a == upper_b;
}

}  // namespace

int parse_yes_no(const std::string& value) {
  for (const char* yes : {"yes", "true", "on", "1"}) {
    if (equal_ignoring_case(value, yes)) return 1;
  }
  for (const char* no : {"no", "false", "off", "0"}) {
    if (equal_ignoring_case(value, no)) return 0;
  }
  return -1;
}

int parse_color_mode(const std::string& value) {
  for (const char* never : {"never", "no", "none"}) {
    if (equal_ignoring_case(value, never)) return 0;
  }
  for (const char* automatic : {"auto", "tty", "if-tty"}) {
    if (equal_ignoring_case(value, automatic)) return 1;
  }
  for (const char* always : {"always", "yes", "force"}) {
    if (equal_ignoring_case(value, always)) return 2;
  }
  return -1;
}

bool find_profile(const std::string& program_dir, std::string* path,
                  std::string* err) {
  path->clear();
  std::vector<std::string> candidates;
  const char* named = getenv("JEX_INI");
  const bool has_named = named != nullptr && *named != '\0';
  if (has_named) candidates.push_back(named);
  if (!program_dir.empty()) candidates.push_back(program_dir + "jex.ini");
  const char* xdg = getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    candidates.push_back(std::string(xdg) + "/jex/jex.ini");
  } else {
    candidates.push_back(expand_home("~/.config/jex/jex.ini"));
  }
  candidates.push_back("/etc/jex.ini");
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& candidate = candidates[i];
    const bool searched = i > 0 || !has_named;
    // Without a home directory the place below it is unknown.
    if (searched && candidate.compare(0, 2, "~/") == 0) continue;
    std::string reason;
    bool missing = false;
    if (profile_load(candidate.c_str(), &reason, &missing)) {
      *path = candidate;
      return true;
    }
    if (missing && searched) continue;
    *err = "Profile " + candidate + " cannot be read: " + reason;
    return false;
  }
  return true;
}

std::vector<DriveSetting> read_drive_keys(const std::string& profile_path) {
  std::vector<DriveSetting> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char key[2] = {letter, '\0'};
    std::string value =
        profile_read_text("drives", key, "", profile_path.c_str());
    if (!value.empty()) drives.push_back({letter, value});
  }
  return drives;
}

void read_config_keys(SearchSettings& s) {
  read_output_line(s);
  read_command(s, "pre-cmd", &s.pre_cmd);
  read_command(s, "post-cmd", &s.post_cmd);
  read_default_drives(s);
  read_output_file(s);
  s.search_network = read_number_key(s, "network-drives");
  s.search_cd = read_number_key(s, "cd-drives");
  s.compressed_search = read_number_key(s, "compressed-search");
  s.threads = 0;
  const std::string threads =
      profile_read_text("defaults", "threads", "", s.profile_path.c_str());
  if (!threads.empty()) take_thread_count(&s.threads, "threads=", threads);
  s.io_threads = kDefaultIoThreads;
  const std::string io_threads =
      profile_read_text("defaults", "io-threads", "", s.profile_path.c_str());
  if (!io_threads.empty()) {
    take_thread_count(&s.io_threads, "io-threads=", io_threads);
  }
  read_display_keys(s);
  read_yes_no_keys(s);
  read_archive_depth_key(s);
}

bool parse_thread_count(const std::string& text, int32_t* threads) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return false;
  const size_t end = text.find_last_not_of(" \t") + 1;
  uint64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > static_cast<uint64_t>(kMostThreads)) return false;
  }
  if (value < 1) return false;
  *threads = static_cast<int32_t>(value);
  return true;
}

void take_thread_count(int32_t* threads, const char* origin,
                       const std::string& text) {
  if (parse_thread_count(text, threads)) return;
  console_print("%s%s is no thread count from 1 to %d: it is ignored.\r\n",
                origin, text.c_str(), kMostThreads);
}

}  // namespace jex
