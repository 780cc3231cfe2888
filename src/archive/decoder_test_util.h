#ifndef JEX_ARCHIVE_DECODER_TEST_UTIL_H_
#define JEX_ARCHIVE_DECODER_TEST_UTIL_H_

// For the decoder tests: drains a decoded stream, knows what the archived
// files held, finds the members of the committed fixtures.

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/coding.h"
#include "archive/decoded_stream.h"
#include "archive/member_collector_test_util.h"
#include "base/read_file.h"

namespace jex {

// What reading a stream to its end (or first failure) gave.
struct Drained {
  std::string bytes;
  int64_t last = 0;  // the last read's result: 0 at the end, -1 on failure
  int error = 0;     // error() after the last read
};

// Reads |file| in reads of |chunk| bytes (an odd size, so that reads end
// anywhere in the decoder's blocks) until it ends or fails; never more
// than |cap| bytes are kept.
inline Drained drain(ReadFile* file, size_t chunk = 777,
                     size_t cap = size_t{64} << 20) {
  Drained d;
  std::vector<char> buffer(chunk);
  for (;;) {
    d.last = file->read(buffer.data(), chunk);
    if (d.last <= 0) break;
    if (d.bytes.size() < cap) d.bytes.append(buffer.data(), d.last);
  }
  d.error = file->error();
  return d;
}

// Checks that |d| is a stream of zeros stopped by the ratio bound: it
// failed with EFBIG at the read that passed the free first MiB (whose bytes
// are not handed out), or soon after.
inline void expect_ratio_stop(const Drained& d) {
  EXPECT_EQ(-1, d.last);
  EXPECT_EQ(EFBIG, d.error);
  EXPECT_GE(d.bytes.size(), kRatioFreeBytes - 64 * 1024);
  EXPECT_LT(d.bytes.size(), 2 * kRatioFreeBytes);
  EXPECT_EQ(std::string::npos, d.bytes.find_first_not_of('\0'));
}

// The text of the fixtures' "lines.txt": 200 numbered lines.
inline std::string lines_text() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    s += "line " + std::to_string(i) + " of the text\n";
  }
  return s;
}

// What the file stored as |path| (any folder) held when the fixtures were
// made; directories and unknown names hold nothing.
inline std::string original_content(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "top.c") return "x";
  if (name == "ReadMe.Txt") return "Hello, archive.\n";
  if (name == "data.bin") return std::string(1000, 'a');
  if (name == "noise.bin") return read_fixture("noise.bin");
  if (name == "lines.txt") return lines_text();
  if (name == "plain.txt") return "plain hello\n";
  if (name == "ppmd.txt") return "ppmd line one\nppmd line two\n";
  if (name.rfind("Long_", 0) == 0) return "long\n";
  return "";
}

// The members |contents| (named m0, m1, ...) in the format that
// |set_format| selects, compressed by |add_filter|, as libarchive itself
// writes them: a test's own archives, where no archiver makes one small
// enough. Nothing is padded after the compressed stream.
inline std::string libarchive_write(int (*set_format)(struct archive*),
                                    int (*add_filter)(struct archive*),
                                    const std::vector<std::string>& contents) {
  std::string out;
  struct archive* a = archive_write_new();
  set_format(a);
  add_filter(a);
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* s, const void* data, size_t n) -> la_ssize_t {
        static_cast<std::string*>(s)->append(static_cast<const char*>(data), n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (size_t i = 0; i < contents.size(); ++i) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, ("m" + std::to_string(i)).c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(contents[i].size()));
    archive_write_header(a, e);
    archive_write_data(a, contents[i].data(), contents[i].size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A ZIP member as its central directory names it.
struct ZipMember {
  std::string path;
  uint64_t offset;  // of the local header
  uint64_t size;    // uncompressed
};

// The members of the plain (not ZIP64) ZIP archive |zip|, from its central
// directory.
inline std::vector<ZipMember> zip_members(const std::string& zip) {
  const auto* p = reinterpret_cast<const unsigned char*>(zip.data());
  std::vector<ZipMember> out;
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) return out;
  size_t at = decode_fixed32(p + end + 16);
  for (unsigned i = 0, n = decode_fixed16(p + end + 10); i < n; ++i) {
    const uint16_t name = decode_fixed16(p + at + 28);
    out.push_back({zip.substr(at + 46, name), decode_fixed32(p + at + 42),
                   decode_fixed32(p + at + 24)});
    at += 46 + name + decode_fixed16(p + at + 30) + decode_fixed16(p + at + 32);
  }
  return out;
}

// The offsets and original sizes of the members of an LZH archive of header
// levels 0 to 2, walked header by header.
inline std::vector<ZipMember> lzh_members(const std::string& lzh) {
  const auto* p = reinterpret_cast<const unsigned char*>(lzh.data());
  std::vector<ZipMember> out;
  for (size_t at = 0; at + 22 <= lzh.size() && p[at] != 0;) {
    const uint32_t packed = decode_fixed32(p + at + 7);
    out.push_back({"", at, decode_fixed32(p + at + 11)});
    // Level 2 counts its whole header in the first two bytes; levels 0 and 1
    // count the base header in the first byte (level 1's extended headers
    // are part of the packed size).
    at +=
        p[at + 20] == 2 ? decode_fixed16(p + at) + packed : 2u + p[at] + packed;
  }
  return out;
}

}  // namespace jex

#endif  // JEX_ARCHIVE_DECODER_TEST_UTIL_H_
