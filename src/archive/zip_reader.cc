#include "archive/zip_reader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/coding.h"

namespace jex {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// The end record is looked for in windows of this many bytes, walking back
// from the end of the file; a window also sees the first bytes of the one
// searched before it, so a signature split between two windows is found.
constexpr int64_t kWindow = 200;
constexpr int64_t kCarried = 5;
// No window starts further back than this plus one window from the end.
constexpr int64_t kMaxBack = 65000;

constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;  // without its extensible data
constexpr size_t kHeaderBlockSize = 42;  // central header after its signature

// A 32-bit size or offset that says "see the ZIP64 record".
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
// The extra-field block that holds a member's 64-bit sizes.
constexpr uint16_t kZip64ExtraId = 0x0001;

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

// Where the central directory lies, as the end records tell it.
struct Directory {
  uint64_t offset = 0;
  // Offset of the ZIP64 end record, which follows the directory of a ZIP64
  // archive in place of the end record; -1 for an archive without one.
  int64_t zip64_end = -1;
};

// Reads |n| bytes at |offset|; false when they are not all there.
bool read_at(ReadFile* file, int64_t offset, unsigned char* buffer, size_t n) {
  return offset >= 0 && file->seek(offset, SEEK_SET) &&
         read_fully(file, buffer, n) == n;
}

// Looks for the ZIP64 locator right in front of the end record at
// |end_record| and the ZIP64 end record it points to. Every field that the
// end record marks as too small is taken from the ZIP64 record; a field the
// end record holds in full keeps that value. The member count and the
// directory size are not needed: the walk follows the directory from
// signature to signature. An archive without a sound locator and record is
// left as the end record describes it.
void read_zip64_end(ReadFile* file, int64_t end_record, Directory& dir,
                    const unsigned char* record) {
  const int64_t locator_at = end_record - int64_t{kZip64LocatorSize};
  unsigned char locator[kZip64LocatorSize];
  if (!read_at(file, locator_at, locator, sizeof locator) ||
      decode_fixed32(locator) != kZip64LocatorSignature) {
    return;
  }
  const uint64_t zip64_at = decode_fixed64(locator + 8);
  // The ZIP64 end record lies wholly before its locator.
  if (zip64_at > static_cast<uint64_t>(locator_at) ||
      static_cast<uint64_t>(locator_at) - zip64_at < kZip64EndSize) {
    return;
  }
  unsigned char zip64[kZip64EndSize];
  if (!read_at(file, static_cast<int64_t>(zip64_at), zip64, sizeof zip64) ||
      decode_fixed32(zip64) != kZip64EndSignature) {
    return;
  }
  dir.zip64_end = static_cast<int64_t>(zip64_at);
  if (decode_fixed32(record + 16) == kMarker32) {
    dir.offset = decode_fixed64(zip64 + 48);
  }
}

// The 64-bit uncompressed size in the ZIP64 block of the extra field
// |extra|, or |size| when there is none. The block holds the uncompressed
// size first whenever the header's own field is marked.
uint64_t zip64_size(const std::string& extra, uint64_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  for (size_t at = 0; extra.size() - at >= 4;) {
    const uint16_t id = decode_fixed16(p + at);
    const size_t length = decode_fixed16(p + at + 2);
    at += 4;
    if (length > extra.size() - at) break;
    if (id == kZip64ExtraId && length >= 8) return decode_fixed64(p + at);
    at += length;
  }
  return size;
}

// Keeps the part of |stored| after its last '/'; the case is kept and a
// backslash is an ordinary character.
void set_member_name(FileEntry& entry, const std::string& stored) {
  const size_t slash = stored.rfind('/');
  entry.name.assign(stored, slash == std::string::npos ? 0 : slash + 1);
}

// Walks the central directory from the signature at the current position,
// handing each entry to |sink|. Returns 0 when the walk ends at the end
// record (or, in a ZIP64 archive, at its ZIP64 end record), 2 when it stops
// anywhere else.
int walk_central_directory(ReadFile* file, const Directory& dir,
                           const char* archive_path, FileEntry& entry,
                           const MemberSink& sink) {
  unsigned char signature[4];
  if (read_fully(file, signature, 4) < 4 ||
      decode_fixed32(signature) != kCentralSignature) {
    return 2;
  }
  std::string stored;
  std::string extra;
  for (;;) {
    unsigned char block[kHeaderBlockSize];
    if (read_fully(file, block, sizeof block) < sizeof block) return 2;
    // The length is 16 bits, so a name never needs more than 64 KiB.
    stored.resize(decode_fixed16(block + 24));
    if (read_fully(file, stored.data(), stored.size()) < stored.size()) {
      return 2;
    }
    uint64_t size = decode_fixed32(block + 20);
    const size_t extra_length = decode_fixed16(block + 26);
    size_t extra_read = 0;
    if (size == kMarker32) {
      // The true size is in the extra field: read it, as far as it goes.
      extra.resize(extra_length);
      extra_read = read_fully(file, extra.data(), extra.size());
      extra.resize(extra_read);
      size = zip64_size(extra, size);
    }

    set_member_name(entry, stored);
    entry.write_time = decode_fixed16(block + 8);
    entry.write_date = decode_fixed16(block + 10);
    entry.size = size;
    entry.attributes = 0;  // members carry no attribute bits
    entry.loader = nullptr;
    sink(archive_path, entry);

    const int64_t skip = int64_t{decode_fixed16(block + 28)} +
                         static_cast<int64_t>(extra_length - extra_read);
    if (!file->seek(skip, SEEK_CUR)) return 2;
    if (read_fully(file, signature, 4) < 4) return 2;
    const uint32_t next = decode_fixed32(signature);
    if (next == kEndSignature) return 0;
    if (next == kZip64EndSignature && dir.zip64_end >= 0 &&
        file->tell() - 4 == dir.zip64_end) {
      return 0;
    }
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
  if (!read_at(file, end_record, record, sizeof record)) return 2;
  Directory dir;
  dir.offset = decode_fixed32(record + 16);
  read_zip64_end(file, end_record, dir, record);

  if (dir.offset > static_cast<uint64_t>(size) ||
      !file->seek(static_cast<int64_t>(dir.offset), SEEK_SET)) {
    return 2;
  }
  return walk_central_directory(file, dir, archive_path, entry, sink);
}

}  // namespace jex
