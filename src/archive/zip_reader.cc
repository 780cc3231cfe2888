#include "archive/zip_reader.h"

#include <cstdio>
#include <cstring>

#include "archive/coding.h"

namespace jex {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;

// The end record is looked for in windows of this many bytes, walking back
// from the end of the file; a window also sees the first bytes of the one
// searched before it, so a signature split between two windows is found.
constexpr int64_t kWindow = 200;
constexpr int64_t kCarried = 5;
// No window starts further back than this plus one window from the end.
constexpr int64_t kMaxBack = 65000;

constexpr size_t kEndRecordSize = 22;
constexpr size_t kHeaderBlockSize = 42;  // central header after its signature
constexpr size_t kMaxNameLength = 150;

// Finds the end record in the last 65,200 bytes of a file of |size| bytes.
// Returns its offset, or -1 when there is none or a seek fails.
int64_t find_end_record(ReadFile* file, int64_t size) {
  unsigned char buffer[kWindow + kCarried] = {};
  int64_t back = size < kWindow ? size : kWindow;
  const int64_t last = size < kWindow + 1 ? size : kWindow + 1;
  for (;;) {
    memcpy(buffer + kWindow, buffer, kCarried);
    if (!file->seek(size - back, SEEK_SET)) return -1;
    read_fully(file, buffer, kWindow);
    for (int64_t p = 0; p <= last; ++p) {
      if (decode_fixed32(buffer + p) == kEndSignature) return size - back + p;
    }
    if (back == size || back > kMaxBack) return -1;
    back += kWindow;
    if (back > size) back = size;
  }
}

// Keeps the part of |stored| after its last '/'; the case is kept and a
// backslash is an ordinary character.
void set_member_name(FileEntry& entry, const char* stored) {
  const char* slash = strrchr(stored, '/');
  const char* name = slash != nullptr ? slash + 1 : stored;
  entry.name = name;
}

// Walks the central directory from the signature at the current position,
// handing each entry to |sink|. Returns 0 when the walk ends at the end
// record, 2 when it stops anywhere else.
int walk_central_directory(ReadFile* file, const char* archive_path,
                           FileEntry& entry, const MemberSink& sink) {
  unsigned char signature[4];
  if (read_fully(file, signature, 4) < 4 ||
      decode_fixed32(signature) != kCentralSignature) {
    return 2;
  }
  for (;;) {
    unsigned char block[kHeaderBlockSize];
    if (read_fully(file, block, sizeof block) < sizeof block) return 2;
    const size_t name_length = decode_fixed16(block + 24);
    if (name_length > kMaxNameLength) return 2;
    char stored[kMaxNameLength + 1];
    if (read_fully(file, stored, name_length) < name_length) return 2;
    stored[name_length] = '\0';

    set_member_name(entry, stored);
    entry.write_time = decode_fixed16(block + 8);
    entry.write_date = decode_fixed16(block + 10);
    entry.size = decode_fixed32(block + 20);
    entry.attributes = 0;  // members carry no attribute bits
    entry.loader = nullptr;
    sink(archive_path, entry);

    const int64_t skip =
        int64_t{decode_fixed16(block + 26)} + decode_fixed16(block + 28);
    if (!file->seek(skip, SEEK_CUR)) return 2;
    if (read_fully(file, signature, 4) < 4) return 2;
    const uint32_t next = decode_fixed32(signature);
    if (next == kEndSignature) return 0;
    if (next != kCentralSignature) return 2;
  }
}

}  // namespace

int list_zip_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink) {
  if (file == nullptr) return 1;
  if (!file->seek(0, SEEK_END)) return 2;
  const int64_t size = file->tell();

  const int64_t end_record = find_end_record(file, size);
  if (end_record < 0) return 2;
  unsigned char record[kEndRecordSize];
  if (!file->seek(end_record, SEEK_SET) ||
      read_fully(file, record, sizeof record) < sizeof record) {
    return 2;
  }
  const uint32_t directory = decode_fixed32(record + 16);
  if (directory > static_cast<uint64_t>(size) ||
      !file->seek(directory, SEEK_SET)) {
    return 2;
  }
  return walk_central_directory(file, archive_path, entry, sink);
}

}  // namespace jex
