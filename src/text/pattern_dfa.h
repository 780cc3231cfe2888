#ifndef JEX_TEXT_PATTERN_DFA_H_
#define JEX_TEXT_PATTERN_DFA_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/byte_scan.h"
#include "text/regex.h"

namespace jex {

// A deterministic automaton for a compiled pattern, built state by state as
// the text needs it. It gives the verdicts of match_line_backtracking in one
// table step per byte. Its memory is bounded: when the states fill it, it
// forgets them all and goes on. Not thread-safe: one per thread.
class PatternDfa {
 public:
  // |table_bytes| bounds the memory of the transition tables.
  explicit PatternDfa(size_t table_bytes = size_t{2} << 20)
      : table_bytes_(table_bytes) {}
  PatternDfa(const PatternDfa&) = delete;
  PatternDfa& operator=(const PatternDfa&) = delete;

  // Prepares for |pattern|; with |fold_case| the bytes a-z are read as A-Z,
  // as if the line had been upper-cased. Returns false (and the automaton
  // then must not be used) when the pattern cannot be taken, for instance
  // one that is not valid.
  bool reset(const CompiledPattern& pattern, bool fold_case);

  // Whether a match starts at a position below |start_limit| in the
  // |length| bytes at |line| (no zero byte among them); |start_limit|
  // defaults to the whole line. The line ends after |length| bytes: a line
  // anchor at the end matches there.
  bool matches(const char* line, int length, int start_limit = -1);

  // The leftmost position below |start_limit| where a match starts, or -1.
  int leftmost_start(const char* line, int length, int start_limit = -1);

  // Offset in |length| bytes of text of a place inside the first line
  // that may hold a match, |length| when none does. Lines end at carriage
  // returns and line feeds; the text starts a line. Exact for lines that
  // end before |length| and hold no zero byte; a line with a zero byte may
  // be reported although it holds no match, and any line longer than
  // |long_line| bytes is reported.
  size_t first_candidate(const char* text, size_t length, size_t long_line);

 private:
  struct Key {
    uint64_t bits[4];
    uint8_t flags;
    bool operator==(const Key& o) const;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  enum Flag : uint8_t { kSearching = 1, kLineStartHere = 2 };
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kMatched = -2;

  int32_t intern(const Key& key);
  // The state after |cls| from |state|, worked out and stored.
  int32_t compute(int32_t state, int cls);
  // Whether |state|'s steps reach the end at the end of the line.
  bool accepts_at_end(int32_t state);
  // Fills |closure| with the steps reachable from |key| without taking a
  // byte, when the next byte is |c| (-1: the end of the line). Returns true
  // when the end of the pattern is among them.
  bool close(const Key& key, int c, uint64_t* closure) const;
  int32_t start_state(bool searching, bool line_start);
  enum StartKind {
    kSearchFromLineStart,
    kAnchoredAtLineStart,
    kAnchoredLater,
    kIdle,  // searching, mid-line, with nothing under way
  };
  // Fills exits_ with the bytes that leave the idle state, when there are
  // few of them.
  void find_idle_exits();
  // The first offset from |i| below |end| that holds one of exits_, or
  // |end|.
  size_t next_exit(const uint8_t* p, size_t i, size_t end) const;
  // Fills can_start_ and first_bytes_.
  void find_first_bytes();
  // The row of a start state, looked up once per generation.
  int32_t start_row(int kind);
  // The state with the same steps that adds no new start.
  int32_t stop_searching(int32_t state);
  // Runs from the state of |row| over the bytes; true on a match.
  bool run(int32_t row, const uint8_t* p, const uint8_t* end,
           const uint8_t* stop_starts);
  void forget_states();
  // The table holds the row (state times stride_) of the next state, or
  // one of the negative marks.
  int32_t step_row(int32_t row, int cls) {
    const int32_t next = table_[static_cast<size_t>(row) + cls];
    if (next != kUnknown) return next;
    const int32_t state = compute(row / stride_, cls);
    return state < 0 ? state : state * stride_;
  }

  std::vector<PatternStep> steps_;
  int n_ = 0;        // steps; the end of the pattern is step n_
  int classes_ = 0;  // byte classes; column classes_ is a line end
  int stride_ = 0;   // columns per state: classes, line end, zero byte
  uint8_t line_class_[256] = {};   // byte classes within a line
  uint8_t block_class_[256] = {};  // the same, line ends mapped apart
  uint8_t representative_[258] = {};
  std::vector<Key> keys_;
  std::vector<int8_t> accept_end_;  // -1 unknown, else 0 or 1
  std::vector<int32_t> table_;
  std::unordered_map<Key, int32_t, KeyHash> index_;
  size_t table_bytes_;
  size_t max_states_ = 0;
  uint64_t generation_ = 0;  // grows whenever the states are forgotten
  // The rows of the start states, while generation_ is start_generation_.
  int32_t start_rows_[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
  static constexpr int kMaxExits = 6;
  ByteSetScan exits_;  // empty: the idle state is not skipped through
  uint64_t start_generation_ = static_cast<uint64_t>(-1);
  // The bytes that can begin a match after the line start, and when they
  // are few, those bytes (else first_count_ is 0).
  bool can_start_[256] = {};
  uint8_t first_bytes_[kMaxExits] = {};
  int first_count_ = 0;
};

}  // namespace jex

#endif  // JEX_TEXT_PATTERN_DFA_H_
