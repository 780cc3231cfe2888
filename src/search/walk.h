#ifndef JEX_SEARCH_WALK_H_
#define JEX_SEARCH_WALK_H_

#include <string>

#include "search/search_context.h"

namespace jex {

// Walks the tree below |search_path| (a drive such as "C:" or a drive and
// directories such as "C:\OS2\APPS", no trailing backslash) depth first, in
// pre-order, handing every entry to process_entry. The path is translated
// to a native path once; the walk then works relative to open directories.
// A start directory that does not exist or cannot be searched gets one
// console line and sets start_missing. A directory below it that cannot be
// opened or read yields nothing and is counted in dirs_unreadable; with
// show_errors it gets a console line naming it and the reason.
// With follow_links the walk goes through symbolic links (a link that
// leads nowhere is an entry of its own); a directory that is one of those
// above it on its own path is handed on but not walked, with a console
// line naming it and the directory it leads back to.
void do_dir(SearchContext& ctx, const std::string& search_path);

}  // namespace jex

#endif  // JEX_SEARCH_WALK_H_
