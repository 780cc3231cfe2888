#include "search/listing.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/out_stream.h"
#include "platform/read_file.h"
#include "search/sorted_listing.h"
#include "text/text_search.h"

namespace jex {
namespace {

FileEntry make_entry(const char* name, uint64_t size, uint32_t attributes,
                     uint16_t date, uint16_t time) {
  FileEntry e;
  e.name = name;
  e.size = size;
  e.attributes = attributes;
  e.write_date = date;
  e.write_time = time;
  return e;
}

FileEntry readme() {
  return make_entry("README.TXT", 1234, kAttrReadOnly | kAttrArchive,
                    pack_date(1994, 6, 15), pack_time(13, 45, 30));
}

class ListingTest : public ::testing::Test {
 protected:
  ListingTest() : stream_(&out_) {
    s_.list_out = &stream_;
    ctx_.settings = &s_;
    console_capture(&console_);
  }
  ~ListingTest() override { console_capture(nullptr); }

  // Lists one entry and returns what it wrote to the listing stream.
  std::string list(FileEntry e, const char* path,
                   EntryKind kind = EntryKind::plain_file) {
    out_.clear();
    list_entry(ctx_, path, e, kind);
    stream_.flush();
    return out_;
  }

  void use_format(const char* format) {
    s_.out_format = format;
    s_.format_state = 2;
    prepare_format(s_);
  }

  std::string out_;
  std::string console_;
  OutStream stream_;
  SearchSettings s_;
  SearchContext ctx_;
};

TEST_F(ListingTest, DefaultLayout) {
  static const struct {
    const char* name;
    uint64_t size;
    uint32_t attributes;
    int year, month, day;
    const char* path;
    EntryKind kind;
    const char* line;
  } kCases[] = {
      {"README.TXT", 1234, kAttrReadOnly | kAttrArchive, 1994, 6, 15, "C:\\OS2",
       EntryKind::plain_file,
       "    1234 06/15/94 13:45:30 R--A C:\\OS2\\README.TXT\n"},
      // The date column shows the year modulo 100 from 2000 on.
      {"NEW.TXT", 0, 0, 2005, 1, 15, "C:", EntryKind::plain_file,
       "       0 01/15/05 13:45:30 ---- C:\\NEW.TXT\n"},
      {"NEW.TXT", 0, 0, 2020, 6, 15, "C:", EntryKind::plain_file,
       "       0 06/15/20 13:45:30 ---- C:\\NEW.TXT\n"},
      {"README.TXT", 7, 0, 1999, 12, 31, "C:\\DATA\\OLD.ZIP",
       EntryKind::archive_member,
       "       7 12/31/99 13:45:30 ---- C:\\DATA\\OLD.ZIP\\\\README.TXT\n"},
      {"", 0, kAttrDirectory, 1994, 6, 15, "C:\\DIR\\SUB", EntryKind::directory,
       "       0 06/15/94 13:45:30 ---- C:\\DIR\\SUB\\\n"},
      // A size of more than eight digits widens its field.
      {"BIG.DAT", 123456789, kAttrSystem | kAttrHidden, 1980, 1, 1, "C:",
       EntryKind::plain_file, "123456789 01/01/80 13:45:30 -SH- C:\\BIG.DAT\n"},
      {"HUGE.ISO", 5000000000, kAttrArchive, 2107, 12, 31, "D:\\ISO",
       EntryKind::plain_file,
       "5000000000 12/31/07 13:45:30 ---A D:\\ISO\\HUGE.ISO\n"},
  };
  for (const auto& c : kCases) {
    FileEntry e =
        make_entry(c.name, c.size, c.attributes,
                   pack_date(c.year, c.month, c.day), pack_time(13, 45, 30));
    EXPECT_EQ(c.line, list(e, c.path, c.kind)) << c.path << " " << c.name;
  }
  EXPECT_EQ(7, s_.screen_line);
  EXPECT_EQ(7, s_.files_listed);
}

// The hand-made default line must be byte for byte what the printf layout
// gives (the year modulo 100), over sizes of every digit count and every
// field value.
TEST_F(ListingTest, DefaultLayoutMatchesPrintf) {
  static const uint64_t kSizes[] = {0,          1,         9,         10,
                                    9999999,    10000000,  99999999,  100000000,
                                    4294967296, INT64_MAX, UINT64_MAX};
  int checked = 0;
  for (uint64_t size : kSizes) {
    for (int date = 0; date < 0x10000; date += 97) {
      const int time = (date * 7919) & 0xffff;
      FileEntry e =
          make_entry("F.TXT", size, kAttrArchive, static_cast<uint16_t>(date),
                     static_cast<uint16_t>(time));
      char date_text[16], expected[200];
      std::snprintf(date_text, sizeof(date_text), "%.2d/%.2d/%.2d",
                    (date >> 5) & 0x0f, date & 0x1f, ((date >> 9) + 80) % 100);
      char time_text[16];
      std::snprintf(time_text, sizeof(time_text), "%.2d:%.2d:%.2d", time >> 11,
                    (time >> 5) & 0x3f, (time & 0x1f) * 2);
      std::snprintf(expected, sizeof(expected),
                    "%8.1" PRIu64 " %8.8s %8.8s %s %s%s%s\n", size, date_text,
                    time_text, "---A", "C:\\X", "\\", "F.TXT");
      ASSERT_EQ(expected, list(e, "C:\\X"))
          << "size " << size << " date " << date << " time " << time;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

TEST_F(ListingTest, DefaultLayoutWithAVeryLongPath) {
  std::string path = "C:" + std::string(5000, 'D');
  EXPECT_EQ("    1234 06/15/94 13:45:30 R--A " + path + "\\README.TXT\n",
            list(readme(), path.c_str()));
}

TEST_F(ListingTest, UserLayout) {
  static const struct {
    const char* format;
    const char* name;
    const char* path;
    EntryKind kind;
    int year;
    const char* line;
  } kCases[] = {
      {"$S|$D|$T|$A|$P|$F|$N|$X", "README.TXT", "C:\\OS2",
       EntryKind::plain_file, 1994,
       "    1234|06/15/94|13:45:30|R--A|C:\\OS2\\|README.TXT|README|TXT"},
      {"$D", "README.TXT", "C:", EntryKind::plain_file, 2005, "06/15/105"},
      {"$N|$X", "ARCHIVE.TAR.GZ", "C:", EntryKind::plain_file, 1994,
       "ARCHIVE.TAR|GZ"},
      {"$N|$X", "README", "C:", EntryKind::plain_file, 1994, "README|"},
      {"$N8.$X3", "READ.ME", "C:", EntryKind::plain_file, 1994, "READ    .ME "},
      {"$N8.$X3", "VERYLONGNAME.HTML", "C:", EntryKind::plain_file, 1994,
       "VERYLONG.HTM"},
      {"$N8.$X3", "README", "C:", EntryKind::plain_file, 1994, "README  .   "},
      {"$F $F", "README.TXT", "C:", EntryKind::plain_file, 1994,
       "README.TXT $F"},
      {"[$F12]", "README.TXT", "C:", EntryKind::plain_file, 1994,
       "[README.TXT  ]"},
      {"[$F4]", "README.TXT", "C:", EntryKind::plain_file, 1994, "[READ]"},
      // The digits after a blank stay as text, yet give the width.
      {"[$F 12]", "AB", "C:", EntryKind::plain_file, 1994, "[AB           12]"},
      // A negative width pads and never cuts, and its text stays.
      {"[$F-5]", "AB", "C:", EntryKind::plain_file, 1994, "[AB   -5]"},
      {"$P10|", "X", "C:\\OS2", EntryKind::plain_file, 1994, "C:\\OS2\\   |"},
      {"$P$F", "README.TXT", "C:\\DATA\\OLD.ZIP", EntryKind::archive_member,
       1994, "C:\\DATA\\OLD.ZIP\\\\README.TXT"},
      {"$P|$F|$N|$X", "", "C:\\DIR\\SUB", EntryKind::directory, 1994,
       "C:\\DIR\\SUB\\|||"},
      {"$P|$X3|", "", "C:\\DIR\\SUB", EntryKind::directory, 1994,
       "C:\\DIR\\SUB\\|   |"},
      {"no tokens", "A.B", "C:", EntryKind::plain_file, 1994, "no tokens"},
  };
  for (const auto& c : kCases) {
    SearchSettings fresh;
    fresh.list_out = &stream_;
    s_ = fresh;
    use_format(c.format);
    FileEntry e = readme();
    e.name = c.name;
    e.write_date = pack_date(c.year, 6, 15);
    EXPECT_EQ(std::string(c.line) + "\n", list(e, c.path, c.kind))
        << c.format << " with " << c.path << " " << c.name;
  }
}

// Text put in for a token is never read as layout again, and every first
// occurrence is replaced however long the line grows.
TEST_F(ListingTest, SubstitutionIsExact) {
  const std::string long_dir = "C:\\" + std::string(300, 'D');
  static const struct {
    std::string format;
    std::string name;
    std::string path;
    std::string line;
  } kCases[] = {
      // Names and directories holding every token stay as they are.
      {"$P$F", "Outer$Node.class", "C:", "C:\\Outer$Node.class"},
      {"$F|$N|$X", "A$N$X$F.$S$D", "C:", "A$N$X$F.$S$D|A$N$X$F|$S$D"},
      {"$P|$F|$N|$X|$S", "X.Y", "C:\\$N$X$F$S$D$T$A$P$U",
       "C:\\$N$X$F$S$D$T$A$P$U\\|X.Y|X|Y|    1234"},
      {"$N$X$F$P", "$P.$F", "C:\\$N", "$P$F$P.$FC:\\$N\\"},
      {"$S$D$T$A$F", "$S$D$T$A", "C:", "    123406/15/9413:45:30R--A$S$D$T$A"},
      // A second occurrence stays as written, whatever came before it.
      {"$F $F $N", "$F", "C:", "$F $F $F"},
      {"$$F$", "A", "C:", "$A$"},
      // Long paths: the tokens after them are replaced all the same.
      {"$P$F $S", "A.B", long_dir, long_dir + "\\A.B     1234"},
      {"$P" + std::string(300, '-') + "$F", "A",
       "C:", "C:\\" + std::string(300, '-') + "A"},
      {"$S" + std::string(300, '-') + "$N8|$X", "A.B",
       "C:", "    1234" + std::string(300, '-') + "A       |B"},
      // Widths with names that hold tokens.
      {"[$F6][$N3]", "$X$N.$F", "C:", "[$X$N.$][$X$]"},
  };
  for (const auto& c : kCases) {
    SearchSettings fresh;
    fresh.list_out = &stream_;
    s_ = fresh;
    use_format(c.format.c_str());
    FileEntry e = readme();
    e.name = c.name;
    EXPECT_EQ(c.line + "\n", list(e, c.path.c_str()))
        << c.format.substr(0, 40) << " with " << c.path.substr(0, 40) << " "
        << c.name;
  }
}

// Widths count characters in UTF-8 names and never cut one in half; other
// names count bytes.
TEST_F(ListingTest, WidthsCountCharacters) {
  const std::string cafe = "caf\xC3\xA9";                // café
  const std::string kanji = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
  static const struct {
    const char* format;
    std::string name;
    std::string path;
    std::string line;
  } kCases[] = {
      {"[$F6]", cafe + ".c", "C:", "[" + cafe + ".c]"},
      {"[$F8]", cafe + ".c", "C:", "[" + cafe + ".c  ]"},
      {"[$F4]", cafe + ".c", "C:", "[" + cafe + "]"},
      {"[$F3]", cafe + ".c", "C:", "[caf]"},
      {"[$N5]", cafe + ".c", "C:", "[" + cafe + " ]"},
      {"[$X2]", "a." + cafe, "C:", "[ca]"},
      {"[$X5]", "a." + kanji, "C:", "[" + kanji + "   ]"},
      {"[$N1]", kanji + ".txt", "C:", "[\xE6\x97\xA5]"},
      {"[$F-4]", kanji, "C:", "[" + kanji + "  -4]"},
      {"[$P6]", "x", "C:\\" + kanji, "[C:\\" + kanji + "\\]"},
      {"[$P5]", "x", "C:\\" + kanji, "[C:\\" + kanji + "]"},
      // Not UTF-8: bytes.
      {"[$F3]", "caf\xE9", "C:", "[caf]"},
      {"[$F5]", "caf\xE9", "C:", "[caf\xE9 ]"},
  };
  for (const auto& c : kCases) {
    SearchSettings fresh;
    fresh.list_out = &stream_;
    s_ = fresh;
    use_format(c.format);
    FileEntry e = readme();
    e.name = c.name;
    EXPECT_EQ(c.line + "\n", list(e, c.path.c_str()))
        << c.format << " with " << c.name;
  }
}

TEST_F(ListingTest, NativePathToken) {
  // Outside a walk the display path is translated; inside one the walk's
  // native path is used as it stands.
  const std::string native_dir = "/srv/My Files";
  ctx_.native_path = &native_dir;
  static const struct {
    EntryKind kind;
    const char* name;
    const char* line;
  } kCases[] = {
      {EntryKind::plain_file, "stdio.h", "/srv/My Files/stdio.h|stdio.h"},
      {EntryKind::archive_member, "DOC/README.TXT",
       "/srv/My Files\\\\DOC/README.TXT|DOC/README.TXT"},
      {EntryKind::directory, "", "/srv/My Files|"},
  };
  for (const auto& c : kCases) {
    use_format("$U|$F");
    FileEntry e = readme();
    e.name = c.name;
    EXPECT_EQ(std::string(c.line) + "\n", list(e, "C:\\SRV\\MY FILES", c.kind));
  }
  const std::string root = "/";
  ctx_.native_path = &root;
  use_format("$U $U");
  EXPECT_EQ("/README.TXT $U\n", list(readme(), "C:"));
}

// With native names the default layout's name column is the native path;
// a member is named by the archive, two backslashes and its whole stored
// name. The other columns, and the tokens of a user layout, stay as they
// are.
TEST_F(ListingTest, NativeNamesInTheDefaultLayout) {
  const std::string native_dir = "/srv/My Files";
  ctx_.native_path = &native_dir;
  s_.native_paths = 1;
  static const struct {
    EntryKind kind;
    const char* name;
    const char* member_path;
    const char* shown;
  } kCases[] = {
      {EntryKind::plain_file, "stdio.h", "", "/srv/My Files/stdio.h"},
      {EntryKind::archive_member, "util.h", "src/sub/util.h",
       "/srv/My Files\\\\src/sub/util.h"},
      {EntryKind::archive_member, "ALONE.TXT", "",
       "/srv/My Files\\\\ALONE.TXT"},
      {EntryKind::directory, "", "", "/srv/My Files"},
  };
  for (const auto& c : kCases) {
    FileEntry e = readme();
    e.name = c.name;
    e.member_path = c.member_path;
    EXPECT_EQ(std::string("    1234 06/15/94 13:45:30 R--A ") + c.shown + "\n",
              list(e, "C:\\SRV\\MY FILES", c.kind))
        << c.name;
  }
  use_format("$P$F|$U");
  FileEntry member = readme();
  member.member_path = "docs/README.TXT";
  EXPECT_EQ("C:\\SRV\\X.ZIP\\\\README.TXT|/srv/My Files\\\\docs/README.TXT\n",
            list(member, "C:\\SRV\\X.ZIP", EntryKind::archive_member));
}

TEST_F(ListingTest, NulEndsEveryLineInBothLayouts) {
  s_.nul_line_end = 1;
  EXPECT_EQ(
      std::string("    1234 06/15/94 13:45:30 R--A C:\\OS2\\README.TXT") + '\0',
      list(readme(), "C:\\OS2"));
  const std::string long_path = "C:" + std::string(5000, 'D');
  EXPECT_EQ('\0', list(readme(), long_path.c_str()).back());
  use_format("$F");
  EXPECT_EQ(std::string("README.TXT") + '\0', list(readme(), "C:"));
}

// A bare /OF at the end of the command line leaves state 1: the layout
// that out_format holds is used, even an empty one.
TEST_F(ListingTest, FormatState1IsAUserLayout) {
  s_.out_format = "$F";
  s_.format_state = 1;
  EXPECT_EQ("README.TXT\n", list(readme(), "C:"));
  s_.out_format.clear();
  EXPECT_EQ("\n", list(readme(), "C:"));
}

// Widths of any real use are taken as typed; an absurd one stops at 32,767.
TEST_F(ListingTest, HugeWidthsAreClamped) {
  use_format("$P999999999999|$F999999999999");
  EXPECT_EQ(32767, s_.name_ext_width);
  EXPECT_EQ(32767, s_.path_width);
  std::string line = list(readme(), "C:");
  EXPECT_EQ(32767u + 1 + 32767 + 1, line.size());
  EXPECT_EQ("C:\\ ", line.substr(0, 4));
  EXPECT_EQ("|README.TXT ", line.substr(32767, 12));
  use_format("$F1000|");
  EXPECT_EQ(1000, s_.name_ext_width);
  EXPECT_EQ(1001u + 1, list(readme(), "C:").size());
}

TEST_F(ListingTest, LongUserLinesAreNotCut) {
  use_format("$P");
  std::string path = "C:" + std::string(1500, 'D');
  EXPECT_EQ(path + "\\\n", list(readme(), path.c_str()));
}

TEST(PrepareFormatTest, ReadsWidthsAndRemovesTheirDigits) {
  static const struct {
    std::string format;
    std::string after;
    int n, x, f, p;
  } kCases[] = {
      {"$F12", "$F", 0, 0, 12, 0},
      {"$F 12", "$F 12", 0, 0, 12, 0},
      {"$N8.$X3", "$N.$X", 8, 3, 0, 0},
      {"$P30$F", "$P$F", 0, 0, 0, 30},
      {"$F12 $F7", "$F $F7", 0, 0, 12, 0},
      {"$S12$D3", "$S12$D3", 0, 0, 0, 0},
      // The whole run of digits goes, however long it is.
      {"$F000000000000000000012x", "$Fx", 0, 0, 12, 0},
      // However much layout follows them.
      {"$F12" + std::string(300, '.'), "$F" + std::string(300, '.'), 0, 0, 12,
       0},
      {"$P7" + std::string(300, '.') + "$N3",
       "$P" + std::string(300, '.') + "$N", 3, 0, 0, 7},
  };
  for (const auto& c : kCases) {
    SearchSettings s;
    s.out_format = c.format;
    prepare_format(s);
    const std::string label = c.format.substr(0, 30);
    EXPECT_EQ(c.after, s.out_format) << label;
    EXPECT_EQ(c.n, s.base_name_width) << label;
    EXPECT_EQ(c.x, s.ext_width) << label;
    EXPECT_EQ(c.f, s.name_ext_width) << label;
    EXPECT_EQ(c.p, s.path_width) << label;
  }
}

TEST(PrepareFormatTest, OnlyALayoutHoldingTheTokenChangesItsWidth) {
  SearchSettings s;
  s.out_format = "$F12";
  prepare_format(s);
  s.out_format = "$N";
  prepare_format(s);
  EXPECT_EQ(12, s.name_ext_width);
  s.out_format = "$F";
  prepare_format(s);
  EXPECT_EQ(0, s.name_ext_width);
}

TEST(PrepareFormatTest, DebugTrace) {
  std::string console;
  console_capture(&console);
  SearchSettings s;
  s.debug = 1;
  s.out_format = "$N8.$X3 $P20";
  prepare_format(s);
  console_capture(nullptr);
  EXPECT_EQ("fn=8 fx=3 n=0 p=20\nout=$N.$X $P=\n", console);
}

TEST_F(ListingTest, PausesBeforeTheLastLinesOfAFullScreen) {
  s_.pause = 1;
  s_.console_rows = 25;
  const std::string prompt = "Press any key for more....\r\n";
  std::string prompted_before;  // entry numbers before which a prompt came
  for (int i = 1; i <= 50; ++i) {
    size_t before = console_.size();
    list(readme(), "C:");
    if (console_.size() != before) {
      EXPECT_EQ(prompt, console_.substr(before)) << "entry " << i;
      prompted_before += std::to_string(i) + " ";
    }
  }
  // 23 lines, then pages of 22.
  EXPECT_EQ("24 46 ", prompted_before);
  EXPECT_EQ(6, s_.screen_line);
}

// Held for the sorted listing, nothing is written or paused during the
// walk; afterwards the lines come sorted, the prompt where the screen is
// full, and the bare /DO lines of members count no screen lines.
TEST_F(ListingTest, HeldLinesComeOutSortedPageByPage) {
  SortedListing sorted(SortKey::size, false);
  ctx_.sorted = &sorted;
  s_.pause = 1;
  s_.console_rows = 5;
  use_format("$S $F");
  for (uint64_t size : {50, 10, 40, 30, 20}) {
    FileEntry e = readme();
    e.size = size;
    EXPECT_EQ("", list(e, "C:\\DOCS"));
  }
  s_.dirs_only = 1;
  FileEntry member = make_entry("SUB", 0, kAttrDirectory, 0, 0);
  EXPECT_EQ("", list(member, "C:\\A.ZIP", EntryKind::archive_member));
  EXPECT_EQ("", console_);
  EXPECT_EQ(0, s_.screen_line);
  EXPECT_EQ(5, s_.files_listed);

  write_held_lines(ctx_);
  stream_.flush();
  EXPECT_EQ(
      "C:\\A.ZIP\\\\SUB\\ \n      10 README.TXT\n      20 README.TXT\n"
      "      30 README.TXT\n      40 README.TXT\n      50 README.TXT\n",
      out_);
  EXPECT_EQ("Press any key for more....\r\n", console_);
  EXPECT_EQ(3, s_.screen_line);
  EXPECT_EQ(0u, sorted.size());
}

TEST_F(ListingTest, NoPauseIntoAListingFileOrWithoutListing) {
  s_.pause = 1;
  s_.console_rows = 25;
  s_.output_to_file = 1;
  for (int i = 0; i < 30; ++i) list(readme(), "C:");
  EXPECT_EQ("", console_);
  EXPECT_EQ(30, s_.screen_line);

  s_.output_to_file = 0;
  s_.no_list = 1;
  for (int i = 0; i < 30; ++i) EXPECT_EQ("", list(readme(), "C:"));
  EXPECT_EQ("", console_);
  EXPECT_EQ(30, s_.screen_line);
  EXPECT_EQ(60, s_.files_listed);
}

TEST_F(ListingTest, TotalsGrowPastFourGibibytes) {
  s_.no_list = 1;
  FileEntry e = readme();
  e.size = uint64_t{3} << 30;
  list(e, "C:");
  list(e, "C:");
  EXPECT_EQ(int64_t{6} << 30, s_.total_size);
  EXPECT_EQ(2, s_.files_listed);
}

// The text search gets the full name (with the member separator) and the
// run's flags in their places: hits only, line numbers, case.
TEST_F(ListingTest, TextSearchGetsTheFullNameAndFlags) {
  static const struct {
    const char* search_text;
    int case_sensitive;
    int regexp;
    EntryKind kind;
    const char* opened;
    const char* hit;  // nullptr: no file-name line may appear
  } kCases[] = {
      {"mine", 0, 0, EntryKind::plain_file, "C:\\DIR\\a.txt",
       "***FILE-NAME: C:\\DIR\\A.TXT\n000002: it is Mine\n"},
      {"mine", 1, 0, EntryKind::plain_file, "C:\\DIR\\a.txt", nullptr},
      {"M.NE", 0, 1, EntryKind::plain_file, "C:\\DIR\\a.txt",
       "***FILE-NAME: C:\\DIR\\A.TXT\n000002: it is Mine\n"},
      {"Mine", 1, 0, EntryKind::archive_member, "C:\\DIR\\\\a.txt",
       "***FILE-NAME: C:\\DIR\\\\A.TXT\n000002: it is Mine\n"},
  };
  for (const auto& c : kCases) {
    std::string echo;
    OutStream echo_stream(&echo);
    TextSearchState text;
    text.std_out = &echo_stream;
    std::string opened;
    text.open_file = [&opened](const char* path) {
      opened = path;
      static const char kText[] = "nothing here\nit is Mine\n";
      return memory_read_file(kText, sizeof(kText) - 1);
    };
    ctx_.text = &text;
    s_.text_search = 1;
    s_.no_list = 1;
    s_.line_numbers = 1;
    s_.case_sensitive = c.case_sensitive;
    s_.regexp = c.regexp;
    s_.search_text = c.search_text;
    FileEntry e = readme();
    e.name = "a.txt";
    std::string written = list(e, "C:\\DIR", c.kind);
    EXPECT_EQ(c.opened, opened) << c.search_text;
    EXPECT_EQ(std::string::npos, written.find("1234 06/15/94"))
        << c.search_text;
    if (c.hit != nullptr) {
      EXPECT_NE(std::string::npos, written.find(c.hit))
          << c.search_text << ": " << written;
    } else {
      EXPECT_EQ(std::string::npos, written.find("***FILE-NAME"))
          << c.search_text << ": " << written;
    }
    ctx_.text = nullptr;
  }
  EXPECT_EQ(4, s_.files_listed);
}

// The text search names the file natively when asked, and never sees a
// symbolic link, which is listed all the same.
TEST_F(ListingTest, TextSearchShowsNativeNamesAndPassesOverLinks) {
  std::string echo;
  OutStream echo_stream(&echo);
  TextSearchState text;
  text.std_out = &echo_stream;
  int opened = 0;
  text.open_file = [&opened](const char*) {
    ++opened;
    static const char kText[] = "it is Mine\n";
    return memory_read_file(kText, sizeof(kText) - 1);
  };
  ctx_.text = &text;
  s_.text_search = 1;
  s_.search_text = "mine";
  s_.native_paths = 1;
  const std::string native_dir = "/home/me/Src";
  ctx_.native_path = &native_dir;
  FileEntry e = readme();
  e.name = "a.txt";
  EXPECT_EQ(
      "    1234 06/15/94 13:45:30 R--A /home/me/Src/a.txt\n"
      "Searching for [mine] \n***FILE-NAME: /home/me/Src/a.txt\nit is Mine\n",
      list(e, "C:\\SRC"));
  EXPECT_EQ(nullptr, text.shown_name);  // set for the one call only
  ctx_.open_entry_link = true;
  e.name = "link.txt";
  e.attributes = 0;
  EXPECT_EQ("    1234 06/15/94 13:45:30 ---- /home/me/Src/link.txt\n",
            list(e, "C:\\SRC"));
  EXPECT_EQ(1, opened);
  ctx_.open_entry_link = false;
  ctx_.text = nullptr;
}

}  // namespace
}  // namespace jex
