#ifndef JEX_PLATFORM_OUT_STREAM_H_
#define JEX_PLATFORM_OUT_STREAM_H_

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace jex {

// A buffered byte stream on a file descriptor: the listing stream, standard
// output, or a string in tests. In text mode every "\n" written goes out as
// "\r\n", as the listing file wants. Write errors are remembered, never
// thrown; after the first one nothing more is written. Nothing a caller
// writes can overrun anything.
class OutStream {
 public:
  // A stream on |fd| (not owned unless |owns_fd|).
  OutStream(int fd, bool owns_fd, bool text_mode);
  // A stream that appends to |sink|; for tests.
  explicit OutStream(std::string* sink, bool text_mode = false);
  ~OutStream();
  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  // Opens |native_path| for writing (created or emptied), in text mode.
  // Returns nullptr and fills |err| when it cannot.
  static OutStream* open_file(const std::string& native_path, std::string* err);

  void write(const char* data, size_t size);
  void write(const std::string& s) { write(s.data(), s.size()); }
  void put(char c) {
    if (c != '\n' && !write_through_ && used_ < kBufferSize) {
      buffer_[used_++] = c;
    } else {
      write(&c, 1);
    }
  }
  // Formats as printf does and writes the result.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void vprintf(const char* format, va_list args);

  // Writes out what is buffered.
  void flush();
  // Flushes and closes the descriptor when owned. Returns false when any
  // write or the close failed.
  bool close();

  // When set, every write is flushed at once (a terminal shared with the
  // console, so that the two keep the order in which they were written).
  void set_write_through(bool on) { write_through_ = on; }
  // Called before each write that reaches the descriptor (a progress line
  // on the same terminal is erased first); null: nothing.
  void before_write(std::function<void()> hook) {
    before_write_ = std::move(hook);
  }
  // Called once, with the errno value, when a write (or the close) first
  // fails. It may write to the console; writes to this stream are dropped
  // from then on.
  void on_failure(std::function<void(int err)> handler) {
    on_failure_ = std::move(handler);
  }
  // Makes the first write that reaches the descriptor fail with |err|, as
  // if the system had refused it (standard output that was closed at
  // start-up): a run with nothing to write never fails.
  void refuse_writes(int err) { refused_ = err; }
  bool failed() const { return failed_; }
  // The errno value of the first failure; 0 while none happened.
  int error() const { return error_; }
  int fd() const { return fd_; }

 private:
  void write_raw(const char* data, size_t size);
  void fail(int err);

  int fd_ = -1;
  bool owns_fd_ = false;
  bool text_mode_ = false;
  bool write_through_ = false;
  bool failed_ = false;
  int error_ = 0;
  int refused_ = 0;
  std::function<void(int)> on_failure_;
  std::function<void()> before_write_;
  std::string* sink_ = nullptr;
  size_t used_ = 0;
  // On the heap and never cleared: a short run touches only the pages it
  // writes.
  static constexpr size_t kBufferSize = size_t{1} << 16;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
};

}  // namespace jex

#endif  // JEX_PLATFORM_OUT_STREAM_H_
