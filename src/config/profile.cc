#include "config/profile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/search_settings.h"
#include "platform/file_replacement.h"

namespace jex {

namespace {

constexpr int kCtrlZ = 0x1A;

// Reads a profile as text, one whole line at a time, however long:
// carriage returns vanish, Ctrl-Z ends the text, and a UTF-8 byte-order
// mark at the very start is skipped.
class ProfileLines {
 public:
  explicit ProfileLines(FILE* file) : file_(file) {}

  // Reads the next line into |line| (line feed removed). Returns false at
  // the end of the text.
  bool next(std::string* line) {
    line->clear();
    if (file_ == nullptr || ended_) return false;
    if (!started_) {
      started_ = true;
      skip_byte_order_mark();
    }
    bool any = false;
    for (;;) {
      int c = get();
      if (c == EOF || c == kCtrlZ) {
        ended_ = true;
        return any;
      }
      if (c == '\r') continue;
      any = true;
      if (c == '\n') return true;
      line->push_back(static_cast<char>(c));
    }
  }

  // True when reading stopped on an error rather than at the end.
  bool failed() const { return file_ != nullptr && ferror(file_) != 0; }

 private:
  int get() {
    if (held_ < held_count_) return held_bytes_[held_++];
    return getc(file_);
  }

  // Reads up to three bytes; unless they are the mark, they are held and
  // read again as text.
  void skip_byte_order_mark() {
    static const int kMark[] = {0xEF, 0xBB, 0xBF};
    while (held_count_ < 3) {
      const int c = getc(file_);
      if (c == EOF) break;
      held_bytes_[held_count_++] = c;
      if (c != kMark[held_count_ - 1]) return;
    }
    if (held_count_ == 3) held_count_ = 0;
  }

  int held_bytes_[3] = {};
  int held_count_ = 0;
  int held_ = 0;
  FILE* file_;
  bool started_ = false;
  bool ended_ = false;
};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

// Compares |text| of |length| characters with the whole of |name|, the
// ASCII letters without regard to case.
bool same_name(const char* text, size_t length, const char* name) {
  if (std::strlen(name) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    char a = text[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

// Finds the name of a section header line. Returns false for other lines.
bool header_name(const std::string& line, const char** name, size_t* length) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  if (i == line.size() || line[i] != '[') return false;
  size_t close = line.find(']', i + 1);
  if (close == std::string::npos) return false;
  *name = line.data() + i + 1;
  *length = close - i - 1;
  return true;
}

bool is_header(const std::string& line) {
  const char* name;
  size_t length;
  return header_name(line, &name, &length);
}

bool is_section(const std::string& line, const char* section) {
  const char* name;
  size_t length;
  return header_name(line, &name, &length) && same_name(name, length, section);
}

// A key line whose key (everything before the first '=', untrimmed) is
// |key|. Headers and comments never count.
bool is_key_line(const std::string& line, const char* key) {
  if (is_header(line)) return false;
  if (!line.empty() && line[0] == ';') return false;
  size_t eq = line.find('=');
  return eq != std::string::npos && same_name(line.data(), eq, key);
}

// Drops matching quotes around a value: after leading white space, an
// opening quote and the last later occurrence of the same quote. Any other
// value stays as it was, blanks included.
std::string unquote(const std::string& value) {
  size_t i = 0;
  while (i < value.size() && is_blank(value[i])) ++i;
  if (i < value.size() && (value[i] == '"' || value[i] == '\'')) {
    size_t close = value.rfind(value[i]);
    if (close > i) return value.substr(i + 1, close - i - 1);
  }
  return value;
}

// Copies at most |buffer_size| - 1 characters of |text| (up to its first
// NUL) into |buffer| and terminates it. Returns the length copied.
int put_text(const char* text, char* buffer, int buffer_size) {
  size_t room = static_cast<size_t>(buffer_size) - 1;
  size_t n = 0;
  while (n < room && text[n] != '\0') {
    buffer[n] = text[n];
    ++n;
  }
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Looks for |key| in the first section named |section| of |file_name|.
bool find_value(const char* section, const char* key, const char* file_name,
                std::string* value) {
  FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) return false;
  ProfileLines reader(file);
  std::string line;
  bool in_section = false;
  bool found = false;
  while (!found && reader.next(&line)) {
    if (!in_section) {
      in_section = is_section(line, section);
    } else if (is_header(line)) {
      break;
    } else if (is_key_line(line, key)) {
      *value = unquote(line.substr(line.find('=') + 1));
      found = true;
    }
  }
  std::fclose(file);
  return found;
}

void put_line(FILE* out, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputs("\r\n", out);
}

void put_key_line(FILE* out, const char* key, const char* value) {
  put_line(out, std::string(key) + "=" + value);
}

// Copies the profile to |out| with the key line for |key| set to |value|:
// in place of the first matching key line of the first matching section,
// else as the last line of that section, else in a new section at the end.
void rewrite(ProfileLines& reader, FILE* out, const char* section,
             const char* key, const char* value) {
  std::string line;
  bool found = false;
  while (!found && reader.next(&line)) {
    put_line(out, line);
    found = is_section(line, section);
  }
  if (!found) {
    put_line(out, std::string("[") + section + "]");
    put_key_line(out, key, value);
    return;
  }
  bool at_header = false;
  while (reader.next(&line)) {
    if (is_header(line)) {
      at_header = true;
      break;
    }
    if (is_key_line(line, key)) break;
    put_line(out, line);
  }
  put_key_line(out, key, value);
  if (at_header) put_line(out, line);
  while (reader.next(&line)) put_line(out, line);
}

}  // namespace

int profile_read_string(const char* section, const char* key,
                        const char* default_value, char* buffer,
                        int buffer_size, const char* file_name) {
  if (buffer == nullptr || buffer_size < 1) return 0;
  if (section != nullptr && key != nullptr && file_name != nullptr) {
    std::string value;
    if (find_value(section, key, file_name, &value)) {
      return put_text(value.c_str(), buffer, buffer_size);
    }
  }
  return put_text(default_value != nullptr ? default_value : "", buffer,
                  buffer_size);
}

std::string profile_read_text(const char* section, const char* key,
                              const char* default_value,
                              const char* file_name) {
  std::string value;
  if (section != nullptr && key != nullptr && file_name != nullptr &&
      find_value(section, key, file_name, &value)) {
    // Like the buffered read, the value ends at a zero byte.
    return std::string(value.c_str());
  }
  return default_value != nullptr ? default_value : "";
}

int profile_read_int(const char* section, const char* key, int default_value,
                     const char* file_name) {
  char default_text[16];
  std::snprintf(default_text, sizeof default_text, "%d", default_value);
  const std::string text =
      profile_read_text(section, key, default_text, file_name);
  int64_t value = read_decimal(text.c_str());
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int profile_write_string(const char* section, const char* key,
                         const char* value, const char* file_name) {
  if (section == nullptr || key == nullptr || value == nullptr ||
      file_name == nullptr) {
    return 0;
  }
  FileReplacement copy;
  if (!copy.begin(file_name)) return 0;
  ProfileLines reader(copy.in());
  rewrite(reader, copy.out(), section, key, value);
  // A copy cut short by a read or write error would lose lines: keep the
  // old profile then.
  if (reader.failed() || !copy.commit()) return 0;
  return static_cast<int>(std::strlen(value));
}

}  // namespace jex
