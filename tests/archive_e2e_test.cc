// Archive listing seen from outside: the members of real ZIP and LZH
// archives listed as files of the directory, filtered and counted like
// files; damaged archives that list nothing while the walk goes on; and
// members that the text search cannot open.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

#ifndef JEX_TESTDATA
#error "JEX_TESTDATA must name the test data directory"
#endif

namespace jex_test {
namespace {

// Level-2 LZH headers hold Unix times that the program converts by its own
// reading of TZ; "UTC0" names a zone without offset or daylight time, so
// every member shows the UTC time that the archivers stored.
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
// LZH names are upper-cased; directory entries have empty names.
struct Member {
  const char* zip_name;
  const char* lzh_name;
  int size;
  const char* date_time;  // through $D and $T
};
const Member kMembers[] = {
    {"top.c", "TOP.C", 1, "06/15/110 08:00:00"},
    {"", "", 0, "03/01/105 10:00:00"},
    {"ReadMe.Txt", "README.TXT", 16, "09/09/101 12:34:56"},
    {"", "", 0, "03/01/105 10:00:00"},
    {"data.bin", "DATA.BIN", 1000, "12/31/99 23:59:58"},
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
  EXPECT_EQ(5u + 5 + 2 + 5 + 5 + 5, count_of(r.out, "\n"));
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
      // An archive named as a start directory is no directory.
      {{"C:\\ARC\\level1.lzh\\"}, {}},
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
}

TEST(ArchiveE2E, TotalsCountMembersOnlyWithCompressedSearch) {
  Fixture fx;
  copy_archives(fx);
  size_t archives = 0;
  for (const char* name : kArchives) archives += archive_bytes(name).size();
  // Members: 5 per archive but comment.zip's 2, of 1,017 bytes in all
  // (17 in comment.zip).
  const size_t members = 4 * 1017 + 17;
  const struct {
    Args args;
    size_t count, size;
  } rows[] = {
      {{"/IC", "/TOTALS", "/NOLIST", "C:\\ARC\\"}, 5 + 22, archives + members},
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

TEST(ArchiveE2E, DamagedArchivesListNothingAndTheWalkGoesOn) {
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
  RunResult r = run_ok(fx, {"/IC", "/OF$P$F", "C:\\DMG\\"}, utc0());
  EXPECT_EQ(
      sorted_lines(Lines{"C:\\DMG\\HALF.ZIP", "C:\\DMG\\ENDCUT.ZIP",
                         "C:\\DMG\\EMPTY.ZIP", "C:\\DMG\\HEAD.LZH",
                         "C:\\DMG\\Y.LZH", "C:\\DMG\\X.ZIP\\INNER.TXT",
                         "C:\\DMG\\GOOD.ZIP", "C:\\DMG\\GOOD.ZIP\\\\top.c",
                         "C:\\DMG\\GOOD.ZIP\\\\ReadMe.Txt", "C:\\DMG\\Z.TXT"}),
      sorted_lines(r.out));
  EXPECT_EQ(std::string::npos, r.err.find("DMG")) << r.err;
}

TEST(ArchiveE2E, LzhCutInsideAMemberKeepsTheMembersBeforeIt) {
  Fixture fx;
  // The last header of level0.lzh (docs\sub\data.bin) starts at byte
  // 147; the cut falls inside its name. The four members before it are
  // listed (two of them directories, with empty names), nothing after.
  fx.file("CUT.LZH", archive_bytes("level0.lzh").substr(0, 160));
  RunResult r = run_ok(fx, {"/IC", "/OF$F", "C:\\"}, utc0());
  EXPECT_EQ("CUT.LZH\nTOP.C\n\nREADME.TXT\n\n", r.out);
}

TEST(ArchiveE2E, TextSearchCannotOpenMembers) {
  Fixture fx;
  copy_archives(fx);
  fx.file("ARC/NOTES.TXT", "Hello, plain file.\n");
  RunResult r = run_ok(fx, {"/IC", "/TEXT=Hello", "C:\\ARC\\*.TXT"}, utc0());
  EXPECT_EQ(
      sorted_lines(Lines{
          "Searching for [Hello] ",
          "Unable to open C:\\ARC\\DIRS.ZIP\\\\README.TXT - KESTO bypassing",
          "Unable to open C:\\ARC\\COMMENT.ZIP\\\\README.TXT - KESTO bypassing",
          "Unable to open C:\\ARC\\LEVEL0.LZH\\\\README.TXT - KESTO bypassing",
          "Unable to open C:\\ARC\\LEVEL1.LZH\\\\README.TXT - KESTO bypassing",
          "Unable to open C:\\ARC\\LEVEL2.LZH\\\\README.TXT - KESTO bypassing",
          "***FILE-NAME: C:\\ARC\\NOTES.TXT", "Hello, plain file.",
          "1 hits found in 1 files."}),
      sorted_lines(r.out));
}

}  // namespace
}  // namespace jex_test
