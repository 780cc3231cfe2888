#ifndef JEX_BASE_CALENDAR_H_
#define JEX_BASE_CALENDAR_H_

#include <cstdint>

namespace jex {

// The Gregorian calendar, extended backwards: 1 January of the year 1 is
// day 1. The one place where dates are counted.
bool is_leap_year(int y);
int date_to_day_number(int y, int m, int d);
void day_number_to_date(int n, int* y, int* m, int* d);
// 0 for Sunday to 6 for Saturday.
int day_of_week(int y, int m, int d);

// Year, month and day of a count of days since 1970-01-01 (any sign).
void date_of_unix_day(int64_t days, int64_t* y, int* m, int* d);

}  // namespace jex

#endif  // JEX_BASE_CALENDAR_H_
