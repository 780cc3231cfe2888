#ifndef JEX_PLATFORM_LISTING_RECORD_H_
#define JEX_PLATFORM_LISTING_RECORD_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace jex {

// Offsets in a linux_dirent64 record, as getdents64 gives them: d_ino
// (8), d_off (8), d_reclen (2), d_type (1), then the name with its
// terminating NUL.
constexpr size_t kRecordLengthAt = 16;
constexpr size_t kRecordTypeAt = 18;
constexpr size_t kRecordNameAt = 19;

// The length of the record at |record|, padding included.
inline uint16_t record_length(const char* record) {
  uint16_t length;
  memcpy(&length, record + kRecordLengthAt, sizeof length);
  return length;
}

inline bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace jex

#endif  // JEX_PLATFORM_LISTING_RECORD_H_
