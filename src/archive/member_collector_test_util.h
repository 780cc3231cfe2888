#ifndef JEX_ARCHIVE_MEMBER_COLLECTOR_TEST_UTIL_H_
#define JEX_ARCHIVE_MEMBER_COLLECTOR_TEST_UTIL_H_

// For the archive reader tests: runs a reader and keeps what it handed on,
// reads the committed fixtures, builds little-endian fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "archive/member_sink.h"
#include "platform/read_file.h"

namespace jex {

// What a reader handed on for one member.
struct Member {
  std::string name;
  uint64_t size;
  uint16_t date;
  uint16_t time;
  bool operator==(const Member&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Member& m) {
  return os << "{\"" << m.name << "\", " << m.size << ", " << m.date << ", "
            << m.time << "}";
}

// Where a reader said a member is: its whole stored path, its place in
// the archive and whether it is a directory.
struct Placed {
  std::string path;
  uint64_t place;
  bool directory;
  bool operator==(const Placed&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "{\"" << p.path << "\", " << p.place << ", "
            << (p.directory ? "dir" : "file") << "}";
}

struct Listing {
  int result;
  std::vector<Member> members;
  std::vector<Placed> placed;  // one for each of |members|
};

using ArchiveReader = int (*)(ReadFile*, const char*, FileEntry&,
                              const MemberSink&);

// Runs |reader| on |file| as the archive |path|, lending it an entry whose
// attribute bits are |poison|: none of them may reach a member, but for the
// directory bit of a directory member.
inline Listing collect_members(ArchiveReader reader, ReadFile* file,
                               const char* path, uint32_t poison) {
  Listing out;
  FileEntry entry;
  entry.attributes = poison;
  out.result = reader(
      file, path, entry, [&out, path](const char* got_path, FileEntry& e) {
        EXPECT_STREQ(path, got_path);
        EXPECT_EQ(0u, e.attributes & ~kAttrDirectory) << e.name;
        out.members.push_back({e.name, e.size, e.write_date, e.write_time});
        out.placed.push_back({e.member_path, e.member_place,
                              (e.attributes & kAttrDirectory) != 0});
      });
  return out;
}

// The bytes of a committed archive fixture of tests/data/archives.
inline std::string read_fixture(const char* name) {
  std::ifstream in(std::string(JEX_TESTDATA) + "/archives/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian numbers, for building headers byte by byte.
inline std::string le16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// |zip| (a plain archive of one member) with its central header written
// |copies| times: every copy names the one stored member, as a bomb's do.
inline std::string repeat_central_header(const std::string& zip, int copies) {
  const auto* p = reinterpret_cast<const unsigned char*>(zip.data());
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  const uint32_t size = p[end + 12] | (p[end + 13] << 8) | (p[end + 14] << 16) |
                        (uint32_t{p[end + 15]} << 24);
  const size_t start = end - size;
  std::string out = zip.substr(0, start);
  for (int i = 0; i < copies; ++i) out += zip.substr(start, size);
  std::string record = zip.substr(end);
  record.replace(8, 4, le16(copies) + le16(copies));
  record.replace(12, 4, le32(size * copies));
  return out + record;
}

}  // namespace jex

#endif  // JEX_ARCHIVE_MEMBER_COLLECTOR_TEST_UTIL_H_
