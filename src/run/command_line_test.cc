/*
 * Feeds tables of typed arguments to the command-line parser and compares the resulting settings
 * and console text. Some tests call apply_option directly; others build a CommandLine and run
 * parse_options, because there the position of an argument matters; the item tests turn an item or
 * a POSIX path into drives, start directory and patterns. Expected settings are written as text in
 * the layout that field() produces, so changing that layout means changing the tables. Console
 * text is collected through console_capture, which has to be switched on before the calls and off
 * again afterwards. PosixItemTest adds real directories, since path arguments are judged by what
 * exists.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Three digits, then the text: text search on, listing off, expression kind. /TEXT= gives
    // "110" because a text search also sets no_list; the third digit is 1 after /REGEXP= and 2
    // after --regex=, so "112 y" is a --regex= search for y.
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
    // Two flags side by side: "10" means directories alone (/DO), "01" means directories listed
    // along with files (/+D).
    return std::to_string(s.dirs_only) + std::to_string(s.include_dirs);
  }
  if (name == "show_stats") return std::to_string(s.show_stats);
  if (name == "screen_mode_set") return std::to_string(s.screen_mode_set);
  if (name == "pause") return std::to_string(s.pause);
  if (name == "file") {
    // The flag comes first because /FILE toggles it while the name is simply replaced: /FILEa and
    // then /FILEb turn the output on and off again, which gives "0 b".
    return std::to_string(s.output_to_file) + " " + s.list_file_name;
  }
  if (name == "weekday") {
    // The flag is shown beside the day because day 0 is Sunday: "1 0" would be a filter on Sunday,
    // while "0 0" is no filter.
    return std::to_string(s.weekday_on) + " " + std::to_string(s.weekday);
  }
  if (name == "size_max") {
    // The flag separates a limit of 0 from no limit. A value that cannot be read leaves both at "0
    // 0"; one that is too large for int64_t shows up here as 9223372036854775807.
    return std::to_string(s.size_max_on) + " " + std::to_string(s.size_max);
  }
  if (name == "size_min") {
    return std::to_string(s.size_min_on) + " " + std::to_string(s.size_min);
  }
  if (name == "exclude_masks") {
    // The comma goes between masks and not before the first, so *.BAK from the profile and an
    // added *.TMP read "*.BAK,*.TMP", and a list emptied by a bare /! reads "".
    std::string joined;
    for (const std::string& mask : s.exclude_masks) {
      joined += (joined.empty() ? "" : ",") + mask;
    }
    return joined;
  }
  if (name == "pre_cmd") return s.pre_cmd;
  if (name == "post_cmd") return s.post_cmd;
  if (name == "format") {
    // State 0 is no /OF at all, 1 a bare /OF still without its format, 2 a format that is set. The
    // text survives a later bare /OF: /OFA followed by /OF gives "1 A".
    return std::to_string(s.format_state) + " " + s.out_format;
  }
  // The mask is a sum of bits, R being 1, H 2 and A 32: /Zrh gives 3, and /ZEBRA gives 33 because
  // E and B are left out while R and A count.
  if (name == "attr_mask") return std::to_string(s.attr_mask);
  if (name == "dates") {
    // Writes one bound as set:month-day-year. An untouched bound reads "0:0-0-1980", as the date
    // fields start out with 1980 as the year and zeros for month and day.
    auto bound = [](int set, int m, int d, int y) {
      return std::to_string(set) + ":" + std::to_string(m) + "-" +
             std::to_string(d) + "-" + std::to_string(y);
    };
    // The bounds stand in the order /G, /L, /=, and showing the three together also proves that
    // setting one leaves the others alone. /G01-01-05 gives "1:1-1-2005" in the first place and
    // two untouched bounds after it.
    return bound(s.from_set, s.from_month, s.from_day, s.from_year) + " " +
           bound(s.to_set, s.to_month, s.to_day, s.to_year) + " " +
           bound(s.on_set, s.on_month, s.on_day, s.on_year);
  }
  if (name == "age") {
    // A valid age is turned into a date counted from today, so a row can expect a fixed text here
    // just for a value that was refused, as with /#abc.
    return std::to_string(s.age_on) + ":" + std::to_string(s.age_month) + "-" +
           std::to_string(s.age_day) + "-" + std::to_string(s.age_year);
  }
  if (name == "nul") return std::to_string(s.nul_line_end);
  if (name == "show_errors") return std::to_string(s.show_errors);
  if (name == "ignore_vcs") return std::to_string(s.ignore_vcs);
  if (name == "archive_depth") return std::to_string(s.archive_depth);
  if (name == "grep_mode") {
    // The number of the mode: 0 none, 1 files with matches, 2 files without, 3 count, 4 quiet.
    // Since one field holds it, a later mode replaces an earlier one: --quiet and then --count
    // gives 3.
    return std::to_string(static_cast<int>(s.grep_mode));
  }
  if (name == "find") {
    std::string dirs;
    // A space goes before each mask, so that the four numbers in front keep their shape when there
    // are no masks: "0 -1 0 0" against "0 -1 0 0 *.D".
    for (const std::string& mask : s.exclude_dirs) dirs += " " + mask;
    // Smallest depth, largest depth, type bits, brief. A largest depth of -1 means no limit was
    // given, which differs from --max-depth=0. The types add as bits, f 1, d 2, l 4 and s 8, so f,
    // l and f again give 5, and d with s gives 10.
    return std::to_string(s.min_depth) + " " + std::to_string(s.max_depth) +
           " " + std::to_string(s.type_mask) + " " + std::to_string(s.brief) +
           dirs;
  }
  if (name == "links") {
    // First the flag of --here, then that of --follow. Both need the exact lower-case word: --Here
    // and --follow=yes change neither.
    return std::to_string(s.search_here) + " " + std::to_string(s.follow_links);
  }
  if (name == "display") {
    // Native paths, then the colour mode: 0 never, 1 auto, 2 always. Colour starts at auto, so
    // --native alone reads "1 1", and a mode word that is not known leaves the 1 in place.
    return std::to_string(s.native_paths) + " " + std::to_string(s.color_mode);
  }
  // A misspelt field name in a table yields this text, which matches no expected value, so the row
  // fails and shows the name instead of passing unnoticed.
  return "unknown field " + name;
}

// A profile that has set what some options toggle or replace.
void profile_values(SearchSettings& s) {
  // Both switches start at 1 so that rows can show an option turning them off: /NE and /FILEX.OUT
  // toggle, and with this profile each ends at 0. The texts and the mask must differ from what the
  // rows type, or a replaced value could not be told from a kept one.
  s.search_network = 1;
  s.output_to_file = 1;
  s.list_file_name = "profile.lst";
  s.pre_cmd = "profile pre";
  s.post_cmd = "profile post";
  s.exclude_masks = {"*.BAK"};
}

// One case for apply_option: the arguments are applied in order to one settings object, then a
// single field and the whole console text are compared. with_profile puts the values of
// profile_values in place first; the expected text has to follow the layout that field() uses for
// the named field.
struct OptionRow {
  std::vector<const char*> args;
  bool with_profile;
  const char* field;
  const char* expected;
  const char* console;
};

// Rows with several arguments show what a repeat does: toggle (/IC), replace (/OF), add (/!) or
// last one counts (--color). Sizes are powers of 1024: /SL10K is 10 * 1024 = 10240, and /sg3g is
// 3221225472, which needs more than 32 bits. 9999999999T would overflow and stops at the largest
// int64_t. Many options are known by a prefix, so /STATSX works like /STATS; a new row for a
// longer word has to reckon with that.
const OptionRow kOptionRows[] = {
    // Rows of the table in order, and the prefixes that reach them.
    {{"/TEXT=Mine&Yours"}, false, "text", "110 Mine&Yours", ""},
    {{"/TEXT"},
     false,
     "show_totals",
     "1",
     "Totals will be produced.\r\n"
     "/TEXT is read as /T (totals); /TEXT= searches the text of files.\r\n"},
    {{"/TOTALS"}, false, "text", "000 ", "Totals will be produced.\r\n"},
    {{"/LINE#"}, false, "line_numbers", "1", ""},
    // Without '#' it is the upper date bound, shown as it stood.
    {{"/LINE"},
     false,
     "line_numbers",
     "0",
     "Looking for file with dates Less or Equal to 0-0-80\r\n"
     "/LINE is read as /L (date Less or Equal); /LINE# shows line "
     "numbers.\r\n"},
    {{"/case"}, false, "case_sensitive", "1", ""},
    {{"/CASEX"}, false, "case_sensitive", "1", ""},
    {{"/REGEXP=a.B"}, false, "text", "111 a.B", ""},
    // /TEXT= replaces the text but leaves the expression flag.
    {{"/REGEXP=A.B", "/TEXT=XY"}, false, "text", "111 XY", ""},
    // --regex= takes its pattern as typed, '/' and all.
    {{"--regex=(a|b/c)+\\b"}, false, "text", "112 (a|b/c)+\\b", ""},
    {{"--regex=", "/REGEXP=x"}, false, "text", "111 x", ""},
    {{"/REGEXP=x", "--regex=y"}, false, "text", "112 y", ""},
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
    // A value that cannot be read is left out, and said.
    {{"/Wx"},
     false,
     "weekday",
     "0 0",
     "/Wx: no weekday x (0 is Sunday, 6 Saturday): it is ignored.\r\n"},
    {{"/SL10K"},
     false,
     "size_max",
     "1 10240",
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
     "Looking for file with dates Greater or Equal to 2-29-100\r\n"
     "/G2-30: no date 2-30 (mm-dd-yy, month 1 to 12, day 1 to 31): it is "
     "ignored.\r\n"},
    {{"/!*.tmp"}, true, "exclude_masks", "*.BAK,*.TMP", ""},
    {{"/!*.tmp", "/!*.o"}, false, "exclude_masks", "*.TMP,*.O", ""},
    {{"/!*.tmp", "/!"}, false, "exclude_masks", "", ""},
    {{"/!"}, true, "exclude_masks", "", ""},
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
    {{"/SG1M"},
     false,
     "size_min",
     "1 1048576",
     "Look for files with sizes Greater than or Equal to 1M.\r\n"},
    {{"/sg3g"},
     false,
     "size_min",
     "1 3221225472",
     "Look for files with sizes Greater than or Equal to 3G.\r\n"},
    {{"/SL2t"},
     false,
     "size_max",
     "1 2199023255552",
     "Look for files with sizes Less than or Equal to 2T.\r\n"},
    // Only a suffix right after the digits counts; plain numbers as ever.
    {{"/SL 5 K"},
     false,
     "size_max",
     "0 0",
     "Look for files with sizes Less than or Equal to  5 K.\r\n"
     "/SL 5 K: no size  5 K (digits, optionally followed by K, M, G or T): "
     "it is ignored.\r\n"},
    {{"/SLK"},
     false,
     "size_max",
     "0 0",
     "Look for files with sizes Less than or Equal to K.\r\n"
     "/SLK: no size K (digits, optionally followed by K, M, G or T): it is "
     "ignored.\r\n"},
    {{"/SL9999999999T"},
     false,
     "size_max",
     "1 9223372036854775807",
     "Look for files with sizes Less than or Equal to 9999999999T.\r\n"},
    {{"/NUL"}, false, "nul", "1", ""},
    {{"/nu"}, false, "nul", "1", ""},
    {{"/NOLIST"}, false, "nul", "0", "File list will not be produced.\r\n"},
    {{"/NET"}, false, "nul", "0", ""},
    // Written the GNU way; colour is auto unless told.
    {{"--native"}, false, "display", "1 1", ""},
    {{"--color=never"}, false, "display", "0 0", ""},
    {{"--colour=ALWAYS"}, false, "display", "0 2", ""},
    {{"--color=always", "--color"}, false, "display", "0 1", ""},
    {{"--color=force", "--native"}, false, "display", "1 2", ""},
    {{"--color=sometimes", "-native"}, false, "display", "0 1", ""},
    {{"--show-errors"}, false, "show_errors", "1", ""},
    {{"--show-errors=no", "--show-error"}, false, "show_errors", "0", ""},
    // grep's modes: the last one typed counts.
    {{"-l"}, false, "grep_mode", "1", ""},
    {{"--files-with-matches"}, false, "grep_mode", "1", ""},
    {{"--files-without-match"}, false, "grep_mode", "2", ""},
    {{"--quiet", "--count"}, false, "grep_mode", "3", ""},
    {{"--count", "-q"}, false, "grep_mode", "4", ""},
    {{"--count=1", "-L", "--files-with-match", "-c"},
     false,
     "grep_mode",
     "0",
     ""},
    // The find-like options: the last depth counts, masks and types add.
    {{"--max-depth=3", "--min-depth=2", "--max-depth=07"},
     false,
     "find",
     "2 7 0 0",
     ""},
    {{"--max-depth=0"}, false, "find", "0 0 0 0", ""},
    // Archives inside archives: two levels unless told.
    {{}, false, "archive_depth", "2", ""},
    {{"--archive-depth=1"}, false, "archive_depth", "1", ""},
    {{"--archive-depth=5", "--archive-depth=03"},
     false,
     "archive_depth",
     "3",
     ""},
    {{"--exclude-dir=node_modules", "--exclude-dir=.g*"},
     false,
     "find",
     "0 -1 0 0 NODE_MODULES .G*",
     ""},
    {{"--type=f", "--type=l", "--type=f"}, false, "find", "0 -1 5 0", ""},
    {{"--type=d", "--type=s", "--brief"}, false, "find", "0 -1 10 1", ""},
    {{"--brief=yes", "--Brief", "--type", "--max-depth"},
     false,
     "find",
     "0 -1 0 0",
     ""},
    {{"--here"}, false, "links", "1 0", ""},
    {{"--follow", "--Here", "--follow=yes", "-L"}, false, "links", "0 1", ""},
    {{"--ignore-vcs"}, false, "ignore_vcs", "1", ""},
    {{"--ignore-vcs=yes", "--Ignore-Vcs", "--ignore"},
     false,
     "ignore_vcs",
     "0",
     ""},
    // Brief: the confirmations are left out, the mistakes are not.
    {{"--brief", "/TOTALS", "/+D", "/SL1K", "/W9"},
     false,
     "find",
     "0 -1 0 1",
     "/W9: no weekday 9 (0 is Sunday, 6 Saturday): it is ignored.\r\n"},
    // Unknown options change nothing but are said; items and empty
    // arguments print nothing.
    {{"/QUIET", "C:\\X", ""},
     false,
     "show_totals",
     "0",
     "Option /QUIET is unknown: it is ignored.\r\n"},
    {{"/quux-no-such-path"},
     false,
     "show_totals",
     "0",
     "Option /quux-no-such-path is unknown: it is ignored.\r\n"},
    // ... unless they name an existing path.
    {{"/"},
     false,
     "show_totals",
     "0",
     "/ is no option; to search it, write it after --: jex -- /\r\n"},
};

// Puts the arguments of a row in brackets, separated by spaces, as the label of a failure. A row
// without arguments gives "[]". An empty argument shows up as nothing more than an extra space.
std::string describe(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string(text.empty() ? "" : " ") + a;
  return "[" + text + "]";
}

// The first pass over |line|; returns what it said on the console.
std::string parse_said(SearchSettings& s, CommandLine& line) {
  // The string handed to console_capture is local, so the capture is ended before the function
  // returns; otherwise the console would be left pointing at a string that no longer exists.
  std::string console;
  console_capture(&console);
  parse_options(s, line);
  console_capture(nullptr);
  return console;
}

// Settings and console string are created anew for every row, so arguments act on each other
// within a row but not across rows. That is what lets the toggle rows count from a known start.
TEST(ApplyOption, EachOptionSetsItsFieldsAndPrintsItsMessage) {
  for (const OptionRow& row : kOptionRows) {
    SearchSettings s;
    if (row.with_profile) profile_values(s);
    std::string console;
    console_capture(&console);
    // The arguments go straight to apply_option, without the CommandLine pass. The wait of a bare
    // /OF for its format therefore has to live in the settings: /OF followed by /TOTALS stores
    // "/TOTALS" as the format and totals stay off.
    for (const char* arg : row.args) apply_option(s, arg);
    console_capture(nullptr);
    EXPECT_EQ(row.expected, field(s, row.field)) << describe(row.args);
    // The whole text is compared, not a part of it, so an option that should be silent fails here
    // as soon as it prints something.
    EXPECT_EQ(row.console, console) << describe(row.args);
  }
}

// Like OptionRow, but without a profile and with the expected option_mistake. A console line alone
// does not make a mistake: /LINES is explained on the console and still expects 0, because it was
// understood as /L.
struct MistakeRow {
  std::vector<const char*> args;
  const char* field;
  const char* expected;
  const char* console;
  int mistake;  // 1: the run ends with status 2
};

// A refused value leaves the field as it was, so a good value before or after it still counts:
// --max-depth=x with --max-depth=2 ends at 2. For sizes, dates and attributes the confirmation
// comes first and the complaint second; the confirmation shows a size upper-cased (X) and the
// complaint shows it as typed (x). A depth of ten digits is refused, not cut.
const MistakeRow kMistakeRows[] = {
    {{"--max-depth=x", "--max-depth=2"},
     "find",
     "0 2 0 0",
     "--max-depth=x: no depth (digits): it is ignored.\r\n",
     1},
    {{"--min-depth=-1"},
     "find",
     "0 -1 0 0",
     "--min-depth=-1: no depth (digits): it is ignored.\r\n",
     1},
    {{"--max-depth=1234567890"},
     "find",
     "0 -1 0 0",
     "--max-depth=1234567890: no depth (digits): it is ignored.\r\n",
     1},
    {{"--archive-depth=0"},
     "archive_depth",
     "2",
     "--archive-depth=0: no archive depth (1 or more): it is ignored.\r\n",
     1},
    {{"--archive-depth=two", "--archive-depth="},
     "archive_depth",
     "2",
     "--archive-depth=two: no archive depth (1 or more): it is ignored.\r\n"
     "--archive-depth=: no archive depth (1 or more): it is ignored.\r\n",
     1},
    {{"--exclude-dir=", "--exclude-dir=*.d"},
     "find",
     "0 -1 0 0 *.D",
     "--exclude-dir=: no mask: it is ignored.\r\n",
     1},
    {{"--type=F", "--type=d"},
     "find",
     "0 -1 2 0",
     "--type=F: no type (f, d, l or s): it is ignored.\r\n",
     1},
    // Values a filter cannot read are left out.
    {{"/W9"},
     "weekday",
     "0 0",
     "/W9: no weekday 9 (0 is Sunday, 6 Saturday): it is ignored.\r\n",
     1},
    {{"/W"},
     "weekday",
     "0 0",
     "/W: no weekday (0 is Sunday, 6 Saturday): it is ignored.\r\n",
     1},
    {{"/W06"}, "weekday", "1 6", "", 0},
    {{"/SGx"},
     "size_min",
     "0 0",
     "Look for files with sizes Greater than or Equal to X.\r\n"
     "/SGx: no size x (digits, optionally followed by K, M, G or T): it is "
     "ignored.\r\n",
     1},
    {{"/SL-5"},
     "size_max",
     "0 0",
     "Look for files with sizes Less than or Equal to -5.\r\n"
     "/SL-5: no size -5 (digits, optionally followed by K, M, G or T): it is "
     "ignored.\r\n",
     1},
    {{"/G13-45-26"},
     "dates",
     "0:0-0-1980 0:0-0-1980 0:0-0-1980",
     "Looking for file with dates Greater or Equal to 0-0-80\r\n"
     "/G13-45-26: no date 13-45-26 (mm-dd-yy, month 1 to 12, day 1 to 31): "
     "it is ignored.\r\n",
     1},
    {{"/=1-1-8x"},
     "dates",
     "0:0-0-1980 0:0-0-1980 0:0-0-1980",
     "Looking for file with dates Equal to 0-0-80\r\n"
     "/=1-1-8x: no date 1-1-8x (mm-dd-yy, month 1 to 12, day 1 to 31): it "
     "is ignored.\r\n",
     1},
    {{"/L12-31-99-"},
     "dates",
     "0:0-0-1980 1:12-31-1999 0:0-0-1980",
     "Looking for file with dates Less or Equal to 12-31-99\r\n",
     0},
    {{"/#abc"},
     "age",
     "0:0-0-1980",
     "Looking for file with dates Greater or Equal to 0-0-80\r\n"
     "/#abc: no number of days abc (digits): it is ignored.\r\n",
     1},
    {{"/Zrx"},
     "attr_mask",
     "1",
     "Looking for files with attrs of RX\r\n"
     "/Zrx: no attribute x (R, H, S or A): it is ignored.\r\n",
     1},
    {{"/ZEBRA"},
     "attr_mask",
     "33",
     "Looking for files with attrs of EBRA\r\n"
     "/ZEBRA: no attribute E, B (R, H, S or A): they are ignored.\r\n",
     1},
    {{"/Z"},
     "attr_mask",
     "0",
     "Looking for files with attrs of \r\n"
     "/Z: no attribute (R, H, S or A): it is ignored.\r\n",
     1},
    {{"/CAES"},
     "case_sensitive",
     "0",
     "Option /CAES is unknown: it is ignored.\r\n",
     1},
    {{"/REGEXP"},
     "text",
     "000 ",
     "Option /REGEXP is unknown: it is ignored.\r\n",
     1},
    // Longer words that look like another option: said, taken as before.
    {{"/LINES"},
     "line_numbers",
     "0",
     "Looking for file with dates Less or Equal to 0-0-80\r\n"
     "/LINES is read as /L (date Less or Equal); /LINE# shows line "
     "numbers.\r\n",
     0},
    {{"/Text:x"},
     "show_totals",
     "1",
     "Totals will be produced.\r\n"
     "/Text:x is read as /T (totals); /TEXT= searches the text of files.\r\n",
     0},
    {{"/tmp"},
     "show_totals",
     "1",
     "Totals will be produced.\r\n"
     "/tmp is read as /T (totals); to search it, write it after --: jex -- "
     "/tmp\r\n",
     0},
    // The longer words that the table means: taken without a word more.
    {{"/DIRS"}, "dirs", "10", "Only directories will be listed.\r\n", 0},
    {{"/CASEX"}, "case_sensitive", "1", "", 0},
    {{"/TOTAL"}, "show_totals", "1", "Totals will be produced.\r\n", 0},
    {{"/+DIRS"}, "dirs", "01", "Directory will also be listed.\r\n", 0},
    {{"/NETWORK"}, "search_network", "1", "", 0},
    {{"/#"}, "show_totals", "0", "", 0},
};

TEST(ApplyOption, MistakesAreSaidOnceAndEndTheRunWithStatus2) {
  for (const MistakeRow& row : kMistakeRows) {
    SearchSettings s;
    std::string console;
    console_capture(&console);
    for (const char* arg : row.args) apply_option(s, arg);
    console_capture(nullptr);
    EXPECT_EQ(row.expected, field(s, row.field)) << describe(row.args);
    // The line of the age option shows today, which moves.
    if (std::string(row.args[0]) != "/#") {
      EXPECT_EQ(row.console, console) << describe(row.args);
    }
    // The flag is 1 however many mistakes were made: the row with two bad --archive-depth values
    // prints two lines and still expects 1.
    EXPECT_EQ(row.mistake, s.option_mistake) << describe(row.args);
  }
}

// --sort=KEY takes the last key typed; one that names no key is said and
// changes nothing. --reverse and --no-progress are switches.
TEST(ApplyOption, SortReverseAndProgress) {
  // The key, the direction and the progress switch are checked together in each row, which shows
  // that they do not disturb one another. Progress starts at 1, so --no-progress is the one that
  // makes it 0, and --reverse is accepted without a sort key.
  const struct {
    std::vector<const char*> args;
    SortKey key;
    int reverse;
    int progress;
    const char* console;
  } rows[] = {
      {{}, SortKey::none, 0, 1, ""},
      {{"--sort=name"}, SortKey::name, 0, 1, ""},
      {{"--sort=path", "--reverse"}, SortKey::path, 1, 1, ""},
      {{"--sort=date", "--sort=size"}, SortKey::size, 0, 1, ""},
      {{"--reverse", "--no-progress"}, SortKey::none, 1, 0, ""},
      {{"--sort=date", "--sort=Size"},
       SortKey::date,
       0,
       1,
       "--sort=Size: no sort key (name, path, size or date): it is "
       "ignored.\r\n"},
      {{"--sort="},
       SortKey::none,
       0,
       1,
       "--sort=: no sort key (name, path, size or date): it is ignored.\r\n"},
  };
  for (const auto& row : rows) {
    SearchSettings s;
    std::string console;
    console_capture(&console);
    for (const char* arg : row.args) apply_option(s, arg);
    console_capture(nullptr);
    EXPECT_EQ(row.key, s.sort_key) << describe(row.args);
    EXPECT_EQ(row.reverse, s.sort_reverse) << describe(row.args);
    EXPECT_EQ(row.progress, s.progress) << describe(row.args);
    EXPECT_EQ(row.console, console) << describe(row.args);
    // In this table a console line appears just when a key was refused, so the expected flag is
    // derived from the expected text. A row with a plain notice, which is no mistake, would need a
    // column of its own.
    EXPECT_EQ(*row.console != '\0', s.option_mistake != 0)
        << describe(row.args);
  }
}

// A /TEXT= with more phrases than two says what it left out, once the
// text is final; an expression has no phrases.
TEST(ParseOptions, PhrasesLeftOutAreSaid) {
  // The complaint names the two phrases kept and quotes the remainder whole: a|b|c keeps a and b
  // and drops c, while Mine&Yours&Ours&Theirs drops "Ours&Theirs" with its separator. Where a
  // later /TEXT=x replaces a text that had too many phrases, nothing is said.
  const struct {
    std::vector<const char*> args;
    const char* console;
  } rows[] = {
      {{"/TEXT=a|b|c"},
       "/TEXT=a|b|c: a search takes two phrases at most: it looks for [a] OR "
       "[b]; c is left out.\r\n"},
      {{"/text=Mine&Yours&Ours&Theirs"},
       "/text=Mine&Yours&Ours&Theirs: a search takes two phrases at most: it "
       "looks for [Mine] AND [Yours]; Ours&Theirs is left out.\r\n"},
      {{"/TEXT=a&b|c"}, ""},  // '|' wins: a&b or c
      {{"/TEXT=a|b|"}, ""},   // a separator at the end closes no phrase
      {{"/TEXT=a|b"}, ""},
      {{"/REGEXP=x", "/TEXT=a|b|c"}, ""},
      {{"/TEXT=a|b|c", "/TEXT=x"}, ""},
  };
  for (const auto& row : rows) {
    // Argument 0 is the program name and is skipped by the pass, so a placeholder has to stand
    // there; without it the first option of the row would be ignored.
    std::vector<const char*> argv = {"jex"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    CommandLine line(static_cast<int>(argv.size()), argv.data());
    SearchSettings s;
    // This goes through parse_options because the check needs the final text, and a single
    // apply_option call cannot know whether another /TEXT= or /REGEXP= follows.
    EXPECT_EQ(row.console, parse_said(s, line)) << describe(row.args);
    EXPECT_EQ(*row.console != '\0', s.option_mistake != 0)
        << describe(row.args);
  }
}

// Nothing typed is cut: every value is kept whole, however long.
TEST(ApplyOption, LongValuesAreKeptWhole) {
  // The lengths are far beyond what a fixed buffer for such values would usually hold. One
  // settings object serves the whole test, which is possible because each check looks at the field
  // its own option has just set.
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
  // The mask is typed in capitals because masks are upper-cased on the way in; the same holds for
  // the format below. The lower-case letters used for the file name and the two commands show that
  // those keep their case.
  apply_option(s, "/!" + std::string(400, 'X'));
  EXPECT_EQ(std::vector<std::string>{std::string(400, 'X')}, s.exclude_masks);
  apply_option(s, "/OF" + std::string(1500, 'O'));
  EXPECT_EQ(std::string(1500, 'O'), s.out_format);
}

// Runs both steps of an item with an oversized drive list, directory and pattern. The 150 equal
// letters also show that drive letters are neither cut nor reduced to distinct ones.
TEST(Items, LongItemsAreKeptWhole) {
  SearchSettings s;
  const std::string dir = "\\" + std::string(3000, 'D');
  const std::string pattern = std::string(800, 'P') + "*";
  const std::string letters(150, 'C');
  std::string rest =
      select_item_drives(s, letters + ":" + dir + "\\" + pattern);
  EXPECT_EQ(letters, s.drive_letters);
  std::string console;
  console_capture(&console);
  const bool split = split_item_path(s, rest);
  console_capture(nullptr);
  // Fatal on purpose: when the item is rejected the pattern list has not been filled, and reading
  // its first entry below would be out of place.
  ASSERT_TRUE(split);
  EXPECT_EQ(dir, s.start_point);
  EXPECT_EQ(pattern, s.pattern_part);
  // A pattern without brackets and commas becomes the one entry of the list, the same text as
  // pattern_part.
  EXPECT_EQ(pattern, s.pattern_list[0]);
}

// With debug set, a bare /OF and the format after it each leave a trace. These lines end in "\n"
// alone, unlike the "\r\n" of the ordinary messages.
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
  // Guards the subtraction below: the sizes are unsigned, so a console text shorter than the
  // expected line would wrap to a huge position and substr would throw instead of reporting a
  // failed check.
  ASSERT_GE(console.size(), last.size());
  EXPECT_EQ(last, console.substr(console.size() - last.size())) << console;
}

// The empty argument at 2 does not count as the format, so the first /OF takes argument 3. That is
// why /NOLIST is marked as consumed and no_list stays 0. The second /OF takes "$n" at 6, and the
// later format replaces the earlier one.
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

// First checks the search for "--" on plain lists, then that parse_options stops there. In the
// --exec row the "--" at 3 belongs to the command, which ends with the ";" at 5, so the one that
// counts is at 6; without a ";" the command runs to the end and the result is 0.
TEST(CommandLine, DoubleDashEndsTheOptions) {
  const struct {
    std::vector<std::string> args;
    size_t end;
  } rows[] = {
      {{"jex", "/TOTALS", "C:"}, 0},
      {{"jex", "--", "/usr"}, 1},
      {{"jex", "/NOLIST", "--", "/TOTALS", "--"}, 2},
      {{"jex", "/OF", "--", "--", "/x"}, 2},  // "--" is never a format
      {{"jex", "/of", "", "--", "--"}, 3},
      {{"jex", "/OF", "/OF", "--"}, 3},  // the format is "/OF" itself
      // A "--" among a command's words is the command's.
      {{"jex", "--exec", "grep", "--", "-x", ";", "--", "/x"}, 6},
      {{"jex", "--exec-batch", "rm", "--"}, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.end, find_end_of_options(row.args)) << row.args.size();
  }
  // /NOLIST before the "--" takes effect, while /TOTALS and /OF after it are items and must leave
  // totals and format_state at 0.
  const char* argv[] = {"jex", "/NOLIST", "--", "/TOTALS", "/OF"};
  CommandLine line(5, argv);
  EXPECT_EQ(2u, line.end_of_options);
  SearchSettings s;
  std::string console;
  console_capture(&console);
  parse_options(s, line);
  console_capture(nullptr);
  EXPECT_EQ(1, s.no_list);
  EXPECT_EQ(0, s.show_totals);
  EXPECT_EQ(0, s.format_state);
}

// What the shell leaves of an unquoted /OF$U: the /OF stands last, without
// a format, and "--" still ends the options.
TEST(CommandLine, DoubleDashIsNeverTheFormat) {
  // The bare /OF is left waiting (state 1, empty format) when the pass stops at index 2. Nothing
  // is marked as consumed; if "--" were taken as the format, /TOTALS would be read as an option.
  const char* argv[] = {"jex", "/OF", "--", "/TOTALS"};
  CommandLine line(4, argv);
  EXPECT_EQ(2u, line.end_of_options);
  SearchSettings s;
  parse_options(s, line);
  EXPECT_EQ(1, s.format_state);
  EXPECT_EQ("", s.out_format);
  EXPECT_EQ(0, s.show_totals);
  EXPECT_EQ((std::vector<bool>{false, false, false, false}),
            line.format_consumed);
}

// The words after --exec up to a lone ";" are the command's; options and
// items go on after it.
TEST(ParseOptions, CommandsTakeTheirWordsUpToALoneSemicolon) {
  // The command_word column has one entry per argument. --exec itself is not marked, its words
  // are, and so is the closing ";" although it is not stored in exec_words. ";;" is an ordinary
  // word because only a lone ";" ends the command, so the second command runs to the end and
  // swallows /TOTALS and "--".
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> words;
    int batch;
    std::vector<bool> command_word;
    int totals;
  } rows[] = {
      {{"jex", "--exec", "echo", "{}", ";", "/TOTALS", "C:"},
       {"echo", "{}"},
       0,
       {false, false, true, true, true, false, false},
       1},
      {{"jex", "C:", "--exec-batch", "ls", "-l", "/TOTALS", ";;", "--"},
       {"ls", "-l", "/TOTALS", ";;", "--"},
       1,
       {false, false, false, true, true, true, true, true},
       0},
      // The last command counts.
      {{"jex", "--exec", "a", ";", "--exec-batch", "b", ";"},
       {"b"},
       1,
       {false, false, true, true, false, true, true},
       0},
  };
  for (const auto& row : rows) {
    std::vector<const char*> argv;
    // The pointers refer to the strings of the row, which outlive the CommandLine built from them
    // in this iteration.
    for (const std::string& a : row.args) argv.push_back(a.c_str());
    CommandLine line(static_cast<int>(argv.size()), argv.data());
    SearchSettings s;
    // Brief leaves out the confirmation of /TOTALS but not mistakes, so the console text attached
    // to the last check holds what would explain a failure.
    s.brief = 1;
    const std::string console = parse_said(s, line);
    const std::string label = row.args[1] + " " + row.args[2];
    EXPECT_EQ(row.words, s.exec_words) << label;
    EXPECT_EQ(row.batch, s.exec_batch) << label;
    EXPECT_EQ(row.command_word, line.command_word) << label;
    EXPECT_EQ(row.totals, s.show_totals) << label;
    EXPECT_EQ(0, s.option_mistake) << label << console;
  }
}

TEST(ParseOptions, ACommandWithoutWordsIsSaid) {
  // Covers both ways to have no words: a ";" right after --exec, and --exec as the last argument,
  // for which "" stands here as a mark that nothing is appended.
  for (const char* end : {";", ""}) {
    std::vector<const char*> argv = {"jex", "C:", "--exec"};
    if (*end != '\0') argv.push_back(end);
    CommandLine line(static_cast<int>(argv.size()), argv.data());
    SearchSettings s;
    EXPECT_EQ("--exec: no command: it is ignored.\r\n", parse_said(s, line));
    EXPECT_TRUE(s.exec_words.empty());
    EXPECT_EQ(1, s.option_mistake);
  }
}

TEST(CommandLine, EarlyRequests) {
  using R = EarlyRequest;
  // The first deciding argument wins: "-x --help" is unknown and "--help -x" is usage. Case
  // matters (-V is the version, -v unknown), short options cannot be joined (-lq), and "-" or
  // "-1.txt" are items because no letter follows the dash. --color=sometimes stops the run here,
  // whereas --sort=bogus passes and is complained about when applied.
  const struct {
    std::vector<std::string> args;
    R request;
    const char* unknown;
  } rows[] = {
      {{"jex", "C:"}, R::search, ""},
      {{"jex", "--help"}, R::usage, ""},
      {{"jex", "/TOTALS", "-h"}, R::usage, ""},
      {{"jex", "-?"}, R::usage, ""},
      {{"jex", "/?"}, R::usage, ""},
      {{"jex", "--version"}, R::version, ""},
      {{"jex", "-V"}, R::version, ""},
      {{"jex", "-x"}, R::unknown_option, "-x"},
      {{"jex", "-v"}, R::unknown_option, "-v"},
      {{"jex", "-H"}, R::unknown_option, "-H"},
      {{"jex", "--verbose"}, R::unknown_option, "--verbose"},
      {{"jex", "-x", "--help"}, R::unknown_option, "-x"},
      {{"jex", "--help", "-x"}, R::usage, ""},
      // Not options: items as before.
      {{"jex", "-"}, R::search, ""},
      {{"jex", "-1.txt"}, R::search, ""},
      {{"jex", "--"}, R::search, ""},
      // After "--" and as the format of a bare /OF nothing is examined.
      {{"jex", "--", "--help", "-x"}, R::search, ""},
      {{"jex", "/OF", "-x"}, R::search, ""},
      {{"jex", "/OFx", "-x"}, R::unknown_option, "-x"},
      // The long options of a search, and the misspelt ones.
      {{"jex", "--native", "--color=never", "--colour", "C:"}, R::search, ""},
      {{"jex", "--color=always", "--help"}, R::usage, ""},
      {{"jex", "--color=sometimes"}, R::unknown_option, "--color=sometimes"},
      {{"jex", "--color="}, R::unknown_option, "--color="},
      {{"jex", "--natives"}, R::unknown_option, "--natives"},
      {{"jex", "--show-errors", "C:"}, R::search, ""},
      {{"jex", "--show-error"}, R::unknown_option, "--show-error"},
      {{"jex", "--regex=a|b", "C:"}, R::search, ""},
      {{"jex", "--regex"}, R::unknown_option, "--regex"},
      {{"jex", "-l", "--files-without-match", "--count", "-q", "--quiet", "C:"},
       R::search,
       ""},
      {{"jex", "-L"}, R::unknown_option, "-L"},
      {{"jex", "-lq"}, R::unknown_option, "-lq"},
      {{"jex", "--files-with-match"}, R::unknown_option, "--files-with-match"},
      // A command's words are its own, whatever they look like.
      {{"jex", "--exec", "ls", "-l", "--help", "/x/y", ";", "C:"},
       R::search,
       ""},
      {{"jex", "--exec-batch", "rm", "-v"}, R::search, ""},
      {{"jex", "--exec", "ls", ";", "-x"}, R::unknown_option, "-x"},
      {{"jex", "--exec-batc"}, R::unknown_option, "--exec-batc"},
      {{"jex", "--sort=size", "--reverse", "--no-progress", "C:"},
       R::search,
       ""},
      {{"jex", "--sort=bogus", "C:"}, R::search, ""},  // said when applied
      {{"jex", "--sort", "path"}, R::unknown_option, "--sort"},
      {{"jex", "--reversed"}, R::unknown_option, "--reversed"},
  };
  for (const auto& row : rows) {
    // Made anew for each row, so rows that expect "" show that the text is written just for an
    // unknown option and is not left over from the row before.
    std::string unknown;
    EXPECT_EQ(row.request, early_request(row.args, &unknown))
        << row.args.back();
    EXPECT_EQ(row.unknown, unknown) << row.args.back();
  }
}

TEST(CommandLine, DriveItems) {
  // Several letters before the colon are accepted, in either case, since one item may name several
  // drives at once.
  for (const char* item : {"C:", "c:/src", "CD:\\X", "abc:x"}) {
    EXPECT_TRUE(is_drive_item(item)) << item;
  }
  // Everything before the first colon has to be a letter: a digit (C1:x), a slash (src/a:b), a dot
  // (./c:x) or nothing at all (:x) makes the text an ordinary item.
  for (const char* item : {"*.C", ":x", "src/a:b", "C1:x", "./c:x", ""}) {
    EXPECT_FALSE(is_drive_item(item)) << item;
  }
}

// Gives each test a small directory tree of its own and two drives, F lying inside E: E is the
// tree itself and F its /data. The overlap lets the tests see which drive is chosen for a path
// below both.
class PosixItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/jex_items_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    char resolved[PATH_MAX];
    // The tests compare directories as text, so links in the path are resolved once here; on a
    // system where /tmp is a link the names could otherwise differ.
    ASSERT_NE(nullptr, realpath(tmpl, resolved));
    dir_ = resolved;
    // Parents come before their children, because mkdir makes one level at a time. A directory
    // added here has to be added to TearDown too, or the tree will stay behind.
    for (const char* d : {"/src", "/src/Lib", "/data", "/data/x"}) {
      ASSERT_EQ(0, mkdir((dir_ + d).c_str(), 0755));
    }
    ASSERT_TRUE(drives_.add('E', dir_, mounts_));
    ASSERT_TRUE(drives_.add('F', dir_ + "/data", mounts_));
  }
  void TearDown() override {
    // Children come before their parents, since rmdir removes empty directories only; the last
    // entry, "", is the tree's own root.
    for (const char* d : {"/data/x", "/data", "/src/Lib", "/src", ""}) {
      rmdir((dir_ + d).c_str());
    }
  }
  std::string dir_;
  MountTable mounts_;
  DriveTable drives_;
};

// An argument that begins with '/' and holds a further '/' is an option
// only when it opens with an option that takes free text; otherwise the
// existence of its directory decides between a path and an unknown option.
// The fixture's directory lies in /tmp, so its paths begin with "/T", the
// head of /TOTALS and /TEXT=.
TEST_F(PosixItemTest, SlashArgumentsThatCanOnlyBePaths) {
  using K = SlashArgument;
  // A single leading '/' is an option whatever exists, so /usr is one. The unknown rows rely on
  // directories that must be absent: nope in the fixture, and /T, /DO and /L06-01-94 on the
  // machine running the test. Only the directory before the last '/' is looked up, so dir_/data/x
  // is a path whose last part serves as the pattern.
  const struct {
    std::string typed;
    K kind;
  } rows[] = {
      {"/", K::option},
      {"/usr", K::option},
      {"/TOTALS", K::option},
      {dir_ + "/src/*.c", K::path},
      {dir_ + "/src/Lib/", K::path},
      {dir_ + "/src/lib/*.c", K::unknown},  // the case of a path counts
      {dir_ + "/nope/*.log", K::unknown},
      {dir_ + "/src/Lib/x/*.h", K::unknown},
      {dir_ + "/data/x", K::path},  // a directory as its own pattern
      {"/FILE" + dir_ + "/out.lst", K::option},
      {"/file/no/such/dir/out.lst", K::option},
      {"/PREecho a/b", K::option},
      {"/post/bin/true", K::option},
      {"/OF$P/$F", K::option},
      {"/of/", K::option},
      {"/TEXT=a/b", K::option},
      {"/regexp=^/usr/", K::option},
      {"/!*/x", K::option},
      {"/T/x", K::unknown},
      {"/DO/*.csv", K::unknown},
      {"/L06-01-94/x", K::unknown},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.kind, classify_slash_argument(row.typed)) << row.typed;
  }
}

TEST_F(PosixItemTest, PathArgumentsAreItemsAndUnknownOnesStopTheRun) {
  // Two paths that differ in one thing: src exists in the fixture and nope does not. The wrong one
  // stands before --help below, so it decides the request and is handed back exactly as typed.
  const std::string path = dir_ + "/src/*.c";
  const std::string wrong = dir_ + "/nope/*.c";
  std::string unknown;
  EXPECT_EQ(EarlyRequest::search,
            early_request({"jex", path, "/TOTALS"}, &unknown));
  EXPECT_EQ(EarlyRequest::unknown_option,
            early_request({"jex", "/TOTALS", wrong, "--help"}, &unknown));
  EXPECT_EQ(wrong, unknown);
  // After "--", or as the format of a bare /OF, nothing is classified.
  EXPECT_EQ(EarlyRequest::search,
            early_request({"jex", "--", wrong}, &unknown));
  EXPECT_EQ(EarlyRequest::search,
            early_request({"jex", "/OF", wrong, "C:"}, &unknown));

  // The same path stands in three places: alone at 1, after a bare /OF at 3 and after "--" at 5.
  // Only the first is classified as a path item; the second becomes the format, and the third
  // needs no classifying because options have ended.
  const char* argv[] = {"jex",        path.c_str(), "/OF",
                        path.c_str(), "--",         path.c_str()};
  CommandLine line(6, argv);
  // Checked before parse_options runs: the constructor already fills path_item, and the pass then
  // relies on it to skip argument 1.
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, false}),
            line.path_item);
  SearchSettings s;
  std::string console;
  console_capture(&console);
  parse_options(s, line);
  console_capture(nullptr);
  // Not read as /TOTALS nor as /TEXT=: one line says how it is taken.
  EXPECT_EQ(0, s.show_totals);
  EXPECT_EQ(0, s.text_search);
  EXPECT_EQ(path + " is no option: it is searched as a path.\r\n", console);
  std::string format = path;  // the format of the bare /OF, upper-cased
  // Changes the string in place. The expected value is computed because the name of the temporary
  // directory differs from run to run.
  upper_ascii(format);
  EXPECT_EQ(format, s.out_format);
  EXPECT_EQ((std::vector<bool>{false, false, false, true, false, false}),
            line.format_consumed);
}

TEST_F(PosixItemTest, PathsBecomeItemsOfTheDeepestDrive) {
  const struct {
    std::string typed;
    std::string item;
    std::string native;
  } rows[] = {
      {dir_ + "/src/*.c", "E:\\src\\*.c", dir_ + "/src"},
      {dir_ + "/src/Lib/", "E:\\src\\Lib\\", dir_ + "/src/Lib"},
      {dir_ + "/*.c", "E:\\*.c", dir_},
      {dir_ + "//src/./Lib/../*.h", "E:\\src\\*.h", dir_ + "/src"},
      {dir_ + "/data/x/a?", "F:\\x\\a?", dir_ + "/data/x"},
      {dir_ + "/data/[*.c,*.h]", "F:\\[*.c,*.h]", dir_ + "/data"},
      // Relative to the working directory, and below home.
      {"src/*.c", "E:\\src\\*.c", dir_ + "/src"},
      {"./Lib/x", "E:\\src\\Lib\\x", dir_ + "/src/Lib"},
      {"../data/", "F:\\", dir_ + "/data"},
      {"~/src/*.c", "E:\\src\\*.c", dir_ + "/src"},
      {"~/*", "E:\\*", dir_},
      // A directory that does not exist still belongs to its drive.
      {dir_ + "/none/../src/new/*.c", "E:\\src\\new\\*.c", dir_ + "/src/new"},
  };
  // One working directory per row, in the same order, so a row added above needs an entry here at
  // the same place. Absolute paths do not depend on it; the two rows with "~/" get "/" to show
  // that they are resolved from home instead.
  const std::string cwd_for[] = {dir_,          dir_, dir_, dir_,
                                 dir_,          dir_, dir_, dir_ + "/src",
                                 dir_ + "/src", "/",  "/",  dir_};
  size_t i = 0;
  for (const auto& row : rows) {
    const PosixItem p =
        translate_posix_item(drives_, row.typed, cwd_for[i++], dir_);
    EXPECT_TRUE(p.held) << row.typed;
    EXPECT_EQ(row.item, p.item) << row.typed;
    EXPECT_EQ(row.native, p.native_dir) << row.typed;
  }
}

TEST_F(PosixItemTest, PathsInTheRootDirectory) {
  // Here a drive covers the root, so no absolute path lies outside the table. E is added as well
  // and is also the working directory and the home, yet it must not be chosen for paths that are
  // not below it.
  DriveTable root_drive;
  ASSERT_TRUE(root_drive.add('C', "/", mounts_));
  ASSERT_TRUE(root_drive.add('E', dir_, mounts_));
  const struct {
    const char* typed;
    const char* item;
  } rows[] = {
      {"/", "C:\\"},
      {"/*", "C:\\*"},
      {"/tmp", "C:\\tmp"},
      {"//tmp/", "C:\\tmp\\"},
  };
  for (const auto& row : rows) {
    const PosixItem p = translate_posix_item(root_drive, row.typed, dir_, dir_);
    EXPECT_TRUE(p.held) << row.typed;
    EXPECT_EQ(row.item, p.item) << row.typed;
  }
}

// Neither drive of the fixture contains /usr/include. The native directory is filled in all the
// same, so a caller has to look at held before using the item, not at whether native_dir is empty.
TEST_F(PosixItemTest, PathOutsideEveryDriveIsNotHeld) {
  const PosixItem p =
      translate_posix_item(drives_, "/usr/include/*.h", dir_, dir_);
  EXPECT_FALSE(p.held);
  EXPECT_EQ("/usr/include", p.native_dir);
}

TEST(CommandLine, KeepsArgumentsWhole) {
  const std::string long_arg(30000, 'a');
  const char* argv[] = {"jex", long_arg.c_str()};
  CommandLine line(2, argv);
  EXPECT_EQ(long_arg, line.typed[1]);
}

// An item and what the two steps should make of it. The item is written in capitals because the
// steps expect it already upper-cased. Where do_pattern is 0 the pattern column is not compared.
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
    // Without a drive in the item the default set is used, here C and D. N is set as well but must
    // not appear, because searching the network is off in fresh settings.
    s.local_drives = "CD";
    s.network_drives = "N";
    std::string console;
    console_capture(&console);
    // The order matters: the first step takes the letters off and returns the rest that the second
    // one splits. "E:" comes back as a lone backslash, which gives an empty start_point and no
    // pattern, whereas "\\DATA" has no closing backslash and so searches for DATA in the root.
    const std::string rest = select_item_drives(s, row.item);
    const bool accepted = split_item_path(s, rest);
    console_capture(nullptr);
    EXPECT_TRUE(accepted) << row.item;
    EXPECT_EQ(row.drives, s.drive_letters) << row.item;
    EXPECT_EQ(row.start_point, s.start_point) << row.item;
    EXPECT_EQ(row.do_pattern, s.do_pattern) << row.item;
    if (row.do_pattern) {
      std::string patterns;
      // pattern_count tells how many entries belong to the list. Brackets are removed and the text
      // split at commas when they enclose the whole pattern, giving *ADD* and *OLD*; with /FILEX
      // behind them the brackets stay and the whole text is one entry.
      for (int i = 0; i < s.pattern_count; ++i) {
        patterns += (i ? "," : "") + s.pattern_list[i];
      }
      EXPECT_EQ(row.pattern, patterns) << row.item;
    }
  }
}

// Only the first colon separates drives, so C:D:X leaves "D:X", which has no directory to start
// from. The drive letters are already set to C at that point; a caller must therefore go by the
// return value and not by whether drives are present.
TEST(Items, DriveWithoutStartDirectoryIsRejected) {
  SearchSettings s;
  // A marker value: finding it unchanged afterwards shows that a rejected item does not overwrite
  // the pattern part.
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
  // Default drives from the profile replace the local ones, while network and CD drives are
  // appended to whichever set was taken: F with both switches on gives FNR, and no default with
  // the network on gives CDN.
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
    // An item without a colon comes back whole, and the drives come entirely from the settings.
    EXPECT_EQ("X.C", select_item_drives(s, "X.C")) << row.expected;
    EXPECT_EQ(row.expected, s.drive_letters) << row.expected;
  }
}

// The second item has no pattern, so do_pattern becomes 0 while the list still holds *.C from the
// first. Code that reads pattern_list has to check do_pattern first, or it would filter by the
// previous item's patterns.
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
