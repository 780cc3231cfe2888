/*
 * Lists the matches in a line as pairs of begin and end offsets. An expression is matched again
 * and again over one copy of the line, which yields its places already in order. Phrases are
 * searched one after the other into a shared list, which is then sorted and thinned to places that
 * do not overlap. Whether the plan joins its phrases by and or by or plays no part here.
 */
#include "text/hit_places.h"

#include <algorithm>
#include <string>

#include "base/search_settings.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {

namespace {

// Appends every occurrence of |phrase| in |line|, tagged with |slot|.
void add_phrase_places(int case_sensitive, const char* line, int length,
                       const std::string& phrase, int slot,
                       std::vector<std::pair<std::pair<int, int>, int>>* out) {
  if (phrase.empty()) return;
  for (int pos = 0; pos < length;) {
    const int found =
        case_sensitive
            ? find_phrase_exact(line + pos, length - pos, phrase.c_str())
            : find_phrase_nocase(line + pos, length - pos, phrase.c_str());
    if (found < 0) return;
    const int begin = pos + found;
    // Without case a match may take more or fewer bytes than the phrase.
    const int taken = case_sensitive ? static_cast<int>(phrase.size())
                                     : phrase_match_bytes(line, length, begin,
                                                          phrase.c_str(), true);
    const int end = std::min(begin + taken, length);
    out->push_back({{begin, end}, slot});
    // The search resumes behind the match, so "aa" in "aaa" gives only 0 to 2. The step of one
    // byte keeps the loop moving if a match takes no bytes.
    pos = end > begin ? end : begin + 1;
  }
}

void find_expression_places(const SearchPlan& plan, int case_sensitive,
                            const char* line, int length, HitMarks* places) {
  // Matched as the search matches it: upper-cased when case does not
  // matter.
  std::string copy(line, static_cast<size_t>(length));
  // The places are offsets into this copy but are reported for the line itself, so the change of
  // case must leave each byte where it stands.
  if (!case_sensitive) upper_ascii(copy);
  int start = 0, end = 0;
  // The matcher gets the whole copy and a position, not a pointer to the rest, so "^a" matches
  // "aa" once and not again at 1. A position equal to the length is still tried, since an empty
  // match may stand there.
  for (int pos = 0; pos <= length && match_line_from(plan.pattern, copy.c_str(),
                                                     pos, &start, &end);) {
    places->emplace_back(start, end);
    pos = end > start ? end : start + 1;
  }
}

}  // namespace

void find_hit_places(const SearchPlan& plan, int case_sensitive,
                     const char* line, int length, HitMarks* places) {
  places->clear();
  if (plan.regexp) {
    find_expression_places(plan, case_sensitive, line, length, places);
    return;
  }
  std::vector<std::pair<std::pair<int, int>, int>> found;
  add_phrase_places(case_sensitive, line, length, plan.phrase_1, 0, &found);
  add_phrase_places(case_sensitive, line, length, plan.phrase_2, 1, &found);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.first != b.first.first) return a.first.first < b.first.first;
    return a.second < b.second;
  });
  for (const auto& place : found) {
    // Starts ascend, so comparing with the last place kept is enough. For "abc|bcd" in "abcd bcd",
    // 1 to 4 is dropped because it starts before 3, and 5 to 8 stays.
    if (!places->empty() && place.first.first < places->back().second) {
      continue;
    }
    places->push_back(place.first);
  }
}

}  // namespace jex
