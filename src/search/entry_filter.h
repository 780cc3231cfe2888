#ifndef JEX_SEARCH_ENTRY_FILTER_H_
#define JEX_SEARCH_ENTRY_FILTER_H_

#include "search/file_entry.h"
#include "search/search_context.h"

namespace jex {

// The entry processing: drops directories (unless |kind| is directory) and
// dot names, counts the entry, applies the name test, then the attribute,
// size, age, date and weekday filters, and lists the entries that pass.
// Facts are fetched from the entry's loader only after the name test.
void process_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                   EntryKind kind);

// Option parsers; each gets the whole upper-cased argument (such as
// "/G06-01-94") and returns 0.
int parse_date_option(SearchSettings& s, const char* argument);
int parse_age_option(SearchSettings& s, const char* argument);
int parse_attr_option(SearchSettings& s, const char* argument);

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

#endif  // JEX_SEARCH_ENTRY_FILTER_H_
