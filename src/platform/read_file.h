#ifndef JEX_PLATFORM_READ_FILE_H_
#define JEX_PLATFORM_READ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jex {

// A file opened for reading in binary mode: an archive or a file whose text
// is searched. The POSIX implementation reads a regular file; the memory
// implementation serves tests and fuzzing.
class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to |n| bytes into |buffer|. Returns the count read, 0 at the
  // end of the file, -1 on an error.
  virtual int64_t read(void* buffer, size_t n) = 0;
  // Moves the position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END).
  // Returns false, and leaves the position, when the result would be
  // negative or the seek fails. A position past the end is allowed.
  virtual bool seek(int64_t offset, int whence) = 0;
  // The current position.
  virtual int64_t tell() const = 0;
  // The size of the file when it was opened; -1 when not known.
  virtual int64_t size() const { return -1; }
  // Device and inode of the open file, taken when it was opened; false for
  // a file that has none.
  virtual bool identity(uint64_t* device, uint64_t* inode) const {
    (void)device;
    (void)inode;
    return false;
  }
};

// Reads from |file| until |n| bytes are in |buffer| or the file ends (or a
// read fails). Returns the count read.
size_t read_fully(ReadFile* file, void* buffer, size_t n);

// Opens |native_path| for reading. Only regular files open: a directory, a
// device, a FIFO or a socket gives nullptr, and opening never blocks.
// Symbolic links are followed here (the file is named by the user's path).
// The file is read up to the size it had when it opened: once the position
// reaches that size, read gives 0 without asking the system again (a file
// that showed size 0 is read until the system reports its end).
std::unique_ptr<ReadFile> open_read_file(const std::string& native_path);

// Opens |name| relative to the directory descriptor |dir_fd|, with the same
// rules as open_read_file, but without following a final symbolic link.
std::unique_ptr<ReadFile> open_read_file_at(int dir_fd, const char* name);

// A file over a copy of |size| bytes at |data|.
std::unique_ptr<ReadFile> memory_read_file(const void* data, size_t size);

}  // namespace jex

#endif  // JEX_PLATFORM_READ_FILE_H_
