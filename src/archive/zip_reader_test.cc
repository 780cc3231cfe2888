#include "archive/zip_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/member_collector_test_util.h"

namespace jex {
namespace {

Listing list(ReadFile* file) {
  return collect_members(list_zip_archive, file, "C:\\A.ZIP",
                         kAttrDirectory | kAttrHidden);
}

Listing list(const std::string& bytes) {
  auto file = memory_read_file(bytes.data(), bytes.size());
  return list(file.get());
}

// A central-directory header for |name| (the length field may lie), whose
// local header is at |place|.
std::string central(const std::string& name, uint32_t size = 5,
                    const std::string& extra = "",
                    const std::string& comment = "",
                    size_t name_length = std::string::npos, uint32_t place = 0,
                    uint32_t compressed = 3) {
  if (name_length == std::string::npos) name_length = name.size();
  return "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(8) +
         le16(0x6000) /* 12:00:00 */ + le16(0x2B29) /* 2001-09-09 */ + le32(0) +
         le32(compressed) + le32(size) + le16(name_length) +
         le16(extra.size()) + le16(comment.size()) + le16(0) + le16(0) +
         le32(0) + le32(place) + name + extra + comment;
}

// A central header for |name| with its local header at |place|.
std::string placed(const std::string& name, uint32_t place) {
  return central(name, 5, "", "", std::string::npos, place);
}

// |header| with its extra-field length set to |length|, without the bytes.
std::string with_extra_length(std::string header, unsigned length) {
  header.replace(30, 2, le16(length));
  return header;
}

// An end record whose central directory starts at |directory| and is
// |size| bytes long.
std::string end_record(uint32_t directory, const std::string& comment = "",
                       uint32_t size = 0) {
  return std::string("PK\x05\x06", 4) + std::string(8, '\0') + le32(size) +
         le32(directory) + le16(comment.size()) + comment;
}

// Data in front of the central directory, as local headers would be.
const std::string kLead = "local headers and data";

// An archive of the given central headers behind kLead.
std::string archive(const std::string& headers,
                    const std::string& comment = "") {
  return kLead + headers + end_record(kLead.size(), comment);
}

const Member kA = {"a", 5, 0x2B29, 0x6000};
const Member kB = {"b", 5, 0x2B29, 0x6000};

// The real archives list what `unzip -v` shows for them.
TEST(ZipReaderTest, ListsArchivesMadeByZip) {
  const std::vector<Member> dirs = {
      {"top.c", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)},
      {"docs", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"ReadMe.Txt", 16, pack_date(2001, 9, 9), pack_time(12, 34, 56)},
      {"sub", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"data.bin", 1000, pack_date(1999, 12, 31), pack_time(23, 59, 58)},
  };
  Listing got = list(read_fixture("dirs.zip"));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ(dirs, got.members);
  // The whole stored names, as `zipinfo -1` shows them, and the offsets of
  // the local headers; the directory entries carry the directory bit.
  const std::vector<Placed> places = {
      {"top.c", 0, false},
      {"docs/", 64, true},
      {"docs/ReadMe.Txt", 127, false},
      {"docs/sub/", 216, true},
      {"docs/sub/data.bin", 283, false},
  };
  EXPECT_EQ(places, got.placed);

  // The 301-byte comment puts the end record in the second window.
  got = list(read_fixture("comment.zip"));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{dirs[0], dirs[2]}), got.members);
}

// Bytes after the end record (a comment or appended data) move it back
// from the end of the file; it is found as far back as the longest comment
// allows (65,535 bytes after the 22-byte record), and not one byte further.
TEST(ZipReaderTest, FindsTheEndRecordBehindTheLongestComment) {
  const std::string zip = read_fixture("dirs.zip");
  static const struct {
    size_t appended;  // bytes after the 22-byte end record
    int result;
  } cases[] = {
      {0, 0},      // record at the very end
      {176, 0},    // record ends exactly 200 bytes before the end
      {177, 0},    // one byte of the record after that point
      {178, 0},    // two bytes of the signature after it
      {179, 0},    // three
      {180, 0},    // the signature starts 2 bytes before that point
      {181, 0},    // the signature lies wholly before that point
      {378, 0},    // record starts 400 bytes before the end
      {65178, 0},  // record starts 65,200 bytes before the end
      {65179, 0},  // and one byte further
      {65535, 0},  // the longest comment
      {65536, 2},  // beyond what a comment can explain
  };
  for (const auto& c : cases) {
    Listing got = list(zip + std::string(c.appended, '\0'));
    EXPECT_EQ(c.result, got.result) << "appended " << c.appended;
    EXPECT_EQ(c.result == 0 ? 5u : 0u, got.members.size())
        << "appended " << c.appended;
  }
}

TEST(ZipReaderTest, FindsTheEndRecordInFilesShorterThanAWindow) {
  // The end record alone, with the directory offset at the record: the
  // search works, and the missing member signature gives 2.
  EXPECT_EQ(2, list(end_record(0)).result);
  // The smallest archive: one header directly before the end record.
  const std::string tiny = central("a") + end_record(0);
  ASSERT_LT(tiny.size(), 200u);
  Listing got = list(tiny);
  EXPECT_EQ(0, got.result);
  EXPECT_EQ(std::vector<Member>{kA}, got.members);
}

// The whole stored name is the member's path; its name is the part after
// the last '/', or for a directory entry the part before its final '/'.
TEST(ZipReaderTest, KeepsTheNameAfterTheLastSlashWithItsCase) {
  static const struct {
    const char* stored;
    const char* listed;
    bool directory;
  } cases[] = {
      {"docs/readme.txt", "readme.txt", false},
      {"docs/", "docs", true},
      {"docs/sub/", "sub", true},
      {"docs\\readme.txt", "docs\\readme.txt", false},  // only '/' separates
      {"docs\\", "docs\\", false},
      {"ReadMe.Txt", "ReadMe.Txt", false},
      {"a/b/c/Deep.C", "Deep.C", false},
      {"/", "", true},
      {"a//", "", true},
  };
  for (const auto& c : cases) {
    Listing got = list(archive(central(c.stored)));
    EXPECT_EQ(0, got.result) << c.stored;
    ASSERT_EQ(1u, got.members.size()) << c.stored;
    EXPECT_EQ(c.listed, got.members[0].name) << c.stored;
    EXPECT_EQ(c.stored, got.placed[0].path);
    EXPECT_EQ(c.directory, got.placed[0].directory) << c.stored;
  }
}

// Without a ZIP64 block in its extra field, a marked size is taken as
// stored.
TEST(ZipReaderTest, TakesTheUncompressedSizeAsUnsigned) {
  Listing got = list(archive(central("big", 0xFFFFFFFFu)));
  ASSERT_EQ(1u, got.members.size());
  EXPECT_EQ(4294967295u, got.members[0].size);
}

TEST(ZipReaderTest, SkipsExtraFieldAndCommentToTheNextHeader) {
  // The extra field and comment hold a header signature that a reader
  // which did not skip them would take for the next member.
  const std::string noise = "PK\x01\x02xyz";
  Listing got =
      list(archive(central("a", 5, noise, noise + noise) + central("b")));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{kA, kB}), got.members);
}

// Names are listed whole at any length a header can give (16 bits: the
// longest below is stored as 65,535 bytes with its directory), and the
// members after a long one are listed too.
TEST(ZipReaderTest, ListsLongNamesWhole) {
  for (size_t length : {150u, 151u, 300u, 65531u}) {
    const std::string name(length, 'n');
    Listing got =
        list(archive(central("a") + central("dir/" + name) + central("b")));
    EXPECT_EQ(0, got.result) << length;
    ASSERT_EQ(3u, got.members.size()) << length;
    EXPECT_EQ(name, got.members[1].name) << length;
    EXPECT_EQ(kB, got.members[2]) << length;
  }
}

// The real archives list what `zipinfo` and `7z l` show for them: the
// same tree, written by each archiver in its own way (ZIP64 records and
// 64-bit sizes among them), with a name longer than 150 bytes.
TEST(ZipReaderTest, ListsArchivesOfEveryArchiver) {
  const std::string long_name = "Long_" + std::string(151, 'n') + ".txt";
  const Member top = {"top.c", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)};
  const Member docs = {"docs", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)};
  const Member sub = {"sub", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)};
  const Member readme = {"ReadMe.Txt", 16, pack_date(2001, 9, 9),
                         pack_time(12, 34, 56)};
  const Member lng = {long_name, 5, pack_date(2020, 2, 29),
                      pack_time(16, 20, 42)};
  const Member data = {"data.bin", 1000, pack_date(1999, 12, 31),
                       pack_time(23, 59, 58)};
  const std::vector<Member> in_order = {top, docs, readme, lng, sub, data};
  const struct {
    const char* fixture;
    std::vector<Member> members;
  } cases[] = {
      {"sevenzip.zip", {docs, lng, readme, sub, data, top}},
      {"bsdtar.zip", in_order},
      {"python_stored.zip", in_order},
      {"python_deflated.zip", in_order},
      {"python_zip64.zip", in_order},
      {"zip_fz.zip", in_order},
      {"zip_pipe.zip", in_order},
  };
  for (const auto& c : cases) {
    Listing got = list(read_fixture(c.fixture));
    EXPECT_EQ(0, got.result) << c.fixture;
    EXPECT_EQ(c.members, got.members) << c.fixture;
  }
}

// A ZIP64 block of an extra field: the uncompressed size, then more.
std::string zip64_extra(uint64_t size, const std::string& more = "") {
  return le16(0x0001) + le16(8 + more.size()) + le32(size & 0xFFFFFFFF) +
         le32(size >> 32) + more;
}

std::string le64(uint64_t v) { return le32(v & 0xFFFFFFFF) + le32(v >> 32); }

// The ZIP64 end record and its locator for a directory of |count| members
// and |size| bytes at |directory|, the record itself at |at|.
std::string zip64_end(uint64_t count, uint64_t size, uint64_t directory,
                      uint64_t at) {
  return std::string("PK\x06\x06", 4) + le64(44) + le16(45) + le16(45) +
         le32(0) + le32(0) + le64(count) + le64(count) + le64(size) +
         le64(directory) + std::string("PK\x06\x07", 4) + le32(0) + le64(at) +
         le32(1);
}

// A ZIP64 archive of |headers|; the end record marks the count, size and
// offset as held in the ZIP64 record, unless |end_offset| gives the offset.
std::string zip64_archive(const std::string& headers, uint64_t count,
                          uint32_t end_offset = 0xFFFFFFFF) {
  const uint64_t at = kLead.size() + headers.size();
  return kLead + headers + zip64_end(count, headers.size(), kLead.size(), at) +
         std::string("PK\x05\x06", 4) + std::string(4, '\0') + le16(0xFFFF) +
         le16(0xFFFF) + le32(0xFFFFFFFF) + le32(end_offset) + le16(0);
}

// Sizes of 4 GiB and more come from the member's ZIP64 block when its
// 32-bit field is marked.
TEST(ZipReaderTest, TakesMarkedSizesFromTheZip64Block) {
  const uint32_t kMarked = 0xFFFFFFFF;
  const uint64_t kFiveGiB = 5ull << 30;
  const std::string other = le16(0x5455) + le16(5) +
                            "\x03"
                            "abcd";
  static const struct {
    const char* what;
    uint32_t stored;
    std::string extra;
    uint64_t listed;
  } cases[] = {
      {"5 GiB", kMarked, zip64_extra(kFiveGiB), kFiveGiB},
      {"block after another block", kMarked, other + zip64_extra(kFiveGiB),
       kFiveGiB},
      {"block with the compressed size and offset too", kMarked,
       zip64_extra(kFiveGiB, le64(7) + le64(9)), kFiveGiB},
      {"exactly 4 GiB - 1 in the block", kMarked, zip64_extra(0xFFFFFFFFu),
       0xFFFFFFFFu},
      {"a size that fits is not looked up", 5, zip64_extra(kFiveGiB), 5},
      {"block too short for a size", kMarked, le16(0x0001) + le16(4) + le32(1),
       kMarked},
      {"block longer than the extra field", kMarked,
       le16(0x0001) + le16(20) + le64(kFiveGiB), kMarked},
      {"no block", kMarked, other, kMarked},
  };
  for (const auto& c : cases) {
    Listing got = list(
        archive(central("a", c.stored, c.extra, "comment") + central("b")));
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(2u, got.members.size()) << c.what;
    EXPECT_EQ(c.listed, got.members[0].size) << c.what;
    EXPECT_EQ(kB, got.members[1]) << c.what;
  }
}

// The end record's markers send the reader to the ZIP64 end record, which
// also ends the directory in place of the end record.
TEST(ZipReaderTest, FindsTheDirectoryThroughTheZip64EndRecord) {
  const std::string two = central("a") + central("b");
  Listing got = list(zip64_archive(two, 2));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{kA, kB}), got.members);

  // 100,000 members: more than the end record can count.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += central("m" + std::to_string(i));
  got = list(zip64_archive(many, 100000));
  EXPECT_EQ(0, got.result);
  ASSERT_EQ(100000u, got.members.size());
  EXPECT_EQ("m99999", got.members.back().name);

  // An offset the end record holds in full is taken from it, even where
  // the ZIP64 record tells otherwise.
  std::string contradicting = zip64_archive(two, 2, kLead.size());
  const size_t record = kLead.size() + two.size();
  contradicting.replace(record + 48, 8, le64(1));
  got = list(contradicting);
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{kA, kB}), got.members);
}

// Each archive breaks the ZIP64 records in one way.
TEST(ZipReaderTest, StopsWithTwoOnBrokenZip64Records) {
  const std::string two = central("a") + central("b");
  const std::string good = zip64_archive(two, 2);
  const size_t record = kLead.size() + two.size();
  const size_t locator = record + 56;
  auto changed = [&good](size_t at, const std::string& bytes) {
    return std::string(good).replace(at, bytes.size(), bytes);
  };
  static const struct {
    const char* what;
    std::string bytes;
    size_t listed;
  } cases[] = {
      {"no locator signature", changed(locator, "PK\x06\x08"), 0},
      {"locator points at no record", changed(locator + 8, le64(3)), 0},
      {"locator points past itself", changed(locator + 8, le64(locator)), 0},
      {"locator points past the file", changed(locator + 8, le64(1ull << 40)),
       0},
      {"record without its signature", changed(record, "PK\x06\x05"), 0},
      {"directory offset past the end of the file",
       changed(record + 48, le64(1ull << 33)), 0},
      // The directory runs into a ZIP64 end signature that is not the
      // record the locator names: the walk stops there.
      {"ZIP64 end signature inside the directory",
       zip64_archive(central("a") + "PK\x06\x06" + central("b"), 2), 1},
  };
  for (const auto& c : cases) {
    Listing got = list(c.bytes);
    EXPECT_EQ(2, got.result) << c.what;
    EXPECT_EQ(c.listed, got.members.size()) << c.what;
  }
}

// Each archive breaks one thing; |listed| members come out before it stops.
TEST(ZipReaderTest, StopsWithTwoOnEveryBrokenArchive) {
  const std::string one = central("a");
  static const struct {
    const char* what;
    std::string bytes;
    size_t listed;
  } cases[] = {
      {"empty file", "", 0},
      {"no end record", std::string(300, 'x'), 0},
      {"end record signature 10 bytes before the end",
       archive(one).substr(0, kLead.size() + one.size() + 10), 0},
      {"directory offset past the end of the file",
       kLead + one + end_record(100000), 0},
      {"directory offset with the top bit set (read unsigned)",
       kLead + one + end_record(0x80000000u), 0},
      {"directory offset at the end of the file",
       kLead + one + end_record(kLead.size() + one.size() + 22), 0},
      {"directory offset at no header", kLead + one + end_record(1), 0},
      {"no members: the directory offset points at the end record",
       kLead + end_record(kLead.size()), 0},
      {"header block cut short",
       kLead + end_record(kLead.size() + 22) + one + "PK\x01\x02" +
           std::string(20, '\0'),
       1},
      {"name cut short by the end of the file",
       kLead + end_record(kLead.size() + 22) + central("abc").substr(0, 47), 0},
      {"next signature cut short",
       kLead + end_record(kLead.size() + 22) + one + "PK", 1},
      {"a record other than a header or the end record after a member",
       archive(one + "PK\x06\x06" + one), 1},
      {"name length 65535 cut short by the end of the file",
       kLead + end_record(kLead.size() + 22) + one +
           central(std::string(1000, 'x'), 5, "", "", 65535),
       1},
      {"extra field running past the end of the file",
       kLead + end_record(kLead.size() + 22) + one +
           with_extra_length(central("b"), 60000),
       2},
  };
  for (const auto& c : cases) {
    Listing got = list(c.bytes);
    EXPECT_EQ(2, got.result) << c.what;
    EXPECT_EQ(c.listed, got.members.size()) << c.what;
  }
}

TEST(ZipReaderTest, NoFileGivesOne) {
  FileEntry entry;
  int calls = 0;
  EXPECT_EQ(1,
            list_zip_archive(nullptr, "X.ZIP", entry,
                             [&calls](const char*, FileEntry&) { ++calls; }));
  EXPECT_EQ(0, calls);
}

// A file whose seeks of one kind fail, as a broken disk might.
class FailingSeekFile : public ReadFile {
 public:
  FailingSeekFile(const std::string& bytes, int failing_whence)
      : file_(memory_read_file(bytes.data(), bytes.size())),
        failing_whence_(failing_whence) {}
  int64_t read(void* buffer, size_t n) override {
    return file_->read(buffer, n);
  }
  bool seek(int64_t offset, int whence) override {
    return whence != failing_whence_ && file_->seek(offset, whence);
  }
  int64_t tell() const override { return file_->tell(); }

 private:
  std::unique_ptr<ReadFile> file_;
  int failing_whence_;
};

TEST(ZipReaderTest, AFailedSeekStopsWithTwo) {
  const std::string zip = archive(central("a") + central("b"));
  static const struct {
    int whence;
    size_t listed;
  } cases[] = {
      {SEEK_END, 0},  // the file length cannot be taken
      {SEEK_SET, 0},  // the search window or the directory cannot be reached
      {SEEK_CUR, 1},  // the skip over the first member's extra field fails
  };
  for (const auto& c : cases) {
    FailingSeekFile file(zip, c.whence);
    Listing got = list(&file);
    EXPECT_EQ(2, got.result) << "whence " << c.whence;
    EXPECT_EQ(c.listed, got.members.size()) << "whence " << c.whence;
  }
}

// The local header that |place| names holds the member's stored name: the
// content of a member is found by its place, so every place must be right,
// also in an archive with data in front of it.
TEST(ZipReaderTest, PlacesNameTheLocalHeadersOfEveryArchiver) {
  for (const char* fixture :
       {"dirs.zip", "comment.zip", "comment_65535.zip", "sevenzip.zip",
        "bsdtar.zip", "python_stored.zip", "python_deflated.zip",
        "python_zip64.zip", "zip_fz.zip", "zip_pipe.zip", "sfx_stub.zip",
        "sfx_adjusted.zip", "zip_in_zip.zip"}) {
    const std::string zip = read_fixture(fixture);
    Listing got = list(zip);
    EXPECT_EQ(0, got.result) << fixture;
    ASSERT_FALSE(got.placed.empty()) << fixture;
    for (const Placed& p : got.placed) {
      ASSERT_LT(p.place + 30 + p.path.size(), zip.size()) << fixture;
      EXPECT_EQ(std::string("PK\x03\x04", 4), zip.substr(p.place, 4))
          << fixture << " " << p.path;
      EXPECT_EQ(le16(p.path.size()), zip.substr(p.place + 26, 2))
          << fixture << " " << p.path;
      EXPECT_EQ(p.path, zip.substr(p.place + 30, p.path.size())) << fixture;
    }
  }
}

// Archives that older readers listed as empty, or wrongly, made by zip and
// Python: each lists what `zipinfo` lists for it.
TEST(ZipReaderTest, ListsArchivesThatHideTheirEndRecord) {
  const Member top = {"top.c", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)};
  const Member inner = {"inner.zip", 122, pack_date(2020, 1, 2),
                        pack_time(3, 4, 6)};
  const struct {
    const char* fixture;
    std::vector<Member> members;
  } cases[] = {
      // The inner archive's end record stands shortly before the outer
      // one, in the same stretch of bytes.
      {"zip_in_zip.zip", {inner}},
      // The end record starts 65,557 bytes before the end.
      {"comment_65535.zip", {top}},
  };
  for (const auto& c : cases) {
    Listing got = list(read_fixture(c.fixture));
    EXPECT_EQ(0, got.result) << c.fixture;
    EXPECT_EQ(c.members, got.members) << c.fixture;
  }
  // A shell stub put in front with cat, without `zip -A`, lists the same
  // members at the same places as the archive that zip -A adjusted.
  Listing stub = list(read_fixture("sfx_stub.zip"));
  Listing adjusted = list(read_fixture("sfx_adjusted.zip"));
  EXPECT_EQ(0, stub.result);
  EXPECT_EQ(5u, stub.members.size());
  EXPECT_EQ(adjusted.members, stub.members);
  EXPECT_EQ(adjusted.placed, stub.placed);
  EXPECT_EQ(43u, stub.placed[0].place);
}

// Of several end records the one nearest the end of the file whose central
// directory is where it says is taken.
TEST(ZipReaderTest, TakesTheLastEndRecordWhoseDirectoryIsThere) {
  // A whole small archive stored as the data of the outer one's member;
  // its end record tells its directory's size, so that it would be taken,
  // corrected by its own place, if it were tried first.
  const std::string inner_directory = central("inner.txt");
  const std::string inner =
      kLead + inner_directory +
      end_record(kLead.size(), "", inner_directory.size());
  const std::string local = std::string("PK\x03\x04", 4) + "...";
  const std::string outer_directory = placed("inner.zip", 0);
  const std::string outer =
      local + inner + outer_directory +
      end_record(local.size() + inner.size(), "", outer_directory.size());
  const std::string two = central("a") + central("b");
  static const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> listed;
  } cases[] = {
      {"a stored archive inside", outer, {"inner.zip"}},
      {"a comment that holds an end record pointing nowhere",
       archive(two, end_record(3)),
       {"a", "b"}},
      {"appended data that holds an end record pointing nowhere",
       archive(two) + "junk" + end_record(7, "", 1000),
       {"a", "b"}},
      {"an end record inside an extra field before the true one",
       kLead + central("a", 5, end_record(0)) + central("b") +
           end_record(kLead.size()),
       {"a", "b"}},
  };
  for (const auto& c : cases) {
    Listing got = list(c.bytes);
    EXPECT_EQ(0, got.result) << c.what;
    std::vector<std::string> names;
    for (const Member& m : got.members) names.push_back(m.name);
    EXPECT_EQ(c.listed, names) << c.what;
  }
}

// Data put in front of an archive after it was written moves every offset
// the archive stores; the directory, which ends where the end records
// begin, shows by how much.
TEST(ZipReaderTest, CorrectsOffsetsByTheDataInFront) {
  const std::string directory = placed("a", 0) + placed("b", 11);
  const std::string plain =
      kLead + directory +
      end_record(kLead.size(), "", static_cast<uint32_t>(directory.size()));
  const std::string zip64 = zip64_archive(placed("a", 0) + placed("b", 11), 2);
  static const struct {
    const char* what;
    std::string bytes;
    int result;
    std::vector<uint64_t> places;
  } cases[] = {
      {"no data in front", plain, 0, {0, 11}},
      {"one byte in front", "#" + plain, 0, {1, 12}},
      {"a 70,000-byte stub in front",
       std::string(70000, 's') + plain,
       0,
       {70000, 70011}},
      {"a stub in front of a ZIP64 archive",
       std::string(100, 's') + zip64,
       0,
       {100, 111}},
      // Such an offset cannot be told from data in front of the archive.
      {"a ZIP64 directory offset 19 bytes short",
       std::string(zip64).replace(kLead.size() + 2 * 46 + 2 + 48, 8, le64(3)),
       0,
       {19, 30}},
      {"a directory size that does not end at the end record",
       "#" + kLead + directory +
           end_record(kLead.size(), "", directory.size() - 1),
       2,
       {}},
      {"a directory size larger than the file",
       "#" + kLead + directory + end_record(kLead.size(), "", 100000),
       2,
       {}},
  };
  for (const auto& c : cases) {
    Listing got = list(c.bytes);
    EXPECT_EQ(c.result, got.result) << c.what;
    std::vector<uint64_t> places;
    for (const Placed& p : got.placed) places.push_back(p.place);
    EXPECT_EQ(c.places, places) << c.what;
  }
}

// A local header offset of 4 GiB and more comes from the member's ZIP64
// block, after the sizes that the header marks too.
TEST(ZipReaderTest, TakesMarkedPlacesFromTheZip64Block) {
  const uint32_t kMarked = 0xFFFFFFFF;
  const uint64_t kFar = 6ull << 30;
  auto block = [](const std::string& fields) {
    return le16(0x0001) + le16(fields.size()) + fields;
  };
  static const struct {
    const char* what;
    uint32_t size;
    uint32_t compressed;
    std::string extra;
    uint64_t place;
    uint64_t listed_size;
  } cases[] = {
      {"only the place marked", 5, 3, block(le64(kFar)), kFar, 5},
      {"size and place marked", kMarked, 3, block(le64(7) + le64(kFar)), kFar,
       7},
      {"all three marked", kMarked, kMarked,
       block(le64(7) + le64(2) + le64(kFar)), kFar, 7},
      {"compressed size and place marked", 5, kMarked,
       block(le64(2) + le64(kFar)), kFar, 5},
      {"block too short for the place", kMarked, 3, block(le64(7)), kMarked, 7},
  };
  for (const auto& c : cases) {
    Listing got =
        list(archive(central("a", c.size, c.extra, "", std::string::npos,
                             kMarked, c.compressed) +
                     central("b")));
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(2u, got.members.size()) << c.what;
    EXPECT_EQ(c.place, got.placed[0].place) << c.what;
    EXPECT_EQ(c.listed_size, got.members[0].size) << c.what;
    EXPECT_EQ(kB, got.members[1]) << c.what;
  }
}

// Central headers that all name one stored member claim more bytes than
// the archive holds: the archive is refused before any member is handed
// on. The member named once is listed.
TEST(ZipReaderTest, MembersThatShareTheirDataAreRefused) {
  const std::string zip = read_fixture("lines.zip");
  const struct {
    int copies;
    int result;
    size_t members;
  } cases[] = {{1, 0, 1}, {2, 3, 0}, {2000, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copies);
    const Listing l = list(repeat_central_header(zip, c.copies));
    EXPECT_EQ(c.result, l.result);
    EXPECT_EQ(c.members, l.members.size());
  }
}

}  // namespace
}  // namespace jex
