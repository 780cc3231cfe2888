#include "base/calendar.h"

#include <gtest/gtest.h>

namespace jex {
namespace {

int real_month_length(int y, int m) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30,
                                 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kLengths[m - 1];
}

// Walks every day from 1 January 1 to 31 December 9999 with an independent
// month-length table: each date must get the next day number, and that day
// number must turn back into the same date.
TEST(CalendarTest, DayNumbersAreConsecutiveAndInvertEveryDate) {
  int expected = 1;
  int failures = 0;
  for (int y = 1; y <= 9999 && failures < 5; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= real_month_length(y, m); ++d, ++expected) {
        int n = date_to_day_number(y, m, d);
        int by = 0, bm = 0, bd = 0;
        day_number_to_date(expected, &by, &bm, &bd);
        if (n != expected || by != y || bm != m || bd != d) {
          ADD_FAILURE() << y << "-" << m << "-" << d << ": day number " << n
                        << ", expected " << expected << ", back to " << by
                        << "-" << bm << "-" << bd;
          ++failures;
        }
      }
    }
  }
  EXPECT_EQ(3652059, date_to_day_number(9999, 12, 31));
}

TEST(CalendarTest, KnownDayNumbers) {
  EXPECT_EQ(1, date_to_day_number(1, 1, 1));
  // Consecutive across the leap day of 2000 and the missing one of 1900.
  EXPECT_EQ(date_to_day_number(2000, 2, 28) + 1,
            date_to_day_number(2000, 2, 29));
  EXPECT_EQ(date_to_day_number(2000, 2, 29) + 1,
            date_to_day_number(2000, 3, 1));
  EXPECT_EQ(date_to_day_number(1900, 2, 28) + 1,
            date_to_day_number(1900, 3, 1));
  int y = 0, m = 0, d = 0;
  day_number_to_date(date_to_day_number(2000, 2, 29), &y, &m, &d);
  EXPECT_EQ(2000, y);
  EXPECT_EQ(2, m);
  EXPECT_EQ(29, d);
}

TEST(CalendarTest, LeapYears) {
  static const struct {
    int year;
    bool leap;
  } kCases[] = {{1900, false}, {1980, true},  {1999, false},
                {2000, true},  {2100, false}, {2400, true}};
  for (const auto& c : kCases) {
    EXPECT_EQ(c.leap, is_leap_year(c.year)) << c.year;
  }
}

TEST(CalendarTest, DayOfWeekOfKnownDates) {
  static const struct {
    int y, m, d, weekday;
  } kCases[] = {
      {2000, 3, 1, 3},    // Wednesday
      {2000, 2, 29, 2},   // Tuesday
      {1980, 1, 1, 2},    // Tuesday
      {1994, 6, 15, 3},   // Wednesday
      {2024, 12, 25, 3},  // Wednesday
      {1, 1, 1, 1},       // Monday, proleptic Gregorian
      {2023, 1, 1, 0},    // Sunday
      {2023, 12, 30, 6},  // Saturday
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.weekday, day_of_week(c.y, c.m, c.d))
        << c.y << "-" << c.m << "-" << c.d;
  }
}

// The weekday must advance by one, modulo 7, from each day to the next over
// a stretch of years that holds ordinary, leap and century years.
TEST(CalendarTest, DayOfWeekCyclesOverConsecutiveDays) {
  int first = date_to_day_number(1895, 1, 1);
  int last = date_to_day_number(2105, 12, 31);
  int y = 0, m = 0, d = 0;
  day_number_to_date(first, &y, &m, &d);
  int previous = day_of_week(y, m, d);
  for (int n = first + 1; n <= last; ++n) {
    day_number_to_date(n, &y, &m, &d);
    int weekday = day_of_week(y, m, d);
    ASSERT_EQ((previous + 1) % 7, weekday) << y << "-" << m << "-" << d;
    previous = weekday;
  }
}

}  // namespace
}  // namespace jex
