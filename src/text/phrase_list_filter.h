#ifndef JEX_TEXT_PHRASE_LIST_FILTER_H_
#define JEX_TEXT_PHRASE_LIST_FILTER_H_

#include <memory>
#include <string>
#include <vector>

#include "text/ere_program.h"

namespace jex {

// An automaton that matches wherever one of |phrases| occurs (case-free
// as the phrases are compared when |fold_case|), so that one pass over a
// line tells whether any phrase may be in it, and a block scan can pass
// over the lines that hold none, however many phrases there are. It may
// match where no phrase is (it never misses one): the phrases decide.
// Null when it would not serve: fewer than two phrases, an empty one (in
// every line), one that is not UTF-8 (compared byte by byte), or an
// automaton too large. |*exact| tells whether it matches where a phrase
// starts and nowhere else (so that its leftmost match starts where the
// first phrase does): when every phrase is ASCII.
std::shared_ptr<const EreProgram> phrase_list_filter(
    const std::vector<std::string>& phrases, bool fold_case, bool* exact);

}  // namespace jex

#endif  // JEX_TEXT_PHRASE_LIST_FILTER_H_
