#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace jex {
namespace {

// The fields an option row may check, rendered as text so that one table
// can describe every option.
std::string field(const SearchSettings& s, const std::string& name) {
  if (name == "show_totals") return std::to_string(s.show_totals);
  if (name == "text") {
    return std::to_string(s.text_search) + std::to_string(s.no_list) +
           std::to_string(s.regexp) + " " + s.search_text;
  }
  if (name == "line_numbers") return std::to_string(s.line_numbers);
  if (name == "case_sensitive") return std::to_string(s.case_sensitive);
  if (name == "no_list") return std::to_string(s.no_list);
  if (name == "search_network") return std::to_string(s.search_network);
  if (name == "search_cd") return std::to_string(s.search_cd);
  if (name == "compressed_search") return std::to_string(s.compressed_search);
  if (name == "dirs") {
    return std::to_string(s.dirs_only) + std::to_string(s.include_dirs);
  }
  if (name == "show_stats") return std::to_string(s.show_stats);
  if (name == "screen_mode_set") return std::to_string(s.screen_mode_set);
  if (name == "pause") return std::to_string(s.pause);
  if (name == "file") {
    return std::to_string(s.output_to_file) + " " + s.list_file_name;
  }
  if (name == "weekday") {
    return std::to_string(s.weekday_on) + " " + std::to_string(s.weekday);
  }
  if (name == "size_max") {
    return std::to_string(s.size_max_on) + " " + std::to_string(s.size_max);
  }
  if (name == "size_min") {
    return std::to_string(s.size_min_on) + " " + std::to_string(s.size_min);
  }
  if (name == "exclude_mask") return s.exclude_mask;
  if (name == "pre_cmd") return s.pre_cmd;
  if (name == "post_cmd") return s.post_cmd;
  if (name == "format") {
    return std::to_string(s.format_state) + " " + s.out_format;
  }
  if (name == "attr_mask") return std::to_string(s.attr_mask);
  if (name == "dates") {
    auto bound = [](int set, int m, int d, int y) {
      return std::to_string(set) + ":" + std::to_string(m) + "-" +
             std::to_string(d) + "-" + std::to_string(y);
    };
    return bound(s.from_set, s.from_month, s.from_day, s.from_year) + " " +
           bound(s.to_set, s.to_month, s.to_day, s.to_year) + " " +
           bound(s.on_set, s.on_month, s.on_day, s.on_year);
  }
  return "unknown field " + name;
}

// A profile that has set what some options toggle or replace.
void profile_values(SearchSettings& s) {
  s.search_network = 1;
  s.output_to_file = 1;
  s.list_file_name = "profile.lst";
  s.pre_cmd = "profile pre";
  s.post_cmd = "profile post";
  s.exclude_mask = "*.BAK";
}

struct OptionRow {
  std::vector<const char*> args;
  bool with_profile;
  const char* field;
  const char* expected;
  const char* console;
};

const OptionRow kOptionRows[] = {
    // Rows of the table in order, and the prefixes that reach them.
    {{"/TEXT=Mine&Yours"}, false, "text", "110 Mine&Yours", ""},
    {{"/TEXT"}, false, "show_totals", "1", "Totals will be produced.\r\n"},
    {{"/TOTALS"}, false, "text", "000 ", "Totals will be produced.\r\n"},
    {{"/LINE#"}, false, "line_numbers", "1", ""},
    // Without '#' it is the upper date bound, shown as it stood.
    {{"/LINE"},
     false,
     "line_numbers",
     "0",
     "Looking for file with dates Less or Equal to 0-0-80\r\n"},
    {{"/case"}, false, "case_sensitive", "1", ""},
    {{"/CASEX"}, false, "case_sensitive", "1", ""},
    {{"/REGEXP=a.B"}, false, "text", "111 a.B", ""},
    // /TEXT= replaces the text but leaves the expression flag.
    {{"/REGEXP=A.B", "/TEXT=XY"}, false, "text", "111 XY", ""},
    {{"/NOLIST"}, false, "no_list", "1", "File list will not be produced.\r\n"},
    {{"/NET"}, false, "search_network", "1", ""},
    {{"/NET", "/NET"}, true, "search_network", "1", ""},
    {{"/NE"}, true, "search_network", "0", ""},
    {{"/CD"}, false, "search_cd", "1", ""},
    {{"/IC"}, false, "compressed_search", "1", ""},
    {{"/IC", "/ICX"}, false, "compressed_search", "0", ""},
    {{"/DO"}, false, "dirs", "10", "Only directories will be listed.\r\n"},
    {{"/DIRS"}, false, "dirs", "10", "Only directories will be listed.\r\n"},
    {{"/+D"}, false, "dirs", "01", "Directory will also be listed.\r\n"},
    {{"/+"}, false, "dirs", "01", "Directory will also be listed.\r\n"},
    {{"/STATSX"}, false, "show_stats", "1", ""},
    {{"/250"}, false, "screen_mode_set", "1", ""},
    {{"/50"}, false, "screen_mode_set", "1", ""},
    {{"/PAUSED"}, false, "pause", "1", "Pause on screen full.\r\n"},
    {{"/FILEout.Txt"}, false, "file", "1 out.Txt", ""},
    {{"/FILE"}, false, "file", "1 ", ""},
    {{"/FILEX.OUT"}, true, "file", "0 X.OUT", ""},
    {{"/FILEa", "/FILEb"}, false, "file", "0 b", ""},
    {{"/W3"}, false, "weekday", "1 3", ""},
    {{"/Wx"}, false, "weekday", "1 0", ""},
    {{"/SL10K"},
     false,
     "size_max",
     "1 10",
     "Look for files with sizes Less than or Equal to 10K.\r\n"},
    {{"/sg2048"},
     false,
     "size_min",
     "1 2048",
     "Look for files with sizes Greater than or Equal to 2048.\r\n"},
    {{"/Zrh"},
     false,
     "attr_mask",
     "3",
     "Looking for files with attrs of RH\r\n"},
    // Dates: the messages show the year as years since 1900.
    {{"/G01-01-05"},
     false,
     "dates",
     "1:1-1-2005 0:0-0-1980 0:0-0-1980",
     "Looking for file with dates Greater or Equal to 1-1-105\r\n"},
    {{"/l12-31-1999"},
     false,
     "dates",
     "0:0-0-1980 1:12-31-1999 0:0-0-1980",
     "Looking for file with dates Less or Equal to 12-31-99\r\n"},
    {{"/=6-15-80"},
     false,
     "dates",
     "0:0-0-1980 0:0-0-1980 1:6-15-1980",
     "Looking for file with dates Equal to 6-15-80\r\n"},
    {{"/G2-29-2000", "/G2-30"},
     false,
     "dates",
     "1:2-29-2000 0:0-0-1980 0:0-0-1980",
     "Looking for file with dates Greater or Equal to 2-29-100\r\n"
     "Looking for file with dates Greater or Equal to 2-29-100\r\n"},
    {{"/!*.tmp"}, true, "exclude_mask", "*.TMP", ""},
    {{"/!"}, true, "exclude_mask", "", ""},
    {{"/PREecho Hi"}, false, "pre_cmd", "echo Hi", ""},
    {{"/PRE"}, true, "pre_cmd", "", ""},
    {{"/POSTtouch Done"}, false, "post_cmd", "touch Done", ""},
    {{"/POST"}, true, "post_cmd", "", ""},
    {{"/POSTX", "/PRE"}, true, "post_cmd", "X", ""},
    {{"/OF$n $p"}, false, "format", "2 $N $P", ""},
    {{"/OF", "/TOTALS"}, false, "format", "2 /TOTALS", ""},
    {{"/OF", "/OF"}, false, "format", "2 /OF", ""},
    {{"/OF", "", "c:\\x"}, false, "format", "2 C:\\X", ""},
    {{"/OF"}, false, "format", "1 ", ""},
    {{"/OFA", "/OF"}, false, "format", "1 A", ""},
    // Unknown options and items change nothing and print nothing.
    {{"/QUIET", "/", "C:\\X", ""}, false, "show_totals", "0", ""},
};

std::string describe(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(text.empty() ? "" : " ") + a;
  return "[" + text + "]";
}

TEST(ApplyOption, EachOptionSetsItsFieldsAndPrintsItsMessage) {
  for (const OptionRow& row : kOptionRows) {
    SearchSettings s;
    if (row.with_profile) profile_values(s);
    std::string console;
    console_capture(&console);
    for (const char* arg : row.args) apply_option(s, arg);
    console_capture(nullptr);
    EXPECT_EQ(row.expected, field(s, row.field)) << describe(row.args);
    EXPECT_EQ(row.console, console) << describe(row.args);
  }
}

// Nothing typed is cut: every value is kept whole, however long.
TEST(ApplyOption, LongValuesAreKeptWhole) {
  const std::string text(5000, 'q');
  SearchSettings s;
  apply_option(s, "/TEXT=" + text);
  EXPECT_EQ(text, s.search_text);
  apply_option(s, "/REGEXP=" + text);
  EXPECT_EQ(text, s.search_text);
  apply_option(s, "/FILE" + std::string(2000, 'f'));
  EXPECT_EQ(std::string(2000, 'f'), s.list_file_name);
  apply_option(s, "/PRE" + std::string(4000, 'p'));
  EXPECT_EQ(std::string(4000, 'p'), s.pre_cmd);
  apply_option(s, "/POST" + std::string(4000, 'o'));
  EXPECT_EQ(std::string(4000, 'o'), s.post_cmd);
  apply_option(s, "/!" + std::string(400, 'X'));
  EXPECT_EQ(std::string(400, 'X'), s.exclude_mask);
  apply_option(s, "/OF" + std::string(1500, 'O'));
  EXPECT_EQ(std::string(1500, 'O'), s.out_format);
}

TEST(Items, LongItemsAreKeptWhole) {
  SearchSettings s;
  const std::string dir = "\\" + std::string(3000, 'D');
  const std::string pattern = std::string(800, 'P') + "*";
  const std::string letters(150, 'C');
  std::string rest = select_item_drives(s, letters + ":" + dir + "\\" + pattern);
  EXPECT_EQ(letters, s.drive_letters);
  std::string console;
  console_capture(&console);
  const bool split = split_item_path(s, rest);
  console_capture(nullptr);
  ASSERT_TRUE(split);
  EXPECT_EQ(dir, s.start_point);
  EXPECT_EQ(pattern, s.pattern_part);
  EXPECT_EQ(pattern, s.pattern_list[0]);
}

TEST(ApplyOption, DebugTracesTheFormatOption) {
  SearchSettings s;
  s.debug = 1;
  std::string console;
  console_capture(&console);
  apply_option(s, "/OF");
  apply_option(s, "$p");
  console_capture(nullptr);
  // The format's own trace (from preparing it) comes between the two.
  EXPECT_EQ(0u, console.find("/OF found\n")) << console;
  const std::string last = "out_format=$P\n";
  ASSERT_GE(console.size(), last.size());
  EXPECT_EQ(last, console.substr(console.size() - last.size())) << console;
}

TEST(ParseOptions, MarksOnlyTheArgumentTakenAsFormat) {
  const char* argv[] = {"jex", "/OF", "", "/NOLIST", "C:\\", "/OF", "$n"};
  CommandLine line(7, argv);
  SearchSettings s;
  std::string console;
  console_capture(&console);
  parse_options(s, line);
  console_capture(nullptr);
  const std::vector<bool> expected = {false, false, false, true,
                                      false, false, true};
  EXPECT_EQ(expected, line.format_consumed);
  EXPECT_EQ("$N", s.out_format);
  EXPECT_EQ(0, s.no_list);
  EXPECT_EQ("", console);
}

TEST(CommandLine, KeepsArgumentsWhole) {
  const std::string long_arg(30000, 'a');
  const char* argv[] = {"jex", long_arg.c_str()};
  CommandLine line(2, argv);
  EXPECT_EQ(long_arg, line.typed[1]);
}

struct ItemRow {
  const char* item;
  const char* drives;
  const char* start_point;
  int do_pattern;
  const char* pattern;  // pattern_list, comma-joined, when do_pattern
};

// Local drives C and D; no default drives in the profile.
const ItemRow kItemRows[] = {
    {"E:", "E", "", 0, ""},
    {"E:\\DATA\\", "E", "\\DATA", 0, ""},
    {"E:\\DATA\\*.C", "E", "\\DATA", 1, "*.C"},
    {"CDE:\\DATA\\*.C", "CDE", "\\DATA", 1, "*.C"},
    {"E:*.C", "E", "", 1, "*.C"},
    {"E:DATA\\*.C", "E", "DATA", 1, "*.C"},
    {"ED:*.C", "ED", "", 1, "*.C"},
    {"\\DATA\\", "CD", "\\DATA", 0, ""},
    {"\\DATA", "CD", "", 1, "DATA"},
    {"*.C", "CD", "", 1, "*.C"},
    {"E:[*ADD*,*OLD*]", "E", "", 1, "*ADD*,*OLD*"},
    {"C:D:", "C", "D:", 0, ""},
    // An option written as an item's tail belongs to the item.
    {"E:[*ADD*]/FILEX", "E", "", 1, "[*ADD*]/FILEX"},
};

TEST(Items, SplitIntoDrivesStartPointAndPatterns) {
  for (const ItemRow& row : kItemRows) {
    SearchSettings s;
    s.local_drives = "CD";
    s.network_drives = "N";
    std::string console;
    console_capture(&console);
    const std::string rest = select_item_drives(s, row.item);
    const bool accepted = split_item_path(s, rest);
    console_capture(nullptr);
    EXPECT_TRUE(accepted) << row.item;
    EXPECT_EQ(row.drives, s.drive_letters) << row.item;
    EXPECT_EQ(row.start_point, s.start_point) << row.item;
    EXPECT_EQ(row.do_pattern, s.do_pattern) << row.item;
    if (row.do_pattern) {
      std::string patterns;
      for (int i = 0; i < s.pattern_count; ++i) {
        patterns += (i ? "," : "") + s.pattern_list[i];
      }
      EXPECT_EQ(row.pattern, patterns) << row.item;
    }
  }
}

TEST(Items, DriveWithoutStartDirectoryIsRejected) {
  SearchSettings s;
  s.pattern_part = "BEFORE";
  std::string console;
  console_capture(&console);
  const std::string rest = select_item_drives(s, "C:D:X");
  EXPECT_FALSE(split_item_path(s, rest));
  console_capture(nullptr);
  EXPECT_EQ("C", s.drive_letters);
  EXPECT_EQ(0, s.do_pattern);
  EXPECT_EQ("BEFORE", s.pattern_part);
  EXPECT_EQ(
      "ERROR IN SEARCH PARAMETER:\r\nD:X\r\n"
      "File search parameter does not specify beginning search "
      "directory.\r\nBYPASSING THIS SEARCH REQUEST\r\n",
      console);
}

TEST(Items, DefaultSetTakesProfileDrivesThenNetworkThenCdRom) {
  struct {
    const char* default_drives;
    int network, cd;
    const char* expected;
  } rows[] = {
      {"", 0, 0, "CD"},  {"F", 0, 0, "F"},   {"", 1, 0, "CDN"},
      {"", 0, 1, "CDR"}, {"F", 1, 1, "FNR"},
  };
  for (const auto& row : rows) {
    SearchSettings s;
    s.local_drives = "CD";
    s.network_drives = "N";
    s.cd_drives = "R";
    s.default_drives = row.default_drives;
    s.search_network = row.network;
    s.search_cd = row.cd;
    EXPECT_EQ("X.C", select_item_drives(s, "X.C")) << row.expected;
    EXPECT_EQ(row.expected, s.drive_letters) << row.expected;
  }
}

TEST(Items, ItemWithoutPatternKeepsThePreviousList) {
  SearchSettings s;
  split_item_path(s, "*.C");
  split_item_path(s, "\\DATA\\");
  EXPECT_EQ(0, s.do_pattern);
  EXPECT_EQ(1, s.pattern_count);
  EXPECT_EQ("*.C", s.pattern_list[0]);
}

}  // namespace
}  // namespace jex
