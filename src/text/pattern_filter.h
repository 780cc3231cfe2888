#ifndef JEX_TEXT_PATTERN_FILTER_H_
#define JEX_TEXT_PATTERN_FILTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/regex.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace jex {

// What every match of a pattern must hold, in a form that a block of text
// can be checked for many bytes at a time, so that the automaton runs only
// over the lines that pass:
//  - a run: bytes that stand in a row in every match, each from a set
//    (":d:d:d" gives three digits; "user[0-9]7" seven sets);
//  - a tail: the bytes every match ends with when the pattern ends at the
//    line end ("[0-9]+1$" gives a digit and a 1 before the end).
// Neither holds a carriage return, a line feed or a zero byte, so a match
// inside one line holds them inside that line.
class PatternFilter {
 public:
  // Works out the run and the tail of |steps|; with |fold_case| the bytes
  // a-z are read as A-Z, as the automaton reads them. A run that is
  // likelier than |worthwhile| at a place of ordinary text is not looked
  // for.
  void reset(const std::vector<PatternStep>& steps, bool fold_case,
             double worthwhile = 1e-3);

  // Whether the run is rare enough in text to be worth looking for.
  bool has_run() const { return run_length_ > 0; }
  int run_length() const { return run_length_; }
  // The first offset s where the run stands wholly inside the |length|
  // bytes at |data|, or |length| when it stands nowhere.
  size_t find_run(const char* data, size_t length) const;
  // Whether the run stands at |at| (|run_length| bytes there are read).
  bool run_at(const unsigned char* at) const;
  // The offset in the run where |literal| (as the pattern has it) stands
  // as bytes of its own, so that any place of the run holds it there; -1
  // when it does not.
  int literal_offset(const std::string& literal) const;
  // The longest part of the run whose places each take one byte (in
  // either case, when case does not matter), and its offset in the run.
  std::string run_literal(int* offset) const;

  bool has_tail() const { return tail_length_ > 0; }
  // Whether the |length| bytes that end at |end| (exclusive) end with the
  // tail.
  bool ends_with_tail(const unsigned char* end, size_t length) const;

 private:
  static constexpr int kMaxRun = 16;
  static constexpr int kMaxLanes = 6;
  static constexpr int kMaxRanges = 3;
  using Set = std::vector<bool>;  // 256 entries

  // A set of bytes tested sixteen at a time: a byte is in one of
  // |ranges| (or, |negated|, in none of them).
  struct ByteSet {
    std::vector<std::pair<int, int>> bounds;  // the ranges, first and last
    bool negated = false;
#ifdef __SSE2__
    __m128i low[kMaxRanges];
    __m128i span[kMaxRanges];
    // 0xff in the bytes of |x| in the set, 0 elsewhere.
    __m128i members(__m128i x) const;
#endif
  };
  // One position of the run tested for many starts at once: its byte at
  // |offset| is in sets_[set].
  struct Lane {
    int offset = 0;
    int set = 0;
  };

  void choose_run(const std::vector<std::vector<Set>>& chains,
                  const std::vector<std::vector<int>>& singles,
                  double worthwhile);
  void choose_lanes(const std::vector<Set>& run);

  int run_length_ = 0;
  uint16_t run_member_[256] = {};  // bit j: the byte may stand at j
  int run_single_[kMaxRun] = {};   // the one byte of position j, or -1
  Lane lanes_[kMaxLanes];
  int lane_count_ = 0;
  ByteSet sets_[kMaxLanes];  // the lanes' sets, each once
  int set_count_ = 0;
  int tail_length_ = 0;
  uint16_t tail_member_[256] = {};  // bit j: the byte may stand at j
};

}  // namespace jex

#endif  // JEX_TEXT_PATTERN_FILTER_H_
