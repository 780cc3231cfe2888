/*
 * Checks digit grouping, the items rate and the run clock against fixed expected values. The first
 * two tests walk a table of rows with EXPECT macros, so one failing row does not hide the rest.
 * The clock test uses one settings object throughout: real readings first, then times set by hand
 * for mode 3 to subtract.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

namespace jex {
namespace {

TEST(GroupDigits, PutsACommaBeforeEveryGroupOfThree) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"0", "0"},
      {"123", "123"},
      {"1234", "1,234"},
      {"123456", "123,456"},
      {"1234567", "1,234,567"},
      {"2147483647", "2,147,483,647"},
      {"9223372036854775807", "9,223,372,036,854,775,807"},
      {"-1234", "-1,234"},
      {"-123", "-123"},
      {"", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.out, group_digits(row.in)) << row.in;
  }
}

TEST(ItemsPerSecond, DividesFirstAndNeverByZero) {
  const struct {
    int64_t items, elapsed, rate;
  } rows[] = {
      {250, 100, 200},  // 250 / 100 = 2, times 100
      {99, 100, 0},
      {5, 0, 500},  // a run shorter than the clock's step counts as 1
      {5, -3, 500},
      {10000000000, 1, 1000000000000},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.rate, items_per_second(row.items, row.elapsed))
        << row.items << " in " << row.elapsed;
  }
}

TEST(RunTimer, StoresReadingsAndMeasuresAcrossMidnight) {
  SearchSettings s;
  EXPECT_EQ(0, run_timer(s, 1));
  EXPECT_GE(s.start_time, 0);
  // A day holds 24 * 60 * 60 * 100 = 8,640,000 hundredths, so a time of day stays below that.
  EXPECT_LT(s.start_time, 8640000);
  run_timer(s, 2);
  EXPECT_GE(s.end_time, 0);

  s.start_time = 1000;
  s.end_time = 251000;
  EXPECT_EQ(250000, run_timer(s, 3));
  // 23:59:50.00 to 00:00:05.00 is fifteen seconds, not minus a day.
  s.start_time = 8639000;
  // 500 - 8639000 is -8638500; adding a day of 8640000 gives 1500.
  s.end_time = 500;
  EXPECT_EQ(1500, run_timer(s, 3));
  EXPECT_EQ(0, run_timer(s, 4));
  EXPECT_EQ(0, run_timer(s, 0));
}

}  // namespace
}  // namespace jex
