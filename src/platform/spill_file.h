#ifndef JEX_PLATFORM_SPILL_FILE_H_
#define JEX_PLATFORM_SPILL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jex {

// A temporary file without a name, for data that has to wait and may be
// too large to keep in memory. It is made in the directory $TMPDIR names,
// else /tmp; no other process can open it, and its space goes back when it
// is closed, however the program ends.
class SpillFile {
 public:
  // A new, empty file; null, with the reason in |*err|, when none can be
  // made.
  static std::unique_ptr<SpillFile> create(std::string* err);

  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Writes |n| bytes at |offset|; false when not all of them could be
  // written (the disk is full).
  bool write_at(int64_t offset, const void* data, size_t n);
  // Reads |n| bytes at |offset|; false when not all of them are there.
  bool read_at(int64_t offset, void* data, size_t n) const;
  // Gives back the space of everything written.
  void clear();
  // The file's descriptor, for a child process to write to; it stays this
  // object's.
  int fd() const { return fd_; }

 private:
  explicit SpillFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace jex

#endif  // JEX_PLATFORM_SPILL_FILE_H_
