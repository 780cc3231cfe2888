#ifndef JEX_SEARCH_NAME_PATTERNS_H_
#define JEX_SEARCH_NAME_PATTERNS_H_

#include "base/file_entry.h"
#include "search/search_context.h"

namespace jex {

// 1 when |name| matches |pattern| (wildcards, or "~word" sound-alike), else
// 0. |pattern| must already be upper case; |name| is not changed. Prints
// the meta-rc trace lines when |debug|.
int match_name(const char* name, const char* pattern, SoundCodeStore& store,
               bool debug);

// 1 when the whole |text| matches the whole |pattern| ('*' any run, '?' one
// character, case ignored for a-z). A single forward scan: no recursion, no
// backtracking, no allocation.
int wildcard_match(const char* text, const char* pattern);

// Splits pattern_part when it is a bracketed list into pattern_list and
// pattern_count, printing a build_spec line for each piece. Returns 1 when
// it filled the list, 0 otherwise.
int parse_pattern_list(SearchSettings& s);

// Whether the item's one pattern is |name| itself (in any case): the item
// names that one entry exactly. A list of patterns names none.
bool pattern_names_exactly(const SearchSettings& s, const char* name);

// The name test of the entry processing: the pattern test (when do_pattern)
// and the exclusion test. Returns true when the entry passes. The members
// of an archive that the item names exactly (ctx.members_named) pass the
// pattern test.
bool passes_name_test(SearchContext& ctx, const char* path,
                      const FileEntry& entry, EntryKind kind);

// Whether a directory named |name| is left out by --exclude-dir: its name
// matches one of the masks as a pattern does (case-free, '*' and '?').
bool is_excluded_dir(const SearchSettings& s, const char* name);

// Whether the archive member |member| is, or lies in, a directory that
// --exclude-dir leaves out: a folder of its stored path matches a mask.
bool is_in_excluded_dir(const SearchSettings& s, const FileEntry& member);

}  // namespace jex

#endif  // JEX_SEARCH_NAME_PATTERNS_H_
