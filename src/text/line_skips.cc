// The skips of FileSearcher that leave lines around the candidates unread
// no more: the lines kept before a hit, and the lines --invert passes over.

#include <cstring>

#include "text/line_search.h"
#include "text/phrases.h"

namespace jex {

namespace {

// Whether a line feed's line holds a byte that makes it a line the reader
// hands out, whatever came before it (a zero byte may be passed over as
// part of a line end).
bool holds_text(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (data[i] != '\r' && data[i] != '\0') return true;
  }
  return false;
}

// Whether the reader hands out a line from |length| bytes that start a
// line: a line end alone is no line, and zero bytes after a carriage return
// go with the line end.
bool yields_line(const char* data, size_t length) {
  bool after_return = false;
  for (size_t i = 0; i < length; ++i) {
    switch (data[i]) {
      case '\n':
        after_return = false;
        break;
      case '\r':
        after_return = true;
        break;
      case '\0':
        if (!after_return) return true;
        break;
      default:
        return true;
    }
  }
  return false;
}

}  // namespace

size_t FileSearcher::first_candidate_kept(const char* data, size_t length,
                                          int before) {
  passed_line_ = false;
  const size_t hit = first_candidate(data, length);
  const char* candidate = data + hit;
  if (short_candidate_ == candidate && short_block_ == reader_.block_serial()) {
    return 0;  // still too few lines between here and the candidate
  }
  // The candidate's own line starts after the line feed before it; the
  // |before| lines ahead of it that surely are lines are read too.
  const void* feed = memrchr(data, '\n', hit);
  size_t stop =
      feed ? static_cast<size_t>(static_cast<const char*>(feed) - data) : 0;
  for (int kept = 0; feed != nullptr && kept < before;) {
    feed = memrchr(data, '\n', stop);
    if (feed == nullptr) break;
    const size_t previous =
        static_cast<size_t>(static_cast<const char*>(feed) - data);
    if (holds_text(data + previous + 1, stop - previous - 1)) ++kept;
    stop = previous;
  }
  if (feed == nullptr) {
    short_block_ = reader_.block_serial();
    short_candidate_ = candidate;
    return 0;
  }
  passed_line_ = yields_line(data, stop + 1);
  return stop + 1;
}

bool FileSearcher::inverted_skips() const {
  const SearchPlan& p = *plan_;
  return p.modes.invert && !p.regexp && !p.listed && !p.modes.word &&
         !p.phrase_1.empty() && p.phrase_2.empty() && spans_[0] > 0;
}

size_t FileSearcher::first_inverted_candidate(const char* data, size_t length) {
  const std::string& phrase = plan_->phrase_1;
  // The next carriage return of the block, looked for once per stretch of
  // lines without one.
  const uint64_t block = reader_.block_serial();
  if (return_block_ != block || next_return_ < data) {
    return_block_ = block;
    next_return_ = nullptr;
  }
  size_t from = 0;
  while (from < length) {
    const void* feed = memchr(data + from, '\n', length - from);
    if (feed == nullptr) return from;
    const size_t next =
        static_cast<size_t>(static_cast<const char*>(feed) - data) + 1;
    size_t end = next - 1;
    if (next_return_ == nullptr || next_return_ < data + from) {
      const void* r = memchr(data + from, '\r', length - from);
      next_return_ = r ? static_cast<const char*>(r) : data + length;
    }
    const size_t carriage_return = static_cast<size_t>(next_return_ - data);
    // Only a whole line that the reader hands out as it is, with the
    // phrase in it, is passed over: no carriage return cuts it but one
    // right before its line feed, and it is no long line's piece.
    if (carriage_return + 1 == end) {
      --end;
    } else if (carriage_return < end) {
      return from;
    }
    const size_t size = end - from;
    if (size >= static_cast<size_t>(kLineCapacity)) return from;
    const bool holds =
        case_sensitive_ && phrase.size() == 1
            ? memchr(data + from, phrase[0], size) != nullptr
            : (case_sensitive_
                   ? find_phrase_exact(data + from, static_cast<int>(size),
                                       phrase.c_str())
                   : find_phrase_nocase(data + from, static_cast<int>(size),
                                        phrase.c_str())) >= 0;
    if (!holds) return from;
    from = next;
  }
  return from;
}

}  // namespace jex
