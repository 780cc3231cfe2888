/*
 * Counts and extracts separator-delimited fields by scanning the text in place, without changing
 * it or allocating.
 */
#include "base/fields.h"

namespace jex {

int count_fields(const char* text, char separator) {
  if (text == nullptr || text[0] == '\0') return 0;
  int separators = 0;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p == separator) ++separators;
  }
  if (separators == 0) return 1;
  // "01-15-" holds two separators and ends with one, so it gives 2.
  return p[-1] == separator ? separators : separators + 1;
}

char* get_field(const char* text, int n, char* buffer, char separator,
                int max_length) {
  const char* p = text;
  // When n is past the last field, p stops on the NUL and the copy below is empty.
  for (int skipped = 1; skipped < n && *p != '\0'; ++skipped) {
    while (*p != '\0' && *p != separator) ++p;
    if (*p == separator) ++p;
  }
  int length = 0;
  while (length < max_length && p[length] != '\0' && p[length] != separator) {
    buffer[length] = p[length];
    ++length;
  }
  buffer[length] = '\0';
  return length == 0 ? nullptr : buffer;
}

}  // namespace jex
