/*
 * Reads a profile once into a two-level map and answers lookups from it. load() empties the map,
 * runs the file through ProfileLines and stores each value under upper-cased names. find()
 * upper-cases its arguments with the same helper, so the two must stay in step.
 */
#include "config/profile_snapshot.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/search_settings.h"
#include "config/profile_lines.h"
#include "platform/read_file.h"

namespace jex {

namespace {

std::string upper_name(std::string_view name) {
  std::string upper(name);
  upper_ascii(upper);
  return upper;
}

std::string reason_of(const ProfileLines& lines) {
  // Tested first because error() is 0 when only the line length stopped the reading.
  if (lines.too_long()) {
    return "line " + std::to_string(lines.line_number()) +
           " is longer than 1 MiB";
  }
  return std::strerror(lines.error());
}

}  // namespace

bool ProfileSnapshot::load(const std::string& file_name, std::string* reason,
                           bool* missing) {
  sections_.clear();
  int error = 0;
  std::unique_ptr<ReadFile> file = open_checked_file(file_name, &error);
  *missing = error == ENOENT || error == ENOTDIR;
  if (file == nullptr) {
    *reason =
        error == kNotRegularFile ? "not a regular file" : std::strerror(error);
    return false;
  }
  ReadFile* source = file.get();
  ProfileLines lines([source](char* buffer, size_t size) {
    const int64_t got = source->read(buffer, size);
    // ProfileLines takes the cause of a failure from errno, so the file's own error is put there.
    if (got < 0) errno = source->error();
    return got;
  });
  std::string line;
  Keys* keys = nullptr;  // the section at hand, when it is the first so named
  while (lines.next(&line)) {
    std::string_view name;
    if (profile_header(line, &name)) {
      // A repeated section is not added, so keys becomes null and its lines are passed over until
      // the next new header.
      auto [at, added] = sections_.try_emplace(upper_name(name));
      keys = added ? &at->second : nullptr;
    } else if (keys != nullptr && profile_key(line, &name)) {
      // try_emplace leaves an existing value alone, so the first line of a key wins.
      keys->try_emplace(upper_name(name), profile_value(line));
    }
  }
  if (!lines.failed()) return true;
  // Values read before the failure are dropped too, so no half-read profile is used.
  sections_.clear();
  *reason = reason_of(lines);
  return false;
}

const std::string* ProfileSnapshot::find(const char* section,
                                         const char* key) const {
  const auto keys = sections_.find(upper_name(section));
  if (keys == sections_.end()) return nullptr;
  const auto value = keys->second.find(upper_name(key));
  return value == keys->second.end() ? nullptr : &value->second;
}

}  // namespace jex
