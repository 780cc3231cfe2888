#ifndef JEX_TEXT_ERE_LITERALS_H_
#define JEX_TEXT_ERE_LITERALS_H_

#include <string>
#include <vector>

#include "text/ere_parse.h"

namespace jex {

// A few short texts, one of which every match of an expression holds
// ("ERROR|WARN", "[xq][xq]", "(value|index) (of|to) "): where no single
// text is required, the lines that hold none of them cannot match. Each
// text is ASCII without a line end or zero byte; with case folding its
// letters are capitals and stand for both cases, and no text holds a
// letter that a character beyond ASCII folds to.
struct EreLiteralSet {
  std::vector<std::string> texts;
  // The expression is exactly the choice of these texts: an occurrence of
  // one of them is a match, and a line matches only where one occurs.
  bool exact = false;
};

// The most texts a set may have.
constexpr size_t kMaxEreLiterals = 16;

// The set of |tree| whose shortest text is the longest, or an empty set
// when every match need not hold one of a few texts of two bytes or more.
EreLiteralSet ere_literal_set(const EreTree& tree, bool fold_case);

}  // namespace jex

#endif  // JEX_TEXT_ERE_LITERALS_H_
