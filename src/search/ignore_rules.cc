#include "search/ignore_rules.h"

namespace jex {

namespace {

// |line| without its trailing blanks; a blank after a '\' stays.
std::string_view drop_trailing_blanks(std::string_view line) {
  size_t keep = 0;  // the length up to the last byte that is no loose blank
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (line[i] == '\\') {
      if (++i == line.size()) return line;  // a '\' at the very end stays
    }
    keep = i + 1;
  }
  return line.substr(0, keep);
}

}  // namespace

void IgnoreRules::add_lines(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A line ended by "\r\n" ends before the '\r'.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    add_line(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

void IgnoreRules::add_line(std::string_view line) {
  if (line.empty() || line[0] == '#') return;
  line = drop_trailing_blanks(line);
  bool negated = false;
  if (!line.empty() && line[0] == '!') {
    negated = true;
    line.remove_prefix(1);
  }
  bool dir_only = false;
  if (!line.empty() && line.back() == '/') {
    dir_only = true;
    line.remove_suffix(1);
  }
  if (line.empty()) return;
  const bool whole_path = line.find('/') != std::string_view::npos;
  if (line[0] == '/') line.remove_prefix(1);
  lines_.push_back(Line{IgnoreGlob(line), negated, dir_only, whole_path});
}

IgnoreVerdict IgnoreRules::match(std::string_view path, bool is_dir) const {
  const size_t slash = path.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (line->dir_only && !is_dir) continue;
    if (!line->glob.matches(line->whole_path ? path : name)) continue;
    return line->negated ? IgnoreVerdict::kept : IgnoreVerdict::ignored;
  }
  return IgnoreVerdict::none;
}

}  // namespace jex
