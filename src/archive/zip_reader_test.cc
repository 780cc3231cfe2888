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

// A central-directory header for |name| (the length field may lie).
std::string central(const std::string& name, uint32_t size = 5,
                    const std::string& extra = "",
                    const std::string& comment = "",
                    size_t name_length = std::string::npos) {
  if (name_length == std::string::npos) name_length = name.size();
  return "PK\x01\x02" + le16(20) + le16(20) + le16(0) + le16(8) +
         le16(0x6000) /* 12:00:00 */ + le16(0x2B29) /* 2001-09-09 */ + le32(0) +
         le32(3) + le32(size) + le16(name_length) + le16(extra.size()) +
         le16(comment.size()) + le16(0) + le16(0) + le32(0) + le32(0) + name +
         extra + comment;
}

// |header| with its extra-field length set to |length|, without the bytes.
std::string with_extra_length(std::string header, unsigned length) {
  header.replace(30, 2, le16(length));
  return header;
}

// An end record whose central directory starts at |directory|.
std::string end_record(uint32_t directory, const std::string& comment = "") {
  return std::string("PK\x05\x06", 4) + std::string(8, '\0') + le32(0) +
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
      {"", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"ReadMe.Txt", 16, pack_date(2001, 9, 9), pack_time(12, 34, 56)},
      {"", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"data.bin", 1000, pack_date(1999, 12, 31), pack_time(23, 59, 58)},
  };
  Listing got = list(read_fixture("dirs.zip"));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ(dirs, got.members);

  // The 301-byte comment puts the end record in the second window.
  got = list(read_fixture("comment.zip"));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{dirs[0], dirs[2]}), got.members);
}

// Bytes after the end record (a comment or appended data) move it back
// from the end of the file; it is found up to 65,200 bytes back, across
// window boundaries, and not one byte further.
TEST(ZipReaderTest, FindsTheEndRecordUpTo65200BytesBack) {
  const std::string zip = read_fixture("dirs.zip");
  static const struct {
    size_t appended;  // bytes after the 22-byte end record
    int result;
  } cases[] = {
      {0, 0},
      {176, 0},    // record ends exactly where the first window begins
      {177, 0},    // one byte of the record in the first window
      {178, 0},    // split 2 + 2 across the first two windows
      {179, 0},    // signature in the second window's carried bytes
      {180, 0},    // signature starts 2 bytes before the end of a window
      {181, 0},    // signature wholly in the second window
      {378, 0},    // record starts at the second window's first byte
      {65178, 0},  // record starts 65,200 bytes before the end
      {65179, 2},  // 65,201 bytes: beyond the last window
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

TEST(ZipReaderTest, KeepsTheNameAfterTheLastSlashWithItsCase) {
  static const struct {
    const char* stored;
    const char* listed;
  } cases[] = {
      {"docs/readme.txt", "readme.txt"},
      {"docs/", ""},  // a directory entry is handed on all the same
      {"docs\\readme.txt", "docs\\readme.txt"},  // only '/' separates
      {"ReadMe.Txt", "ReadMe.Txt"},
      {"a/b/c/Deep.C", "Deep.C"},
      {"/", ""},
  };
  for (const auto& c : cases) {
    Listing got = list(archive(central(c.stored)));
    EXPECT_EQ(0, got.result) << c.stored;
    ASSERT_EQ(1u, got.members.size()) << c.stored;
    EXPECT_EQ(c.listed, got.members[0].name) << c.stored;
  }
}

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

TEST(ZipReaderTest, NameLengthLimitIs150) {
  const std::string name150(150, 'n');
  Listing got = list(archive(central("a") + central(name150)));
  EXPECT_EQ(0, got.result);
  ASSERT_EQ(2u, got.members.size());
  EXPECT_EQ(name150, got.members[1].name);

  // 151 stops the listing there: members before it stay listed.
  got = list(
      archive(central("a") + central(std::string(151, 'n')) + central("b")));
  EXPECT_EQ(2, got.result);
  EXPECT_EQ(std::vector<Member>{kA}, got.members);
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
      {"name length 151", archive(one + central(std::string(151, 'x'))), 1},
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

}  // namespace
}  // namespace jex
