#include "text/line_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "console/console.h"
#include "console/progress_line.h"

namespace jex {

namespace {
constexpr int kEndOfStream = -1;
constexpr int kBufferFull = -2;

// A long file keeps the progress line going: a look at the clock per
// block read.
void look_at_progress() {
  if (ProgressLine* progress = console_progress()) progress->look();
}
}  // namespace

// Offset of the first carriage return or line feed in |length| bytes at
// |data|, or |length| when there is none.
size_t find_line_end_byte(const char* data, size_t length) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i line_feeds = _mm_set1_epi8('\n');
  const __m128i returns = _mm_set1_epi8('\r');
  for (; i + 16 <= length; i += 16) {
    const __m128i x =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(x, line_feeds), _mm_cmpeq_epi8(x, returns))));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < length; ++i) {
    if (data[i] == '\n' || data[i] == '\r') return i;
  }
  return length;
}

// Follows the rest of a cut-off line, fed in spans of bytes, to the byte
// that ends it, with the reader's own rules: a line feed; a carriage
// return; or a zero byte where a full piece ends, which acts as a carriage
// return. After a carriage return, carriage returns and zero bytes are
// passed over up to a line feed or any other byte. Line ends are looked
// for many bytes at a time, and zero bytes only where pieces end.
class LineEndScanner {
 public:
  // The first byte fed starts a piece of |capacity| bytes.
  explicit LineEndScanner(int capacity)
      : capacity_(static_cast<size_t>(capacity)), next_boundary_(capacity_) {}

  // Returns true once the end is found.
  bool feed(const char* data, size_t length) {
    size_t i = 0;
    while (i < length) {
      if (after_carriage_return_) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\r' || c == 0) {
          ++i;
          continue;
        }
        return finish(c == '\n');
      }
      // The line end is looked for up to the next piece boundary, where a
      // zero byte would end the line too.
      const size_t span = std::min(length - i, next_boundary_ - fed_);
      const size_t end = find_line_end_byte(data + i, span);
      if (end < span) {
        fed_ += end + 1;
        if (data[i + end] == '\n') return finish(true);
        after_carriage_return_ = true;
        i += end + 1;
        continue;
      }
      fed_ += span;
      i += span;
      if (fed_ == next_boundary_ && i < length) {
        // The byte that starts a piece.
        const char c = data[i++];
        ++fed_;
        next_boundary_ += capacity_;
        if (c == '\n') return finish(true);
        if (c == '\r' || c == 0) after_carriage_return_ = true;
      }
    }
    return false;
  }

  // Whether the end found holds a line feed; false when the stream ended
  // first.
  bool line_feed() const { return line_feed_; }

 private:
  bool finish(bool line_feed) {
    line_feed_ = line_feed;
    return true;
  }

  size_t capacity_;
  size_t fed_ = 0;        // bytes fed so far
  size_t next_boundary_;  // where the next piece starts, counted as fed_
  bool after_carriage_return_ = false;
  bool line_feed_ = false;
};

LineReader::LineReader() = default;

void LineReader::attach(ReadFile* file) {
  // The block is made for the first file: a run that searches no text
  // never needs it.
  if (!block_) block_.reset(new char[kBlockSize]);
  file_ = file;
  pos_ = end_ = 0;
  read_total_ = 0;
  ++block_serial_;
  stream_done_ = false;
  next_line_feed_ = next_carriage_return_ = last_line_feed_ = kUnknown;
  no_carriage_return_before_ = 0;
  next_starts_line_ = true;
  forget_line_end();
}

bool LineReader::read_more() {
  if (stream_done_ || file_ == nullptr) return false;
  // Every read takes a whole block, as a plain read does, so that a read
  // error is met where it would be.
  if (capacity_ - end_ < kBlockSize) {
    const size_t unread = end_ - pos_;
    if (capacity_ - unread < kBlockSize) {
      if (capacity_ >= kLongestBlock) return false;
      const size_t grown = std::min(capacity_ * 2, kLongestBlock);
      std::unique_ptr<char[]> larger(new char[grown]);
      memcpy(larger.get(), block_.get() + pos_, unread);
      block_ = std::move(larger);
      capacity_ = grown;
    } else {
      memmove(block_.get(), block_.get() + pos_, unread);
    }
    pos_ = 0;
    end_ = unread;
    no_carriage_return_before_ = 0;
  }
  // "None before the end" no longer holds once more bytes are behind it.
  next_line_feed_ = next_carriage_return_ = last_line_feed_ = kUnknown;
  ++block_serial_;
  look_at_progress();
  const int64_t n = file_->read(block_.get() + end_, kBlockSize);
  if (n <= 0) {
    stream_done_ = true;
    return false;
  }
  end_ += static_cast<size_t>(n);
  read_total_ += n;
  return true;
}

size_t LineReader::rest_of_line(size_t want, const char** data) {
  *data = block_.get() + pos_;
  if (!piece_cut_) return 0;
  for (;;) {
    const size_t held = std::min(want, end_ - pos_);
    const size_t found = find_line_end_byte(block_.get() + pos_, held);
    if (found < held || held == want || !read_more()) {
      *data = block_.get() + pos_;
      return found;
    }
  }
}

void LineReader::forget_line_end() {
  piece_cut_ = false;
  line_goes_on_ = false;
  line_feed_counted_ = false;
  line_end_unknown_ = false;
}

bool LineReader::ensure_data() {
  if (pos_ < end_) return true;
  if (stream_done_ || file_ == nullptr) return false;
  look_at_progress();
  int64_t n = file_->read(block_.get(), kBlockSize);
  pos_ = end_ = 0;
  ++block_serial_;
  next_line_feed_ = next_carriage_return_ = last_line_feed_ = kUnknown;
  no_carriage_return_before_ = 0;
  if (n <= 0) {  // an error ends the stream like its end does
    stream_done_ = true;
    return false;
  }
  end_ = static_cast<size_t>(n);
  read_total_ += n;
  return true;
}

size_t LineReader::first_block(const char** data) {
  ensure_data();
  *data = block_.get() + pos_;
  return end_ - pos_;
}

int LineReader::next_byte() {
  if (!ensure_data()) return kEndOfStream;
  return static_cast<unsigned char>(block_[pos_++]);
}

size_t LineReader::next_carriage_return_before(size_t bound) {
  if (next_carriage_return_ != kUnknown && next_carriage_return_ >= pos_) {
    return next_carriage_return_;
  }
  const size_t from = std::max(pos_, no_carriage_return_before_);
  if (from < bound) {
    const void* p = memchr(block_.get() + from, '\r', bound - from);
    if (p != nullptr) {
      next_carriage_return_ =
          static_cast<size_t>(static_cast<const char*>(p) - block_.get());
      return next_carriage_return_;
    }
  }
  no_carriage_return_before_ = std::max(no_carriage_return_before_, bound);
  return bound;
}

size_t LineReader::next_in_block(char c, size_t* cache) {
  if (*cache == kUnknown || *cache < pos_) {
    const void* p = memchr(block_.get() + pos_, c, end_ - pos_);
    *cache = p ? static_cast<size_t>(static_cast<const char*>(p) - block_.get())
               : end_;
  }
  return *cache;
}

int LineReader::copy_line(char* buffer, int capacity, int* stored) {
  line_serial_ = static_cast<uint64_t>(-1);
  for (;;) {
    if (!ensure_data()) return kEndOfStream;
    if (*stored == 0) {
      line_offset_ = offset_of(pos_);
      if (next_starts_line_) line_begin_offset_ = line_offset_;
      line_start_ = pos_;
      line_serial_ = block_serial_;
    } else if (line_serial_ != block_serial_) {
      line_serial_ = static_cast<uint64_t>(-1);  // the line spans two blocks
    }
    if (*stored == capacity) return kBufferFull;
    size_t room = static_cast<size_t>(capacity - *stored);
    size_t limit = pos_ + std::min(end_ - pos_, room);
    // A carriage return matters only before the line feed: text with line
    // feeds alone is never scanned for one beyond the line at hand.
    const size_t line_feed = next_in_block('\n', &next_line_feed_);
    size_t stop = std::min(line_feed, next_carriage_return_before(line_feed));
    size_t take = std::min(stop, limit) - pos_;
    memcpy(buffer + *stored, block_.get() + pos_, take);
    *stored += static_cast<int>(take);
    pos_ += take;
    if (stop < limit) return static_cast<unsigned char>(block_[pos_++]);
  }
}

void LineReader::skip_after_carriage_return(int64_t* line_number) {
  for (;;) {
    int c = next_byte();
    if (c == kEndOfStream) return;  // noticed by the next call
    if (c == '\r' || c == 0) continue;
    if (c == '\n') {
      count_line_feed(line_number);
    } else {
      --pos_;  // push back: the first byte of the next line
    }
    return;
  }
}

bool LineReader::finish_full_line(int64_t* line_number) {
  // copy_line made sure that a byte follows the full buffer.
  int c = next_byte();
  if (c == '\n') {
    count_line_feed(line_number);
  } else if (c == '\r' || c == 0) {
    skip_after_carriage_return(line_number);
  } else {
    --pos_;
    return true;
  }
  return false;
}

void LineReader::count_line_feed(int64_t* line_number) {
  ended_by_line_feed_ = true;
  if (line_feed_counted_) {
    line_feed_counted_ = false;
  } else {
    ++*line_number;
  }
}

void LineReader::count_line_end_ahead(int64_t* line_number) {
  if (look_ahead_) settle_line_number(line_number);
}

void LineReader::settle_line_number(int64_t* line_number) {
  if (!piece_cut_ || line_goes_on_) return;  // looked ahead already
  line_goes_on_ = true;
  const LineEnd end = line_end_ahead(piece_capacity_);
  line_end_unknown_ = end == LineEnd::kUnknown;
  if (end == LineEnd::kLineFeed) {
    ++*line_number;
    line_feed_counted_ = true;
  }
}

LineReader::LineEnd LineReader::line_end_ahead(int capacity) {
  LineEndScanner scanner(capacity);
  size_t scanned = 0;  // bytes from pos_ fed to the scanner
  auto end_found = [&scanner] {
    return scanner.line_feed() ? LineEnd::kLineFeed : LineEnd::kOther;
  };
  for (;;) {
    if (scanner.feed(block_.get() + pos_ + scanned, end_ - pos_ - scanned)) {
      return end_found();
    }
    scanned = end_ - pos_;
    if (!read_more()) break;
  }
  if (stream_done_) return LineEnd::kOther;  // the line ends with the stream
  return scan_beyond_block(&scanner) ? end_found() : LineEnd::kUnknown;
}

bool LineReader::scan_beyond_block(LineEndScanner* scanner) {
  // Only a file that can come back to where it stands is read ahead.
  const int64_t resume = file_->tell();
  if (resume < 0 || !file_->seek(resume, SEEK_SET)) return false;
  if (!ahead_) ahead_.reset(new char[kBlockSize]);  // the block stays whole
  bool found = false;
  for (;;) {
    int64_t n = file_->read(ahead_.get(), kBlockSize);
    if (n <= 0) {
      found = n == 0;  // the stream ends the line; an error tells nothing
      break;
    }
    if (scanner->feed(ahead_.get(), static_cast<size_t>(n))) {
      found = true;
      break;
    }
  }
  // Where the file stands is unknown now: end it after the block, as a
  // read error would.
  if (!file_->seek(resume, SEEK_SET)) stream_done_ = true;
  return found;
}

int LineReader::read_text_line(char* buffer, int capacity,
                               int64_t* line_number) {
  if (capacity == 0) {
    at_end_ = false;
    forget_line_end();
    return 0;
  }
  for (;;) {
    if (at_end_) return -1;
    int stored = 0;
    ended_by_line_feed_ = false;
    int ended_by = copy_line(buffer, capacity, &stored);
    buffer[stored] = '\0';
    bool goes_on = false;
    if (ended_by == kEndOfStream) {
      at_end_ = true;
    } else if (ended_by == kBufferFull) {
      goes_on = finish_full_line(line_number);
    } else if (ended_by == '\n') {
      count_line_feed(line_number);
    } else {
      skip_after_carriage_return(line_number);
    }
    piece_cut_ = goes_on;
    next_starts_line_ = !goes_on;
    line_end_offset_ = offset_of(pos_);
    if (goes_on) {
      piece_capacity_ = capacity;
      count_line_end_ahead(line_number);
    } else {
      forget_line_end();
    }
    if (stored > 0) return stored;
  }
}

int64_t count_line_feeds(const char* data, size_t length) {
  int64_t count = 0;
  size_t i = 0;
#ifdef __SSE2__
  // Sixteen bytes at a time: each line feed subtracts -1 from its byte of
  // |sums|, which is added up before any byte can overflow.
  const __m128i line_feeds = _mm_set1_epi8('\n');
  while (i + 16 <= length) {
    __m128i sums = _mm_setzero_si128();
    for (int rounds = 0; rounds < 255 && i + 16 <= length; ++rounds, i += 16) {
      const __m128i x =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(x, line_feeds));
    }
    const __m128i total = _mm_sad_epu8(sums, _mm_setzero_si128());
    count +=
        _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_srli_si128(total, 8));
  }
#endif
  for (; i < length; ++i) count += data[i] == '\n';
  return count;
}

void LineReader::skip_through_last_line_feed(size_t cutoff,
                                             int64_t* line_number) {
  const char* start = block_.get() + pos_;
  const size_t bound = pos_ + std::min(cutoff, end_ - pos_);
  // The block's last line feed is looked for once: the skips between the
  // pieces of a long line would otherwise scan the rest of it each time.
  if (last_line_feed_ == kUnknown) {
    const void* p = memrchr(block_.get(), '\n', end_);
    last_line_feed_ =
        p ? static_cast<size_t>(static_cast<const char*>(p) - block_.get())
          : end_;
  }
  size_t last;
  if (last_line_feed_ != end_ && last_line_feed_ < bound) {
    last = last_line_feed_;
  } else if (last_line_feed_ == end_ || last_line_feed_ < pos_) {
    return;  // no line feed in the rest of the block
  } else {
    const void* p = memrchr(start, '\n', bound - pos_);
    if (p == nullptr) return;
    last = static_cast<size_t>(static_cast<const char*>(p) - block_.get());
  }
  if (last < pos_) return;
  const char* stop = block_.get() + last + 1;
  if (line_number != nullptr) {
    int64_t count = count_line_feeds(start, static_cast<size_t>(stop - start));
    // The first line feed skipped ends the current line, which may have
    // been counted already for its earlier pieces.
    if (line_feed_counted_) --count;
    *line_number += count;
  }
  forget_line_end();
  pos_ = static_cast<size_t>(stop - block_.get());
  next_starts_line_ = true;
}

}  // namespace jex
