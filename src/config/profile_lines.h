#ifndef JEX_CONFIG_PROFILE_LINES_H_
#define JEX_CONFIG_PROFILE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace jex {

// The longest line a profile may hold, in bytes (carriage returns not
// counted). A longer one is no configuration anybody wrote: the reading
// stops there rather than holding an endless line in memory.
constexpr size_t kLongestProfileLine = size_t{1} << 20;

// Reads a profile as text, one whole line at a time: carriage returns
// vanish, Ctrl-Z ends the text, and a UTF-8 byte-order mark at the very
// start is skipped.
class ProfileLines {
 public:
  // Reads up to |size| bytes into |buffer|: the count, 0 at the end, -1 on
  // an error (with errno set).
  using Source = std::function<int64_t(char* buffer, size_t size)>;

  // Lines of |source|; a null source has none.
  explicit ProfileLines(Source source) : source_(std::move(source)) {}

  // Reads the next line into |line| (line feed removed). Returns false at
  // the end of the text, after a read error, or at a line longer than
  // kLongestProfileLine.
  bool next(std::string* line);

  // True when reading stopped on an error or a line too long rather than
  // at the end.
  bool failed() const { return error_ != 0 || too_long_; }
  // The errno value of a read that failed; 0 when none did.
  int error() const { return error_; }
  // Reading stopped at a line longer than kLongestProfileLine.
  bool too_long() const { return too_long_; }
  // The number of the line last read or being read, from 1.
  int64_t line_number() const { return line_number_; }

 private:
  // The next byte, or -1 at the end or after an error.
  int get() {
    if (held_ < held_count_) return held_bytes_[held_++];
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }
  bool fill();
  void skip_byte_order_mark();

  Source source_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0, end_ = 0;
  int held_bytes_[3] = {};
  int held_count_ = 0;
  int held_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool too_long_ = false;
  int error_ = 0;
  int64_t line_number_ = 0;
};

// The name of a section header line: after blanks, '[', the name, ']'
// (text after the ']' does not count). False for any other line.
bool profile_header(const std::string& line, std::string_view* name);

// The key of a key line: everything before its first '=', untrimmed.
// False for headers, comments (';' first) and lines without '='.
bool profile_key(const std::string& line, std::string_view* key);

// Whether |text| is the whole of |name|, ASCII letters without regard to
// case.
bool same_profile_name(std::string_view text, const char* name);

// A key line's value: the text after its first '=', with matching quotes
// dropped (after leading blanks, an opening quote up to the last later
// occurrence of the same quote). Any other value stays as it is, blanks
// included.
std::string profile_value(const std::string& line);

}  // namespace jex

#endif  // JEX_CONFIG_PROFILE_LINES_H_
