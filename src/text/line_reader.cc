#include "text/line_reader.h"

#include <algorithm>
#include <cstring>

namespace jex {

namespace {
constexpr int kEndOfStream = -1;
constexpr int kBufferFull = -2;
}  // namespace

LineReader::LineReader() : block_(new char[kBlockSize]) {}

void LineReader::attach(ReadFile* file) {
  file_ = file;
  pos_ = end_ = 0;
  stream_done_ = false;
  next_line_feed_ = next_carriage_return_ = kUnknown;
}

bool LineReader::ensure_data() {
  if (pos_ < end_) return true;
  if (stream_done_ || file_ == nullptr) return false;
  int64_t n = file_->read(block_.get(), kBlockSize);
  pos_ = end_ = 0;
  next_line_feed_ = next_carriage_return_ = kUnknown;
  if (n <= 0) {  // an error ends the stream like its end does
    stream_done_ = true;
    return false;
  }
  end_ = static_cast<size_t>(n);
  return true;
}

int LineReader::next_byte() {
  if (!ensure_data()) return kEndOfStream;
  return static_cast<unsigned char>(block_[pos_++]);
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
  for (;;) {
    if (!ensure_data()) return kEndOfStream;
    if (*stored == capacity) return kBufferFull;
    size_t room = static_cast<size_t>(capacity - *stored);
    size_t limit = pos_ + std::min(end_ - pos_, room);
    size_t stop = std::min(next_in_block('\n', &next_line_feed_),
                           next_in_block('\r', &next_carriage_return_));
    size_t take = std::min(stop, limit) - pos_;
    memcpy(buffer + *stored, block_.get() + pos_, take);
    *stored += static_cast<int>(take);
    pos_ += take;
    if (stop < limit) return static_cast<unsigned char>(block_[pos_++]);
  }
}

void LineReader::skip_after_carriage_return(int* line_number) {
  for (;;) {
    int c = next_byte();
    if (c == kEndOfStream) return;  // noticed by the next call
    if (c == '\r' || c == 0) continue;
    if (c == '\n') {
      ++*line_number;
    } else {
      --pos_;  // push back: the first byte of the next line
    }
    return;
  }
}

void LineReader::finish_full_line(int* line_number) {
  // copy_line made sure that a byte follows the full buffer.
  int c = next_byte();
  if (c == '\n') {
    ++*line_number;
  } else if (c == '\r' || c == 0) {
    skip_after_carriage_return(line_number);
  } else {
    --pos_;
  }
}

int LineReader::read_text_line(char* buffer, int capacity, int* line_number) {
  if (capacity == 0) {
    at_end_ = false;
    return 0;
  }
  for (;;) {
    if (at_end_) return -1;
    int stored = 0;
    int ended_by = copy_line(buffer, capacity, &stored);
    buffer[stored] = '\0';
    if (ended_by == kEndOfStream) {
      at_end_ = true;
    } else if (ended_by == kBufferFull) {
      finish_full_line(line_number);
    } else if (ended_by == '\n') {
      ++*line_number;
    } else {
      skip_after_carriage_return(line_number);
    }
    if (stored > 0) return stored;
  }
}

void LineReader::skip_through_last_line_feed(size_t cutoff, int* line_number) {
  const char* start = block_.get() + pos_;
  const void* last = memrchr(start, '\n', std::min(cutoff, end_ - pos_));
  if (last == nullptr) return;
  const char* stop = static_cast<const char*>(last) + 1;
  int count = 0;
  for (const char* p = start; p < stop; ++p) {
    p = static_cast<const char*>(
        memchr(p, '\n', static_cast<size_t>(stop - p)));
    ++count;
  }
  *line_number += count;
  pos_ = static_cast<size_t>(stop - block_.get());
}

}  // namespace jex
