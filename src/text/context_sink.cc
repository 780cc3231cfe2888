/*
 * Turns a stream of hit and miss lines into groups of hits with their context. A miss is shown at
 * once while lines after a hit are due, and otherwise goes into a ring that the next hit empties
 * ahead of itself. Positions counted in handed_in_ tell whether two groups touch. A false return,
 * from here or from the inner sink, ends the search.
 */
#include "text/context_sink.h"

namespace jex {

bool ContextSink::wants_misses() const {
  return after_left_ > 0 || inner_.wants_misses();
}

int ContextSink::lines_before_hit() const {
  return modes_.context() ? modes_.before : -1;
}

void ContextSink::on_lines_passed() {
  // Whatever was kept is older than the lines passed over: the next hit's
  // group does not touch the last one shown.
  ++handed_in_;
  // One step of the count is gap enough: a hit at 1, lines passed at 2 and a hit at 3 give 3 > 1 +
  // 1, hence a separator.
  kept_ = 0;
  oldest_ = 0;
}

bool ContextSink::on_line(bool hit, char* line, int length, int64_t line_number,
                          int shown_from) {
  ++handed_in_;
  const bool bounded = modes_.max_count >= 0;
  if (bounded && hits_ >= modes_.max_count) {
    // Only the context of the last hit is still due.
    if (after_left_ <= 0) return false;
    --after_left_;
    // False comes with the last line due, so no further line is read.
    return show_context(line, length, line_number) && after_left_ > 0;
  }
  if (hit) {
    if (!show_hit(line, length, line_number, shown_from)) return false;
    ++hits_;
    after_left_ = modes_.after;
    return !bounded || hits_ < modes_.max_count || after_left_ > 0;
  }
  if (inner_.wants_misses() &&
      !inner_.on_line(false, line, length, line_number, shown_from)) {
    return false;
  }
  if (after_left_ > 0) {
    --after_left_;
    return show_context(line, length, line_number);
  }
  if (modes_.before > 0) keep(line, length, line_number);
  return true;
}

void ContextSink::keep(const char* line, int length, int64_t line_number) {
  // The ring grows to --before lines as they come, never beyond.
  if (before_.size() < static_cast<size_t>(modes_.before) &&
      kept_ == before_.size()) {
    before_.emplace_back();
  }
  // When the ring is full this is the oldest slot: with two kept and oldest_ 0, the third line
  // overwrites slot 0 and oldest_ becomes 1.
  Kept& slot = before_[(oldest_ + kept_) % before_.size()];
  slot.text.assign(line, static_cast<size_t>(length));
  slot.number = line_number;
  if (kept_ < before_.size()) {
    ++kept_;
  } else {
    oldest_ = (oldest_ + 1) % before_.size();
  }
}

bool ContextSink::show_context(char* line, int length, int64_t line_number) {
  last_shown_ = handed_in_;
  return inner_.on_context(line, length, line_number);
}

bool ContextSink::show_hit(char* line, int length, int64_t line_number,
                           int shown_from) {
  // The position of the earliest line about to be shown: a hit at 7 with one line kept starts at
  // 6, which does not touch a group that ended at 3.
  const int64_t first = handed_in_ - static_cast<int64_t>(kept_);
  if (modes_.context() && last_shown_ > 0 && first > last_shown_ + 1 &&
      !inner_.on_separator()) {
    return false;
  }
  for (size_t i = 0; i < kept_; ++i) {
    Kept& kept = before_[(oldest_ + i) % before_.size()];
    if (!inner_.on_context(kept.text.data(), static_cast<int>(kept.text.size()),
                           kept.number)) {
      return false;
    }
  }
  kept_ = 0;
  oldest_ = 0;
  last_shown_ = handed_in_;
  return inner_.on_line(true, line, length, line_number, shown_from);
}

}  // namespace jex
