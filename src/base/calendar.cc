/*
 * Converts between calendar dates and day counts by passing both through std::chrono's sys_days,
 * so the leap-year and month-length rules come from the library. Day numbers and Unix days differ
 * only in their starting point.
 */
#include "base/calendar.h"

#include <chrono>

namespace jex {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Day 1, 1 January of the year 1, counted from 1970-01-01.
constexpr sys_days kDayOne = sys_days{year{1} / 1 / 1} - days{1};

sys_days to_sys_days(int y, int m, int d) {
  // A day past the month's end runs on into the next month: 30 February 2023 becomes 2 March. The
  // month must be 1 to 12.
  return sys_days{year{y} / month{static_cast<unsigned>(m)} /
                  day{static_cast<unsigned>(d)}};
}

}  // namespace

bool is_leap_year(int y) { return year{y}.is_leap(); }

int date_to_day_number(int y, int m, int d) {
  // kDayOne lies one day before 1 January of the year 1, so that date gives 1, not 0.
  return static_cast<int>((to_sys_days(y, m, d) - kDayOne).count());
}

void day_number_to_date(int n, int* y, int* m, int* d) {
  const year_month_day date{kDayOne + days{n}};
  *y = static_cast<int>(date.year());
  *m = static_cast<int>(static_cast<unsigned>(date.month()));
  *d = static_cast<int>(static_cast<unsigned>(date.day()));
}

int day_of_week(int y, int m, int d) {
  return static_cast<int>(
      std::chrono::weekday{to_sys_days(y, m, d)}.c_encoding());
}

void date_of_unix_day(int64_t n, int64_t* y, int* m, int* d) {
  const year_month_day date{sys_days{days{n}}};
  *y = static_cast<int>(date.year());
  *m = static_cast<int>(static_cast<unsigned>(date.month()));
  *d = static_cast<int>(static_cast<unsigned>(date.day()));
}

}  // namespace jex
