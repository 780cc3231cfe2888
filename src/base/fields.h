#ifndef JEX_BASE_FIELDS_H_
#define JEX_BASE_FIELDS_H_

namespace jex {

// Number of |separator|-delimited fields of |text|: 0 for an empty text, 1
// without a separator, else separators + 1, less one when the text ends
// with the separator.
int count_fields(const char* text, char separator);
// Copies field |n| (from 1) of |text| into |buffer|, at most |max_length|
// characters, NUL-terminated (|buffer| holds max_length + 1). Returns
// |buffer|, or nullptr when the field is empty.
char* get_field(const char* text, int n, char* buffer, char separator,
                int max_length);

}  // namespace jex

#endif  // JEX_BASE_FIELDS_H_
