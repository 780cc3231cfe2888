// Archive listing seen from outside: the members of real ZIP and LZH
// archives listed as files of the directory, filtered and counted like
// files; damaged archives that list nothing while the walk goes on; and
// members that the text search cannot open.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/decoder_test_util.h"
#include "harness.h"

#ifndef JEX_TESTDATA
#error "JEX_TESTDATA must name the test data directory"
#endif

namespace jex_test {
namespace {

// Level-2 LZH headers hold universal times that the program shows in local
// time; "UTC0" names a zone without offset or daylight time, so every
// member shows the UTC time that the archivers stored.
RunOptions utc0() {
  RunOptions options;
  options.env = {"TZ=UTC0"};
  return options;
}

std::string archive_bytes(const std::string& name) {
  const std::string bytes =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/" + name);
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

const char* const kArchives[] = {"dirs.zip", "comment.zip", "level0.lzh",
                                 "level1.lzh", "level2.lzh"};
const time_t kArchiveTime = utc_time(1998, 1, 2, 3, 4, 6);

// The committed archives, each in ARC/ under its own name.
void copy_archives(Fixture& fx) {
  for (const char* name : kArchives) {
    fx.file(std::string("ARC/") + name, archive_bytes(name), kArchiveTime);
  }
}

// The members as the archivers stored them: ZIP names keep their case,
// LZH names are upper-cased; directory members, like directories, are not
// listed as entries.
struct Member {
  const char* zip_name;
  const char* lzh_name;
  int size;
  const char* date_time;  // through $D and $T
  bool directory;
};
const Member kMembers[] = {
    {"top.c", "TOP.C", 1, "06/15/110 08:00:00", false},
    {"docs", "DOCS", 0, "03/01/105 10:00:00", true},
    {"ReadMe.Txt", "README.TXT", 16, "09/09/101 12:34:56", false},
    {"sub", "SUB", 0, "03/01/105 10:00:00", true},
    {"data.bin", "DATA.BIN", 1000, "12/31/99 23:59:58", false},
};

TEST(ArchiveE2E, MembersFollowTheirArchiveWithSizesAndDates) {
  Fixture fx;
  copy_archives(fx);
  RunResult r = run_ok(fx, {"/IC", "/OF$S $D $T $A $P$F", "C:\\ARC\\"}, utc0());
  for (const char* archive : kArchives) {
    const std::string name = archive;
    const bool zip = name.find(".zip") != std::string::npos;
    const std::string path = "C:\\ARC\\" + name;
    char size[16];
    snprintf(size, sizeof size, "%8zu", archive_bytes(archive).size());
    std::string block =
        std::string(size) + " 01/02/98 03:04:06 ---A " + path + "\n";
    for (const Member& m : kMembers) {
      if (m.directory) continue;
      if (name == "comment.zip" && m.size != 1 && m.size != 16) continue;
      snprintf(size, sizeof size, "%8d", m.size);
      block += std::string(size) + " " + m.date_time + " ---- " + path +
               "\\\\" + (zip ? m.zip_name : m.lzh_name) + "\n";
    }
    // The archive's own line, then its members in stored order.
    EXPECT_NE(std::string::npos, r.out.find(block)) << "expected block:\n"
                                                    << block << "in:\n"
                                                    << r.out;
  }
  EXPECT_EQ(5u + 3 + 2 + 3 + 3 + 3, count_of(r.out, "\n"));
}

TEST(ArchiveE2E, DefaultLineOfAMember) {
  Fixture fx;
  fx.file("comment.zip", archive_bytes("comment.zip"), kArchiveTime);
  RunResult r = run_ok(fx, {"/IC", "C:\\*.TXT"}, utc0());
  EXPECT_EQ("      16 09/09/01 12:34:56 ---- C:\\comment.zip\\\\ReadMe.Txt\n",
            r.out);
}

TEST(ArchiveE2E, FiltersApplyToMembers) {
  Fixture fx;
  copy_archives(fx);
  const struct {
    Args args;
    Lines listing;
  } rows[] = {
      // The pattern matches members, not the archives that hold them.
      {{"C:\\ARC\\*.TXT"},
       {"C:\\ARC\\dirs.zip\\\\ReadMe.Txt", "C:\\ARC\\comment.zip\\\\ReadMe.Txt",
        "C:\\ARC\\level0.lzh\\\\README.TXT",
        "C:\\ARC\\level1.lzh\\\\README.TXT",
        "C:\\ARC\\level2.lzh\\\\README.TXT"}},
      {{"C:\\ARC\\[*.C,*.LZH]", "/!LEVEL*"},
       {"C:\\ARC\\dirs.zip\\\\top.c", "C:\\ARC\\comment.zip\\\\top.c",
        "C:\\ARC\\level0.lzh\\\\TOP.C", "C:\\ARC\\level1.lzh\\\\TOP.C",
        "C:\\ARC\\level2.lzh\\\\TOP.C"}},
      {{"/SG1000", "C:\\ARC\\"},
       {"C:\\ARC\\dirs.zip\\\\data.bin", "C:\\ARC\\level0.lzh\\\\DATA.BIN",
        "C:\\ARC\\level1.lzh\\\\DATA.BIN", "C:\\ARC\\level2.lzh\\\\DATA.BIN"}},
      {{"/SL0", "C:\\ARC\\*.LZH"}, {}},
      {{"C:\\ARC\\[level1.lzh,*.C]"},
       {"C:\\ARC\\level1.lzh", "C:\\ARC\\dirs.zip\\\\top.c",
        "C:\\ARC\\comment.zip\\\\top.c", "C:\\ARC\\level0.lzh\\\\TOP.C",
        "C:\\ARC\\level1.lzh\\\\TOP.C", "C:\\ARC\\level2.lzh\\\\TOP.C"}},
      // Dates: members from 2010 on; members of 1999 and the archives.
      {{"/G01-01-110", "C:\\ARC\\"},
       {"C:\\ARC\\dirs.zip\\\\top.c", "C:\\ARC\\comment.zip\\\\top.c",
        "C:\\ARC\\level0.lzh\\\\TOP.C", "C:\\ARC\\level1.lzh\\\\TOP.C",
        "C:\\ARC\\level2.lzh\\\\TOP.C"}},
      {{"/L12-31-99", "C:\\ARC\\*.*"},
       {"C:\\ARC\\dirs.zip", "C:\\ARC\\comment.zip", "C:\\ARC\\level0.lzh",
        "C:\\ARC\\level1.lzh", "C:\\ARC\\level2.lzh",
        "C:\\ARC\\dirs.zip\\\\data.bin", "C:\\ARC\\level0.lzh\\\\DATA.BIN",
        "C:\\ARC\\level1.lzh\\\\DATA.BIN", "C:\\ARC\\level2.lzh\\\\DATA.BIN"}},
      // Members carry no attribute bits.
      {{"/ZRASH", "C:\\ARC\\"},
       {"C:\\ARC\\dirs.zip", "C:\\ARC\\comment.zip", "C:\\ARC\\level0.lzh",
        "C:\\ARC\\level1.lzh", "C:\\ARC\\level2.lzh"}},
  };
  for (const auto& row : rows) {
    Args args = {"/IC", "/OF$P$F"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult r = run_ok(fx, args, utc0());
    EXPECT_EQ(sorted_lines(row.listing), sorted_lines(r.out)) << label_of(args);
  }
  // An archive named as a start directory is no directory.
  RunResult r = run_jex(fx, {"/IC", "C:\\ARC\\level1.lzh\\"}, utc0());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_NE(std::string::npos,
            r.err.find("Start directory C:\\ARC\\LEVEL1.LZH does not exist."))
      << r.err;
}

TEST(ArchiveE2E, TotalsCountMembersOnlyWithCompressedSearch) {
  Fixture fx;
  copy_archives(fx);
  size_t archives = 0;
  for (const char* name : kArchives) archives += archive_bytes(name).size();
  // Members: 3 files per archive (and 2 directories, not counted) but
  // comment.zip's 2, of 1,017 bytes in all (17 in comment.zip).
  const size_t members = 4 * 1017 + 17;
  const struct {
    Args args;
    size_t count, size;
  } rows[] = {
      {{"/IC", "/TOTALS", "/NOLIST", "C:\\ARC\\"}, 5 + 14, archives + members},
      {{"/TOTALS", "/NOLIST", "C:\\ARC\\"}, 5, archives},
  };
  for (const auto& row : rows) {
    RunResult r = run_ok(fx, row.args, utc0());
    EXPECT_EQ("", r.out) << label_of(row.args);
    std::string size = std::to_string(row.size);
    for (int at = static_cast<int>(size.size()) - 3; at > 0; at -= 3) {
      size.insert(static_cast<size_t>(at), ",");
    }
    EXPECT_NE(std::string::npos,
              r.err.find("\nTotal Files Found = " + std::to_string(row.count) +
                         " Size=" + size + "\r\n"))
        << label_of(row.args) << r.err;
  }
  // Without /IC, nothing of the members appears.
  RunResult r = run_ok(fx, {"/OF$P$F", "C:\\ARC\\"}, utc0());
  EXPECT_EQ(sorted_lines(Lines{"C:\\ARC\\dirs.zip", "C:\\ARC\\comment.zip",
                               "C:\\ARC\\level0.lzh", "C:\\ARC\\level1.lzh",
                               "C:\\ARC\\level2.lzh"}),
            sorted_lines(r.out));
}

// A damaged archive, or a file named like one that is none, gets one
// console line and fails the run; the walk goes on. A directory named like
// an archive is a directory.
TEST(ArchiveE2E, DamagedArchivesGetALineAndTheWalkGoesOn) {
  Fixture fx;
  const std::string zip = archive_bytes("dirs.zip");
  const std::string lzh = archive_bytes("level1.lzh");
  fx.file("DMG/HALF.ZIP", zip.substr(0, zip.size() / 2));
  fx.file("DMG/ENDCUT.ZIP", zip.substr(0, zip.size() - 10));
  fx.file("DMG/EMPTY.ZIP", "");
  fx.file("DMG/HEAD.LZH", lzh.substr(0, 15));
  fx.file("DMG/Y.LZH", "This is a text file and no archive at all.\n");
  fx.file("DMG/X.ZIP/INNER.TXT", "inside a directory named like an archive");
  fx.file("DMG/GOOD.ZIP", archive_bytes("comment.zip"));
  fx.file("DMG/Z.TXT", "z");
  RunResult r = run_jex(fx, {"/IC", "/OF$P$F", "C:\\DMG\\"}, utc0());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(
      sorted_lines(Lines{"C:\\DMG\\HALF.ZIP", "C:\\DMG\\ENDCUT.ZIP",
                         "C:\\DMG\\EMPTY.ZIP", "C:\\DMG\\HEAD.LZH",
                         "C:\\DMG\\Y.LZH", "C:\\DMG\\X.ZIP\\INNER.TXT",
                         "C:\\DMG\\GOOD.ZIP", "C:\\DMG\\GOOD.ZIP\\\\top.c",
                         "C:\\DMG\\GOOD.ZIP\\\\ReadMe.Txt", "C:\\DMG\\Z.TXT"}),
      sorted_lines(r.out));
  for (const char* name :
       {"HALF.ZIP", "ENDCUT.ZIP", "EMPTY.ZIP", "HEAD.LZH", "Y.LZH"}) {
    EXPECT_EQ(1u, count_of(r.err, std::string("Error reading C:\\DMG\\") +
                                      name + ": Damaged "))
        << name << r.err;
  }
  EXPECT_EQ(5u, count_of(r.err, "Error reading")) << r.err;
}

TEST(ArchiveE2E, LzhCutInsideAMemberKeepsTheMembersBeforeIt) {
  Fixture fx;
  // The last header of level0.lzh (docs\sub\data.bin) starts at byte
  // 147; the cut falls inside its name. The four members before it are
  // read (two of them directories, not listed), nothing after.
  fx.file("CUT.LZH", archive_bytes("level0.lzh").substr(0, 160));
  RunResult r = run_jex(fx, {"/IC", "/OF$F", "C:\\"}, utc0());
  EXPECT_EQ(2, r.status);
  EXPECT_EQ("CUT.LZH\nTOP.C\nREADME.TXT\n", r.out);
  EXPECT_EQ(1u, count_of(r.err, "Error reading C:\\CUT.LZH: ")) << r.err;
}

// Archives written by other archivers, with long member names, ZIP64
// records and padded LZH headers: every member that the archiver lists
// comes out whole and passes the filters like a file.
const char* const kOtherArchives[] = {
    "sevenzip.zip",        "bsdtar.zip",       "python_stored.zip",
    "python_deflated.zip", "python_zip64.zip", "zip_fz.zip",
    "zip_pipe.zip",        "long0.lzh",        "long1.lzh",
    "long2.lzh",           "pad2.lzh"};

TEST(ArchiveE2E, ArchivesOfOtherArchiversListEveryMember) {
  Fixture fx;
  for (const char* name : kOtherArchives) {
    fx.file(std::string("ARC/") + name, archive_bytes(name), kArchiveTime);
  }
  const std::string zip_long = "Long_" + std::string(151, 'n') + ".txt";
  const std::string lzh_long =
      "A_LONG_LZH_MEMBER_NAME_" + std::string(73, 'M') + ".TXT";
  Lines long_members, big_members;
  for (const char* name : kOtherArchives) {
    const std::string path = std::string("C:\\ARC\\") + name + "\\\\";
    if (std::string(name).find(".zip") != std::string::npos) {
      long_members.push_back(path + zip_long);
      big_members.push_back(path + "data.bin");
    }
  }
  long_members.push_back("C:\\ARC\\long1.lzh\\\\" + lzh_long);
  long_members.push_back("C:\\ARC\\long2.lzh\\\\" + lzh_long);
  const struct {
    Args args;
    Lines listing;
  } rows[] = {
      {{"C:\\ARC\\[LONG_*,A_LONG_*]"}, long_members},
      {{"/SG1000", "C:\\ARC\\*.BIN"}, big_members},
      {{"C:\\ARC\\*.C", "/G01-01-110", "/L12-31-110"},
       [] {
         Lines top;
         for (const char* name : kOtherArchives) {
           top.push_back(std::string("C:\\ARC\\") + name + "\\\\" +
                         (std::string(name).find(".zip") != std::string::npos
                              ? "top.c"
                              : "TOP.C"));
         }
         return top;
       }()},
      {{"C:\\ARC\\LEVEL0_*", "/=07-04-115"},
       {"C:\\ARC\\long0.lzh\\\\LEVEL0_NAME_" + std::string(54, 'K') + ".TXT"}},
      {{"C:\\ARC\\PPP*"}, {"C:\\ARC\\pad2.lzh\\\\" + std::string(222, 'P')}},
  };
  for (const auto& row : rows) {
    Args args = {"/IC", "/OF$P$F"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    RunResult r = run_ok(fx, args, utc0());
    EXPECT_EQ(sorted_lines(row.listing), sorted_lines(r.out)) << label_of(args);
  }
  // Four files (and two directories, not counted) in each ZIP, two in
  // each LZH.
  RunResult r =
      run_ok(fx, {"/IC", "/TOTALS", "/NOLIST", "C:\\ARC\\*.*"}, utc0());
  EXPECT_NE(std::string::npos,
            r.err.find("\nTotal Files Found = " +
                       std::to_string(11 + 7 * 4 + 4 * 2) + " "))
      << r.err;
}

// Archives that hide their end record or their headers from simpler
// readers, and archives known by other names (Java, office and LZH
// endings): every member that zipinfo or lhasa lists comes out.
TEST(ArchiveE2E, ListsMembersOfEveryArchiveByItsUsualName) {
  Fixture fx;
  const struct {
    const char* fixture;
    const char* name;
  } archives[] = {
      {"zip_in_zip.zip", "outer.zip"}, {"comment_65535.zip", "note.zip"},
      {"sfx_stub.zip", "setup.zip"},   {"dirs.zip", "app.jar"},
      {"comment.zip", "Report.DOCX"},  {"level2.lzh", "old.lha"},
      {"unix_first2.lzh", "unix.lzh"}, {"header512.lzh", "big.lzh"},
  };
  for (const auto& a : archives) {
    fx.file(std::string("ARC/") + a.name, archive_bytes(a.fixture),
            kArchiveTime);
  }
  RunResult r = run_ok(fx, {"/IC", "/OF$S $P$F", "C:\\ARC\\"}, utc0());
  const Lines members = {
      "     122 C:\\ARC\\outer.zip\\\\inner.zip",
      // The ZIP inside is opened too (--archive-depth is 2 unless told).
      "       6 C:\\ARC\\outer.zip\\\\inner.zip\\\\inner.txt",
      "       1 C:\\ARC\\note.zip\\\\top.c",
      "       1 C:\\ARC\\setup.zip\\\\top.c",
      "      16 C:\\ARC\\setup.zip\\\\ReadMe.Txt",
      "    1000 C:\\ARC\\setup.zip\\\\data.bin",
      "       1 C:\\ARC\\app.jar\\\\top.c",
      "      16 C:\\ARC\\app.jar\\\\ReadMe.Txt",
      "    1000 C:\\ARC\\app.jar\\\\data.bin",
      "       1 C:\\ARC\\Report.DOCX\\\\top.c",
      "      16 C:\\ARC\\Report.DOCX\\\\ReadMe.Txt",
      "       1 C:\\ARC\\old.lha\\\\TOP.C",
      "      16 C:\\ARC\\old.lha\\\\README.TXT",
      "    1000 C:\\ARC\\old.lha\\\\DATA.BIN",
      "      16 C:\\ARC\\unix.lzh\\\\README.TXT",
      "       1 C:\\ARC\\unix.lzh\\\\TOP.C",
      "       4 C:\\ARC\\big.lzh\\\\BIG512.TXT",
      "       1 C:\\ARC\\big.lzh\\\\TOP.C",
  };
  // The archives' own lines are not what this test is about.
  Lines listing;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\\\\") != std::string::npos) listing.push_back(line);
  }
  EXPECT_EQ(sorted_lines(members), sorted_lines(listing)) << r.out;
}

// Level-2 LZH times are shown in local time as the dates of files are,
// with TZ in any form the system reads.
TEST(ArchiveE2E, Level2LzhTimesFollowTheZone) {
  Fixture fx;
  fx.file("OLD.LZH", archive_bytes("level2.lzh"), kArchiveTime);
  const struct {
    const char* tz;
    const char* line;
  } rows[] = {
      {"TZ=UTC", "09/09/101 12:34:56 README.TXT\n"},
      {"TZ=Europe/Berlin", "09/09/101 14:34:56 README.TXT\n"},
      {"TZ=America/New_York", "09/09/101 08:34:56 README.TXT\n"},
  };
  for (const auto& row : rows) {
    RunOptions options;
    options.env = {row.tz};
    RunResult r = run_ok(fx, {"/IC", "/OF$D $T $F", "C:\\README.TXT"}, options);
    EXPECT_EQ(row.line, r.out) << row.tz;
  }
}

// A member of 5 GiB in a ZIP64 archive whose directory lies past 4 GiB:
// the archive is a sparse file, with the member's data left a hole.
TEST(ArchiveE2E, Zip64MemberOver4GiBShowsItsSizeAndCounts) {
  Fixture fx;
  auto le = [](uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  const uint64_t kSize = 5ull << 30;
  const uint64_t directory = 30 + 8 + kSize;  // after the local header
  const std::string name = "big/HUGE.BIN";
  const std::string extra =
      le(1, 2) + le(24, 2) + le(kSize, 8) + le(kSize, 8) + le(0, 8);
  const std::string central =
      "PK\x01\x02" + le(45, 2) + le(45, 2) + le(0, 2) + le(0, 2) +
      le(0x6000, 2) + le(0x2B29, 2) /* 2001-09-09 12:00 */ + le(0, 4) +
      le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) + le(name.size(), 2) +
      le(extra.size(), 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) +
      le(0xFFFFFFFF, 4) + name + extra;
  const uint64_t record = directory + central.size();
  const std::string tail =
      central + "PK\x06\x06" + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) +
      le(0, 4) + le(1, 8) + le(1, 8) + le(central.size(), 8) +
      le(directory, 8) + "PK\x06\x07" + le(0, 4) + le(record, 8) + le(1, 4) +
      "PK\x05\x06" + le(0, 4) + le(0xFFFF, 2) + le(0xFFFF, 2) +
      le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4) + le(0, 2);
  fx.file("BIG.ZIP", "PK\x03\x04", kArchiveTime);
  {
    std::fstream out(fx.path("BIG.ZIP"),
                     std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(directory));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    ASSERT_TRUE(out.good());
  }
  fx.set_mtime("BIG.ZIP", kArchiveTime);
  RunResult r =
      run_ok(fx, {"/IC", "/TOTALS", "/OF$S $P$F", "C:\\*.BIN"}, utc0());
  EXPECT_EQ("5368709120 C:\\BIG.ZIP\\\\HUGE.BIN\n", r.out);
  EXPECT_NE(std::string::npos,
            r.err.find("\nTotal Files Found = 1 Size=5,368,709,120\r\n"))
      << r.err;
  r = run_ok(fx, {"/IC", "/NOLIST", "/SG4294967296", "/TOTALS", "C:\\"},
             utc0());
  // The archive itself and its member are both over 4 GiB.
  EXPECT_NE(std::string::npos, r.err.find("\nTotal Files Found = 2 ")) << r.err;
}

// The text search reads the members of every kind of archive as it reads
// files: same headings, hit lines and counts, one thread or several.
TEST(ArchiveE2E, TextSearchReadsTheMembersOfEveryArchive) {
  Fixture fx;
  for (const char* name :
       {"dirs.zip", "level2.lzh", "lh5.lzh", "python_bzip2.zip", "gnu.tar.gz",
        "sample.7z", "sample.cpio", "encrypted.zip"}) {
    fx.file(std::string("ARC/") + name, archive_bytes(name), kArchiveTime);
  }
  fx.file("ARC/NOTES.TXT", "Hello, plain file.\n");
  const Args args = {"/IC", "/NOLIST", "/TEXT=Hello", "C:\\ARC\\*.TXT"};
  RunOptions one = utc0();
  one.env.push_back("JEX_THREADS=1");
  const RunResult r = run_jex(fx, args, one);
  // The encrypted member could not be searched: said with its reason, and
  // the run ends with an error status.
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("Error opening C:\\ARC\\ENCRYPTED.ZIP\\\\README.TXT: "
                       "Encrypted member\r\n"))
      << r.err;
  EXPECT_EQ(
      sorted_lines(Lines{
          "Searching for [Hello] ",
          "***FILE-NAME: C:\\ARC\\DIRS.ZIP\\\\README.TXT", "Hello, archive.",
          "***FILE-NAME: C:\\ARC\\LEVEL2.LZH\\\\README.TXT", "Hello, archive.",
          "***FILE-NAME: C:\\ARC\\LH5.LZH\\\\README.TXT", "Hello, archive.",
          "***FILE-NAME: C:\\ARC\\PYTHON_BZIP2.ZIP\\\\README.TXT",
          "Hello, archive.", "***FILE-NAME: C:\\ARC\\GNU.TAR.GZ\\\\README.TXT",
          "Hello, archive.", "***FILE-NAME: C:\\ARC\\SAMPLE.7Z\\\\README.TXT",
          "Hello, archive.", "***FILE-NAME: C:\\ARC\\SAMPLE.CPIO\\\\README.TXT",
          "Hello, archive.",
          "Unable to open C:\\ARC\\ENCRYPTED.ZIP\\\\README.TXT - KESTO "
          "bypassing",
          "***FILE-NAME: C:\\ARC\\NOTES.TXT", "Hello, plain file.",
          "8 hits found in 8 files."}),
      sorted_lines(r.out));
  for (const char* threads : {"JEX_THREADS=2", "JEX_THREADS=4"}) {
    RunOptions many = utc0();
    many.env.push_back(threads);
    const RunResult other = run_jex(fx, args, many);
    EXPECT_EQ(r.out, other.out) << threads;
    EXPECT_EQ(2, other.status) << threads;
  }
}

// A stored archive holds its members' text as it is: under /IC the members
// are searched and the archive is not searched a second time as bytes;
// without /IC the archive is a file like any other.
TEST(ArchiveE2E, AnArchiveWhoseMembersAreSearchedIsNotSearchedAsBytes) {
  Fixture fx;
  fx.file("ARC/STORED.ZIP", archive_bytes("python_stored.zip"), kArchiveTime);
  RunResult r = run_ok(fx, {"/IC", "/NOLIST", "/TEXT=Hello", "C:\\ARC\\"});
  EXPECT_EQ(
      "Searching for [Hello] \n"
      "***FILE-NAME: C:\\ARC\\STORED.ZIP\\\\README.TXT\nHello, archive.\n"
      "1 hits found in 1 files.\n",
      r.out);
  r = run_ok(fx, {"/NOLIST", "/TEXT=Hello", "C:\\ARC\\"});
  EXPECT_NE(std::string::npos,
            r.out.find("***FILE-NAME: C:\\ARC\\STORED.ZIP\n"))
      << r.out;
}

// Two members of one name: each is read from its own place, never found
// again by its name.
TEST(ArchiveE2E, MembersOfOneNameAreReadFromTheirOwnPlace) {
  auto le = [](uint64_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i)
      s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
  };
  std::string zip, central;
  int count = 0;
  for (const std::string text : {"first\n", "second\n"}) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    const std::string fixed = le(20, 2) + le(0, 2) + le(0, 2) + le(0, 2) +
                              le(0x21, 2) + le(crc, 4) + le(text.size(), 4) +
                              le(text.size(), 4) + le(5, 2);
    central += "PK\x01\x02" + le(20, 2) + fixed + le(0, 2) + le(0, 2) +
               le(0, 2) + le(0, 2) + le(0, 4) + le(zip.size(), 4) + "A.TXT";
    zip += "PK\x03\x04" + fixed + le(0, 2) + "A.TXT" + text;
    ++count;
  }
  const std::string tail = "PK\x05\x06" + le(0, 4) + le(count, 2) +
                           le(count, 2) + le(central.size(), 4) +
                           le(zip.size(), 4) + le(0, 2);
  Fixture fx;
  fx.file("TWO.ZIP", zip + central + tail);
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
    RunOptions options;
    options.env = {threads};
    const RunResult r =
        run_ok(fx, {"/IC", "/NOLIST", "/TEXT=first|second", "C:\\"}, options);
    EXPECT_EQ(
        "Searching for [first] OR [second]\n"
        "***FILE-NAME: C:\\TWO.ZIP\\\\A.TXT\nfirst\n"
        "***FILE-NAME: C:\\TWO.ZIP\\\\A.TXT\nsecond\n"
        // Each member with hits counts, whatever name it shows.
        "2 hits found in 2 files.\n",
        r.out)
        << threads;
  }
}

// A member that decodes to far more than its archive could hold stops at
// the bound with one console line; the next member and archive are still
// searched.
TEST(ArchiveE2E, ABombStopsWithOneLineAndTheSearchGoesOn) {
  Fixture fx;
  fx.file("A/ZEROS.ZIP", archive_bytes("zeros.zip"));
  fx.file("B/LINES.ZIP", archive_bytes("lines.zip"));
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
    RunOptions options;
    options.env = {threads};
    const RunResult r =
        run_jex(fx, {"/IC", "/NOLIST", "/TEXT=line 7 of", "C:\\"}, options);
    EXPECT_EQ(2, r.status) << threads;
    EXPECT_EQ(1u, count_of(r.err,
                           "Error reading C:\\A\\ZEROS.ZIP\\\\ZEROS.BIN: "
                           "File too large\r\n"))
        << threads << r.err;
    EXPECT_NE(std::string::npos,
              r.out.find("***FILE-NAME: C:\\B\\LINES.ZIP\\\\LINES.TXT\n"))
        << threads << r.out;
  }
}

// A tar whose third member (docs/ReadMe.Txt) declares 2^63 - 1 bytes in
// the base-256 form of its size field.
std::string tar_declaring_2_63() {
  std::string tar = archive_bytes("gnu.tar");
  const size_t at = 3 * 512;
  EXPECT_EQ(0u, tar.compare(at, 15, "docs/ReadMe.Txt"));
  tar.replace(at + 124, 12,
              std::string("\x80\0\0\0\x7f", 5) + std::string(7, '\xff'));
  tar.replace(at + 148, 8, 8, ' ');
  unsigned sum = 0;
  for (size_t i = at; i < at + 512; ++i)
    sum += static_cast<unsigned char>(tar[i]);
  char field[8];
  snprintf(field, sizeof field, "%06o", sum);
  tar.replace(at + 148, 7, field, 7);
  return tar;
}

std::string upper(std::string s) {
  for (char& c : s)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A damaged archive lists its members before the damage and their text is
// searched; then one line gives the archive and the reason, and the run
// fails. The archives after it are still read.
TEST(ArchiveE2E, DamagedArchivesListWhatCameBeforeThenOneLine) {
  Fixture fx;
  const std::string tar = archive_bytes("gnu.tar");
  fx.file("A/CUT.TAR", tar.substr(0, 512 * 5 + 1000));
  fx.file("B/HUGE.TAR", tar_declaring_2_63());
  // Cut in the middle of noise.bin's data.
  fx.file("C/CUT.TAR.GZ", archive_bytes("gnu.tar.gz").substr(0, 1500));
  fx.file("D/GOOD.TAR", tar);
  const struct {
    const char* archive;
    const char* reason;  // "" for any
    Lines members;
    size_t hits;  // of "Hello, archive."
  } rows[] = {
      {"C:\\A\\CUT.TAR", "", {"top.c", "ReadMe.Txt", "noise.bin"}, 1},
      {"C:\\B\\HUGE.TAR", "Tar entry size overflow", {"top.c"}, 0},
      {"C:\\C\\CUT.TAR.GZ", "", {"top.c", "ReadMe.Txt", "noise.bin"}, 1},
      {"C:\\D\\GOOD.TAR", nullptr, {"top.c", "ReadMe.Txt", "data.bin"}, 1},
  };
  const RunResult r = run_jex(fx, {"/IC", "/OF$P$F", "C:\\"});
  EXPECT_EQ(2, r.status);
  const RunResult text = run_jex(fx, {"/IC", "/NOLIST", "/TEXT=Hello", "C:\\"});
  EXPECT_EQ(2, text.status);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.archive);
    for (const std::string& member : row.members) {
      EXPECT_EQ(1u, count_of(r.out, row.archive + ("\\\\" + member) + "\n"))
          << r.out;
    }
    const std::string line = std::string("Error reading ") + row.archive + ": ";
    for (const RunResult* run : {&r, &text}) {
      EXPECT_EQ(row.reason ? 1u : 0u, count_of(run->err, line)) << run->err;
      if (row.reason != nullptr) {
        EXPECT_EQ(1u, count_of(run->err, line + row.reason)) << run->err;
      }
    }
    EXPECT_EQ(row.hits,
              count_of(text.out, std::string("***FILE-NAME: ") +
                                     upper(row.archive) + "\\\\README.TXT\n"))
        << text.out;
  }
}

// An encrypted 7z member cannot be opened, as an encrypted ZIP member
// cannot; names in any script are listed and searched in UTF-8, and every
// member of a XAR archive is searched.
TEST(ArchiveE2E, SevenZipAndXarMembersAreReadOrCannotBeOpened) {
  Fixture fx;
  for (const char* name :
       {"encrypted.7z", "encrypted.zip", "utf8_names.7z", "utf8_names.xar"}) {
    fx.file(std::string("ARC/") + name, archive_bytes(name));
  }
  const RunResult r = run_jex(fx, {"/IC", "/NOLIST", "/TEXT=e", "C:\\ARC\\"});
  // An encrypted member, in either format, could not be searched: said
  // with its reason, and the run ends with status 2.
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(std::string::npos, r.err.find("Error reading")) << r.err;
  for (const char* archive : {"ENCRYPTED.7Z", "ENCRYPTED.ZIP"}) {
    EXPECT_EQ(
        1u, count_of(r.out, std::string("Unable to open C:\\ARC\\") + archive +
                                "\\\\README.TXT - KESTO "
                                "bypassing\n"))
        << r.out;
    EXPECT_EQ(1u, count_of(r.err, std::string("Error opening C:\\ARC\\") +
                                      archive + "\\\\README.TXT: "))
        << r.err;
  }
  for (const char* archive : {"UTF8_NAMES.7Z", "UTF8_NAMES.XAR"}) {
    const std::string head = std::string("***FILE-NAME: C:\\ARC\\") + archive;
    EXPECT_EQ(1u, count_of(r.out, head + "\\\\GR\xc3\xbc\xc3\x9f"
                                         "E.TXT\n"
                                         "gr\xc3\xbc\xc3\x9f"
                                         "e aus dem Archiv\n"))
        << r.out;
    EXPECT_EQ(1u, count_of(r.out, head + "\\\\PLAIN.TXT\nplain hello\n"))
        << r.out;
  }
  EXPECT_EQ(1u, count_of(r.out, "\\\\AFTER.TXT\ninner after dir\n")) << r.out;
}

// An item that names one archive exactly lists and searches all its
// members; a pattern with wildcards keeps testing each member's name.
TEST(ArchiveE2E, AnItemThatNamesAnArchiveTakesAllItsMembers) {
  Fixture fx;
  fx.file("ARC/GNU.TAR.GZ", archive_bytes("gnu.tar.gz"));
  fx.file("ARC/OTHER.TAR.GZ", archive_bytes("gnu.tar.gz"));
  const Lines all = {"C:\\ARC\\GNU.TAR.GZ", "C:\\ARC\\GNU.TAR.GZ\\\\top.c",
                     "C:\\ARC\\GNU.TAR.GZ\\\\ReadMe.Txt",
                     "C:\\ARC\\GNU.TAR.GZ\\\\noise.bin",
                     "C:\\ARC\\GNU.TAR.GZ\\\\data.bin"};
  const struct {
    Args args;
    Lines lines;
  } rows[] = {
      {{"/IC", "/OF$P$F", "C:\\ARC\\gnu.tar.gz"}, all},
      {{"/IC", "/OF$P$F", "--", fx.path("ARC/GNU.TAR.GZ")}, all},
      {{"/IC", "/OF$P$F", "C:\\ARC\\GNU.*.GZ"}, {"C:\\ARC\\GNU.TAR.GZ"}},
  };
  for (const auto& row : rows) {
    const RunResult r = run_ok(fx, row.args);
    EXPECT_EQ(sorted_lines(row.lines), sorted_lines(r.out))
        << label_of(row.args);
  }
  const RunResult text =
      run_ok(fx, {"/IC", "/NOLIST", "/TEXT=Hello", "C:\\ARC\\GNU.TAR.GZ"});
  EXPECT_EQ(1u, count_of(text.out,
                         "***FILE-NAME: C:\\ARC\\GNU.TAR.GZ\\\\"
                         "README.TXT\nHello, archive.\n"))
      << text.out;
}

// ZIP members that share their stored data are refused as a bomb: one
// line, no member listed or searched, the next archive still read.
TEST(ArchiveE2E, ZipMembersThatShareTheirDataAreRefused) {
  Fixture fx;
  const std::string zip = archive_bytes("lines.zip");
  // The single central header of lines.zip, written 2000 times.
  const size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  const size_t size = static_cast<unsigned char>(zip[end + 12]) |
                      static_cast<unsigned char>(zip[end + 13]) << 8;
  std::string bomb = zip.substr(0, end - size);
  for (int i = 0; i < 2000; ++i) bomb += zip.substr(end - size, size);
  std::string record = zip.substr(end);
  record.replace(8, 8,
                 std::string("\xd0\x07\xd0\x07", 4) +
                     std::string({static_cast<char>((size * 2000) & 0xff),
                                  static_cast<char>((size * 2000) >> 8 & 0xff),
                                  static_cast<char>((size * 2000) >> 16), 0}));
  fx.file("A/BOMB.ZIP", bomb + record);
  fx.file("B/LINES.ZIP", zip);
  const RunResult r =
      run_jex(fx, {"/IC", "/OF$P$F", "/TEXT=line 7 of", "C:\\"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err,
                         "Error reading C:\\A\\BOMB.ZIP: Members "
                         "overlap in the archive"))
      << r.err;
  EXPECT_EQ(0u, count_of(r.out, "BOMB.ZIP\\\\")) << r.out;
  EXPECT_EQ(1u,
            count_of(r.out, "***FILE-NAME: C:\\B\\LINES.ZIP\\\\LINES.TXT\n"))
      << r.out;
}

// Under /IC a single compressed file is searched decompressed; its listing
// is that of the file.
TEST(ArchiveE2E, CompressedFilesAreSearchedDecompressed) {
  Fixture fx;
  for (const char* name :
       {"lines.txt.gz", "lines.txt.xz", "lines.txt.zst", "lines.txt.bz2"}) {
    fx.file(std::string("Z/") + name, archive_bytes(name));
  }
  const RunResult r =
      run_ok(fx, {"/IC", "/OF$F", "/TEXT=line 17 of", "C:\\Z\\"});
  EXPECT_EQ(4u, count_of(r.out, "line 17 of the text\n")) << r.out;
  EXPECT_EQ(1u, count_of(r.out, "LINES.TXT.GZ\n")) << r.out;
  const RunResult raw = run_ok(fx, {"/OF$F", "/TEXT=line 17 of", "C:\\Z\\"});
  EXPECT_EQ(0u, count_of(raw.out, "line 17 of the text\n")) << raw.out;
}

// A line of 440 pieces (2.2 MB, more than is read ahead in memory) with a
// hit in each: in a file, a compressed file, a tar.gz member and a
// deflated ZIP member, every piece shows the line's own number, on one
// thread and two. The decoded streams cannot be read twice.
TEST(ArchiveE2E, LongLinesInCompressedTextKeepTheirNumbers) {
  const size_t kPiece = 5001;
  const size_t kPieces = 440;
  std::string piece(kPiece - 6, 'a');
  piece += "needle";
  std::string text = "first needle\n";
  for (size_t i = 0; i < kPieces; ++i) text += piece;
  text += "\nafter needle\n";
  std::string shown = "000001: first needle\n";
  for (size_t i = 0; i < kPieces; ++i)
    shown += "000002: needle" + std::string(72, ' ') + "\n";
  shown += "000003: after needle\n";

  Fixture fx;
  fx.file("L/LONG.TXT", text);
  // libarchive names the members m0.
  fx.file("L/LONG.TXT.GZ",
          jex::libarchive_write(archive_write_set_format_raw,
                                archive_write_add_filter_gzip, {text}));
  fx.file("L/LONG.TAR.GZ",
          jex::libarchive_write(archive_write_set_format_gnutar,
                                archive_write_add_filter_gzip, {text}));
  const std::string zip = jex::libarchive_write(
      archive_write_set_format_zip, archive_write_add_filter_none, {text});
  ASSERT_EQ(8, zip[8]);  // the member's method: deflated
  fx.file("L/LONG.ZIP", zip);
  const std::string summary =
      std::to_string(4 * (kPieces + 2)) + " hits found in 4 files.\n";
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
    RunOptions options;
    // The pieces that wait for their number may wait in a temporary file.
    options.env = {threads, "TMPDIR=" + fx.root()};
    const RunResult r =
        run_ok(fx, {"/IC", "/LINE#", "/TEXT=needle", "C:\\L\\"}, options);
    for (const char* name : {"LONG.TXT\n", "LONG.TXT.GZ\n",
                             "LONG.TAR.GZ\\\\M0\n", "LONG.ZIP\\\\M0\n"}) {
      const std::string heading = std::string("***FILE-NAME: C:\\L\\") + name;
      const size_t at = r.out.find(heading);
      ASSERT_NE(std::string::npos, at) << threads << " " << name;
      EXPECT_EQ(shown, r.out.substr(at + heading.size(), shown.size()))
          << threads << " " << name;
    }
    EXPECT_NE(std::string::npos, r.out.find(summary)) << threads;
  }
}

}  // namespace
}  // namespace jex_test

namespace jex_test {
namespace {

// A directory member is an entry as a directory is: listed by its own name
// with /+D, as a bare line under /DO, and not otherwise; its content is
// never searched.
TEST(ArchiveE2E, DirectoryMembersAreListedAsDirectories) {
  Fixture fx;
  fx.file("ARC/DIRS.ZIP", archive_bytes("dirs.zip"), kArchiveTime);
  fx.file("ARC/GNU.TAR.GZ", archive_bytes("gnu.tar.gz"), kArchiveTime);
  struct Row {
    Args args;
    Lines lines;
  } const rows[] = {
      {{"/IC", "/OF$P$F", "C:\\ARC\\*.*"},
       {"C:\\ARC\\DIRS.ZIP", "C:\\ARC\\DIRS.ZIP\\\\top.c",
        "C:\\ARC\\DIRS.ZIP\\\\ReadMe.Txt", "C:\\ARC\\DIRS.ZIP\\\\data.bin",
        "C:\\ARC\\GNU.TAR.GZ", "C:\\ARC\\GNU.TAR.GZ\\\\top.c",
        "C:\\ARC\\GNU.TAR.GZ\\\\ReadMe.Txt", "C:\\ARC\\GNU.TAR.GZ\\\\noise.bin",
        "C:\\ARC\\GNU.TAR.GZ\\\\data.bin"}},
      {{"/IC", "/+D", "/OF$P$F", "C:\\ARC\\D*"},
       {"C:\\ARC\\DIRS.ZIP", "C:\\ARC\\DIRS.ZIP\\\\docs",
        "C:\\ARC\\DIRS.ZIP\\\\data.bin", "C:\\ARC\\GNU.TAR.GZ\\\\docs",
        "C:\\ARC\\GNU.TAR.GZ\\\\data.bin"}},
      {{"/IC", "/DO", "C:\\ARC\\"},
       {"C:\\ARC\\DIRS.ZIP\\\\docs\\ ", "C:\\ARC\\DIRS.ZIP\\\\sub\\ ",
        "C:\\ARC\\GNU.TAR.GZ\\\\docs\\ ", "C:\\ARC\\GNU.TAR.GZ\\\\sub\\ "}},
      {{"/IC", "/DO", "--native", "C:\\ARC\\"},
       {fx.path("ARC/DIRS.ZIP") + "\\\\docs/",
        fx.path("ARC/DIRS.ZIP") + "\\\\docs/sub/",
        fx.path("ARC/GNU.TAR.GZ") + "\\\\docs/",
        fx.path("ARC/GNU.TAR.GZ") + "\\\\docs/sub/"}},
      {{"/IC", "/+D", "/NOLIST", "/TEXT=Hello", "C:\\ARC\\DOCS"},
       {"Searching for [Hello] ",
        "Unable to open C:\\ARC\\DIRS.ZIP\\\\DOCS - KESTO bypassing",
        "Unable to open C:\\ARC\\GNU.TAR.GZ\\\\DOCS - KESTO bypassing",
        "No matches were found in this run."}},
  };
  for (const Row& row : rows) {
    const RunResult r = run_ok(fx, row.args, utc0());
    EXPECT_EQ(sorted_lines(row.lines), sorted_lines(r.out))
        << label_of(row.args);
  }
}

}  // namespace
}  // namespace jex_test
