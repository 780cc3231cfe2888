/*
 * Turns a byte source into whole text lines and picks finished lines apart into section names,
 * keys and values. ProfileLines::next takes bytes one at a time through get(), which calls fill()
 * only when the buffer is used up, so a line may span several reads. The free functions keep no
 * state, and the string views they hand out point into the caller's line, so they hold only while
 * that line is unchanged.
 */
#include "config/profile_lines.h"

#include <cerrno>
#include <cstring>

namespace jex {

namespace {

constexpr int kCtrlZ = 0x1A;
constexpr size_t kReadBytes = 64 * 1024;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool profile_header(const std::string& line, std::string_view* name) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] != '[') return false;
  const size_t close = line.find(']', i + 1);
  if (close == std::string::npos) return false;
  *name = std::string_view(line).substr(i + 1, close - i - 1);
  return true;
}

bool profile_key(const std::string& line, std::string_view* key) {
  std::string_view name;
  // Headers are ruled out first, so "[a=b]" names a section and never becomes a key "[a".
  if (profile_header(line, &name)) return false;
  if (!line.empty() && line[0] == ';') return false;
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = std::string_view(line).substr(0, eq);
  return true;
}

bool same_profile_name(std::string_view text, const char* name) {
  // The length check keeps name[i] in bounds and stops "v" from matching "vv".
  if (std::strlen(name) != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (upper(text[i]) != upper(name[i])) return false;
  }
  return true;
}

std::string profile_value(const std::string& line) {
  const std::string value = line.substr(line.find('=') + 1);
  size_t i = 0;
  while (i < value.size() && is_blank(value[i])) ++i;
  if (i < value.size() && (value[i] == '"' || value[i] == '\'')) {
    // For ` "p"q" tail` the opening quote is at 1 and rfind gives 5, so p"q is returned. A lone
    // quote finds itself, close equals i, and the text stays whole.
    const size_t close = value.rfind(value[i]);
    if (close > i) return value.substr(i + 1, close - i - 1);
  }
  return value;
}

bool ProfileLines::fill() {
  if (!source_ || ended_) return false;
  // Made once and never cleared: a small profile touches only the bytes
  // it fills.
  if (!buffer_) buffer_.reset(new char[kReadBytes]);
  int64_t got;
  do {
    got = source_(buffer_.get(), kReadBytes);
  } while (got < 0 && errno == EINTR);
  // A source may fail without setting errno; EIO then keeps failed() true.
  if (got < 0) error_ = errno != 0 ? errno : EIO;
  pos_ = 0;
  end_ = got > 0 ? static_cast<size_t>(got) : 0;
  return end_ > 0;
}

bool ProfileLines::next(std::string* line) {
  line->clear();
  if (ended_) return false;
  if (!started_) {
    started_ = true;
    skip_byte_order_mark();
  }
  ++line_number_;
  bool any = false;
  for (;;) {
    const int c = get();
    // A last line without a line feed still counts: "v=1" at the end returns true once, then
    // false. After a read error the partial line is refused.
    if (c < 0 || c == kCtrlZ) {
      ended_ = true;
      return any && error_ == 0;
    }
    if (c == '\r') continue;
    any = true;
    if (c == '\n') return true;
    if (line->size() == kLongestProfileLine) {
      too_long_ = true;
      ended_ = true;
      return false;
    }
    line->push_back(static_cast<char>(c));
  }
}

// Reads up to three bytes; unless they are the mark, they are held and read
// again as text.
void ProfileLines::skip_byte_order_mark() {
  static const int kMark[] = {0xEF, 0xBB, 0xBF};
  while (held_count_ < 3) {
    const int c = get();
    if (c < 0) break;
    held_bytes_[held_count_++] = c;
    held_ = held_count_;  // not read again while the mark is looked for
    if (c != kMark[held_count_ - 1]) break;
  }
  held_ = 0;
  if (held_count_ == 3) held_count_ = 0;
}

}  // namespace jex
