#ifndef JEX_SEARCH_CALENDAR_H_
#define JEX_SEARCH_CALENDAR_H_

namespace jex {

// Gregorian calendar arithmetic, extended backwards; 1 January of the year
// 1 is day 1. Integer divisions throughout.
bool is_leap_year(int y);
int days_before_month(int m);
int days_before_year(int y);
int date_to_day_number(int y, int m, int d);
void day_number_to_date(int n, int* y, int* m, int* d);
// 0 for Sunday to 6 for Saturday.
int day_of_week(int y, int m, int d);

}  // namespace jex

#endif  // JEX_SEARCH_CALENDAR_H_
