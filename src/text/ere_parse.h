#ifndef JEX_TEXT_ERE_PARSE_H_
#define JEX_TEXT_ERE_PARSE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/ere_charset.h"

namespace jex {

// The places an extended expression can name without taking a character.
enum class EreAssertion : uint8_t {
  kLineStart,        // ^
  kLineEnd,          // $
  kWordBoundary,     // \b
  kNotWordBoundary,  // \B
  kWordStart,        // \<
  kWordEnd,          // \>
  // The two sides of a whole word as grep -w reads one: no word character
  // just before (the line start is none), none just after (nor the end).
  kNoWordBefore,
  kNoWordAfter,
};

// One node of a parsed expression.
struct EreNode {
  enum Kind : uint8_t { kEmpty, kChars, kConcat, kAlternate, kRepeat, kAssert };
  Kind kind = kEmpty;
  EreAssertion assertion = EreAssertion::kLineStart;  // kAssert
  int set = -1;               // kChars: one character of sets[set]
  int min = 0;                // kRepeat: at least min times,
  int max = 0;                // at most max (-1: no bound)
  std::vector<int> children;  // kConcat, kAlternate; kRepeat has one
};

// A parsed expression: its nodes, |root| among them, and the character
// sets they take.
struct EreTree {
  std::vector<EreNode> nodes;
  std::vector<CharSet> sets;
  int root = -1;
};

// The most times a bound of braces may name.
constexpr int kMaxRepeat = 32767;

// Parses |pattern| in POSIX extended syntax as GNU grep -E reads it:
// alternation, groups, * + ? and bounds in braces, bracket expressions
// (ranges, negation, [:class:], [=c=], [.c.]), '.', ^ and $ anywhere, and
// the escapes \w \W \s \S \b \B \< \> \` \'; any other escaped character
// stands for itself. As grep does, a repetition with nothing before it
// repeats nothing, a brace that starts no bound and a ')' without its '('
// are themselves. Back-references are not taken. With |fold_case| every
// set also holds the case variants of its members (before a bracket
// expression is negated). Returns false, with grep's reason in |err|, for
// a pattern that is none.
bool parse_ere(std::string_view pattern, bool fold_case, EreTree* tree,
               std::string* err);

// Parses each of |patterns| on its own (see parse_ere), so that a '|' or
// ')' in one never reaches another, into one tree that matches where any
// of them does; with |whole_words| each is taken only where it stands as
// a whole word (kNoWordBefore, the pattern, kNoWordAfter). An empty list
// matches nothing. False with the reason in |err| and the index of the
// pattern that is none in |*failed|.
bool parse_ere_list(const std::vector<std::string>& patterns, bool fold_case,
                    bool whole_words, EreTree* tree, std::string* err,
                    size_t* failed);

}  // namespace jex

#endif  // JEX_TEXT_ERE_PARSE_H_
