#include "archive/zip_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "archive/coding.h"

namespace jex {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

constexpr size_t kEndRecordSize = 22;
// The end record is followed by at most this much archive comment, so it
// starts no further back than kEndRecordSize + kMaxComment from the end.
constexpr int64_t kMaxComment = 65535;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;       // without its extensible data
constexpr size_t kHeaderBlockSize = 42;    // central header after its signature
constexpr uint64_t kLocalHeaderSize = 30;  // without its name and extra field

// A 32-bit size or offset that says "see the ZIP64 record".
constexpr uint32_t kMarker32 = 0xFFFFFFFF;
// The extra-field block that holds a member's 64-bit sizes and offset.
constexpr uint16_t kZip64ExtraId = 0x0001;

// Where the central directory lies, as the end records tell it.
struct Directory {
  uint64_t offset = 0;
  // The directory's size in bytes, from the same record as the offset.
  uint64_t size = 0;
  // Offset of the ZIP64 end record, which follows the directory of a ZIP64
  // archive in place of the end record; -1 for an archive without one.
  int64_t zip64_end = -1;
  // What to add to every offset the archive stores: the length of data put
  // in front of the archive after it was written (a self-extracting stub).
  int64_t shift = 0;
};

// Reads |n| bytes at |offset|; false when they are not all there.
bool read_at(ReadFile* file, int64_t offset, unsigned char* buffer, size_t n) {
  return offset >= 0 && file->seek(offset, SEEK_SET) &&
         read_fully(file, buffer, n) == n;
}

// Looks for the ZIP64 locator right in front of the end record at
// |end_record| and the ZIP64 end record it points to; the record is also
// looked for right in front of the locator, where it stands when data was
// put in front of the archive (|dir|.shift then tells how much). Every
// field that the end record marks as too small is taken from the ZIP64
// record; a field the end record holds in full keeps that value. An
// archive without a sound locator and record is left as the end record
// describes it.
void read_zip64_end(ReadFile* file, int64_t end_record, Directory& dir,
                    const unsigned char* record) {
  const int64_t locator_at = end_record - int64_t{kZip64LocatorSize};
  unsigned char locator[kZip64LocatorSize];
  if (!read_at(file, locator_at, locator, sizeof locator) ||
      decode_fixed32(locator) != kZip64LocatorSignature) {
    return;
  }
  const uint64_t stated = decode_fixed64(locator + 8);
  const int64_t adjacent = locator_at - int64_t{kZip64EndSize};
  unsigned char zip64[kZip64EndSize];
  int64_t zip64_at = -1;
  // The ZIP64 end record lies wholly before its locator.
  if (stated <= static_cast<uint64_t>(locator_at) &&
      static_cast<uint64_t>(locator_at) - stated >= kZip64EndSize &&
      read_at(file, static_cast<int64_t>(stated), zip64, sizeof zip64) &&
      decode_fixed32(zip64) == kZip64EndSignature) {
    zip64_at = static_cast<int64_t>(stated);
  } else if (read_at(file, adjacent, zip64, sizeof zip64) &&
             decode_fixed32(zip64) == kZip64EndSignature &&
             stated < static_cast<uint64_t>(adjacent)) {
    zip64_at = adjacent;
    dir.shift = adjacent - static_cast<int64_t>(stated);
  } else {
    return;
  }
  dir.zip64_end = zip64_at;
  if (decode_fixed32(record + 12) == kMarker32) {
    dir.size = decode_fixed64(zip64 + 40);
  }
  if (decode_fixed32(record + 16) == kMarker32) {
    dir.offset = decode_fixed64(zip64 + 48);
  }
}

// True when a central header starts at |offset|, or, for an archive
// without members, when the directory is empty and ends at |end|.
bool directory_at(ReadFile* file, uint64_t offset, uint64_t size, int64_t end) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
  unsigned char signature[4];
  if (read_at(file, static_cast<int64_t>(offset), signature, 4) &&
      decode_fixed32(signature) == kCentralSignature) {
    return true;
  }
  return size == 0 && offset == static_cast<uint64_t>(end);
}

// Reads the end record at |at| and the ZIP64 records in front of it, and
// tells whether the central directory is where they say, or where they
// would say if the archive had not been moved back by data put in front
// of it (the directory then ends right where the records begin).
bool read_directory(ReadFile* file, int64_t at, Directory& dir) {
  unsigned char record[kEndRecordSize];
  if (!read_at(file, at, record, sizeof record)) return false;
  dir = Directory();
  dir.offset = decode_fixed32(record + 16);
  dir.size = decode_fixed32(record + 12);
  read_zip64_end(file, at, dir, record);
  const int64_t end = dir.zip64_end >= 0 ? dir.zip64_end : at;
  if (dir.shift == 0 && directory_at(file, dir.offset, dir.size, end)) {
    return true;
  }
  // The directory ends where the records begin: its true start is then
  // known from its size, and the distance from the stated start is the
  // length of what was put in front. An empty directory shows nothing.
  if (dir.size == 0 || dir.size > static_cast<uint64_t>(end)) return false;
  const int64_t start = end - static_cast<int64_t>(dir.size);
  if (dir.shift == 0) {
    if (static_cast<uint64_t>(start) <= dir.offset) return false;
    dir.shift = start - static_cast<int64_t>(dir.offset);
  } else if (static_cast<uint64_t>(start) !=
             dir.offset + static_cast<uint64_t>(dir.shift)) {
    return false;
  }
  dir.offset = static_cast<uint64_t>(start);
  return directory_at(file, dir.offset, dir.size, end);
}

// Finds the end record among the last kEndRecordSize + kMaxComment bytes of
// a file of |size| bytes and reads where the directory lies. Of several
// records (an inner archive stored whole, a comment that holds the
// signature) the one nearest the end of the file whose directory is found
// wins. Returns false when there is none.
bool find_directory(ReadFile* file, int64_t size, Directory& dir) {
  if (size < static_cast<int64_t>(kEndRecordSize)) return false;
  const int64_t back = std::min<int64_t>(size, kEndRecordSize + kMaxComment);
  std::vector<unsigned char> tail(static_cast<size_t>(back));
  if (!read_at(file, size - back, tail.data(), tail.size())) return false;
  for (int64_t p = back - int64_t{kEndRecordSize}; p >= 0; --p) {
    if (tail[p] == 'P' && decode_fixed32(&tail[p]) == kEndSignature &&
        read_directory(file, size - back + p, dir)) {
      return true;
    }
  }
  return false;
}

// The 64-bit values of a member that its central header marks as held in
// the ZIP64 block of its extra field.
struct Wide {
  uint64_t size;
  uint64_t place;
  uint64_t compressed = 0;
};

// Replaces the marked fields of |wide| by those of the ZIP64 block of the
// extra field |extra|. The block holds, in this order, the uncompressed
// size, the compressed size and the local header offset, each only when
// the header's own field is marked; a block too short for a field leaves
// it as it is.
void read_zip64_extra(const std::string& extra, bool size_marked,
                      bool compressed_marked, bool place_marked, Wide& wide) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  for (size_t at = 0; extra.size() - at >= 4;) {
    const uint16_t id = decode_fixed16(p + at);
    const size_t length = decode_fixed16(p + at + 2);
    at += 4;
    if (length > extra.size() - at) return;
    if (id == kZip64ExtraId) {
      size_t field = 0;
      if (size_marked && length - field >= 8) {
        wide.size = decode_fixed64(p + at + field);
        field += 8;
      }
      if (compressed_marked && length - field >= 8) {
        wide.compressed = decode_fixed64(p + at + field);
        field += 8;
      }
      if (place_marked && length - field >= 8) {
        wide.place = decode_fixed64(p + at + field);
      }
      return;
    }
    at += length;
  }
}

// Fills the name fields of |entry| from the stored name |stored|: the
// whole of it, and the part after its last '/' (the case is kept and a
// backslash is an ordinary character). A directory member, stored with a
// final '/', takes the part before that '/' and the directory bit.
void set_member_name(FileEntry& entry, const std::string& stored) {
  entry.member_path = stored;
  size_t end = stored.size();
  entry.attributes = 0;  // members carry no attribute bits but this one
  if (end > 0 && stored[end - 1] == '/') {
    entry.attributes = kAttrDirectory;
    --end;
  }
  const size_t slash =
      end == 0 ? std::string::npos : stored.rfind('/', end - 1);
  const size_t begin = slash == std::string::npos ? 0 : slash + 1;
  entry.name.assign(stored, begin, end - begin);
}

// The stretch of the archive that a member's local header and data take
// at least: the header with the member's name, and the compressed data.
struct Span {
  uint64_t start;
  uint64_t end;
};

// Receives each central header's entry and the span of its member.
using HeaderSink = std::function<void(FileEntry&, const Span&)>;

// Walks the central directory from the signature at the current position,
// handing each entry to |sink|. Returns 0 when the walk ends at the end
// record (or, in a ZIP64 archive, at its ZIP64 end record), 2 when it stops
// anywhere else.
int walk_central_directory(ReadFile* file, const Directory& dir,
                           FileEntry& entry, const HeaderSink& sink) {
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
    Wide wide = {decode_fixed32(block + 20), decode_fixed32(block + 38),
                 decode_fixed32(block + 16)};
    const bool size_marked = wide.size == kMarker32;
    const bool compressed_marked = decode_fixed32(block + 16) == kMarker32;
    const bool place_marked = wide.place == kMarker32;
    const size_t extra_length = decode_fixed16(block + 26);
    size_t extra_read = 0;
    if (size_marked || place_marked || compressed_marked) {
      // The true values are in the extra field: read it, as far as it goes.
      extra.resize(extra_length);
      extra_read = read_fully(file, extra.data(), extra.size());
      extra.resize(extra_read);
      read_zip64_extra(extra, size_marked, compressed_marked, place_marked,
                       wide);
    }

    set_member_name(entry, stored);
    entry.write_time = decode_fixed16(block + 8);
    entry.write_date = decode_fixed16(block + 10);
    entry.size = wide.size;
    entry.member_place = wide.place + static_cast<uint64_t>(dir.shift);
    entry.member_content = nullptr;
    entry.loader = nullptr;
    const uint64_t header = kLocalHeaderSize + stored.size();
    const Span span = {entry.member_place,
                       entry.member_place + header + wide.compressed};
    sink(entry, span);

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

// Whether the members' spans add up to more than the |size| bytes of the
// archive, which only members that share their stored bytes can: each
// would decode the shared stretch anew.
bool spans_overlap(const std::vector<Span>& spans, uint64_t size) {
  uint64_t total = 0;
  for (const Span& span : spans) {
    if (span.end < span.start) return true;
    total += span.end - span.start;
    if (total > size) return true;
  }
  return false;
}

}  // namespace

int list_zip_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink) {
  if (file == nullptr) return 1;
  if (!file->seek(0, SEEK_END)) return 2;
  const int64_t size = file->tell();

  Directory dir;
  if (!find_directory(file, size, dir)) return 2;
  // A first walk takes the members' spans: where they overlap, one stored
  // stretch would be decoded for each member that names it.
  std::vector<Span> spans;
  if (!file->seek(static_cast<int64_t>(dir.offset), SEEK_SET)) return 2;
  const int first = walk_central_directory(
      file, dir, entry,
      [&spans](FileEntry&, const Span& span) { spans.push_back(span); });
  if (spans_overlap(spans, static_cast<uint64_t>(size))) return 3;
  if (!file->seek(static_cast<int64_t>(dir.offset), SEEK_SET)) return 2;
  const int second = walk_central_directory(
      file, dir, entry, [&sink, archive_path](FileEntry& member, const Span&) {
        sink(archive_path, member);
      });
  return first != 0 ? first : second;
}

}  // namespace jex
