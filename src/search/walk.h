#ifndef JEX_SEARCH_WALK_H_
#define JEX_SEARCH_WALK_H_

#include <string>

#include "search/search_context.h"

namespace jex {

// Walks the tree below |search_path| (a drive such as "C:" or a drive and
// directories such as "C:\OS2\APPS", no trailing backslash) depth first, in
// pre-order, handing every entry to process_entry. The path is translated
// to a native path once; the walk then works relative to open directories.
// A directory that cannot be searched yields nothing and no message.
void do_dir(SearchContext& ctx, const std::string& search_path);

}  // namespace jex

#endif  // JEX_SEARCH_WALK_H_
