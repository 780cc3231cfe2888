#include "config/profile.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/search_settings.h"
#include "config/profile_lines.h"
#include "config/profile_snapshot.h"
#include "platform/file_replacement.h"

namespace jex {

namespace {

// The profile of the run, read once by profile_load: the reads of its
// keys consult it instead of reading the file again for each key.
struct LoadedProfile {
  std::string file_name;
  bool loaded = false;
  ProfileSnapshot snapshot;
};

LoadedProfile& loaded_profile() {
  static LoadedProfile profile;
  return profile;
}

// Looks for |key| in the first section named |section| of |file_name|:
// in the loaded profile when it is that file, else in the file as it is
// now (a file that cannot be read holds no key).
bool find_value(const char* section, const char* key, const char* file_name,
                std::string* value) {
  const LoadedProfile& loaded = loaded_profile();
  const ProfileSnapshot* snapshot = &loaded.snapshot;
  ProfileSnapshot now;
  if (!loaded.loaded || loaded.file_name != file_name) {
    std::string reason;
    bool missing = false;
    if (!now.load(file_name, &reason, &missing)) return false;
    snapshot = &now;
  }
  const std::string* found = snapshot->find(section, key);
  if (found == nullptr) return false;
  *value = *found;
  return true;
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

bool is_header(const std::string& line) {
  std::string_view name;
  return profile_header(line, &name);
}

bool is_section(const std::string& line, const char* section) {
  std::string_view name;
  return profile_header(line, &name) && same_profile_name(name, section);
}

bool is_key_line(const std::string& line, const char* key) {
  std::string_view name;
  return profile_key(line, &name) && same_profile_name(name, key);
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

// The lines of |file|, read with stdio; none when it is null.
ProfileLines lines_of(FILE* file) {
  if (file == nullptr) return ProfileLines(nullptr);
  return ProfileLines([file](char* buffer, size_t size) -> int64_t {
    const size_t got = std::fread(buffer, 1, size, file);
    if (got == 0 && std::ferror(file) != 0) return -1;
    return static_cast<int64_t>(got);
  });
}

}  // namespace

bool profile_load(const char* file_name, std::string* reason, bool* missing) {
  LoadedProfile& loaded = loaded_profile();
  loaded.file_name = file_name;
  loaded.loaded = loaded.snapshot.load(file_name, reason, missing);
  return loaded.loaded;
}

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
  ProfileLines reader = lines_of(copy.in());
  rewrite(reader, copy.out(), section, key, value);
  // A copy cut short by a read or write error would lose lines: keep the
  // old profile then.
  if (reader.failed() || !copy.commit()) return 0;
  // The loaded profile is read again, so that its reads see the new line.
  LoadedProfile& loaded = loaded_profile();
  if (loaded.loaded && loaded.file_name == file_name) {
    std::string reason;
    bool missing = false;
    profile_load(file_name, &reason, &missing);
  }
  return static_cast<int>(std::strlen(value));
}

}  // namespace jex
