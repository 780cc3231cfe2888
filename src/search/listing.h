#ifndef JEX_SEARCH_LISTING_H_
#define JEX_SEARCH_LISTING_H_

#include <string>
#include <string_view>

#include "base/file_entry.h"
#include "search/search_context.h"

namespace jex {

// Writes the listing line of an entry that passed every filter (unless the
// listing is suppressed), pauses at a full screen, hands the file to the
// text search when one is active, and advances files_listed and total_size.
void list_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                EntryKind kind);

// Under --exec and --exec-batch, in place of the listing line: hands the
// entry's native path to ctx.commands; an archive member, which has no file
// of its own, is counted as left out.
void hand_to_commands(SearchContext& ctx, const char* path,
                      const FileEntry& entry, EntryKind kind);
// Under /DO: the bare line of the directory whose display path is |path|
// and native path |native|, and of a directory member of the archive at
// |path|. Held for the sorted listing when one is kept.
void write_bare_directory_line(SearchContext& ctx, const std::string& path,
                               const std::string& native, FileEntry& entry);
void write_bare_member_line(SearchContext& ctx, const char* path,
                            FileEntry& entry);

// Writes the lines held for the sorted listing, in its order, pausing at
// each full screen as the listing does; stops when the output fails.
// Nothing when no sorted listing is kept.
void write_held_lines(SearchContext& ctx);

// Writes |name| (a path or a name of the listing) to the listing stream:
// byte for byte, or on a terminal with its control characters as '?'.
void write_listed_name(const SearchContext& ctx, std::string_view name);

// Reads the widths of $N, $X, $F and $P from out_format, removes their
// digits, and sets base_name_width, ext_width, name_ext_width, path_width.
void prepare_format(SearchSettings& s);

// Removes the digits that directly follow the token at |pos| of out_format,
// whatever follows them.
void strip_width(SearchSettings& s, size_t pos);

}  // namespace jex

#endif  // JEX_SEARCH_LISTING_H_
