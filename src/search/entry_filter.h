#ifndef JEX_SEARCH_ENTRY_FILTER_H_
#define JEX_SEARCH_ENTRY_FILTER_H_

#include "base/fields.h"
#include "base/file_entry.h"
#include "search/search_context.h"

namespace jex {

// The entry processing: drops directories (unless |kind| is directory) and
// dot names, counts the entry, applies the name test, then the attribute,
// size, age, date and weekday filters, and lists the entries that pass.
// Facts are fetched from the entry's loader only after the name test.
void process_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                   EntryKind kind);

// Whether --type admits |entry|: an archive member is a file, or a
// directory for a directory member; an entry of the walk is a directory,
// a device, FIFO or socket (bit S), a regular file (bit A), or else a
// symbolic link. Every entry passes when --type is not given.
bool passes_type(const SearchSettings& s, const FileEntry& entry,
                 EntryKind kind);

// Option parsers; each gets the whole upper-cased argument (such as
// "/G06-01-94") and returns 0.
int parse_date_option(SearchSettings& s, const char* argument);
int parse_age_option(SearchSettings& s, const char* argument);
int parse_attr_option(SearchSettings& s, const char* argument);

}  // namespace jex

#endif  // JEX_SEARCH_ENTRY_FILTER_H_
