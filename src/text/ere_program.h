#ifndef JEX_TEXT_ERE_PROGRAM_H_
#define JEX_TEXT_ERE_PROGRAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/ere_literals.h"
#include "text/ere_parse.h"

namespace jex {

// One instruction of a Thompson automaton.
struct EreInst {
  enum Op : uint8_t { kChars, kSplit, kAssert, kMatch };
  Op op = kMatch;
  EreAssertion assertion = EreAssertion::kLineStart;  // kAssert
  int32_t set = -1;   // kChars: the class set that is taken
  int32_t out = -1;   // the next instruction
  int32_t out1 = -1;  // kSplit: the other one
};

// A Thompson automaton: |start| is where a match begins, one kMatch
// instruction where it ends.
struct EreNfa {
  std::vector<EreInst> insts;
  int32_t start = -1;
};

// The most instructions an automaton may have.
constexpr size_t kMaxEreInsts = 1 << 20;

// A compiled extended expression; made once, then only read, by any
// number of threads. The characters of a line are sorted into classes
// that every set of the pattern (and the word characters, when the
// pattern asks where words begin and end) takes whole or not at all.
struct EreProgram {
  bool fold_case = false;
  EreNfa forward;
  // The automaton of the pattern read backwards: it finds where matches
  // start by reading a line from its end.
  EreNfa reverse;
  int classes = 0;
  // For each set of the instructions, whether it holds each class.
  std::vector<std::vector<bool>> set_classes;
  std::vector<bool> class_is_word;
  uint32_t ascii_class[128] = {};
  uint32_t stray_class[128] = {};  // the stray bytes 0x80 to 0xFF
  // The classes of the code points from 0x80 on: interval k starts at
  // bounds[k] and is of class interval_class[k].
  std::vector<char32_t> bounds;
  std::vector<uint32_t> interval_class;
  // Text that every match holds (compared without case when case does
  // not matter), or "".
  std::string required;
  // A few texts one of which every match holds, when that says more.
  EreLiteralSet literals;
  // Whole words when a pattern can match no text: grep -w takes a match
  // of no text only where no longer match of the patterns starts, even
  // one that is no whole word. Then these hold the automata of the
  // matches that take text, of the whole words and of the bare patterns
  // (the same character classes as this program); else they are null.
  std::shared_ptr<const EreProgram> words_with_text;
  std::shared_ptr<const EreProgram> patterns_with_text;

  uint32_t class_of(char32_t c) const;
};

// Compiles |pattern| (see parse_ere); false with the reason in |err| for a
// pattern that is none or whose automaton would be too large.
bool compile_ere(std::string_view pattern, bool fold_case,
                 std::shared_ptr<const EreProgram>* program, std::string* err);

// Compiles |patterns| as one program that matches where any of them does
// (see parse_ere_list). False with the reason in |err|; |*failed| is the
// index of the pattern that is none, or patterns.size() when the
// automaton of them all would be too large.
bool compile_ere_list(const std::vector<std::string>& patterns, bool fold_case,
                      bool whole_words,
                      std::shared_ptr<const EreProgram>* program,
                      std::string* err, size_t* failed);

// The longest text that every match of |tree| holds, character by
// character: a character of it stands for the set of one character (or,
// with |fold_case|, its case variants). "" when there is none.
std::string ere_required_text(const EreTree& tree, bool fold_case);

}  // namespace jex

#endif  // JEX_TEXT_ERE_PROGRAM_H_
