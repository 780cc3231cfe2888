/*
 * Collects output in a fixed buffer and passes it to a descriptor or a string, adding carriage
 * returns in text mode. Formatted text goes through write, which fills the buffer; flush hands
 * that to write_raw, the one place that reaches the target. The first error sticks and close
 * reports it.
 */
#include "platform/out_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/formatted_text.h"

namespace jex {

OutStream::OutStream(int fd, bool owns_fd, bool text_mode)
    : fd_(fd), owns_fd_(owns_fd), text_mode_(text_mode) {}

OutStream::OutStream(std::string* sink, bool text_mode)
    : text_mode_(text_mode), sink_(sink) {}

// The result of close is lost here, so a caller that needs it must call close first.
OutStream::~OutStream() { close(); }

OutStream* OutStream::open_file(const std::string& native_path,
                                std::string* err) {
  if (native_path.empty()) {
    if (err) *err = "empty file name";
    return nullptr;
  }
  int fd = ::open(native_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  0666);
  if (fd < 0) {
    if (err) *err = strerror(errno);
    return nullptr;
  }
  return new OutStream(fd, true, true);
}

void OutStream::write_raw(const char* data, size_t size) {
  if (sink_ != nullptr) {
    sink_->append(data, size);
    return;
  }
  // Tested before the hook runs, and only for real output, so an empty write does not fail.
  if (refused_ != 0 && size > 0) {
    fail(refused_);
    return;
  }
  if (before_write_ && size > 0 && !failed_) before_write_();
  while (size > 0 && fd_ >= 0 && !failed_) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return;
    }
    // The system may accept only part of the data; the loop goes on with the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void OutStream::fail(int err) {
  if (failed_) return;
  // Set before the handler runs, so that whatever it writes to this stream is dropped.
  failed_ = true;
  error_ = err;
  used_ = 0;  // what is buffered can no longer go anywhere
  if (on_failure_) on_failure_(err);
}

void OutStream::flush() {
  if (used_ > 0) {
    write_raw(buffer_.get(), used_);
    used_ = 0;
  }
}

void OutStream::write(const char* data, size_t size) {
  while (size > 0) {
    // A line end needs two bytes. With 65534 of 65536 used, room is 1 and a newline fills the
    // buffer exactly; with 65535 used, it is flushed first.
    if (used_ + 2 > kBufferSize) flush();
    size_t room = kBufferSize - used_ - 1;  // keep one byte for '\r'
    size_t n = size < room ? size : room;
    if (!text_mode_) {
      memcpy(buffer_.get() + used_, data, n);
      used_ += n;
      data += n;
      size -= n;
      continue;
    }
    const void* nl = memchr(data, '\n', n);
    size_t take =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - data) : n;
    memcpy(buffer_.get() + used_, data, take);
    used_ += take;
    data += take;
    size -= take;
    if (nl) {
      buffer_[used_++] = '\r';
      buffer_[used_++] = '\n';
      ++data;
      --size;
    }
  }
  if (write_through_) flush();
}

void OutStream::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

void OutStream::vprintf(const char* format, va_list args) {
  const FormattedText text(format, args);
  write(text.data(), text.size());
}

bool OutStream::close() {
  flush();
  if (owns_fd_ && fd_ >= 0) {
    if (::close(fd_) != 0 && errno != EINTR) fail(errno);
    // A second close finds no descriptor and returns the same result.
    fd_ = -1;
    owns_fd_ = false;
  }
  return !failed_;
}

}  // namespace jex
