/*
 * Runs process_entry and the three option parsers against tables of small cases. The fixture wires
 * settings, an output stream and a context together, and its listed() helper judges an entry by
 * the change in the files_listed counter, not by the printed text. Options add up in the settings
 * they are applied to, so the table tests build fresh settings for each row. Today's date has to
 * be in place before an age option is parsed, because the age is counted back from it.
 */
#include "search/entry_filter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/calendar.h"
#include "platform/out_stream.h"

namespace jex {
namespace {

// Fills in facts on demand and counts how often it was asked.
class CountingLoader : public FactLoader {
 public:
  explicit CountingLoader(uint64_t size) : size_(size) {}
  void load(FileEntry& entry) override {
    ++calls;
    // Overwrites the size and date already in the entry but leaves its attributes and time alone,
    // so a test can tell fetched facts from those the entry came with.
    entry.size = size_;
    entry.write_date = pack_date(1994, 6, 15);
  }
  int calls = 0;

 private:
  uint64_t size_;
};

// Attaches no loader: the facts given here are the ones the filters judge, unless a test sets a
// loader afterwards. The time is always noon.
FileEntry make_entry(const char* name, uint64_t size, uint32_t attributes,
                     int year, int month, int day) {
  FileEntry e;
  e.name = name;
  e.size = size;
  e.attributes = attributes;
  e.write_date = pack_date(year, month, day);
  e.write_time = pack_time(12, 0, 0);
  return e;
}

// Sets today's date the way start-up does.
void set_today(SearchSettings& s, int y, int m, int d) {
  // The day number and the three calendar fields must name the same day, since the age option
  // moves all four together.
  s.today_day_number = date_to_day_number(y, m, d);
  s.today_year = y;
  s.today_month = m;
  s.today_day = d;
}

class EntryFilterTest : public ::testing::Test {
 protected:
  EntryFilterTest() : stream_(&listing_) {
    settings_.list_out = &stream_;
    ctx_.settings = &settings_;
  }

  // Runs one entry through the processing; true when it was listed.
  bool listed(FileEntry entry, EntryKind kind = EntryKind::plain_file) {
    // Read through the context, not settings_, because FilterBoundaries points the context at
    // settings of its own.
    int64_t before = ctx_.settings->files_listed;
    // The entry is this helper's own copy, so whatever the processing fills in does not reach the
    // caller's entry. A loader is shared through its pointer, and its call count stays visible to
    // the test.
    process_entry(ctx_, "C:\\DIR", entry, kind);
    return ctx_.settings->files_listed == before + 1;
  }

  // Declared before stream_, which holds its address: members are destroyed in reverse order, so
  // the text outlives the stream.
  std::string listing_;
  OutStream stream_;
  SearchSettings settings_;
  SearchContext ctx_;
};

// Each row: the options as typed, then one entry and whether it is listed.
struct FilterCase {
  // Slots a row leaves out are null, and the loops over the options skip them.
  const char* options[3];
  uint64_t size;
  uint32_t attributes;
  int year, month, day;
  bool listed;
};

// Turns one typed option into settings. Dates, attributes and ages go through the real parsers,
// while size and weekday are set directly: "/SG100" turns on the lower bound and reads 100 from
// the fourth character. G, L and = all fall to the default case, where the date parser tells them
// apart.
void apply(SearchSettings& s, const char* option) {
  switch (option[1]) {
    case 'S':
      if (option[2] == 'L') {
        s.size_max_on = 1;
        s.size_max = read_decimal(option + 3);
      } else {
        s.size_min_on = 1;
        s.size_min = read_decimal(option + 3);
      }
      break;
    case 'W':
      s.weekday_on = 1;
      // Stored without a range check: "/W7" keeps 7, and its row expects even a Saturday to be
      // refused.
      s.weekday = static_cast<int32_t>(read_decimal(option + 2));
      break;
    case 'Z':
      parse_attr_option(s, option);
      break;
    case '#':
      parse_age_option(s, option);
      break;
    default:
      parse_date_option(s, option);
  }
}

constexpr uint32_t kR = kAttrReadOnly, kH = kAttrHidden, kA = kAttrArchive;
// Two to the 32nd. A size of k4G + 50 cut to 32 bits would be 50, passing /SL100 and failing
// /SG100, the reverse of what the rows expect.
constexpr uint64_t k4G = uint64_t{1} << 32;

// Options in a row apply from left to right. "/#15000" counts back from 10 March 2024 to 14
// February 1983, so an entry of 1 January 1981 is too old. "/#15775" lands on 31 December 1980,
// and from that year back the age no longer excludes anything, which is why 1 January 1980 passes.
const FilterCase kFilterCases[] = {
    // Size bounds are inclusive and compared in 64 bits.
    {{"/SL100"}, 100, kA, 1994, 1, 1, true},
    {{"/SL100"}, 0, kA, 1994, 1, 1, true},
    {{"/SL100"}, 101, kA, 1994, 1, 1, false},
    {{"/SL100"}, k4G + 50, kA, 1994, 1, 1, false},
    {{"/SG100"}, 99, kA, 1994, 1, 1, false},
    {{"/SG100"}, 100, kA, 1994, 1, 1, true},
    {{"/SG100"}, k4G + 50, kA, 1994, 1, 1, true},
    {{"/SL100", "/SG100"}, 100, kA, 1994, 1, 1, true},
    {{"/SL100", "/SG100"}, 99, kA, 1994, 1, 1, false},
    {{"/SL100", "/SG100"}, 101, kA, 1994, 1, 1, false},
    // Attributes: any one of the asked bits is enough.
    {{"/ZRH"}, 1, kR, 1994, 1, 1, true},
    {{"/ZRH"}, 1, kH, 1994, 1, 1, true},
    {{"/ZRH"}, 1, kR | kH, 1994, 1, 1, true},
    {{"/ZRH"}, 1, kA, 1994, 1, 1, false},
    {{"/ZRH"}, 1, 0, 1994, 1, 1, false},
    {{"/Z"}, 1, 0, 1994, 1, 1, true},
    // Date bounds, compared whole.
    {{"/G12-15-94"}, 1, kA, 1995, 1, 20, true},
    {{"/G12-15-94"}, 1, kA, 1994, 12, 15, true},
    {{"/G12-15-94"}, 1, kA, 1994, 12, 14, false},
    {{"/L06-30-94"}, 1, kA, 1994, 6, 30, true},
    {{"/L06-30-94"}, 1, kA, 1994, 7, 1, false},
    {{"/L06-30-94"}, 1, kA, 1993, 12, 31, true},
    {{"/=06-15-94"}, 1, kA, 1994, 6, 15, true},
    {{"/=06-15-94"}, 1, kA, 1994, 6, 16, false},
    {{"/=06-15-94"}, 1, kA, 1995, 6, 15, false},
    {{"/G06-01-94", "/L06-30-94"}, 1, kA, 1994, 6, 10, true},
    {{"/G06-01-94", "/L06-30-94"}, 1, kA, 1994, 5, 31, false},
    // Two-digit years 00 to 79 are 2000 to 2079.
    {{"/G01-01-05"}, 1, kA, 2005, 1, 1, true},
    {{"/G01-01-05"}, 1, kA, 2004, 12, 31, false},
    {{"/L01-01-05"}, 1, kA, 2005, 1, 1, true},
    {{"/L01-01-05"}, 1, kA, 2107, 12, 31, false},
    {{"/=01-01-05"}, 1, kA, 2005, 1, 1, true},
    {{"/=06-15-79"}, 1, kA, 2079, 6, 15, true},
    // 80 to 99 are 1980 to 1999; 1980 is a bound like any other year.
    {{"/G06-01-80"}, 1, kA, 1980, 5, 31, false},
    {{"/G06-01-80"}, 1, kA, 1980, 6, 1, true},
    {{"/=06-15-80"}, 1, kA, 1980, 6, 15, true},
    {{"/=06-15-80"}, 1, kA, 1994, 6, 15, false},
    {{"/L06-15-80"}, 1, kA, 1980, 6, 16, false},
    // Four digits are a whole year; three count from 1900.
    {{"/G01-01-1999"}, 1, kA, 1998, 12, 31, false},
    {{"/G01-01-1999"}, 1, kA, 1999, 1, 1, true},
    {{"/L12-31-2107"}, 1, kA, 2107, 12, 31, true},
    {{"/=03-01-105"}, 1, kA, 2005, 3, 1, true},
    // Years outside the entry dates' range compare as they are.
    {{"/G01-01-1970"}, 1, kA, 1980, 1, 1, true},
    {{"/L12-31-1979"}, 1, kA, 1980, 1, 1, false},
    {{"/G01-01-2200"}, 1, kA, 2107, 12, 31, false},
    {{"/L01-01-2200"}, 1, kA, 2107, 12, 31, true},
    {{"/=01-01-1970"}, 1, kA, 1980, 1, 1, false},
    // A malformed date changes nothing.
    {{"/G01/15/94"}, 1, kA, 1980, 1, 1, true},
    {{"/G01-15"}, 1, kA, 1980, 1, 1, true},
    // Weekdays, 0 Sunday.
    {{"/W0"}, 1, kA, 2023, 1, 1, true},
    {{"/W0"}, 1, kA, 2023, 1, 2, false},
    {{"/W3"}, 1, kA, 2000, 3, 1, true},
    {{"/W2"}, 1, kA, 2000, 2, 29, true},
    {{"/W7"}, 1, kA, 2023, 1, 7, false},
    // Age, with today 10 March 2024 (a Sunday).
    {{"/#"}, 1, kA, 2024, 3, 10, true},
    {{"/#"}, 1, kA, 2024, 3, 11, true},
    {{"/#"}, 1, kA, 2024, 3, 9, false},
    {{"/#7"}, 1, kA, 2024, 3, 3, true},
    {{"/#7"}, 1, kA, 2024, 3, 2, false},
    {{"/#5", "/#3"}, 1, kA, 2024, 3, 2, true},
    {{"/#5", "/#3"}, 1, kA, 2024, 3, 1, false},
    // An age reaching back to 1980 or before admits every entry.
    {{"/#15775"}, 1, kA, 1980, 1, 1, true},
    {{"/#20000"}, 1, kA, 1980, 1, 1, true},
    {{"/#16000"}, 1, kA, 2107, 12, 31, true},
    {{"/#15000"}, 1, kA, 1981, 1, 1, false},
};

// All rows run inside one test, so a failure message needs this text to show which row broke.
std::string describe(const FilterCase& c) {
  std::string d;
  for (const char* o : c.options) {
    if (o != nullptr) d += std::string(o) + " ";
  }
  return d + "size " + std::to_string(c.size) + " attrs " +
         std::to_string(c.attributes) + " date " + std::to_string(c.year) +
         "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
}

TEST_F(EntryFilterTest, FilterBoundaries) {
  for (const FilterCase& c : kFilterCases) {
    // New for each row, so that no bound or counter carries over from the row before.
    SearchSettings s;
    s.list_out = &stream_;
    // Must come before the options: "/#7" is worked out from today at the moment it is parsed.
    set_today(s, 2024, 3, 10);
    ctx_.settings = &s;
    for (const char* o : c.options) {
      if (o != nullptr) apply(s, o);
    }
    FileEntry e =
        make_entry("FILE.TXT", c.size, c.attributes, c.year, c.month, c.day);
    EXPECT_EQ(c.listed, listed(e)) << describe(c);
    // The entry counts as processed even when a filter refuses it, because counting comes before
    // the filters.
    EXPECT_EQ(1, s.files_processed) << describe(c);
  }
}

TEST_F(EntryFilterTest, DotNamesAreNeitherCountedNorListed) {
  EXPECT_FALSE(listed(make_entry(".profile", 1, kH | kA, 1994, 1, 1)));
  EXPECT_FALSE(listed(make_entry(".", 0, kAttrDirectory, 1994, 1, 1)));
  // The dot rule holds for archive members too. The same kind with an ordinary name is listed
  // below, so it is the name that decides.
  EXPECT_FALSE(listed(make_entry(".HIDDEN", 1, 0, 1994, 1, 1),
                      EntryKind::archive_member));
  EXPECT_EQ(0, settings_.files_processed);
  EXPECT_TRUE(listed(make_entry("README.TXT", 1, 0, 1994, 1, 1),
                     EntryKind::archive_member));
  EXPECT_EQ(1, settings_.files_processed);
}

TEST_F(EntryFilterTest, SubdirectoriesAreListedOnlyAsDirectoryEntries) {
  // Passed as a plain file, the directory attribute alone drops the entry before it is counted.
  EXPECT_FALSE(listed(make_entry("SUB", 0, kAttrDirectory, 1994, 1, 1)));
  EXPECT_EQ(0, settings_.files_processed);
  // The empty name is accepted here, so the dot test must cope with a name that has no first
  // character.
  EXPECT_TRUE(listed(make_entry("", 0, kAttrDirectory, 1994, 1, 1),
                     EntryKind::directory));
  EXPECT_EQ(1, settings_.files_processed);
}

// A name that fails the patterns is counted but costs no fact lookup and
// never reaches the filters or the listing.
TEST_F(EntryFilterTest, NameTestRunsBeforeFactsAreFetched) {
  settings_.do_pattern = 1;
  settings_.pattern_list[0] = "*.TXT";
  settings_.pattern_count = 1;
  settings_.size_max_on = 1;
  settings_.size_max = 10;

  CountingLoader loader(5);
  FileEntry miss = make_entry("PROG.EXE", 0, 0, 1980, 1, 1);
  miss.loader = &loader;
  EXPECT_FALSE(listed(miss));
  EXPECT_EQ(0, loader.calls);
  EXPECT_EQ(1, settings_.files_processed);

  // The filters judge the fetched facts, not what the entry held before.
  CountingLoader big(11);
  // Its own size of 0 would pass the limit of 10. Only the fetched 11 can refuse it, which proves
  // the loader ran before the size filter.
  FileEntry hit = make_entry("NOTE.TXT", 0, 0, 1980, 1, 1);
  hit.loader = &big;
  EXPECT_FALSE(listed(hit));
  EXPECT_EQ(1, big.calls);

  FileEntry fits = make_entry("NOTE.TXT", 0, 0, 1980, 1, 1);
  fits.loader = &loader;
  EXPECT_TRUE(listed(fits));
  // This loader was also attached to the miss, so a total of 1 shows again that the miss never
  // asked for its facts.
  EXPECT_EQ(1, loader.calls);
  EXPECT_EQ(3, settings_.files_processed);
}

TEST_F(EntryFilterTest, ExcludedNamesAreCountedButNotListed) {
  settings_.exclude_masks = {"*.BAK"};
  EXPECT_FALSE(listed(make_entry("OLD.BAK", 1, kA, 1994, 1, 1)));
  EXPECT_TRUE(listed(make_entry("OLD.TXT", 1, kA, 1994, 1, 1)));
  EXPECT_EQ(2, settings_.files_processed);
}

TEST(ParseDateOptionTest, StoresBoundsWithFullYears) {
  // The year goes by its value, not its digit count: 0079 is 79 and becomes 2079, 105 becomes
  // 2005, and 12345 stays. Letters read as 0, so "/GXX-YY-ZZ" still sets a bound, with month 0,
  // day 0 and year 2000. One trailing dash is tolerated.
  static const struct {
    const char* argument;
    char which;  // 'G', 'L' or '='
    int month, day, year;
  } kCases[] = {
      {"/G06-01-94", 'G', 6, 1, 1994},      {"/G1-5-94", 'G', 1, 5, 1994},
      {"/L06-30-1994", 'L', 6, 30, 1994},   {"/=01-01-05", '=', 1, 1, 2005},
      {"/=12-31-80", '=', 12, 31, 1980},    {"/GXX-YY-ZZ", 'G', 0, 0, 2000},
      {"/G 7-+8-99", 'G', 7, 8, 1999},      {"/G01-15-94-", 'G', 1, 15, 1994},
      {"/G1-1-0079", 'G', 1, 1, 2079},      {"/G1-1-105", 'G', 1, 1, 2005},
      {"/G1-1-1979", 'G', 1, 1, 1979},      {"/G1-1-12345", 'G', 1, 1, 12345},
      {"/G0006-0015-99", 'G', 6, 15, 1999},
  };
  for (const auto& c : kCases) {
    SearchSettings s;
    EXPECT_EQ(0, parse_date_option(s, c.argument));
    // One row for each bound, with month, day, year and the set flag as columns, so that a write
    // to the wrong bound shows up.
    const int got[3][4] = {{s.from_month, s.from_day, s.from_year, s.from_set},
                           {s.to_month, s.to_day, s.to_year, s.to_set},
                           {s.on_month, s.on_day, s.on_year, s.on_set}};
    const int row = c.which == 'G' ? 0 : c.which == 'L' ? 1 : 2;
    for (int r = 0; r < 3; ++r) {
      // An untouched bound already holds 1980, so only the flag tells it from one given as 80.
      int want[4] = {0, 0, 1980, 0};
      if (r == row) {
        want[0] = c.month, want[1] = c.day, want[2] = c.year, want[3] = 1;
      }
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(want[i], got[r][i]) << c.argument << " bound " << r;
      }
    }
  }
}

TEST(ParseDateOptionTest, MalformedTextKeepsTheEarlierBound) {
  // A date is read whole, however long: blanks then a fourth field make it
  // malformed.
  const std::string long_text = "/G01-15-94" + std::string(300, ' ') + "-5";
  // Covers wrong separators, missing or extra fields, and arguments too short to hold an option
  // letter.
  const char* const kMalformed[] = {"/G01/15/94",     "/G", "/G01-15",
                                    "/G01-15-94-95",  "",   "/",
                                    long_text.c_str()};
  for (const char* argument : kMalformed) {
    SearchSettings s;
    // A valid bound goes in first, so a parser that cleared or half filled the fields before
    // rejecting the text would be caught.
    parse_date_option(s, "/G06-01-94");
    parse_date_option(s, argument);
    EXPECT_EQ(6, s.from_month) << argument;
    EXPECT_EQ(1, s.from_day) << argument;
    EXPECT_EQ(1994, s.from_year) << argument;
    EXPECT_EQ(1, s.from_set) << argument;
  }
}

TEST(ParseAttrOptionTest, AddsBitsOverSeveralOptions) {
  // R is 0x01, H 0x02, S 0x04 and A 0x20, so "/ZRSHA" gives 0x27. Other letters add nothing,
  // including a second Z.
  static const struct {
    const char* argument;
    uint32_t mask;
  } kCases[] = {
      {"/ZRH", 0x03}, {"/Z", 0}, {"/ZRSHA", 0x27}, {"/ZX", 0}, {"/ZAZ", 0x20}};
  for (const auto& c : kCases) {
    SearchSettings s;
    EXPECT_EQ(0, parse_attr_option(s, c.argument));
    EXPECT_EQ(c.mask, s.attr_mask) << c.argument;
  }
  SearchSettings s;
  parse_attr_option(s, "/ZR");
  parse_attr_option(s, "/ZA");
  // 0x01 from the first option joined with 0x20 from the second; a parser that assigned the mask
  // would leave 0x20.
  EXPECT_EQ(0x21u, s.attr_mask);
}

TEST(ParseAgeOptionTest, MovesTodayBackAndSetsTheAgeDate) {
  // 2024 is a leap year: 30 days before 10 March is 9 February, and 365 days before is 11 March
  // 2023. A negative age moves forward, so "/#-1" is tomorrow.
  static const struct {
    const char* argument;
    int year, month, day;  // the age date
  } kCases[] = {
      {"/#", 2024, 3, 10},
      {"/#0", 2024, 3, 10},
      {"/#30", 2024, 2, 9},
      {"/#-1", 2024, 3, 11},
      {"/#365", 2023, 3, 11},
      {"/#15774", 1981, 1, 1},
      {"/#15775", 1980, 12, 31},
      // Beyond the calendar's range the day number stops at its ends.
      {"/#99999999999", 1, 1, 1},
      {"/#-99999999999", 9999, 12, 31},
  };
  for (const auto& c : kCases) {
    SearchSettings s;
    set_today(s, 2024, 3, 10);
    EXPECT_EQ(0, parse_age_option(s, c.argument));
    EXPECT_EQ(1, s.age_on) << c.argument;
    EXPECT_EQ(c.year, s.age_year) << c.argument;
    EXPECT_EQ(c.month, s.age_month) << c.argument;
    EXPECT_EQ(c.day, s.age_day) << c.argument;
    // Today itself moves to the age date, which is what makes a later age option count from there.
    EXPECT_EQ(c.year, s.today_year) << c.argument;
    EXPECT_EQ(c.month, s.today_month) << c.argument;
    EXPECT_EQ(c.day, s.today_day) << c.argument;
  }
}

TEST(ParseAgeOptionTest, EachOptionCountsBackFromTheLastOne) {
  SearchSettings s;
  set_today(s, 2024, 3, 10);
  parse_age_option(s, "/#5");
  parse_age_option(s, "/#3");
  // 10 March less 5 days is 5 March, and 3 more give 2 March. Counting both from the real today
  // would give 7 March.
  EXPECT_EQ(date_to_day_number(2024, 3, 2), s.today_day_number);
  EXPECT_EQ(2, s.age_day);
}

}  // namespace
}  // namespace jex
