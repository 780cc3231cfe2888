#include "archive/libarchive_format.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "archive/decoded_stream.h"
#include "archive/decoder_test_util.h"
#include "platform/read_file.h"

namespace jex {
namespace {

// What the lister handed on for one member, its content read during the
// hand-over.
struct Listed {
  std::string path;
  std::string name;
  uint64_t size;
  uint32_t attributes;
  uint16_t date;
  uint16_t time;
  bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Listed& m) {
  return os << "{" << m.path << " '" << m.name << "' " << m.size << " attr "
            << m.attributes << " " << m.date << " " << m.time << "}";
}

struct Result {
  int status = -1;
  std::string err;  // the lister's reason when |status| is not 0
  std::vector<Listed> members;
  std::vector<Drained> contents;
  std::vector<uint64_t> places;
  // What open_member gave as the reason of each member that has no
  // content; "" for the others.
  std::vector<std::string> refusals;
};

// Lists |bytes| as the archive |name|; reads each member's content while
// it is handed on unless |read_content| is false.
Result list_archive(const char* name, const std::string& bytes,
                    bool read_content = true) {
  const ArchiveFormat* format = libarchive_format_for(name);
  Result r;
  if (format == nullptr) {
    ADD_FAILURE() << "no format for " << name;
    return r;
  }
  auto file = memory_read_file(bytes.data(), bytes.size());
  FileEntry entry;
  entry.attributes = kAttrArchive | kAttrHidden;  // none may reach a member
  r.status = format->list(
      file.get(), name, entry,
      [&](const char* path, FileEntry& e) {
        EXPECT_STREQ(name, path);
        r.members.push_back({e.member_path, e.name, e.size, e.attributes,
                             e.write_date, e.write_time});
        r.places.push_back(e.member_place);
        std::string why;
        std::unique_ptr<ReadFile> content =
            format->open_member(nullptr, e, &why);
        EXPECT_EQ(content == nullptr, !why.empty()) << e.name;
        r.refusals.push_back(why);
        if (read_content) {
          r.contents.push_back(content ? drain(content.get()) : Drained{});
        }
      },
      &r.err);
  EXPECT_EQ(r.status == 0, r.err.empty()) << r.err;
  EXPECT_EQ(nullptr, entry.member_content);
  return r;
}

class LibarchiveFormatTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    saved_tz_ = tz != nullptr ? tz : "";
    had_tz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_tz_;
  bool had_tz_ = false;
};

// The archived tree, as the listers must show it in UTC.
const Listed kTop = {"top.c",           "top.c", 1, 0, pack_date(2010, 6, 15),
                     pack_time(8, 0, 0)};
const Listed kDocs = {"docs/",
                      "docs",
                      0,
                      kAttrDirectory,
                      pack_date(2005, 3, 1),
                      pack_time(10, 0, 0)};
const Listed kReadMe = {"docs/ReadMe.Txt",     "ReadMe.Txt",         16, 0,
                        pack_date(2001, 9, 9), pack_time(12, 34, 56)};
const Listed kNoise = {"docs/noise.bin",       "noise.bin",          3000, 0,
                       pack_date(2020, 2, 29), pack_time(16, 20, 42)};
const Listed kSub = {
    "docs/sub/",        "sub", 0, kAttrDirectory, pack_date(2005, 3, 1),
    pack_time(10, 0, 0)};
const Listed kData = {"docs/sub/data.bin",     "data.bin",           1000, 0,
                      pack_date(1999, 12, 31), pack_time(23, 59, 58)};

// The same entry as an archiver that writes directories without their
// trailing '/' stores it.
Listed bare(Listed m) {
  m.path.pop_back();
  return m;
}

// Each archiver's archive lists the tree in its own order, with names,
// sizes, dates and the directory bit as bsdtar -tv shows them, and every
// member's content is the file that went in.
TEST_F(LibarchiveFormatTest, ListsAndReadsEveryFormat) {
  const std::vector<Listed> tar_order = {kTop,   kDocs, kReadMe,
                                         kNoise, kSub,  kData};
  const struct {
    const char* fixture;
    std::vector<Listed> expected;
  } cases[] = {
      {"gnu.tar", tar_order},
      {"gnu.tar.gz", tar_order},
      {"gnu.tar.bz2", tar_order},
      {"gnu.tar.xz", tar_order},
      {"gnu.tar.zst", tar_order},
      {"gnu.tar.lz", tar_order},
      {"gnu.tar.lzma", tar_order},
      {"gnu.tar.lz4", tar_order},
      {"pax.tgz", tar_order},
      {"sample.7z", {kDocs, kSub, kReadMe, kNoise, kData, kTop}},
      {"sample.cpio", {kTop, bare(kDocs), kReadMe, kNoise, bare(kSub), kData}},
      // The root directory "." names nothing and is left out.
      {"sample.iso", {bare(kDocs), bare(kSub), kNoise, kReadMe, kData, kTop}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Result r = list_archive(c.fixture, read_fixture(c.fixture));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.expected, r.members);
    ASSERT_EQ(r.members.size(), r.contents.size());
    for (size_t i = 0; i < r.members.size(); ++i) {
      EXPECT_EQ(0, r.contents[i].last) << r.members[i];
      // (Not EXPECT_EQ: a mismatch would print kilobytes of noise.)
      EXPECT_TRUE(original_content(r.members[i].path) == r.contents[i].bytes)
          << r.members[i];
    }
  }
}

// Names stored as UTF-16 (7z) or UTF-8 (XAR) reach the listing as UTF-8
// whatever the locale, and every member of a XAR archive is read, those
// after a directory entry too, each to its own end.
TEST_F(LibarchiveFormatTest, NamesOfAnyScriptAndEveryXarMemberAreRead) {
  const std::string umlaut =
      "gr\xc3\xbc\xc3\x9f"
      "e.txt";
  const std::string text =
      "gr\xc3\xbc\xc3\x9f"
      "e aus dem Archiv\n";
  const struct {
    const char* fixture;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
  } cases[] = {
      {"utf8_names.7z", {umlaut, "plain.txt"}, {text, "plain hello\n"}},
      {"utf8_names.xar",
       {umlaut, "dir", "dir/after.txt", "plain.txt"},
       {text, "", "inner after dir\n", "plain hello\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Result r = list_archive(c.fixture, read_fixture(c.fixture));
    EXPECT_EQ(0, r.status) << r.err;
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (size_t i = 0; i < r.members.size(); ++i) {
      paths.push_back(r.members[i].path);
      contents.push_back(r.contents[i].bytes);
      EXPECT_EQ(0, r.contents[i].last) << r.members[i];
    }
    EXPECT_EQ(c.paths, paths);
    EXPECT_EQ(c.contents, contents);
    ASSERT_FALSE(r.members.empty());
    EXPECT_EQ(umlaut, r.members[0].name);
  }
}

// A hard link has the size and text of the member it names: tar and ISO
// store the data with the first link, cpio with the last.
TEST_F(LibarchiveFormatTest, HardLinksHaveTheDataOfTheirMember) {
  const std::string linked = "linked text here\n";
  const struct {
    const char* fixture;
    std::vector<std::string> paths;
  } cases[] = {
      {"links.tar", {"a.txt", "b.txt", "c.txt"}},
      {"links.cpio", {"a.txt", "b.txt", "c.txt"}},
      {"links.iso", {"a.txt", "c.txt", "z.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const Result r = list_archive(c.fixture, read_fixture(c.fixture));
    EXPECT_EQ(0, r.status) << r.err;
    std::vector<std::string> paths;
    for (size_t i = 0; i < r.members.size(); ++i) {
      const std::string& path = r.members[i].path;
      paths.push_back(path);
      const std::string want = path == "c.txt" ? "other\n" : linked;
      EXPECT_EQ(want.size(), r.members[i].size) << path;
      EXPECT_EQ(want, r.contents[i].bytes) << path;
      EXPECT_EQ(0, r.contents[i].last) << path;
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(c.paths, paths);
  }
}

// A sparse member's holes, the one at its end included, read as zeros.
TEST_F(LibarchiveFormatTest, SparseMembersReadTheirHolesAsZeros) {
  std::string want(40000, '\0');
  want.replace(0, 5, "head\n");
  want.replace(20000, 4, "mid\n");
  const Result r = list_archive("sparse.tar", read_fixture("sparse.tar"));
  EXPECT_EQ(0, r.status) << r.err;
  ASSERT_EQ(1u, r.contents.size());
  EXPECT_EQ(40000u, r.members[0].size);
  EXPECT_EQ(0, r.contents[0].last);
  EXPECT_TRUE(want == r.contents[0].bytes) << r.contents[0].bytes.size();
}

// A 7z archive with uncompressed headers whose first name, UTF-16 in
// the header, starts with a lone surrogate that no character set holds;
// the header's CRC and the start header's are made anew.
std::string seven_zip_with_a_broken_name() {
  std::string z = read_fixture("utf8_names_plain.7z");
  const auto* p = reinterpret_cast<const unsigned char*>(z.data());
  const size_t at = 32 + decode_fixed64(p + 12);
  const size_t size = decode_fixed64(p + 20);
  const size_t name = z.find(std::string("g\0r\0", 4), at);
  EXPECT_NE(std::string::npos, name);
  z.replace(name, 2, std::string("\0\xd8", 2));
  const auto crc = [&z](size_t from, size_t n) {
    return le32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(z.data() + from), n)));
  };
  z.replace(28, 4, crc(at, size));
  z.replace(8, 4, crc(12, 20));
  return z;
}

// A member whose name cannot be read is left out and said once the rest is
// listed: the members after it are listed and read.
TEST_F(LibarchiveFormatTest, AMemberWhoseNameCannotBeReadIsSaid) {
  const Result whole =
      list_archive("plain.7z", read_fixture("utf8_names_plain.7z"));
  EXPECT_EQ(0, whole.status) << whole.err;
  EXPECT_EQ(2u, whole.members.size());
  const Result r = list_archive("broken.7z", seven_zip_with_a_broken_name());
  EXPECT_NE(0, r.status);
  EXPECT_EQ(0u, r.err.find("The name of member 1 cannot be read")) << r.err;
  ASSERT_EQ(1u, r.members.size());
  EXPECT_EQ("plain.txt", r.members[0].path);
  EXPECT_EQ("plain hello\n", r.contents[0].bytes);
}

TEST_F(LibarchiveFormatTest, MembersAreFoundAgainByTheirIndex) {
  const Result r = list_archive("gnu.tar", read_fixture("gnu.tar"));
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 2, 3, 4, 5}), r.places);
}

// Content nobody reads is stepped over; the listing goes on unchanged.
TEST_F(LibarchiveFormatTest, UnreadContentIsSkipped) {
  for (const char* fixture : {"gnu.tar.gz", "sample.7z", "sample.iso"}) {
    const Result r = list_archive(fixture, read_fixture(fixture), false);
    EXPECT_EQ(0, r.status) << fixture;
    EXPECT_EQ(6u, r.members.size()) << fixture;
  }
}

TEST_F(LibarchiveFormatTest, DatesAreLocalTime) {
  setenv("TZ", "EST5", 1);  // five hours west, no summer time
  tzset();
  const Result r = list_archive("gnu.tar", read_fixture("gnu.tar"));
  ASSERT_FALSE(r.members.empty());
  EXPECT_EQ(pack_date(2010, 6, 15), r.members[0].date);
  EXPECT_EQ(pack_time(3, 0, 0), r.members[0].time);
}

// A damaged archive lists the members before the damage, stops with a
// non-zero status, and a member whose data is damaged fails its read.
TEST_F(LibarchiveFormatTest, DamagedArchiveListsWhatCameBefore) {
  const std::string tgz = read_fixture("gnu.tar.gz");
  const std::string tar = read_fixture("gnu.tar");
  // gnu.tar.gz: the headers of the first three members, then noise.bin's
  // 3000 bytes that do not compress, from about byte 200 on.
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
    size_t at_least;  // members listed before the damage
  } cases[] = {
      // zlib hands out all that decodes before the damage: the members
      // before noise.bin are listed whole.
      {"gzip cut in noise.bin", "cut.tar.gz", tgz.substr(0, 1500), 3},
      {"gzip bytes changed in noise.bin", "bad.tar.gz",
       std::string(tgz).replace(1500, 8, "\xff\xff\xff\xff\x00\x00\x00\x00", 8),
       3},
      // Damage behind the last member: all are read, the archive fails.
      {"gzip cut in its trailer", "end.tar.gz", tgz.substr(0, tgz.size() - 4),
       6},
      {"tar cut in noise.bin", "cut.tar", tar.substr(0, 512 * 5 + 1000), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = list_archive(c.name, c.bytes);
    EXPECT_NE(0, r.status);
    ASSERT_GE(r.members.size(), c.at_least);
    ASSERT_LE(r.members.size(), 6u);
    const std::vector<Listed> full = {kTop,   kDocs, kReadMe,
                                      kNoise, kSub,  kData};
    for (size_t i = 0; i < r.members.size(); ++i) {
      EXPECT_EQ(full[i], r.members[i]);
    }
    if (r.members.size() > 2) {
      EXPECT_TRUE("Hello, archive.\n" == r.contents[2].bytes);
    }
    bool some_read_failed = false;
    for (const Drained& d : r.contents) some_read_failed |= d.last < 0;
    EXPECT_TRUE(some_read_failed || r.members.size() < 6 || c.at_least == 6);
  }
}

// A tar of the members |contents| (named m0, m1, ...), compressed by
// |add_filter|.
std::string write_tar(const std::vector<std::string>& contents,
                      int (*add_filter)(struct archive*)) {
  return libarchive_write(archive_write_set_format_gnutar, add_filter,
                          contents);
}

// A tar.gz of |count| members of |size| bytes each that do not compress.
std::string random_tar_gz(int count, size_t size) {
  std::vector<std::string> contents;
  uint32_t seed = 1;
  for (int i = 0; i < count; ++i) {
    std::string data(size, '\0');
    for (char& ch : data) {
      seed = seed * 1103515245 + 12345;
      ch = static_cast<char>(seed >> 24);
    }
    contents.push_back(data);
  }
  return write_tar(contents, archive_write_add_filter_gzip);
}

// A log that zstd shrinks some twenty times or more: its first MiB in the
// first block of compressed bytes, read before its member begins. The
// ratio bound counts the archive's bytes, so the log is read whole.
TEST_F(LibarchiveFormatTest, CompressibleMembersPassTheRatioBound) {
  std::string log;
  for (int i = 0; log.size() < 2 * kRatioFreeBytes; ++i) {
    log += "2026-12-16 INFO request " + std::to_string(i % 977) +
           " served in " + std::to_string(i % 13) + " ms\n";
  }
  const std::string tzst =
      write_tar({"small", log}, archive_write_add_filter_zstd);
  ASSERT_LT(tzst.size() * 20, log.size());
  const Result r = list_archive("log.tar.zst", tzst);
  EXPECT_EQ(0, r.status);
  ASSERT_EQ(2u, r.contents.size());
  EXPECT_EQ(0, r.contents[1].last) << r.contents[1].error;
  EXPECT_TRUE(log == r.contents[1].bytes) << r.contents[1].bytes.size();
}

// Past the first blocks, a cut archive lists the members before the cut:
// here 8 members of 40 KB, cut in the sixth.
TEST_F(LibarchiveFormatTest, CutArchiveListsTheMembersBeforeTheCut) {
  const std::string tgz = random_tar_gz(8, 40000);
  const Result whole = list_archive("whole.tar.gz", tgz);
  ASSERT_EQ(0, whole.status);
  ASSERT_EQ(8u, whole.members.size());
  const Result cut = list_archive("cut.tar.gz", tgz.substr(0, 5 * 40600));
  EXPECT_NE(0, cut.status);
  EXPECT_GE(cut.members.size(), 3u);
  EXPECT_LE(cut.members.size(), 6u);
  for (size_t i = 0; i < cut.members.size(); ++i) {
    EXPECT_EQ("m" + std::to_string(i), cut.members[i].name);
  }
  ASSERT_FALSE(cut.contents.empty());
  EXPECT_TRUE(whole.contents[0].bytes == cut.contents[0].bytes);
}

// An encrypted member is listed with no content and its reason, as ZIP's
// are; the listing goes on and ends well.
TEST_F(LibarchiveFormatTest, EncryptedMembersAreListedButNotRead) {
  const Result r = list_archive("encrypted.7z", read_fixture("encrypted.7z"));
  EXPECT_EQ(0, r.status) << r.err;
  ASSERT_EQ(2u, r.members.size());
  EXPECT_EQ("ReadMe.Txt", r.members[0].name);
  EXPECT_EQ(16u, r.members[0].size);
  for (const std::string& why : r.refusals) EXPECT_EQ("Encrypted member", why);
}

// Members of repeated bytes or lines decode far past 1000 times their
// share of the archive, and are read whole: the bound is on the archive's
// whole work, and its first GiB is free. 10 MiB of zeros in a tar.bz2 of
// 127 bytes; seven logs, one of 1.2 MB, in a tar.xz of about 1 KB.
TEST_F(LibarchiveFormatTest, RepetitiveMembersAreReadWhole) {
  std::string log;
  for (int i = 0; log.size() < 1200000; ++i) {
    log += "2026-12-16 INFO worker " + std::to_string(i % 4) + " idle\n";
  }
  const std::vector<std::string> logs = {"a\n", "b\n", log,  "d\n",
                                         "e\n", "f\n", "g\n"};
  const std::string txz = write_tar(logs, archive_write_add_filter_xz);
  ASSERT_LT(txz.size() * 1000, log.size());
  const Result r = list_archive("logs.tar.xz", txz);
  EXPECT_EQ(0, r.status) << r.err;
  ASSERT_EQ(7u, r.contents.size());
  for (size_t i = 0; i < logs.size(); ++i) {
    EXPECT_EQ(0, r.contents[i].last) << i;
    EXPECT_TRUE(logs[i] == r.contents[i].bytes) << i;
  }
  const Result zeros =
      list_archive("zeros.tar.bz2", read_fixture("zeros.tar.bz2"));
  EXPECT_EQ(0, zeros.status) << zeros.err;
  ASSERT_EQ(1u, zeros.contents.size());
  EXPECT_EQ(uint64_t{10} << 20, zeros.contents[0].bytes.size());
}

TEST_F(LibarchiveFormatTest, MembersOpenOnlyInTheirOrder) {
  const ArchiveFormat* format = libarchive_format_for("a.tar");
  ASSERT_NE(nullptr, format);
  EXPECT_FALSE(format->opens_members_at_their_place());
  const std::string tar = read_fixture("gnu.tar");
  FileEntry member;
  member.member_place = 0;
  std::string err;
  EXPECT_EQ(nullptr,
            format->open_member(memory_read_file(tar.data(), tar.size()),
                                member, &err));
  EXPECT_FALSE(err.empty());
}

TEST_F(LibarchiveFormatTest, NotAnArchiveStopsAtOnce) {
  for (const std::string& bytes :
       {std::string("just some text, not an archive\n"),
        std::string(100, '\0') + "x", read_fixture("lines.txt.gz")}) {
    const Result r = list_archive("x.7z", bytes);
    EXPECT_NE(0, r.status);
    EXPECT_TRUE(r.members.empty());
  }
  FileEntry entry;
  std::string err;
  EXPECT_NE(0, libarchive_format_for("unopened.tar")
                   ->list(
                       nullptr, "unopened.tar", entry,
                       [](const char*, FileEntry&) { ADD_FAILURE(); }, &err));
  EXPECT_FALSE(err.empty());
  const Result empty = list_archive("empty.tar", "");
  EXPECT_EQ(0, empty.status);
  EXPECT_TRUE(empty.members.empty());
}

TEST(LibarchiveFormatForTest, ClaimsArchiveNamesInAnyCase) {
  const struct {
    const char* name;
    bool claimed;
  } cases[] = {
      {"a.tar", true},     {"A.TAR.GZ", true},   {"a.tgz", true},
      {"a.tar.bz2", true}, {"a.tbz2", true},     {"a.tar.xz", true},
      {"a.txz", true},     {"a.tar.zst", true},  {"a.tzst", true},
      {"a.tar.lz", true},  {"a.tar.lzma", true}, {"a.tar.lz4", true},
      {"a.7z", true},      {"a.cpio", true},     {"a.iso", true},
      {"a.rar", true},     {"a.cab", true},      {"a.xar", true},
      {"a.deb", true},     {"a.ar", true},       {"a.rpm", true},
      {"a.zip", false},    {"a.lzh", false},     {"a.gz", false},
      {"a.txt.xz", false}, {"a.tar.txt", false}, {".tar", false},
      {"tar", false},      {"a.iso9660", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.claimed, libarchive_format_for(c.name) != nullptr) << c.name;
  }
}

}  // namespace
}  // namespace jex
