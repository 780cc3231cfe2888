#include "search/calendar.h"

#include <cstdint>

namespace jex {

bool is_leap_year(int y) {
  return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
}

// Counts as if February had 30 days: 0, 31, 61, 92, ...; the callers
// correct for the real February.
int days_before_month(int m) { return (m * 3057 - 3007) / 100; }

int days_before_year(int y) { return y * 365 + y / 4 - y / 100 + y / 400; }

int date_to_day_number(int y, int m, int d) {
  int n = d + days_before_month(m);
  if (m > 2) n -= is_leap_year(y) ? 1 : 2;
  return n + days_before_year(y - 1);
}

void day_number_to_date(int n, int* y, int* m, int* d) {
  // n * 400 stays below 2^31 for every day up to the year 9999, but the
  // product is taken in 64 bits so that no day number can overflow it.
  int year = static_cast<int>(static_cast<int64_t>(n) * 400 / 146097);
  while (days_before_year(year) < n) ++year;
  int r = n - days_before_year(year - 1);
  if (r > 59) {
    r += 2;
    if (is_leap_year(year)) r -= r > 62 ? 1 : 2;
  }
  int month = (r * 100 + 3007) / 3057;
  *y = year;
  *m = month;
  *d = r - days_before_month(month);
}

int day_of_week(int y, int m, int d) {
  int month = m + 1;
  if (m < 3) {
    month = m + 13;
    --y;
  }
  return (d + (26 * month) / 10 + y + y / 4 - y / 100 + y / 400 + 6) % 7;
}

}  // namespace jex
