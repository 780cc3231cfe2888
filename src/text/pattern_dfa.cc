#include "text/pattern_dfa.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>

#include "text/byte_scan.h"

namespace jex {

namespace {

constexpr int32_t kDead = -3;  // no match can follow

bool has_bit(const uint64_t* bits, int i) {
  return (bits[i >> 6] >> (i & 63)) & 1;
}
void set_bit(uint64_t* bits, int i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }

}  // namespace

bool PatternDfa::Key::operator==(const Key& o) const {
  return flags == o.flags && std::memcmp(bits, o.bits, sizeof bits) == 0;
}

size_t PatternDfa::KeyHash::operator()(const Key& k) const {
  uint64_t h = k.flags;
  for (uint64_t b : k.bits) h = (h ^ b) * 0x9e3779b97f4a7c15ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

bool PatternDfa::reset(const CompiledPattern& pattern, bool fold_case) {
  forget_states();
  if (!decode_steps(pattern, &steps_) || steps_.size() > 255) {
    n_ = 0;
    stride_ = 0;
    return false;
  }
  n_ = static_cast<int>(steps_.size());
  // Bytes that every step and line anchor treat alike share a class.
  std::map<std::string, int> class_of;
  classes_ = 0;
  for (int b = 0; b < 256; ++b) {
    int c = b;
    if (fold_case && c >= 'a' && c <= 'z') c -= 32;
    std::string signature(1, c == '\n' ? 'n' : c == 0 ? 'z' : '-');
    for (const PatternStep& s : steps_) signature += s.bytes[c] ? '1' : '0';
    auto [it, added] = class_of.emplace(signature, classes_);
    if (added) representative_[classes_++] = static_cast<uint8_t>(c);
    line_class_[b] = static_cast<uint8_t>(it->second);
  }
  stride_ = classes_ + 2;
  for (int b = 0; b < 256; ++b) block_class_[b] = line_class_[b];
  block_class_[static_cast<unsigned char>('\n')] =
      block_class_[static_cast<unsigned char>('\r')] =
          static_cast<uint8_t>(classes_);
  block_class_[0] = static_cast<uint8_t>(classes_ + 1);
  // The zero byte never occurs inside a line; it ends one.
  line_class_[0] = static_cast<uint8_t>(classes_ + 1);
  max_states_ =
      std::max<size_t>(64, table_bytes_ / (sizeof(int32_t) * stride_));
  find_idle_exits();
  find_first_bytes();
  return true;
}

void PatternDfa::find_idle_exits() {
  // The idle state: searching, mid-line, nothing under way. A byte leaves
  // it when a match could start with it, or when it ends a line.
  bool exit[256] = {};
  Key idle{};
  idle.flags = kSearching;
  for (int b = 0; b < 256; ++b) {
    const int cls = block_class_[b];
    bool exits = cls >= classes_ || b == '\n';
    if (!exits) {
      const int c = representative_[cls];
      uint64_t closure[4];
      exits = close(idle, c, closure);
      for (int k = 0; k < n_ && !exits; ++k) {
        exits = has_bit(closure, k) && steps_[k].kind == PatternStep::kBytes &&
                steps_[k].bytes[c];
      }
    }
    exit[b] = exits;
  }
  exits_.reset(exit);
}

size_t PatternDfa::next_exit(const uint8_t* p, size_t i, size_t end) const {
  return exits_.next(p, i, end);
}

void PatternDfa::find_first_bytes() {
  // A match that starts after the line start takes its first byte from
  // the state that starts there; the bytes that do not kill it can start
  // one.
  first_count_ = 0;
  for (int b = 0; b < 256; ++b) {
    const int cls = line_class_[b];
    can_start_[b] =
        cls >= classes_ || step_row(start_row(kAnchoredLater), cls) != kDead;
    if (!can_start_[b]) continue;
    if (first_count_ <= kMaxExits) {
      if (first_count_ < kMaxExits) first_bytes_[first_count_] = b;
      ++first_count_;
    }
  }
  if (first_count_ > kMaxExits) first_count_ = 0;  // too many to look for
}

void PatternDfa::forget_states() {
  ++generation_;
  keys_.clear();
  accept_end_.clear();
  table_.clear();
  index_.clear();
}

int32_t PatternDfa::intern(const Key& key) {
  if (!(key.flags & kSearching) && key.bits[0] == 0 && key.bits[1] == 0 &&
      key.bits[2] == 0 && key.bits[3] == 0) {
    return kDead;
  }
  auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  if (keys_.size() >= max_states_) forget_states();
  const int32_t id = static_cast<int32_t>(keys_.size());
  keys_.push_back(key);
  accept_end_.push_back(-1);
  table_.resize(table_.size() + stride_, kUnknown);
  index_.emplace(key, id);
  return id;
}

int32_t PatternDfa::start_row(int kind) {
  if (start_generation_ != generation_) {
    std::fill(std::begin(start_rows_), std::end(start_rows_), kUnknown);
    start_generation_ = generation_;
  }
  if (start_rows_[kind] == kUnknown) {
    const bool searching = kind == kSearchFromLineStart || kind == kIdle;
    const bool line_start =
        kind == kSearchFromLineStart || kind == kAnchoredAtLineStart;
    const int32_t state = start_state(searching, line_start);
    // Interning may forget every state, and this one is then the first.
    if (start_generation_ != generation_) {
      std::fill(std::begin(start_rows_), std::end(start_rows_), kUnknown);
      start_generation_ = generation_;
    }
    start_rows_[kind] = state * stride_;
  }
  return start_rows_[kind];
}

int32_t PatternDfa::start_state(bool searching, bool line_start) {
  Key key{};
  key.flags = static_cast<uint8_t>((searching ? kSearching : 0) |
                                   (line_start ? kLineStartHere : 0));
  if (!searching) set_bit(key.bits, 0);
  return intern(key);
}

int32_t PatternDfa::stop_searching(int32_t state) {
  Key key = keys_[state];
  key.flags &= static_cast<uint8_t>(~kSearching);
  return intern(key);
}

bool PatternDfa::close(const Key& key, int c, uint64_t* closure) const {
  std::memcpy(closure, key.bits, sizeof key.bits);
  if (key.flags & kSearching) set_bit(closure, 0);
  // Steps only lead forward, so one pass in order reaches all of them.
  for (int k = 0; k < n_; ++k) {
    if (!has_bit(closure, k)) continue;
    const PatternStep& s = steps_[k];
    bool skip = false;
    switch (s.kind) {
      case PatternStep::kLineStart:
        skip = (key.flags & kLineStartHere) != 0;
        break;
      case PatternStep::kLineEnd:
        skip = c < 0 || c == '\n';
        break;
      case PatternStep::kBytes:
        skip = s.repeat == PatternStep::kAnyNumber ||
               (s.repeat == PatternStep::kTakenWhenItMatches &&
                (c < 0 || !s.bytes[c]));
        break;
    }
    if (skip) set_bit(closure, k + 1);
  }
  return has_bit(closure, n_);
}

bool PatternDfa::accepts_at_end(int32_t state) {
  int8_t& known = accept_end_[state];
  if (known < 0) {
    Key key = keys_[state];
    // No match starts at the end of the line.
    key.flags &= static_cast<uint8_t>(~kSearching);
    uint64_t closure[4];
    known = close(key, -1, closure) ? 1 : 0;
  }
  return known == 1;
}

int32_t PatternDfa::compute(int32_t state, int cls) {
  int32_t next;
  const uint64_t generation = generation_;
  if (cls >= classes_) {
    next = accepts_at_end(state) ? kMatched : start_state(true, true);
  } else {
    const Key& key = keys_[state];
    const int c = representative_[cls];
    uint64_t closure[4];
    if (close(key, c, closure)) {
      next = kMatched;
    } else {
      Key out{};
      out.flags = key.flags & kSearching;
      for (int k = 0; k < n_; ++k) {
        if (!has_bit(closure, k)) continue;
        const PatternStep& s = steps_[k];
        if (s.kind != PatternStep::kBytes || !s.bytes[c]) continue;
        set_bit(out.bits, s.repeat == PatternStep::kAnyNumber ? k : k + 1);
      }
      // Reaching the end of the pattern is a match whatever follows.
      next = has_bit(out.bits, n_) ? kMatched : intern(out);
    }
  }
  // A state forgotten on the way has no row to fill.
  if (generation == generation_) {
    table_[static_cast<size_t>(state) * stride_ + cls] =
        next < 0 ? next : next * stride_;
  }
  return next;
}

bool PatternDfa::run(int32_t row, const uint8_t* p, const uint8_t* end,
                     const uint8_t* stop_starts) {
  if (stop_starts != nullptr) {
    for (; p < stop_starts; ++p) {
      row = step_row(row, line_class_[*p]);
      if (row < 0) return row == kMatched;
    }
    const int32_t stopped = stop_searching(row / stride_);
    if (stopped < 0) return stopped == kMatched;
    row = stopped * stride_;
  }
  for (; p < end; ++p) {
    row = step_row(row, line_class_[*p]);
    if (row < 0) return row == kMatched;
  }
  return accepts_at_end(row / stride_);
}

bool PatternDfa::matches(const char* line, int length, int start_limit) {
  if (start_limit < 0 || start_limit > length) start_limit = length;
  if (start_limit <= 0) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(line);
  return run(start_row(kSearchFromLineStart), p, p + length, p + start_limit);
}

int PatternDfa::leftmost_start(const char* line, int length, int start_limit) {
  if (start_limit < 0 || start_limit > length) start_limit = length;
  const auto* p = reinterpret_cast<const uint8_t*>(line);
  for (int s = 0; s < start_limit; ++s) {
    if (s > 0) {
      // Only a start whose first byte can begin a match is tried: a few
      // such bytes are looked for many bytes at a time.
      if (first_count_ > 0) {
        s = static_cast<int>(next_of(first_bytes_, first_count_, p,
                                     static_cast<size_t>(s),
                                     static_cast<size_t>(start_limit)));
        if (s == start_limit) break;
      } else if (!can_start_[p[s]]) {
        continue;
      }
    }
    int32_t row = start_row(s == 0 ? kAnchoredAtLineStart : kAnchoredLater);
    // Most starts fail at their first byte: that step is taken here.
    row = step_row(row, line_class_[p[s]]);
    if (row == kDead) continue;
    if (row == kMatched) return s;
    if (run(row, p + s + 1, p + length, nullptr)) return s;
  }
  return -1;
}

size_t PatternDfa::first_candidate(const char* text, size_t length,
                                   size_t long_line) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  size_t begin = 0;
  while (begin < length) {
    // One line at a time: the line feed is found many bytes at a time, and
    // the automaton then runs over the line with nothing else to check.
    const void* line_feed = memchr(p + begin, '\n', length - begin);
    const size_t end =
        line_feed
            ? static_cast<size_t>(static_cast<const uint8_t*>(line_feed) - p) +
                  1
            : length;
    if (end - begin > long_line + 1) return begin;
    int32_t row = start_row(kSearchFromLineStart);
    const int32_t idle = !exits_.empty() ? start_row(kIdle) : kUnknown;
    for (size_t i = begin; i < end; ++i) {
      if (row == idle) {
        // Only a few bytes lead anywhere from here: look for them many
        // bytes at a time.
        i = next_exit(p, i, end);
        if (i == end) break;
      }
      row = step_row(row, block_class_[p[i]]);
      if (row < 0) return i;  // a searching state never dies
    }
    begin = end;
  }
  return length;
}

}  // namespace jex
