#include "archive/lzh_reader.h"

#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "archive/coding.h"
#include "base/search_settings.h"
#include "platform/directory.h"

namespace jex {
namespace {

constexpr size_t kBaseHeaderSize = 21;
constexpr size_t kExtendedChunk = 4096;
// What a level-0 header holds besides its name: the base header, the name
// length and the CRC. Unix archivers append an extended area after these,
// counted in the header size.
constexpr int64_t kLevel0Fixed = kBaseHeaderSize + 1 + 2;
// What a level-2 header holds besides its extended headers: the base
// header, the CRC, the OS identifier and the size of the first extended
// header.
constexpr int64_t kLevel2Fixed = kBaseHeaderSize + 5;

// Extended header types that the listing reads; the others are passed
// over by their size.
constexpr unsigned kFileNameType = 1;
constexpr unsigned kDirectoryType = 2;

// Results of one header.
enum Step { kNext = -1, kEnd = 0, kBadHeader = 1, kSeekFailed = 2 };

// The path of a member, built from pieces as the headers give them: a
// stored name (in the base header or a file-name extended header, the
// latest one counting) and the directory names of directory extended
// headers, which go in front of it in whatever order the headers stand (a
// later one in front of an earlier one). A zero byte ends each piece.
// Backslashes, and the 0xFF bytes of a directory name, separate the
// components; a '/' is an ordinary character of the name.
class MemberPath {
 public:
  // Starts a new stored name (a file-name extended header).
  void reset_name() {
    name_.clear();
    name_ended_ = false;
  }

  // Adds the next bytes of the stored name.
  void feed_name(const unsigned char* bytes, size_t n) {
    append(bytes, n, 0, name_, name_ended_);
  }

  // Adds the next bytes of a directory name to |piece|.
  static void feed_directory(const unsigned char* bytes, size_t n,
                             std::string& piece, bool& ended) {
    append(bytes, n, 0xFF, piece, ended);
  }

  // Puts the directory name |piece| in front of the directories met so far.
  // The pieces are joined only when the path is stored, so that a long
  // chain of directory headers costs no more than its length.
  void prepend_directory(std::string piece) {
    directories_.push_back(std::move(piece));
  }

  // Fills member_path (the separators turned into '/', the case kept) and
  // name (after the last separator, upper case) of |entry|. A directory
  // member keeps the part before a final separator as its name.
  void store(FileEntry& entry, bool is_directory) const {
    std::string& path = entry.member_path;
    path.clear();
    for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) {
      path += *it;
    }
    path += name_;
    size_t end = path.size();
    if (is_directory) {
      while (end > 0 && path[end - 1] == kSeparator) --end;
    }
    const size_t last =
        end == 0 ? std::string::npos : path.rfind(kSeparator, end - 1);
    const size_t begin = last == std::string::npos ? 0 : last + 1;
    entry.name.assign(path, begin, end - begin);
    upper_ascii(entry.name);
    for (char& c : path) {
      if (c == kSeparator) c = '/';
    }
  }

 private:
  static constexpr char kSeparator = '\\';

  // Appends |bytes| to |piece| up to its zero byte, turning |separator|
  // (0xFF for a directory name, none for a stored name) into a backslash.
  static void append(const unsigned char* bytes, size_t n, int separator,
                     std::string& piece, bool& ended) {
    for (size_t i = 0; i < n && !ended; ++i) {
      if (bytes[i] == '\0') {
        ended = true;
      } else {
        piece.push_back(bytes[i] == separator ? kSeparator
                                              : static_cast<char>(bytes[i]));
      }
    }
  }

  std::string name_;
  // Directory names in the order met; the latest goes in front.
  std::vector<std::string> directories_;
  bool name_ended_ = false;
};

// Reads a level-0 or level-1 stored name (length byte, then the name).
// Returns the stored length, or -1 when the name is cut short.
int read_stored_name(ReadFile* file, MemberPath& path) {
  unsigned char length;
  unsigned char bytes[255];
  if (read_fully(file, &length, 1) < 1) return -1;
  if (read_fully(file, bytes, length) < length) return -1;
  path.feed_name(bytes, length);
  return length;
}

// Reads the data of one extended header of |type|, |size| - 3 bytes, in
// pieces, applying the file-name and directory-name types; every other
// type is passed over by its size.
bool read_extended_data(ReadFile* file, unsigned type, size_t size,
                        MemberPath& path) {
  unsigned char chunk[kExtendedChunk];
  std::string directory;
  bool directory_ended = false;
  if (type == kFileNameType) path.reset_name();
  for (size_t left = size - 3; left > 0;) {
    const size_t n = left < sizeof chunk ? left : sizeof chunk;
    if (read_fully(file, chunk, n) < n) return false;
    if (type == kFileNameType) path.feed_name(chunk, n);
    if (type == kDirectoryType) {
      MemberPath::feed_directory(chunk, n, directory, directory_ended);
    }
    left -= n;
  }
  if (type == kDirectoryType) path.prepend_directory(std::move(directory));
  return true;
}

// Reads the chain of extended headers that starts with the size |size|,
// adding the size of each to |chain|. Returns kNext, or kBadHeader.
int read_extended_headers(ReadFile* file, size_t size, MemberPath& path,
                          int64_t& chain) {
  while (size != 0) {
    chain += static_cast<int64_t>(size);
    // A header needs its type byte and the size of the next one.
    if (size < 3) return kBadHeader;
    unsigned char type;
    if (read_fully(file, &type, 1) < 1) return kBadHeader;
    if (!read_extended_data(file, type, size, path)) return kBadHeader;
    unsigned char next[2];
    if (read_fully(file, next, 2) < 2) return kBadHeader;
    size = decode_fixed16(next);
  }
  return kNext;
}

// Reads what follows the base header |base| up to the member's data, and
// adds to |distance| what lies between the fields read and the data: at
// level 0 the extended area that Unix archivers append, at level 2 the
// padding of a header; both are counted by the header's own size field.
// At level 1 the compressed size counts the extended headers, so their
// sizes are taken off |distance|.
int read_header_rest(ReadFile* file, const unsigned char* base,
                     MemberPath& path, int64_t& distance) {
  const int level = base[20];
  if (level == 0) {
    const int name_length = read_stored_name(file, path);
    unsigned char crc[2];
    if (name_length < 0 || read_fully(file, crc, 2) < 2) return kBadHeader;
    // The size byte counts the header from its third byte on.
    const int64_t extended = int64_t{base[0]} + 2 - kLevel0Fixed - name_length;
    if (extended < 0) return kBadHeader;  // too small for its own name
    distance += extended;
    return kNext;
  }
  if (level == 1 && read_stored_name(file, path) < 0) return kBadHeader;
  // CRC, OS identifier and the size of the first extended header.
  unsigned char block[5];
  if (read_fully(file, block, sizeof block) < sizeof block) return kBadHeader;
  int64_t chain = 0;
  const int step =
      read_extended_headers(file, decode_fixed16(block + 3), path, chain);
  if (step != kNext) return step;
  if (level == 1) {
    distance -= chain;
    return kNext;
  }
  // At level 2 the first two bytes hold the length of the whole header.
  const int64_t padding = int64_t{decode_fixed16(base)} - kLevel2Fixed - chain;
  if (padding < 0) return kBadHeader;  // too small for its own fields
  distance += padding;
  return kNext;
}

// Whether the 21 bytes |base|, whose first byte is zero, are a level-2
// header whose length is a multiple of 256 rather than the end mark: the
// level is 2, the length is not zero and the method is framed by '-'.
bool is_level2_header(const unsigned char* base) {
  return base[20] == 2 && base[1] != 0 && base[2] == '-' && base[6] == '-';
}

// Reads one header, hands its member on and moves to the next header.
// Returns kNext to go on, or the result of the listing.
int list_member(ReadFile* file, int64_t file_size, const char* archive_path,
                FileEntry& entry, const MemberSink& sink) {
  const int64_t place = file->tell();
  unsigned char base[kBaseHeaderSize];
  const size_t got = read_fully(file, base, sizeof base);
  // A zero first byte marks the end, even after a short read.
  if (got == 0) return kEnd;
  if (base[0] == 0 && (got < sizeof base || !is_level2_header(base))) {
    return kEnd;
  }
  if (got < sizeof base) return kBadHeader;
  const int level = base[20];
  if (level > 2) return kBadHeader;

  MemberPath path;
  int64_t distance = decode_fixed32(base + 7);
  const int step = read_header_rest(file, base, path, distance);
  if (step != kNext) return step;
  if (base[2] != '-' || base[6] != '-') return kBadHeader;

  const bool is_directory = memcmp(base + 2, "-lhd-", 5) == 0;
  path.store(entry, is_directory);
  entry.attributes = is_directory ? kAttrDirectory : 0;
  entry.size = decode_fixed32(base + 11);
  if (level == 2) {
    // Universal time, shown in local time as the dates of files are.
    pack_local_time(static_cast<time_t>(decode_fixed32(base + 15)),
                    &entry.write_date, &entry.write_time);
  } else {
    entry.write_time = decode_fixed16(base + 15);
    entry.write_date = decode_fixed16(base + 17);
  }
  entry.member_place = static_cast<uint64_t>(place);
  entry.member_content = nullptr;
  entry.loader = nullptr;
  sink(archive_path, entry);

  // Data that claims to run past the end, or a level-1 size smaller than
  // its extended headers, leaves no next header to seek to.
  if (distance < 0 || distance > file_size - file->tell()) return kSeekFailed;
  return file->seek(distance, SEEK_CUR) ? kNext : kSeekFailed;
}

}  // namespace

int list_lzh_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink) {
  if (file == nullptr) return 3;
  if (!file->seek(0, SEEK_END)) return kSeekFailed;
  const int64_t file_size = file->tell();
  if (!file->seek(0, SEEK_SET)) return kSeekFailed;
  for (;;) {
    const int step = list_member(file, file_size, archive_path, entry, sink);
    if (step != kNext) return step;
  }
}

}  // namespace jex
