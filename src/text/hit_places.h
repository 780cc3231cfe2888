#ifndef JEX_TEXT_HIT_PLACES_H_
#define JEX_TEXT_HIT_PLACES_H_

#include "text/line_search.h"

namespace jex {

// Fills |places| with the matches of |plan| in |line| (|length| bytes,
// NUL-terminated, as read), each on its own as ripgrep reports them:
// leftmost first and not overlapping, touching ones apart. With two
// phrases, the occurrences of both; where two overlap the earlier stays
// (at one place, the first phrase). An empty phrase marks no place; an
// expression's empty match is a place of no bytes.
void find_hit_places(const SearchPlan& plan, int case_sensitive,
                     const char* line, int length, HitMarks* places);

}  // namespace jex

#endif  // JEX_TEXT_HIT_PLACES_H_
