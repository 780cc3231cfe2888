/*
 * Recognises the long options that shape how lines are matched and shown, and stores what they ask
 * for in SearchSettings. apply_line_mode_option sorts out the typed word: plain flags and the
 * patterns file are set on the spot, while options with a number go through count_option and then
 * take_count, which checks the digits before it stores them. long_value does the splitting at '='
 * for both kinds. The patterns file is only named here; the run calls read_pattern_lines for it
 * once the options are parsed.
 */
#include "run/line_mode_options.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "platform/read_file.h"

namespace jex {

namespace {

// The options that take a number of lines, and what each sets.
enum class CountOption { kNone, kMaxCount, kContext, kBefore, kAfter };

CountOption count_option(const std::string& typed, std::string* value) {
  if (long_value(typed, "--max-count", value)) return CountOption::kMaxCount;
  if (long_value(typed, "--context", value)) return CountOption::kContext;
  if (long_value(typed, "--before", value)) return CountOption::kBefore;
  if (long_value(typed, "--after", value)) return CountOption::kAfter;
  return CountOption::kNone;
}

void take_count(SearchSettings& s, const std::string& typed, CountOption option,
                const std::string& value) {
  int64_t n = 0;
  // Eighteen digits reach at most 999999999999999999, which an int64_t holds, so read_digits
  // cannot overflow; nineteen could.
  if (!read_digits(value, 18, &n)) {
    console_print("%s: no number of lines (digits): it is ignored.\r\n",
                  console_name(typed).c_str());
    // Returning here leaves the counts alone: after --context=3, a later --context=x keeps 3.
    s.option_mistake = 1;
    return;
  }
  LineModes& m = s.line_modes;
  switch (option) {
    case CountOption::kMaxCount:
      m.max_count = n;
      break;
    case CountOption::kContext:
      m.before = m.after = n;
      break;
    case CountOption::kBefore:
      m.before = n;
      break;
    case CountOption::kAfter:
      m.after = n;
      break;
    case CountOption::kNone:
      break;
  }
}

}  // namespace

bool long_value(const std::string& typed, const char* name,
                std::string* value) {
  const size_t n = strlen(name);
  // The length test comes first so that typed[n] exists. "--context" alone fails it, "--context="
  // passes with an empty value.
  if (typed.size() <= n || typed.compare(0, n, name) != 0 || typed[n] != '=') {
    return false;
  }
  *value = typed.substr(n + 1);
  return true;
}

bool read_digits(const std::string& value, size_t most, int64_t* n) {
  if (value.empty() || value.size() > most) return false;
  // Built in a local so that |n| keeps its old value when a later character is refused.
  int64_t number = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  *n = number;
  return true;
}

// With a null |s| this only tells whether the word is known: nothing is stored or printed. A known
// option with a bad number still returns true.
bool apply_line_mode_option(SearchSettings* s, const std::string& typed) {
  std::string value;
  if (typed == "--word") {
    if (s != nullptr) s->line_modes.word = true;
  } else if (typed == "--invert") {
    if (s != nullptr) s->line_modes.invert = true;
  } else if (typed == "--full-lines") {
    if (s != nullptr) s->line_modes.full_lines = true;
  } else if (long_value(typed, "--patterns-from", &value)) {
    if (s != nullptr) s->patterns_file = value;
  } else if (const CountOption option = count_option(typed, &value);
             option != CountOption::kNone) {
    if (s != nullptr) take_count(*s, typed, option, value);
  } else {
    return false;
  }
  return true;
}

bool read_pattern_lines(const std::string& path,
                        std::vector<std::string>* lines, std::string* err) {
  lines->clear();
  // Cleared so that an error left by an earlier call is not taken for the reason when the open
  // fails without setting one.
  errno = 0;
  std::unique_ptr<ReadFile> file = open_read_file(path);
  if (file == nullptr) {
    *err = errno != 0 ? strerror(errno) : "Not a regular file";
    return false;
  }
  std::string text;
  char block[65536];
  int64_t got;
  while ((got = file->read(block, sizeof block)) > 0) {
    text.append(block, static_cast<size_t>(got));
  }
  // The loop ends on 0 as well as on a negative count, so the file's own error is asked for too;
  // EIO stands in when it has none.
  if (got < 0 || file->error() != 0) {
    *err = strerror(file->error() != 0 ? file->error() : EIO);
    return false;
  }
  size_t from = 0;
  // "a\r\n\nb\n" gives "a", "" and "b"; |from| is then 6, the size, so the last line feed starts
  // no further phrase.
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(std::move(line));
    from = end + 1;
  }
  return true;
}

}  // namespace jex
