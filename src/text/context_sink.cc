#include "text/context_sink.h"

namespace jex {

bool ContextSink::wants_misses() const {
  return modes_.context() || inner_.wants_misses();
}

bool ContextSink::on_line(bool hit, char* line, int length, int64_t line_number,
                          int shown_from) {
  ++handed_in_;
  const bool bounded = modes_.max_count >= 0;
  if (bounded && hits_ >= modes_.max_count) {
    // Only the context of the last hit is still due.
    if (after_left_ <= 0) return false;
    --after_left_;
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
  if (modes_.before > 0) {
    if (static_cast<int64_t>(before_.size()) >= modes_.before) {
      before_.pop_front();
    }
    before_.push_back(
        Kept{std::string(line, static_cast<size_t>(length)), line_number});
  }
  return true;
}

bool ContextSink::show_context(char* line, int length, int64_t line_number) {
  last_shown_ = handed_in_;
  return inner_.on_context(line, length, line_number);
}

bool ContextSink::show_hit(char* line, int length, int64_t line_number,
                           int shown_from) {
  const int64_t first = handed_in_ - static_cast<int64_t>(before_.size());
  if (modes_.context() && last_shown_ > 0 && first > last_shown_ + 1 &&
      !inner_.on_separator()) {
    return false;
  }
  for (Kept& kept : before_) {
    if (!inner_.on_context(kept.text.data(), static_cast<int>(kept.text.size()),
                           kept.number)) {
      return false;
    }
  }
  before_.clear();
  last_shown_ = handed_in_;
  return inner_.on_line(true, line, length, line_number, shown_from);
}

}  // namespace jex
