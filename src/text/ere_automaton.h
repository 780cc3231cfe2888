#ifndef JEX_TEXT_ERE_AUTOMATON_H_
#define JEX_TEXT_ERE_AUTOMATON_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "text/byte_scan.h"
#include "text/ere_program.h"

namespace jex {

// The deterministic automaton of one of a program's Thompson automata,
// built state by state as the text needs it. A state is the set of
// instructions under way, what came before (the line start, a word
// character or another one) and whether new matches may still start.
// Its memory is bounded: when the states fill it, they are dropped and
// built again as the text goes on, so that a byte never costs more than
// one step of the Thompson automaton itself. Not thread-safe.
class EreDfa {
 public:
  // The states that stay the same whatever is dropped: searching with
  // nothing under way, after another character, after a word character
  // and at the line start; and the state that can never match.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kIdleAfterWord = 1;
  static constexpr int32_t kSearchAtLineStart = 2;
  static constexpr int32_t kDead = 3;

  enum Before : uint8_t { kLineStart = 0, kWord = 1, kOther = 2 };

  void reset(const EreProgram* program, const EreNfa* nfa, size_t table_bytes);

  // What reading a character of class |cls| from |state| gives: the next
  // state times two, plus one when a match ended before the character.
  int32_t step(int32_t state, uint32_t cls) {
    const int32_t next = table_[static_cast<size_t>(state) * stride_ + cls];
    return next >= 0 ? next : compute(state, cls);
  }
  // Whether a match ends at the line end reached in |state|.
  bool accepts_at_end(int32_t state) {
    return step(state, static_cast<uint32_t>(classes_)) & 1;
  }
  // |state| without the start of new matches.
  int32_t stop_searching(int32_t state);
  // The state that starts one match here, after |before|.
  int32_t anchored(Before before);
  // Whether the pattern asks where words begin and end; else the states
  // never tell a word character before them from another.
  bool words_matter() const { return words_matter_; }
  // Grows whenever the states are dropped.
  uint64_t generation() const { return generation_; }

 private:
  int32_t compute(int32_t state, uint32_t cls);
  int32_t intern(uint8_t flags, std::vector<int32_t>* insts);
  void pin_states();
  // Fills |closure| with the instructions reached from |insts| without a
  // character, the places judged between |before| and |after| (kOther
  // for the line end, with |at_end|); true when one is the match.
  bool close(const std::vector<int32_t>& insts, Before before, bool at_end,
             bool after_word, std::vector<int32_t>* chars);

  const EreProgram* program_ = nullptr;
  const EreNfa* nfa_ = nullptr;
  int classes_ = 0;
  size_t stride_ = 0;  // the classes and the line end
  bool words_matter_ = false;
  size_t max_states_ = 0;
  uint64_t generation_ = 0;
  std::vector<std::string> keys_;
  std::vector<int32_t> table_;
  std::unordered_map<std::string, int32_t> index_;
  std::vector<uint32_t> seen_;  // per instruction, for the closures
  uint32_t stamp_ = 0;
  std::vector<int32_t> stack_, chars_, next_;
};

// Where the text a matcher reads stands in its line: what comes before its
// first byte, and whether its end is the line's end. A piece of a long
// line after the first follows the character before it, and one that the
// line goes on after has no line end.
struct EreEdges {
  EreDfa::Before before = EreDfa::kLineStart;
  bool ends_line = true;
};

// Finds the matches of a compiled extended expression in lines. One per
// thread; it keeps the states it built as long as the program stays.
class EreMatcher {
 public:
  // |table_bytes| bounds the memory of each direction's states.
  explicit EreMatcher(size_t table_bytes = size_t{2} << 20)
      : table_bytes_(table_bytes) {}
  EreMatcher(const EreMatcher&) = delete;
  EreMatcher& operator=(const EreMatcher&) = delete;

  // Prepares for |program| (kept alive by the matcher), unless it is the
  // one at hand.
  void reset(std::shared_ptr<const EreProgram> program);
  const EreProgram* program() const { return program_.get(); }

  // Whether a match starts at a character boundary below |start_limit|
  // (by default anywhere, the line end too) in the |length| bytes at
  // |line|, which the line start and end enclose unless |edges| say
  // otherwise. A match that would need the bytes past a piece that the
  // line goes on after is not found.
  bool matches(const char* line, int length, int start_limit = -1,
               EreEdges edges = EreEdges());
  // The leftmost position where a match starts, or -1.
  int leftmost_start(const char* line, int length);
  // The end of the longest match that starts at |start| (a character
  // boundary), or -1 when none does.
  int longest_end(const char* line, int length, int start);
  // The matches grep would colour: leftmost first, each the longest from
  // its start, none inside another, none empty; those that start in
  // [from, until).
  void find_matches(const char* line, int length, int from, int until,
                    std::vector<std::pair<int, int>>* found);
  // Offset in |length| bytes of text of a place inside the first line
  // that may hold a match, |length| when none does. Lines end at carriage
  // returns and line feeds, and empty ones are none; the text starts a
  // line. Exact for lines that end before |length| and are at most
  // |long_line| bytes; a longer line is always reported, and so is the
  // line that runs past |length|. When the line reported holds a match
  // and ends before |length|, |*matched_length| (when given) receives its
  // length, else SIZE_MAX.
  size_t first_candidate(const char* text, size_t length, size_t long_line,
                         size_t* matched_length = nullptr);

 private:
  // The bytes that leave the idle states, when they can be looked for
  // many at a time (else exits_ is empty).
  void find_exits();
  size_t next_exit(const unsigned char* p, size_t i, size_t end) const;
  // Whether a match starts below |start_limit| (see matches), by the
  // automaton alone.
  bool any_match(const char* line, int length, int start_limit, EreEdges edges);
  // Cuts the line into characters: their offsets (and the line end) and
  // classes.
  void read_characters(const char* line, int length);
  // leftmost_start for a line of ASCII bytes, each a character: read
  // backwards without cutting it first.
  int leftmost_start_ascii(const unsigned char* line, int length);
  // Where matches of |reverse|'s program start, per character boundary of
  // the line read, into |starts|.
  void find_starts(EreDfa& reverse, std::vector<char>* starts);
  void find_starts() { find_starts(reverse_, &starts_); }
  // Whole words when a pattern can match no text (see words_with_text):
  // the first character boundary below |start_limit| where grep -w takes
  // a match, or -1.
  int first_word_start(const char* line, int length, int start_limit);
  // Whether a match of no text stands at character boundary |k|.
  bool matches_no_text_at(size_t k);
  int longest_from(size_t k);

  std::shared_ptr<const EreProgram> program_;
  size_t table_bytes_;
  EreDfa forward_;
  EreDfa reverse_;
  ByteSetScan exits_;
  std::vector<int> offsets_;
  std::vector<uint32_t> classes_;
  std::vector<char> starts_;
  // With a program that has words_with_text: the automata read backwards
  // of the matches that take text, and where those start.
  bool empty_words_ = false;
  EreDfa words_with_text_;
  EreDfa patterns_with_text_;
  std::vector<char> text_starts_;
};

}  // namespace jex

#endif  // JEX_TEXT_ERE_AUTOMATON_H_
