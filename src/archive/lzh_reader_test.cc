#include "archive/lzh_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/member_collector_test_util.h"
#include "platform/directory.h"

namespace jex {
namespace {

Listing list(const std::string& bytes) {
  auto file = memory_read_file(bytes.data(), bytes.size());
  return collect_members(list_lzh_archive, file.get(), "C:\\A.LZH",
                         kAttrDirectory | kAttrReadOnly);
}

// Sets TZ (or removes it for nullopt) for the life of the object.
class ScopedTz {
 public:
  explicit ScopedTz(std::optional<std::string> value) {
    if (const char* old = getenv("TZ")) saved_ = old;
    if (value) {
      setenv("TZ", value->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }
  ~ScopedTz() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
  }

 private:
  std::optional<std::string> saved_;
};

constexpr uint16_t kTime = 0x6000;  // 12:00:00
constexpr uint16_t kDate = 0x2B29;  // 2001-09-09

// The 21-byte base header. |first| is the header-size byte (level 2: the
// low byte of the header length) and |second| the byte after it.
std::string base(int level, uint32_t compressed, uint32_t original,
                 uint32_t stamp, const std::string& method = "-lh0-",
                 int first = 0x40, int second = 0) {
  return std::string{static_cast<char>(first), static_cast<char>(second)} +
         method + le32(compressed) + le32(original) + le32(stamp) + '\x20' +
         static_cast<char>(level);
}

using Extended = std::pair<int, std::string>;  // type, data

// The size of the first extended header, then each header (type, data,
// size of the next one).
std::string chain(const std::vector<Extended>& headers) {
  std::string out;
  for (const auto& [type, data] : headers) {
    out += le16(3 + data.size()) + static_cast<char>(type) + data;
  }
  return out + le16(0);
}

size_t chain_size(const std::vector<Extended>& headers) {
  size_t n = 0;
  for (const auto& h : headers) n += 3 + h.second.size();
  return n;
}

// A level-0 header; |extended| is the area that Unix archivers append
// after the CRC, counted in the header size.
std::string level0(const std::string& name, const std::string& data,
                   uint32_t original = 5, const std::string& method = "-lh0-",
                   const std::string& extended = "") {
  return base(0, data.size(), original, kTime | (kDate << 16), method,
              22 + name.size() + extended.size()) +
         static_cast<char>(name.size()) + name + "cc" + extended + data;
}

// At level 1 the compressed size counts the extended headers.
std::string level1(const std::string& name,
                   const std::vector<Extended>& headers,
                   const std::string& data) {
  return base(1, data.size() + chain_size(headers), 5, kTime | (kDate << 16)) +
         static_cast<char>(name.size()) + name + "ccU" + chain(headers) + data;
}

// A level-2 header; |padding| bytes follow its extended headers, counted
// in the header length.
std::string level2(uint32_t unix_time, const std::vector<Extended>& headers,
                   const std::string& data, const std::string& method = "-lh0-",
                   const std::string& padding = "") {
  const size_t length = 21 + 3 + 2 + chain_size(headers) + padding.size();
  return base(2, data.size(), 5, unix_time, method, length & 0xFF,
              length >> 8) +
         "ccU" + chain(headers) + padding + data;
}

std::string named2(const std::string& name, const std::string& data = "") {
  return level2(1000000000, {{0, "common"}, {1, name}}, data);
}

const Member kA = {"A", 5, kDate, kTime};
const Member kB = {"B", 5, kDate, kTime};

// The real archives list what `lha v` shows for them; directory members
// come out by their own name, with the directory bit, and every member
// with the path that `lhasa l` shows.
TEST(LzhReaderTest, ListsArchivesMadeByLha) {
  ScopedTz tz("UTC0");  // level-2 times then read as the stored UTC times
  const std::vector<Member> expected = {
      {"TOP.C", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)},
      {"DOCS", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"README.TXT", 16, pack_date(2001, 9, 9), pack_time(12, 34, 56)},
      {"SUB", 0, pack_date(2005, 3, 1), pack_time(10, 0, 0)},
      {"DATA.BIN", 1000, pack_date(1999, 12, 31), pack_time(23, 59, 58)},
  };
  const struct {
    const char* fixture;
    std::vector<uint64_t> places;
  } cases[] = {
      {"level0.lzh", {0, 30, 59, 114, 147}},
      {"level1.lzh", {0, 38, 78, 144, 188}},
      {"level2.lzh", {0, 40, 82, 150, 196}},
  };
  for (const auto& c : cases) {
    Listing got = list(read_fixture(c.fixture));
    EXPECT_EQ(0, got.result) << c.fixture;
    EXPECT_EQ(expected, got.members) << c.fixture;
    const std::vector<Placed> placed = {
        {"top.c", c.places[0], false},
        {"docs/", c.places[1], true},
        {"docs/ReadMe.Txt", c.places[2], false},
        {"docs/sub/", c.places[3], true},
        {"docs/sub/data.bin", c.places[4], false},
    };
    EXPECT_EQ(placed, got.placed) << c.fixture;
  }
}

// The content of a member is found by its place: an archive read from
// there on lists that member first, the same in every field.
TEST(LzhReaderTest, PlacesNameTheHeadersOfEveryFixture) {
  ScopedTz tz("UTC0");
  for (const char* fixture :
       {"level0.lzh", "level1.lzh", "level2.lzh", "long0.lzh", "long1.lzh",
        "long2.lzh", "pad2.lzh", "unix_first2.lzh", "header512.lzh"}) {
    const std::string lzh = read_fixture(fixture);
    Listing whole = list(lzh);
    EXPECT_EQ(0, whole.result) << fixture;
    ASSERT_FALSE(whole.members.empty()) << fixture;
    for (size_t i = 0; i < whole.members.size(); ++i) {
      ASSERT_LT(whole.placed[i].place, lzh.size()) << fixture;
      Listing rest = list(lzh.substr(whole.placed[i].place));
      ASSERT_EQ(whole.members.size() - i, rest.members.size()) << fixture;
      EXPECT_EQ(whole.members[i], rest.members[0]) << fixture;
      EXPECT_EQ(whole.placed[i].path, rest.placed[0].path) << fixture;
    }
  }
}

// Archives written by make_lzh.py that other readers list wrongly or not
// at all; `lhasa l` lists them as below.
TEST(LzhReaderTest, ListsHeadersInAnyOrderAndOfAnyLength) {
  ScopedTz tz("UTC0");
  const Member top = {"TOP.C", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)};
  const struct {
    const char* fixture;
    std::vector<Member> members;
    std::vector<std::string> paths;
  } cases[] = {
      // Unix extended headers (0x50 to 0x54) before the directory and the
      // file-name headers.
      {"unix_first2.lzh",
       {{"README.TXT", 16, pack_date(2001, 9, 9), pack_time(1, 46, 40)}, top},
       {"docs/ReadMe.Txt", "top.c"}},
      // A first header of exactly 512 bytes: its first byte is zero.
      {"header512.lzh",
       {{"BIG512.TXT", 4, pack_date(2010, 6, 15), pack_time(8, 0, 0)}, top},
       {"big512.txt", "top.c"}},
  };
  for (const auto& c : cases) {
    Listing got = list(read_fixture(c.fixture));
    EXPECT_EQ(0, got.result) << c.fixture;
    EXPECT_EQ(c.members, got.members) << c.fixture;
    std::vector<std::string> paths;
    for (const Placed& p : got.placed) paths.push_back(p.path);
    EXPECT_EQ(c.paths, paths) << c.fixture;
  }
}

// Long names as the archiver writes them: in the base header at level 0,
// in a file-name extended header at levels 1 and 2; and a level-2 header
// that the archiver padded by a byte, so that its length (257) does not
// read as the end mark. `lha v` lists each member whole.
TEST(LzhReaderTest, ListsLongNamesAndPaddedHeadersOfLha) {
  ScopedTz tz("UTC0");
  const uint16_t date = pack_date(2015, 7, 4);
  const uint16_t time = pack_time(18, 30, 10);
  const Member top = {"TOP.C", 1, pack_date(2010, 6, 15), pack_time(8, 0, 0)};
  const Member long100 = {
      "A_LONG_LZH_MEMBER_NAME_" + std::string(73, 'M') + ".TXT", 10, date,
      time};
  const struct {
    const char* fixture;
    std::vector<Member> members;
  } cases[] = {
      {"long0.lzh",
       {{"LEVEL0_NAME_" + std::string(54, 'K') + ".TXT", 8, date, time}, top}},
      {"long1.lzh", {long100, top}},
      {"long2.lzh", {long100, top}},
      {"pad2.lzh", {{std::string(222, 'P'), 3, date, time}, top}},
  };
  for (const auto& c : cases) {
    Listing got = list(read_fixture(c.fixture));
    EXPECT_EQ(0, got.result) << c.fixture;
    EXPECT_EQ(c.members, got.members) << c.fixture;
  }
}

// Levels 0 and 2 find the member's data, and so the next header, by the
// header's own size: past the extended area that Unix archivers append to
// a level-0 header, and past the padding of a level-2 header.
TEST(LzhReaderTest, FindsTheNextHeaderByTheHeaderSize) {
  // OS 'U', then the Unix time, mode, user and group.
  const std::string unix_area =
      "U" + le32(1000000000) + le16(0100644) + le16(1000) + le16(1000);
  static const struct {
    const char* what;
    std::string first;
  } cases[] = {
      {"level 0 with a Unix extended area",
       level0("a", "data!", 5, "-lh0-", unix_area)},
      {"level 0 with an area of the largest size",
       level0("a", "data!", 5, "-lh0-", std::string(255 - 23, 'e'))},
      {"level 2 padded by a byte",
       level2(0, {{1, "a"}}, "data!", "-lh0-", std::string(1, '\0'))},
      {"level 2 padded by 300 bytes",
       level2(0, {{1, "a"}}, "data!", "-lh0-", std::string(300, 'p'))},
  };
  ScopedTz tz("UTC0");
  for (const auto& c : cases) {
    Listing got = list(c.first + level0("b", "data!"));
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(2u, got.members.size()) << c.what;
    EXPECT_EQ("A", got.members[0].name) << c.what;
    EXPECT_EQ(kB, got.members[1]) << c.what;
  }
}

TEST(LzhReaderTest, UpperCasesTheNameAfterTheLastBackslash) {
  const std::string dir2 = "src\xFF";
  static const struct {
    const char* what;
    std::string archive;
    std::string listed;
  } cases[] = {
      {"plain name", level0("readme.txt", "data!"), "README.TXT"},
      {"path in a level-0 name", level0("src\\main.c", "data!"), "MAIN.C"},
      {"slash is no separator", level0("src/main.c", "data!"), "SRC/MAIN.C"},
      {"bytes above 127 keep their value", level0("\xE9t\xE9", "data!"),
       "\xE9T\xE9"},
      {"level-1 directory header", level1("main.c", {{2, dir2}}, "data!"),
       "MAIN.C"},
      {"level-1 directory without a final 0xFF joins the name",
       level1("main.c", {{2, "src\xFFinc"}}, "data!"), "INCMAIN.C"},
      {"level-1 file-name header names the member",
       level1("", {{0, "crc"}, {1, "long_name.c"}}, "data!"), "LONG_NAME.C"},
      {"level-1 file-name header replaces the stored name",
       level1("main.c", {{1, "other.c"}}, "data!"), "OTHER.C"},
      {"level-1 directory after the file-name header",
       level1("", {{1, "main.c"}, {2, "src\xFFinc"}}, "data!"), "INCMAIN.C"},
      {"level-2 file name and directory",
       level2(0, {{1, "main.c"}, {2, dir2}}, "data!"), "MAIN.C"},
      {"level-2 directory before the file name counts all the same",
       level2(0, {{2, "src\xFFinc"}, {1, "main.c"}}, "data!"), "INCMAIN.C"},
      {"level-2 directory without a final 0xFF joins the name",
       level2(0, {{1, "main.c"}, {2, "src\xFFinc"}}, "data!"), "INCMAIN.C"},
      {"level-2 header without a name", level2(0, {{0, "x"}}, "data!"), ""},
      {"a zero byte ends the name", level0(std::string("ab\0cd", 5), "data!"),
       "AB"},
      {"255 characters kept whole", named2(std::string(255, 'n')),
       std::string(255, 'N')},
      {"300 characters kept whole", named2(std::string(300, 'n')),
       std::string(300, 'N')},
      {"a name of 20,000 characters kept whole",
       named2(std::string(20000, 'n')), std::string(20000, 'N')},
      {"long directory and name kept whole",
       level2(0, {{1, std::string(200, 'n')}, {2, std::string(100, 'd')}}, ""),
       std::string(100, 'D') + std::string(200, 'N')},
      {"directories without separators join in front, the last first",
       level2(0, {{1, "main.c"}, {2, "a"}, {2, "b"}}, ""), "BAMAIN.C"},
  };
  for (const auto& c : cases) {
    Listing got = list(c.archive);
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(1u, got.members.size()) << c.what;
    EXPECT_EQ(c.listed, got.members[0].name) << c.what;
  }
}

TEST(LzhReaderTest, TakesSizeDateAndTimeFromLevels0And1Unchanged) {
  const std::string member =
      base(0, 0, 0xFFFFFFFFu, 0x1234 | (0xFEDCu << 16), "-lh0-", 23) + "\x01x" +
      "cc";
  Listing got = list(member);
  EXPECT_EQ(0, got.result);
  EXPECT_EQ(std::vector<Member>({{"X", 4294967295u, 0xFEDC, 0x1234}}),
            got.members);
}

// Level 1 counts the extended headers in the compressed size: headers of
// 5 and 7 bytes with a stored size of 1,012 leave 1,000 bytes of data.
TEST(LzhReaderTest, Level1SkipsTheDataLessTheExtendedHeaders) {
  const std::string first =
      level1("a", {{0, "xx"}, {3, "yyyy"}}, std::string(1000, 'd'));
  ASSERT_EQ(first.substr(7, 4), le32(1012));
  Listing got = list(first + level0("b", "data!"));
  EXPECT_EQ(0, got.result);
  EXPECT_EQ((std::vector<Member>{kA, kB}), got.members);
}

// Extended headers larger than the read buffer are read in pieces.
TEST(LzhReaderTest, ReadsExtendedHeadersLargerThanItsBuffer) {
  const std::string big(10000, 'z');
  Listing got = list(level2(0, {{0, big}, {1, "a"}, {2, big + "\xFF"}}, "") +
                     level1("b", {{0, big}}, "data!") + level0("c", ""));
  EXPECT_EQ(0, got.result);
  ASSERT_EQ(3u, got.members.size());
  EXPECT_EQ("A", got.members[0].name);
  EXPECT_EQ("B", got.members[1].name);
  EXPECT_EQ("C", got.members[2].name);
}

// Level-2 times are universal time, shown in local time as the dates of
// files are: TZ in any form the C library reads, else the system's zone.
TEST(LzhReaderTest, ConvertsLevel2UnixTimesToLocalTime) {
  static const struct {
    std::optional<std::string> tz;
    uint32_t unix_time;
    uint16_t date;
    uint16_t time;
  } cases[] = {
      {"UTC", 1000000000, pack_date(2001, 9, 9), pack_time(1, 46, 40)},
      {"UTC0", 1000000000, pack_date(2001, 9, 9), pack_time(1, 46, 40)},
      {"Europe/Berlin", 1000000000, pack_date(2001, 9, 9),
       pack_time(3, 46, 40)},
      {":America/New_York", 1000000000, pack_date(2001, 9, 8),
       pack_time(21, 46, 40)},
      {"EST5EDT", 1000000000, pack_date(2001, 9, 8), pack_time(21, 46, 40)},
      {"JST-9", 1000000000, pack_date(2001, 9, 9), pack_time(10, 46, 40)},
      {"Europe/Berlin", 978307200, pack_date(2001, 1, 1), pack_time(1, 0, 0)},
      // Times outside the packed range read as its first or last moment;
      // the top bit is part of the time, not a sign.
      {"UTC", 0, pack_date(1980, 1, 1), 0},
      {"UTC", 315532800, pack_date(1980, 1, 1), 0},
      {"UTC", 0x80000000u, pack_date(2038, 1, 19), pack_time(3, 14, 8)},
      {"UTC", 0xFFFFFFFFu, pack_date(2106, 2, 7), pack_time(6, 28, 14)},
  };
  for (const auto& c : cases) {
    ScopedTz tz(c.tz);
    const std::string label =
        c.tz.value_or("(unset)") + " " + std::to_string(c.unix_time);
    Listing got = list(level2(c.unix_time, {{1, "a"}}, ""));
    ASSERT_EQ(1u, got.members.size()) << label;
    EXPECT_EQ(c.date, got.members[0].date) << label;
    EXPECT_EQ(c.time, got.members[0].time) << label;
  }
}

// Whatever the zone, also with TZ unset, a member stamped at a moment
// shows the date and time of a file modified at that moment.
TEST(LzhReaderTest, Level2TimesMatchTheDatesOfFiles) {
  for (const std::optional<std::string>& zone :
       std::vector<std::optional<std::string>>{std::nullopt, "UTC",
                                               "Europe/Berlin", "EST5EDT",
                                               "Australia/Lord_Howe"}) {
    ScopedTz tz(zone);
    for (uint32_t stamp : {1000000000u, 986108399u, 1004252400u, 1700000000u,
                           315550802u, 4000000000u}) {
      const std::string label =
          zone.value_or("(unset)") + " " + std::to_string(stamp);
      struct stat st = {};
      st.st_mode = S_IFREG | 0644;
      st.st_mtime = static_cast<time_t>(stamp);
      FileEntry file;
      file.name = "f";
      fill_facts_from_stat(st, &file);
      Listing got = list(level2(stamp, {{1, "a"}}, ""));
      ASSERT_EQ(1u, got.members.size()) << label;
      EXPECT_EQ(file.write_date, got.members[0].date) << label;
      EXPECT_EQ(file.write_time, got.members[0].time) << label;
    }
  }
}

// Extended headers of types the listing has no use for (Unix permissions,
// owners and times, comments, types yet unknown) are passed over by their
// size wherever they stand, also before the file-name header.
TEST(LzhReaderTest, PassesOverExtendedHeadersOfOtherTypes) {
  const std::vector<Extended> unix_headers = {{0x50, le16(0100644)},
                                              {0x51, le16(1000) + le16(1000)},
                                              {0x52, "staff"},
                                              {0x53, "user"},
                                              {0x54, le32(1000000000)}};
  auto before = [&unix_headers](std::vector<Extended> rest) {
    rest.insert(rest.begin(), unix_headers.begin(), unix_headers.end());
    return rest;
  };
  static const struct {
    const char* what;
    std::string first;
    std::string path;
  } cases[] = {
      {"level 2, Unix headers before the name",
       level2(0, before({{1, "main.c"}}), "data!"), "main.c"},
      {"level 2, Unix headers before directory and name",
       level2(0, before({{2, "src\xFF"}, {1, "main.c"}}), "data!"),
       "src/main.c"},
      {"level 2, unknown type 0x7E between directory and name",
       level2(0, {{2, "src\xFF"}, {0x7E, "?"}, {1, "main.c"}}, "data!"),
       "src/main.c"},
      {"level 2, comment header of 5,000 bytes first",
       level2(0, {{0x3F, std::string(5000, 'c')}, {1, "main.c"}}, "data!"),
       "main.c"},
      {"level 2, type 0xFF of no data after the name",
       level2(0, {{1, "main.c"}, {0xFF, ""}}, "data!"), "main.c"},
      {"level 1, Unix headers before the name",
       level1("", before({{1, "main.c"}}), "data!"), "main.c"},
  };
  for (const auto& c : cases) {
    Listing got = list(c.first + level0("b", "data!"));
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(2u, got.members.size()) << c.what;
    EXPECT_EQ("MAIN.C", got.members[0].name) << c.what;
    EXPECT_EQ(c.path, got.placed[0].path) << c.what;
    EXPECT_EQ(kB, got.members[1]) << c.what;
  }
}

// A level-2 header whose length is a multiple of 256 starts with a zero
// byte, as the end mark does; it is a header all the same.
TEST(LzhReaderTest, ReadsLevel2HeadersOfLengthsThatStartWithZero) {
  for (size_t length : {256u, 512u, 768u, 65280u}) {
    // 26 fixed bytes, the name header (4) and the comment header (3 + n).
    const std::string first = level2(
        0, {{1, "a"}, {0x3F, std::string(length - 26 - 4 - 3, 'c')}}, "data!");
    ASSERT_EQ(0, first[0]) << length;
    Listing got = list(first + level0("b", "data!") + '\0');
    EXPECT_EQ(0, got.result) << length;
    ASSERT_EQ(2u, got.members.size()) << length;
    EXPECT_EQ("A", got.members[0].name) << length;
    EXPECT_EQ(kB, got.members[1]) << length;
  }
}

// The member's path is the stored path with its separators (backslash,
// and 0xFF in a directory header) turned into '/', in the stored case.
TEST(LzhReaderTest, GivesTheStoredPathWithSlashes) {
  static const struct {
    const char* what;
    std::string archive;
    std::string path;
  } cases[] = {
      {"level 0 name", level0("Src\\Main.c", "data!"), "Src/Main.c"},
      {"a slash stays as stored", level0("src/main.c", "data!"), "src/main.c"},
      {"level 1 directory header", level1("Main.c", {{2, "Src\xFF"}}, "data!"),
       "Src/Main.c"},
      {"level 2 nested directories",
       level2(0,
              {{1, "x.c"},
               {2,
                "a\xFF"
                "b\xFF"}},
              ""),
       "a/b/x.c"},
      {"level 2 directories joined, the last in front",
       level2(0, {{1, "x.c"}, {2, "a\xFF"}, {2, "b\xFF"}}, ""), "b/a/x.c"},
      {"a zero byte ends the directory",
       level2(0, {{1, "x.c"}, {2, std::string("d\xFF\0junk", 7)}}, ""),
       "d/x.c"},
  };
  for (const auto& c : cases) {
    Listing got = list(c.archive);
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(1u, got.placed.size()) << c.what;
    EXPECT_EQ(c.path, got.placed[0].path) << c.what;
    EXPECT_FALSE(got.placed[0].directory) << c.what;
  }
}

// A directory member (method -lhd-) is listed by its own name, the part
// before a final separator, with the directory bit.
TEST(LzhReaderTest, ListsDirectoryMembersByTheirOwnName) {
  static const struct {
    const char* what;
    std::string archive;
    std::string name;
    std::string path;
    bool directory;
  } cases[] = {
      {"level 0 with a final backslash", level0("docs\\sub\\", "", 0, "-lhd-"),
       "SUB", "docs/sub/", true},
      {"level 0 without one", level0("docs", "", 0, "-lhd-"), "DOCS", "docs",
       true},
      {"level 2 directory header only",
       level2(0, {{1, ""}, {2, "Docs\xFFSub\xFF"}}, "", "-lhd-"), "SUB",
       "Docs/Sub/", true},
      {"a file whose name ends in a separator is no directory",
       level0("docs\\", "data!"), "", "docs/", false},
  };
  for (const auto& c : cases) {
    Listing got = list(c.archive);
    EXPECT_EQ(0, got.result) << c.what;
    ASSERT_EQ(1u, got.members.size()) << c.what;
    EXPECT_EQ(c.name, got.members[0].name) << c.what;
    EXPECT_EQ(c.path, got.placed[0].path) << c.what;
    EXPECT_EQ(c.directory, got.placed[0].directory) << c.what;
  }
}

// Each archive breaks one thing after a good member A (where |listed| is
// 1) or at the start; |result| is what the reader returns.
TEST(LzhReaderTest, StopsAtTheEndMarkOrAtABrokenHeader) {
  const std::string a = level0("a", "data!");
  static const struct {
    const char* what;
    std::string bytes;
    int result;
    size_t listed;
  } cases[] = {
      {"empty file", "", 0, 0},
      {"end of file after the last member's data", a, 0, 1},
      {"a single zero byte ends the archive", a + '\0', 0, 1},
      {"a zero byte ends it even before more headers", a + '\0' + a, 0, 1},
      {"a zero byte ends it before a level-2 header of no length",
       a + level2(0, {{1, "b"}}, "").replace(0, 2, le16(0)) + a, 0, 1},
      {"a zero byte ends it before a 256-byte header of no method",
       a +
           level2(0, {{1, "b"}, {0, std::string(256 - 26 - 4 - 3, 'p')}}, "",
                  "xlh0-") +
           a,
       0, 1},
      {"base header cut short", a + base(0, 0, 0, 0).substr(0, 10), 1, 1},
      {"header level 3", a + base(3, 0, 0, 0) + "\x01x" + "cc", 1, 1},
      {"level-0 name cut short", a + base(0, 0, 0, 0) + "\x05" + "ab", 1, 1},
      {"level-0 CRC cut short", a + base(0, 0, 0, 0) + "\x01x" + "c", 1, 1},
      {"level-1 CRC block cut short", a + base(1, 0, 0, 0) + "\x01xccU", 1, 1},
      {"level-1 extended header cut short",
       a + level1("b", {{0, "0123456789"}}, "").substr(0, 21 + 2 + 5 + 4), 1,
       1},
      {"level-2 next extended size cut short",
       a + named2("b").substr(0, named2("b").size() - 1), 1, 1},
      {"extended header of size 2 has no room for its type",
       a + base(1, 0, 0, 0) + "\x01xccU" + le16(2) + le16(0), 1, 1},
      {"extended header of size 1",
       a + base(2, 0, 0, 0) + "ccU" + le16(1) + le16(0), 1, 1},
      {"level-0 header size too small for its name",
       a + level0("bb", "").replace(0, 1, "\x17") + a, 1, 1},
      {"level-2 header length too small for its extended headers",
       a + named2("b").replace(0, 2, le16(26)) + a, 1, 1},
      {"level-0 extended area running past the end of the file",
       a + level0("b", "", 5, "-lh0-", "U12345").substr(0, 26 + 3), 2, 2},
      {"method not framed by '-' at the start",
       a + level0("b", "", 5, "xlh0-") + a, 1, 1},
      {"method not framed by '-' at the end",
       a + level0("b", "", 5, "-lh0x") + a, 1, 1},
      {"data running past the end of the file",
       level0("a", "data!") + level0("b", "12345").substr(0, 26 + 3), 2, 2},
      {"level-1 extended headers larger than the stored size",
       level1("a", {{0, "xxxx"}}, "").replace(7, 4, le32(3)) + a, 2, 1},
  };
  for (const auto& c : cases) {
    Listing got = list(c.bytes);
    EXPECT_EQ(c.result, got.result) << c.what;
    EXPECT_EQ(c.listed, got.members.size()) << c.what;
  }
}

TEST(LzhReaderTest, NoFileGivesThree) {
  FileEntry entry;
  int calls = 0;
  EXPECT_EQ(3,
            list_lzh_archive(nullptr, "X.LZH", entry,
                             [&calls](const char*, FileEntry&) { ++calls; }));
  EXPECT_EQ(0, calls);
}

}  // namespace
}  // namespace jex
