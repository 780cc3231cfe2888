/*
 * Parses a decimal number by hand, with a bound that keeps it within int64_t.
 */
#include "base/search_settings.h"

namespace jex {

int64_t read_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' ||
         *p == '\r') {
    ++p;
  }
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    ++p;
  }
  int64_t value = 0;
  constexpr int64_t kLimit = INT64_MAX / 10 - 10;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once the value reaches kLimit, further digits are dropped; below it, ten times the value
    // plus 9 still fits.
    if (value < kLimit) value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}

}  // namespace jex
