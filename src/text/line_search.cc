#include "text/line_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/search_settings.h"
#include "platform/sparse_read_file.h"
#include "text/phrases.h"
#include "text/shown_window.h"
#include "text/word_match.h"

namespace jex {

namespace {
int find_phrase(int case_sensitive, const char* text, int length,
                const std::string& phrase) {
  return case_sensitive ? find_phrase_exact(text, length, phrase.c_str())
                        : find_phrase_nocase(text, length, phrase.c_str());
}

// Whether a piece of zero bytes is never a hit of |plan|: a phrase with
// text is in no such piece, and an expression reads it as an empty line.
bool zeros_never_hit(const SearchPlan& plan) {
  if (plan.modes.invert) return false;
  if (plan.ere) return !ere_hits_zeros(plan.ere);
  if (plan.listed) return false;
  if (!plan.regexp) return !plan.phrase_1.empty();
  return match_line_backtracking(plan.pattern, "") == 0;
}

}  // namespace

FileSearcher::FileSearcher() = default;

void FileSearcher::prepare(const SearchPlan& plan, int case_sensitive) {
  plan_ = &plan;
  case_sensitive_ = case_sensitive;
  block_hits_[0] = block_hits_[1] = BlockHit{};
  const bool nocase = case_sensitive == 0;
  // An expression is matched against an upper-cased copy when case does
  // not matter, so its required text is looked for in either case.
  prepare_block_probe(
      plan.regexp ? plan.required.c_str() : plan.phrase_1.c_str(), nocase,
      &probes_[0]);
  prepare_block_probe(plan.phrase_2.c_str(), nocase, &probes_[1]);
  list_span_ = 0;
  list_probes_.resize(plan.listed && !plan.regexp ? plan.list_phrases.size()
                                                  : 0);
  for (size_t i = 0; i < list_probes_.size(); ++i) {
    const char* phrase = plan.list_phrases[i].c_str();
    list_span_ = std::max(list_span_, phrase_span(phrase, nocase));
    prepare_block_probe(phrase, nocase, &list_probes_[i]);
  }
  list_filtered_ = !plan.regexp && plan.listed && plan.list_filter &&
                   plan.list_filter->fold_case == nocase;
  if (list_filtered_) list_filter_.reset(plan.list_filter);
  if (plan.ere) {
    prepare_ere(plan);
    return;
  }
  if (!plan.regexp) {
    spans_[0] = phrase_span(plan.phrase_1.c_str(), nocase);
    spans_[1] = phrase_span(plan.phrase_2.c_str(), nocase);
    return;
  }
  // The automaton outlives the file: it keeps the states it has built as
  // long as the pattern stays the same.
  if (!dfa_ready_ || dfa_fold_ != nocase ||
      dfa_pattern_.valid != plan.pattern.valid ||
      memcmp(dfa_pattern_.code, plan.pattern.code, sizeof plan.pattern.code) !=
          0) {
    dfa_pattern_ = plan.pattern;
    dfa_fold_ = nocase;
    dfa_usable_ = dfa_.reset(plan.pattern, nocase);
    dfa_ready_ = true;
    std::vector<PatternStep> steps;
    if (dfa_usable_ && decode_steps(plan.pattern, &steps)) {
      filter_.reset(steps, nocase);
    } else {
      filter_.reset({}, nocase);
    }
  }
  // A long text of the run (the least likely part of every match) is found
  // fastest by the block scan; a tail is checked once per line; a run or a
  // short text may stand anywhere in it. In expression mode the slot of
  // the second phrase holds the run's text.
  int run_offset = 0;
  run_literal_ = filter_.has_run() ? filter_.run_literal(&run_offset) : "";
  literal_slot_ = 0;
  literal_in_run_ = filter_.literal_offset(plan.required);
  const size_t literal = plan.required.size();
  if (plan.regexp && run_literal_.size() >= 3) {
    picking_ = Picking::kLiteralInRun;
    literal_slot_ = 1;
    literal_in_run_ = run_offset;
    prepare_block_probe(run_literal_.c_str(), nocase, &probes_[1]);
  } else if (filter_.has_tail()) {
    picking_ = Picking::kTail;
  } else if (literal_in_run_ >= 0) {
    picking_ = Picking::kLiteralInRun;
  } else if (filter_.has_run() && literal < 3) {
    picking_ = Picking::kRun;
  } else if (literal > 0) {
    picking_ = Picking::kLiteral;
  } else {
    picking_ = Picking::kEveryLine;
  }
}

void FileSearcher::search(ReadFile* file, const SearchPlan& plan,
                          int case_sensitive, int line_numbers, LineSink& sink,
                          int64_t line_number) {
  prepare(plan, case_sensitive);
  resume_offset_ = -1;
  places_ = sink.wants_places();
  ere_before_ = EreDfa::kLineStart;
  // Lines without any hit may be passed over unread when they would write
  // nothing: in plain mode with a non-empty first phrase (an empty one is
  // in every line), in expression mode when the automaton can tell which
  // lines may match or every match needs a certain text.
  // Inverted, or with a list of the older expressions, every line is
  // read; a list of phrases passes over lines by its filter.
  const bool selective =
      !plan.modes.invert && (plan.ere || !plan.listed || list_filtered_) &&
      (plan.regexp ? plan.ere || dfa_usable_ || !plan.required.empty()
                   : !plan.phrase_1.empty() || list_filtered_);
  auto finder = [this](const char* data, size_t length) {
    return first_candidate(data, length);
  };
  // The middle of a long hole of a sparse file holds only pieces of zeros:
  // it is passed over when such a piece can be no hit and is not handed on.
  // A sink that shows lines around the hits is handed every line read;
  // only the lines well before a hit are passed over.
  const int before = sink.lines_before_hit();
  auto kept_finder = [this, before](const char* data, size_t length) {
    return first_candidate_kept(data, length, before);
  };
  const bool inverted = inverted_skips() && before < 0;
  auto inverted_finder = [this](const char* data, size_t length) {
    return first_inverted_candidate(data, length);
  };
  SparseReadFile sparse(file, kLineCapacity);
  ReadFile* source = file;
  if (file->size() >= 3 * kLineCapacity && !sink.wants_misses() && before < 0 &&
      zeros_never_hit(plan)) {
    source = &sparse;
  }
  source_start_ = file->tell();
  sparse_ = source == &sparse ? &sparse : nullptr;
  reader_.attach(source);
  if (sink.checks_binary() && line_number == 0 && source_start_ == 0 &&
      !passes_binary_check(sink)) {
    reader_.attach(nullptr);
    sparse_ = nullptr;
    return;
  }
  // The number of a piece of a long line is known once the line ends: the
  // pieces handed on wait for it, and only when there are many does the
  // reader look ahead for it; where it cannot, they go on waiting.
  reader_.set_look_ahead(false);
  held_.release();
  piece_tail_.clear();
  bool go_on = true;
  while (go_on) {
    // Pieces that wait for the number of their line are followed by the
    // rest of it, so that the reader's rules end the line.
    int64_t* counted = line_numbers ? &line_number : nullptr;
    if (selective && !sink.wants_misses() && held_.empty()) {
      // Counting the line feeds passed over is the larger part of a skip;
      // it is done only when the numbers are shown.
      // The rest of a long line is no line of its own: an extended
      // expression's verdict on it depends on what comes before it.
      if (before < 0 && plan.ere && reader_.line_goes_on()) {
        // Decided piece by piece.
      } else if (before < 0) {
        reader_.skip_lines_before(finder, counted);
      } else if (!reader_.line_goes_on()) {
        passed_line_ = false;
        reader_.skip_lines_before(kept_finder, counted);
        if (passed_line_) sink.on_lines_passed();
      }
    } else if (inverted && !sink.wants_misses() && held_.empty() &&
               !reader_.line_goes_on()) {
      // The lines that hold the phrase are no hits: passed over whole.
      reader_.skip_lines_before(inverted_finder, counted);
    }
    const int length =
        reader_.read_text_line(line_, kLineCapacity, &line_number);
    if (length < 0) break;
    int shown_from = 0;
    bool hit = decide_line(length, &shown_from);
    if (plan.modes.invert) {
      hit = !hit;
      shown_from = 0;
    }
    const bool handed_on = hit || sink.wants_misses() || before >= 0;
    if (line_numbers && reader_.line_goes_on() &&
        !reader_.line_number_known()) {
      if (!handed_on) continue;
      if (held_.empty()) held_line_start_ = reader_.line_begin_offset();
      if (piece_waits(&line_number) &&
          held_.hold(line_, length, hit, shown_from, reader_.line_offset())) {
        continue;
      }
    }
    go_on = hand_on_held(sink, line_number);
    if (!go_on || !handed_on) continue;
    go_on = sink.on_line(hit, line_, length, line_number, shown_from);
    if (!go_on && !reader_.line_goes_on()) {
      const int64_t read = source->tell();
      if (read >= 0) {
        resume_offset_ = sparse.file_offset(
            read - static_cast<int64_t>(reader_.unread_bytes()));
      }
    }
  }
  // A read error may end a long line early: its pieces keep the number
  // they have then.
  if (go_on) hand_on_held(sink, line_number);
  held_.release();
  reader_.attach(nullptr);  // closing the file drops what was buffered
  reader_.read_text_line(line_, 0, &line_number);
  sparse_ = nullptr;
}

bool FileSearcher::passes_binary_check(LineSink& sink) {
  const char* data = nullptr;
  const size_t length = reader_.first_block(&data);
  const void* zero = memchr(data, 0, length);
  if (zero == nullptr) return true;
  return sink.on_binary(static_cast<const char*>(zero) - data);
}

LinePlace FileSearcher::line_place() const {
  auto in_file = [this](int64_t offset) {
    const int64_t at = source_start_ + offset;
    return sparse_ != nullptr ? sparse_->file_offset(at) : at;
  };
  LinePlace place;
  if (handing_from_ >= 0) {
    // A held piece: its line went on past it.
    place.offset = in_file(handing_from_);
    place.end_offset = in_file(handing_from_ + handing_length_);
    place.goes_on = true;
    place.line_feed = held_line_feed_;
    place.line_start = in_file(held_line_start_);
    return place;
  }
  place.offset = in_file(reader_.line_offset());
  place.end_offset = in_file(reader_.line_end_offset());
  place.goes_on = reader_.line_goes_on();
  place.line_feed = place.goes_on ? reader_.line_feed_ahead()
                                  : reader_.line_ended_by_line_feed();
  place.line_start = in_file(reader_.line_begin_offset());
  return place;
}

bool FileSearcher::piece_waits(int64_t* line_number) {
  if (!held_.memory_full()) return true;
  if (!reader_.line_number_settled()) reader_.settle_line_number(line_number);
  return !reader_.line_number_known();
}

bool FileSearcher::hand_on_held(LineSink& sink, int64_t line_number) {
  if (held_.empty()) return true;
  // The held pieces go on once their line's end is known: it is the line
  // at hand, or its end is known ahead.
  held_line_feed_ = reader_.line_goes_on() ? reader_.line_feed_ahead()
                                           : reader_.line_ended_by_line_feed();
  const bool go_on = held_.hand_on(
      [&](bool hit, char* text, int length, int shown_from, int64_t offset) {
        handing_from_ = offset;
        handing_length_ = length;
        return sink.on_line(hit, text, length, line_number, shown_from);
      });
  handing_from_ = -1;
  return go_on;
}

bool FileSearcher::decide_line(int length, int* shown_from) {
  const SearchPlan& p = *plan_;
  *shown_from = 0;
  // An extended expression holds its list and its words itself.
  if (p.ere) return decide_ere(length, shown_from);
  if (p.listed || p.modes.word) return decide_by_modes(length, shown_from);
  if (p.regexp) return decide_expression(length, shown_from);
  const int hit_1 = locate(0, p.phrase_1, length);
  const int hit_2 = p.phrase_2.empty() ? -1 : locate(1, p.phrase_2, length);
  bool hit;
  if (p.and_mode) {
    hit = hit_1 >= 0 && hit_2 >= 0;
  } else if (p.or_mode) {
    hit = hit_1 >= 0 || hit_2 >= 0;
  } else {
    hit = hit_1 >= 0;
  }
  // A wide line is shown from the earlier hit of a phrase that has text;
  // an empty phrase is in every line and marks no place in it.
  int from = -1;
  if (!p.phrase_1.empty() && hit_1 >= 0) from = hit_1;
  if (hit_2 >= 0 && (from < 0 || hit_2 < from)) from = hit_2;
  if (from > 0) *shown_from = from;
  return hit;
}

bool FileSearcher::decide_expression(int length, int* shown_from) {
  const SearchPlan& p = *plan_;
  if (p.ere) return decide_ere(length, shown_from);
  if (!dfa_usable_) {
    memcpy(match_copy_, line_, static_cast<size_t>(length) + 1);
    if (!case_sensitive_) {
      for (int i = 0; i < length; ++i) {
        const char c = match_copy_[i];
        if (c >= 'a' && c <= 'z') match_copy_[i] = static_cast<char>(c - 32);
      }
    }
    return match_line_backtracking(p.pattern, match_copy_, shown_from) != 0;
  }
  // A line the block scan found a match in needs only its start.
  const MatchedLine& known = matched_line_;
  if (known.at != nullptr && known.at == reader_.line_in_block() &&
      known.block == reader_.block_serial() &&
      known.length == static_cast<size_t>(length) && !reader_.line_goes_on()) {
    if (places_) *shown_from = dfa_.leftmost_start(line_, length);
    return true;
  }
  // The matcher reads a line up to its first zero byte.
  const void* zero = memchr(line_, '\0', static_cast<size_t>(length));
  const int visible =
      zero ? static_cast<int>(static_cast<const char*>(zero) - line_) : length;
  if (dfa_.matches(line_, visible)) {
    *shown_from = dfa_.leftmost_start(line_, visible);
    return true;
  }
  if (visible < length || !reader_.line_goes_on()) return false;
  // A match that starts in this piece may run on into the next one.
  const char* rest;
  size_t more = reader_.rest_of_line(kLineCapacity, &rest);
  const void* rest_zero = memchr(rest, '\0', more);
  if (rest_zero)
    more = static_cast<size_t>(static_cast<const char*>(rest_zero) - rest);
  if (more == 0) return false;
  memcpy(match_copy_, line_, static_cast<size_t>(length));
  memcpy(match_copy_ + length, rest, more);
  const int joined = length + static_cast<int>(more);
  if (!dfa_.matches(match_copy_, joined, length)) return false;
  *shown_from = dfa_.leftmost_start(match_copy_, joined, length);
  return true;
}

int FileSearcher::locate(int slot, const std::string& phrase, int length) {
  // Without case an occurrence may take more bytes of the text than the
  // phrase has: what is looked at around the line's end is measured in
  // the text's bytes.
  const size_t span = static_cast<size_t>(spans_[slot]);
  const bool goes_on = reader_.line_goes_on();
  // The block scan of a skip has looked at this line already when it is
  // still in the same block: its leftmost find is the line's.
  const BlockHit& known = block_hits_[slot];
  const char* at = reader_.line_in_block();
  if (span > 0 && at != nullptr && known.known &&
      known.block == reader_.block_serial() && at >= known.from) {
    const char* end = at + length;
    if (known.at == nullptr || known.at >= end) {
      // Nowhere in the line, nor across its end while that was scanned.
      if (!goes_on || end + (span - 1) <= known.to) return -1;
    } else if (known.at >= at && known.at + span <= end) {
      return static_cast<int>(known.at - at);
    }
  }
  int found = find_phrase(case_sensitive_, line_, length, phrase);
  if (found >= 0 || span < 2 || !goes_on) return found;
  // An occurrence that starts in this piece and ends in the next.
  const char* rest;
  const size_t want = std::min(span - 1, static_cast<size_t>(kLineCapacity));
  const size_t more = reader_.rest_of_line(want, &rest);
  if (more == 0) return -1;
  const int from = std::max(0, length - static_cast<int>(want));
  const size_t tail = static_cast<size_t>(length - from);
  memcpy(match_copy_, line_ + from, tail);
  memcpy(match_copy_ + tail, rest, more);
  match_copy_[tail + more] = '\0';
  found = find_phrase(case_sensitive_, match_copy_,
                      static_cast<int>(tail + more), phrase);
  return found < 0 ? -1 : from + found;
}

// find_with_probe through the remembered result for |slot|. The skips of
// one block look at ever shorter tails of it, and the leftmost occurrence in
// a tail that still holds it stays the leftmost; so each byte of a block is
// scanned for a phrase once, and a phrase that never occurs does not cost
// a scan of the rest of the block for every line the other phrase picks.
int FileSearcher::find_in_block_once(int slot, const char* data, int length) {
  BlockHit& hit = block_hits_[slot];
  const uint64_t block = reader_.block_serial();
  if (!hit.known || hit.block != block ||
      (hit.at != nullptr && hit.at < data) || data < hit.from) {
    const int found = find_with_probe(data, length, probes_[slot]);
    hit = {block, true, data, data + length,
           found < 0 ? nullptr : data + found};
  }
  return hit.at == nullptr ? -1 : static_cast<int>(hit.at - data);
}

// Offset in |data| of the first place where a hit may start, |length|
// when no line there can be a hit. A line is a run of bytes of the file, so
// a phrase that is nowhere in the data is in none of its lines.
size_t FileSearcher::first_candidate(const char* data, size_t length) {
  const SearchPlan& p = *plan_;
  if (p.regexp && (dfa_usable_ || p.ere)) {
    return first_expression_candidate(data, length);
  }
  if (list_filtered_) {
    return list_filter_.first_candidate(data, length, kLineCapacity);
  }
  const int n = static_cast<int>(length);
  int found = find_in_block_once(0, data, n);
  if (!p.regexp && p.or_mode && !p.phrase_2.empty()) {
    const int other = find_in_block_once(1, data, n);
    if (found < 0 || (other >= 0 && other < found)) found = other;
  }
  return found < 0 ? length : static_cast<size_t>(found);
}

const char kMatchColor[] = "\33[01;31m\33[K";
const char kFileNameColor[] = "\33[35m\33[K";
const char kColorEnd[] = "\33[m\33[K";

namespace {

// Turns the control bytes in [begin, end) into '.'.
void dot_control_bytes(char* begin, char* end) {
  char* at = begin;
#ifdef __SSE2__
  const __m128i last_control = _mm_set1_epi8(31);
  const __m128i dots = _mm_set1_epi8('.');
  for (; at + 16 <= end; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(x, last_control), x);
    if (_mm_movemask_epi8(control) == 0) continue;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_or_si128(_mm_and_si128(control, dots),
                                  _mm_andnot_si128(control, x)));
  }
#endif
  for (; at < end; ++at) {
    if (static_cast<unsigned char>(*at) < 32) *at = '.';
  }
}

// Adds [begin, end) to |marks|, whose places all begin at or before it.
void add_mark(int begin, int end, HitMarks* marks) {
  if (end <= begin) return;
  if (!marks->empty() && begin <= marks->back().second) {
    if (end > marks->back().second) marks->back().second = end;
    return;
  }
  marks->emplace_back(begin, end);
}

// The places are looked for from |from| on, and only those that start
// before |until| (the part of the line that is shown) are marked.
void mark_phrase(int case_sensitive, bool word, const char* line, int length,
                 int from, int until, const std::string& phrase,
                 HitMarks* marks) {
  const int size = static_cast<int>(phrase.size());
  if (size == 0) return;  // in every line, at no place
  for (int pos = from; pos < until;) {
    const int found =
        find_phrase(case_sensitive, line + pos, length - pos, phrase);
    if (found < 0 || pos + found >= until) return;
    const int begin = pos + found;
    // Without case a match may take more or fewer bytes than the phrase.
    const int taken = case_sensitive ? size
                                     : phrase_match_bytes(line, length, begin,
                                                          phrase.c_str(), true);
    const int end = begin + taken < length ? begin + taken : length;
    if (word && !stands_as_word(line, length, begin, end)) {
      pos = begin + 1;
      continue;
    }
    add_mark(begin, end, marks);
    pos = end > begin ? end : begin + 1;
  }
}

void mark_expression(const CompiledPattern& pattern, int case_sensitive,
                     const char* line, int length, int from, int until,
                     HitMarks* marks) {
  // Matched as the search matches it: upper-cased when case does not
  // matter.
  std::string copy(line, static_cast<size_t>(length));
  if (!case_sensitive) upper_ascii(copy);
  int start = 0, end = 0;
  for (int pos = from; pos < until && match_line_from(pattern, copy.c_str(),
                                                      pos, &start, &end);) {
    if (start >= until) return;
    add_mark(start, end, marks);
    pos = end > start ? end : start + 1;
  }
}

// Appends line[begin, end) to |out|, the parts of it that |marks| holds
// in colour.
void append_marked(const char* line, int begin, int end, const HitMarks* marks,
                   std::string* out) {
  int at = begin;
  if (marks != nullptr) {
    for (const auto& mark : *marks) {
      const int from = mark.first > at ? mark.first : at;
      const int to = mark.second < end ? mark.second : end;
      if (from >= to) continue;
      out->append(line + at, static_cast<size_t>(from - at));
      out->append(kMatchColor);
      out->append(line + from, static_cast<size_t>(to - from));
      out->append(kColorEnd);
      at = to;
    }
  }
  out->append(line + at, static_cast<size_t>(end - at));
}

}  // namespace

void find_hit_marks(const SearchPlan& plan, int case_sensitive,
                    const char* line, int length, int shown_from,
                    HitMarks* marks) {
  marks->clear();
  // An inverted hit holds no match.
  if (plan.modes.invert) return;
  // Only what is shown is marked: a wide line shows a window that starts
  // at the first hit.
  int from = 0;
  int until = length;
  if (length >= kWideLine && !plan.modes.full_lines) {
    const ShownWindow window = shown_window(line, length, shown_from);
    from = window.begin;
    until = window.end;
  }
  if (plan.ere) {
    find_ere_marks(plan, line, length, from, until, marks);
    return;
  }
  HitMarks all;
  HitMarks one;
  // Each phrase's or expression's places, gathered and merged below.
  auto gather = [&](auto mark) {
    one.clear();
    mark(&one);
    all.insert(all.end(), one.begin(), one.end());
  };
  const bool word = plan.modes.word;
  auto phrase_marks = [&](const std::string& phrase) {
    gather([&](HitMarks* to) {
      mark_phrase(case_sensitive, word, line, length, from, until, phrase, to);
    });
  };
  if (plan.regexp) {
    if (!plan.listed) {
      mark_expression(plan.pattern, case_sensitive, line, length, from, until,
                      marks);
      return;
    }
    for (const CompiledPattern& pattern : plan.list_patterns) {
      gather([&](HitMarks* to) {
        mark_expression(pattern, case_sensitive, line, length, from, until, to);
      });
    }
  } else if (plan.listed) {
    for (const std::string& phrase : plan.list_phrases) phrase_marks(phrase);
  } else {
    phrase_marks(plan.phrase_1);
    phrase_marks(plan.phrase_2);
  }
  // The places of several phrases or expressions, in order and merged.
  std::sort(all.begin(), all.end());
  for (const auto& mark : all) add_mark(mark.first, mark.second, marks);
}

// The automaton tells which lines match; it runs only over the lines that
// pass the quicker checks the pattern allows.
size_t FileSearcher::first_expression_candidate(const char* data,
                                                size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  switch (picking_) {
    case Picking::kEveryLine:
      break;
    case Picking::kLiteral:
      return candidate_lines(data, length, [&](size_t from) {
        const int found =
            find_in_block_once(0, data + from, static_cast<int>(length - from));
        return found < 0 ? length : from + static_cast<size_t>(found);
      });
    case Picking::kLiteralInRun:
      return candidate_lines(data, length, [&](size_t from) {
        // Every place of the run holds the text at a known offset.
        const size_t offset = static_cast<size_t>(literal_in_run_);
        const size_t run = static_cast<size_t>(filter_.run_length());
        for (size_t at = from; at < length; ++at) {
          const int found = find_in_block_once(literal_slot_, data + at,
                                               static_cast<int>(length - at));
          if (found < 0) return length;
          at += static_cast<size_t>(found);
          if (at < offset) continue;
          // A run cut off by the end of the data cannot be checked.
          if (at - offset + run > length || filter_.run_at(bytes + at - offset))
            return at;
        }
        return length;
      });
    case Picking::kRun:
      return candidate_lines(data, length, [&](size_t from) {
        return from + filter_.find_run(data + from, length - from);
      });
    case Picking::kTail:
      return candidate_tails(data, length);
    case Picking::kLiteralSet:
      return candidate_lines(data, length, [&](size_t from) {
        return from + literal_set_.find(data + from, length - from);
      });
  }
  if (plan_->ere) return first_ere_candidate(data, length);
  return dfa_.first_candidate(data, length, kLineCapacity);
}

template <typename NextPlace>
size_t FileSearcher::candidate_lines(const char* data, size_t length,
                                     NextPlace next_place) {
  size_t from = 0;
  while (from < length) {
    const size_t at = next_place(from);
    if (at >= length) return length;
    const void* before = memrchr(data + from, '\n', at - from);
    const size_t begin =
        before
            ? static_cast<size_t>(static_cast<const char*>(before) - data) + 1
            : from;
    const void* after = memchr(data + at, '\n', length - at);
    if (after == nullptr) return begin;  // the line goes on past the block
    const size_t end =
        static_cast<size_t>(static_cast<const char*>(after) - data);
    const size_t size = end - begin;
    const bool plain = memchr(data + begin, '\r', size) == nullptr &&
                       memchr(data + begin, '\0', size) == nullptr;
    if (candidate_in_line(data + begin, size, plain)) return begin;
    from = end + 1;
  }
  return length;
}

bool FileSearcher::candidate_in_line(const char* line, size_t length,
                                     bool plain) {
  // The line end goes with the line, so that a match at its end shows.
  if (plan_->ere) {
    // An expression that is exactly a choice of texts matches the line
    // the scan found one of them in.
    if (exact_texts() && plain &&
        length <= static_cast<size_t>(kLineCapacity)) {
      matched_line_ = {reader_.block_serial(), line, length};
      return true;
    }
    size_t matched = SIZE_MAX;
    const size_t at =
        ere_.first_candidate(line, length + 1, kLineCapacity, &matched);
    if (at == 0 && matched == length) {
      matched_line_ = {reader_.block_serial(), line, length};
    }
    return at <= length;
  }
  if (dfa_.first_candidate(line, length + 1, kLineCapacity) > length) {
    return false;
  }
  if (plain && length <= static_cast<size_t>(kLineCapacity)) {
    matched_line_ = {reader_.block_serial(), line, length};
  }
  return true;
}

size_t FileSearcher::candidate_tails(const char* data, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t line = 0;  // where the line at hand starts
  // Judges the line that ends at |end| (a line end or a zero byte): the
  // offset of a candidate in it, or length when there is none.
  auto judge = [&](size_t end) -> size_t {
    // A zero byte ends what the matcher sees of a line, and a long line is
    // matched piece by piece: the automaton judges those lines whole.
    if (p[end] == 0 || end - line > static_cast<size_t>(kLineCapacity)) {
      return line;
    }
    if (filter_.ends_with_tail(p + end, end - line) &&
        candidate_in_line(data + line, end - line, true)) {
      return line;
    }
    line = end + 1;
    return length;
  };
  size_t i = 0;
#ifdef __SSE2__
  const __m128i line_feeds = _mm_set1_epi8('\n');
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i zeros = _mm_setzero_si128();
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, line_feeds), _mm_cmpeq_epi8(x, returns)),
        _mm_cmpeq_epi8(x, zeros))));
    while (mask != 0) {
      const size_t found = judge(i + static_cast<size_t>(__builtin_ctz(mask)));
      if (found < length) return found;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < length; ++i) {
    if (p[i] == '\n' || p[i] == '\r' || p[i] == 0) {
      const size_t found = judge(i);
      if (found < length) return found;
    }
  }
  // The last line goes on past the block; it is read as it comes.
  return line;
}

const char kGroupSeparator[] = "--\n";

void format_hit_line(char* line, int length, int shown_from, int line_numbers,
                     int64_t line_number, std::string* out,
                     const HitMarks* marks, const LineLayout& layout) {
  // Control bytes would move the cursor; the last byte is left as it is.
  // Only the part that can be shown is looked at.
  const bool wide = length >= kWideLine && !layout.full;
  const ShownWindow window =
      wide ? shown_window(line, length, shown_from) : ShownWindow{};
  dot_control_bytes(line + window.begin,
                    line + std::min(length - 1, wide ? window.end : length));
  if (line_numbers) {
    char number[32];
    const int n = snprintf(number, sizeof number, "%6.6" PRId64 "%c ",
                           line_number, layout.context ? '-' : ':');
    out->append(number, static_cast<size_t>(n));
  }
  if (!wide) {
    // Like "%s": the text stops at a zero byte.
    append_marked(line, 0, static_cast<int>(strlen(line)), marks, out);
  } else {
    append_marked(line, window.begin, window.end, marks, out);
    out->append(static_cast<size_t>(kShownWidth - window.width), ' ');
  }
  out->push_back('\n');
}

}  // namespace jex
