#include "text/pattern_filter.h"

#include <algorithm>
#include <cmath>

#include "text/phrases.h"

namespace jex {

namespace {

// Lanes are added until the bytes they test are this unlikely together.
constexpr double kEnoughLanes = 1e-5;

bool in_any_line(int b) { return b != '\n' && b != '\r' && b != 0; }

// How likely a byte is at a place of ordinary text, roughly.
double byte_weight(int b) {
  static const double* const weights = [] {
    static double w[256];
    double total = 0;
    for (int c = 0; c < 256; ++c) {
      w[c] =
          std::exp2(-byte_rarity(static_cast<unsigned char>(c), false) / 5.0);
      if (in_any_line(c)) total += w[c];
    }
    for (double& x : w) x /= total;
    return w;
  }();
  return weights[b];
}

double likelihood(const std::vector<bool>& set) {
  double p = 0;
  for (int b = 0; b < 256; ++b) {
    if (set[b]) p += byte_weight(b);
  }
  return std::min(p, 1.0);
}

// The ranges of bytes of |set|, as [first, last] pairs.
std::vector<std::pair<int, int>> ranges_of(const std::vector<bool>& set,
                                           bool wanted) {
  std::vector<std::pair<int, int>> ranges;
  for (int b = 0; b < 256; ++b) {
    if (set[b] != wanted) continue;
    if (!ranges.empty() && ranges.back().second == b - 1) {
      ranges.back().second = b;
    } else {
      ranges.emplace_back(b, b);
    }
  }
  return ranges;
}

// Sets bit j of member[b] for every byte b of sets[j], j below |count|.
void fill_members(const std::vector<bool>* sets, size_t count,
                  uint16_t* member) {
  for (size_t j = 0; j < count; ++j) {
    for (int b = 0; b < 256; ++b) {
      if (sets[j][b]) member[b] |= static_cast<uint16_t>(1u << j);
    }
  }
}

}  // namespace

void PatternFilter::reset(const std::vector<PatternStep>& steps, bool fold_case,
                          double worthwhile) {
  run_length_ = tail_length_ = lane_count_ = set_count_ = 0;
  std::fill(std::begin(run_member_), std::end(run_member_), 0);
  std::fill(std::begin(tail_member_), std::end(tail_member_), 0);
  auto folded = [fold_case](int b) {
    return fold_case && b >= 'a' && b <= 'z' ? b - 32 : b;
  };
  // The bytes of a line a step takes, as the automaton reads them.
  auto set_of = [&](const PatternStep& step) {
    Set set(256);
    for (int b = 0; b < 256; ++b) {
      set[b] = in_any_line(b) && step.bytes[folded(b)];
    }
    return set;
  };
  // The byte a step takes when it takes only one (in either case, when
  // case does not matter), else -1.
  auto single_of = [&](const PatternStep& step) {
    int single = -1;
    for (int b = 0; b < 256; ++b) {
      if (!in_any_line(b) || folded(b) != b || !step.bytes[b]) continue;
      if (single >= 0) return -1;
      single = b;
    }
    return single;
  };

  // Runs of steps taken exactly once with nothing between them. After a
  // step taken any number of times (or once or not), the byte before what
  // follows is one of its bytes or, when it is not taken, of the step
  // before it.
  std::vector<std::vector<Set>> chains;
  std::vector<std::vector<int>> singles;
  std::vector<Set> chain;
  std::vector<int> single;
  auto flush = [&] {
    if (!chain.empty()) {
      chains.push_back(std::move(chain));
      singles.push_back(std::move(single));
    }
    chain.clear();
    single.clear();
  };
  const PatternStep* before = nullptr;
  for (size_t i = 0; i < steps.size(); ++i) {
    const PatternStep& step = steps[i];
    if (step.kind != PatternStep::kBytes) {
      if (step.kind == PatternStep::kLineEnd && i + 1 == steps.size() &&
          !chain.empty()) {
        // Every match ends at the line end with this chain's bytes.
        const size_t m = std::min(chain.size(), size_t{kMaxRun});
        fill_members(chain.data() + chain.size() - m, m, tail_member_);
        tail_length_ = static_cast<int>(m);
      }
      flush();
      before = nullptr;
      continue;
    }
    if (step.repeat == PatternStep::kOnce) {
      chain.push_back(set_of(step));
      single.push_back(single_of(step));
      before = &step;
      continue;
    }
    const bool carry = before != nullptr && !chain.empty();
    Set carried;
    int carried_single = -1;
    if (carry) {
      carried = chain.back();
      const Set more = set_of(step);
      for (int b = 0; b < 256; ++b) carried[b] = carried[b] || more[b];
      if (single.back() == single_of(step)) carried_single = single.back();
    }
    flush();
    if (carry) {
      chain.push_back(std::move(carried));
      single.push_back(carried_single);
    }
    before = nullptr;  // a later repetition carries nothing over this one
  }
  flush();
  choose_run(chains, singles, worthwhile);
}

void PatternFilter::choose_run(const std::vector<std::vector<Set>>& chains,
                               const std::vector<std::vector<int>>& singles,
                               double worthwhile) {
  // The least likely window of kMaxRun positions (or of a whole shorter
  // chain); a common run makes the automaton start on most lines anyway.
  double best = std::log2(worthwhile);
  size_t best_chain = 0, best_from = 0, best_size = 0;
  for (size_t c = 0; c < chains.size(); ++c) {
    const std::vector<Set>& chain = chains[c];
    const size_t size = std::min(chain.size(), size_t{kMaxRun});
    std::vector<double> logs;
    for (const Set& set : chain) logs.push_back(std::log2(likelihood(set)));
    for (size_t from = 0; from + size <= chain.size(); ++from) {
      double score = 0;
      for (size_t j = from; j < from + size; ++j) score += logs[j];
      if (score < best) {
        best = score;
        best_chain = c;
        best_from = from;
        best_size = size;
      }
    }
  }
  if (best_size == 0) return;
  const std::vector<Set> run(
      chains[best_chain].begin() + static_cast<long>(best_from),
      chains[best_chain].begin() + static_cast<long>(best_from + best_size));
  fill_members(run.data(), run.size(), run_member_);
  for (size_t j = 0; j < run.size(); ++j) {
    run_single_[j] = singles[best_chain][best_from + j];
  }
  run_length_ = static_cast<int>(run.size());
  choose_lanes(run);
}

void PatternFilter::choose_lanes(const std::vector<Set>& run) {
  std::vector<std::pair<double, int>> order;
  for (size_t j = 0; j < run.size(); ++j) {
    order.emplace_back(likelihood(run[j]), static_cast<int>(j));
  }
  std::stable_sort(order.begin(), order.end());
  double together = 1;
  for (const auto& [p, j] : order) {
    if (lane_count_ == kMaxLanes || together < kEnoughLanes) break;
    auto ranges = ranges_of(run[j], true);
    bool negated = false;
    if (ranges.size() > kMaxRanges) {
      ranges = ranges_of(run[j], false);
      negated = true;
    }
    if (ranges.size() > kMaxRanges || ranges.empty()) continue;
    Lane& lane = lanes_[lane_count_++];
    lane.offset = j;
    // Lanes of one set share its test.
    lane.set = 0;
    while (lane.set < set_count_ && (sets_[lane.set].bounds != ranges ||
                                     sets_[lane.set].negated != negated)) {
      ++lane.set;
    }
    if (lane.set == set_count_) {
      ByteSet& set = sets_[set_count_++];
      set.bounds = ranges;
      set.negated = negated;
#ifdef __SSE2__
      for (size_t r = 0; r < ranges.size(); ++r) {
        set.low[r] = _mm_set1_epi8(static_cast<char>(ranges[r].first));
        set.span[r] = _mm_set1_epi8(
            static_cast<char>(ranges[r].second - ranges[r].first));
      }
#endif
    }
    together *= p;
  }
}

#ifdef __SSE2__
__m128i PatternFilter::ByteSet::members(__m128i x) const {
  __m128i in = _mm_setzero_si128();
  for (size_t r = 0; r < bounds.size(); ++r) {
    const __m128i t = _mm_sub_epi8(x, low[r]);
    in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(t, span[r]), t));
  }
  return negated ? _mm_xor_si128(in, _mm_set1_epi8(-1)) : in;
}
#endif

bool PatternFilter::run_at(const unsigned char* at) const {
  for (int j = 0; j < run_length_; ++j) {
    if (((run_member_[at[j]] >> j) & 1) == 0) return false;
  }
  return true;
}

size_t PatternFilter::find_run(const char* data, size_t length) const {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const size_t k = static_cast<size_t>(run_length_);
  if (k == 0 || length < k) return length;
  const size_t last = length - k;  // the last start the run fits at
  size_t s = 0;
#ifdef __SSE2__
  if (lane_count_ > 0) {
    // Forty-eight starts at a time: each set is tested once over 64 bytes,
    // and a start passes when every lane's byte, up to 15 bytes on, is in
    // its set; the run is then checked whole there. All 48 starts are at
    // most length - 17, so the run fits after each.
    for (; s + 64 <= length; s += 48) {
      uint64_t in[kMaxLanes];
      for (int j = 0; j < set_count_; ++j) {
        uint64_t bits = 0;
        for (int q = 0; q < 4; ++q) {
          const __m128i x =
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + s + 16 * q));
          bits |= static_cast<uint64_t>(static_cast<uint16_t>(
                      _mm_movemask_epi8(sets_[j].members(x))))
                  << (16 * q);
        }
        in[j] = bits;
      }
      uint64_t all = (uint64_t{1} << 48) - 1;
      for (int l = 0; l < lane_count_; ++l) {
        all &= in[lanes_[l].set] >> lanes_[l].offset;
      }
      while (all != 0) {
        const size_t at = s + static_cast<size_t>(__builtin_ctzll(all));
        if (run_at(p + at)) return at;
        all &= all - 1;
      }
    }
    // Sixteen at a time for the rest: the loads reach at most to
    // s + k - 1 + 15, inside the data.
    for (; s + 15 <= last; s += 16) {
      __m128i all = _mm_set1_epi8(-1);
      for (int l = 0; l < lane_count_; ++l) {
        const Lane& lane = lanes_[l];
        const __m128i x = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(p + s + lane.offset));
        all = _mm_and_si128(all, sets_[lane.set].members(x));
      }
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(all));
      while (mask != 0) {
        const size_t at = s + static_cast<size_t>(__builtin_ctz(mask));
        if (run_at(p + at)) return at;
        mask &= mask - 1;
      }
    }
  }
#endif
  for (; s <= last; ++s) {
    if (run_at(p + s)) return s;
  }
  return length;
}

int PatternFilter::literal_offset(const std::string& literal) const {
  const int m = static_cast<int>(literal.size());
  if (m == 0) return -1;
  for (int j = 0; j + m <= run_length_; ++j) {
    int t = 0;
    while (t < m &&
           run_single_[j + t] ==
               static_cast<int>(static_cast<unsigned char>(literal[t])))
      ++t;
    if (t == m) return j;
  }
  return -1;
}

std::string PatternFilter::run_literal(int* offset) const {
  int best_from = 0, best_size = 0;
  for (int j = 0; j < run_length_;) {
    int k = j;
    while (k < run_length_ && run_single_[k] >= 0) ++k;
    if (k - j > best_size) {
      best_from = j;
      best_size = k - j;
    }
    j = k + 1;
  }
  std::string literal;
  for (int j = best_from; j < best_from + best_size; ++j) {
    literal += static_cast<char>(run_single_[j]);
  }
  *offset = best_from;
  return literal;
}

bool PatternFilter::ends_with_tail(const unsigned char* end,
                                   size_t length) const {
  const size_t m = static_cast<size_t>(tail_length_);
  if (length < m) return false;
  const unsigned char* from = end - m;
  for (size_t t = 0; t < m; ++t) {
    if (((tail_member_[from[t]] >> t) & 1) == 0) return false;
  }
  return true;
}

}  // namespace jex
