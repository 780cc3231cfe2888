#ifndef JEX_BASE_READ_FILE_H_
#define JEX_BASE_READ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace jex {

// A file opened for reading in binary mode: an archive, a file whose text
// is searched, or the decoded content of an archive member. The POSIX and
// memory forms live in the platform layer; decoding streams in the archive
// layer.
class ReadFile {
 public:
  virtual ~ReadFile() = default;
  // Reads up to |n| bytes into |buffer|. Returns the count read, 0 at the
  // end of the file, -1 on an error (error() then tells which).
  virtual int64_t read(void* buffer, size_t n) = 0;
  // The errno value of the last read that failed, 0 when none did.
  virtual int error() const { return 0; }
  // Moves the position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END).
  // Returns false, and leaves the position, when the result would be
  // negative or the seek fails. A position past the end is allowed.
  virtual bool seek(int64_t offset, int whence) = 0;
  // The current position.
  virtual int64_t tell() const = 0;
  // The size of the file when it was opened; -1 when not known.
  virtual int64_t size() const { return -1; }
  // Another reader of the same open file, with a position of its own that
  // starts at 0, which keeps the file open for as long as it lives: no new
  // descriptor, and no second lookup of a name that may have changed
  // meanwhile. Null for a file that cannot be shared.
  virtual std::unique_ptr<ReadFile> share() const { return nullptr; }
  // Device and inode of the open file, taken when it was opened; false for
  // a file that has none.
  virtual bool identity(uint64_t* device, uint64_t* inode) const {
    (void)device;
    (void)inode;
    return false;
  }
  // The first hole of the file at or after |from| (or the rest of the one
  // |from| is in): bytes that the system stores as nothing and reads as
  // zeros. Sets [*start, *end), *start >= |from|, and returns true; false
  // when there is none before the end, or the file cannot tell. The
  // position stays.
  virtual bool find_hole(int64_t from, int64_t* start, int64_t* end) {
    (void)from;
    (void)start;
    (void)end;
    return false;
  }
};

// A file read through another, which it does not own: every call is
// passed on.
class ForwardingReadFile : public ReadFile {
 public:
  explicit ForwardingReadFile(ReadFile* target) : target_(target) {}
  int64_t read(void* buffer, size_t n) override {
    return target_->read(buffer, n);
  }
  int error() const override { return target_->error(); }
  bool seek(int64_t offset, int whence) override {
    return target_->seek(offset, whence);
  }
  int64_t tell() const override { return target_->tell(); }
  int64_t size() const override { return target_->size(); }
  bool identity(uint64_t* device, uint64_t* inode) const override {
    return target_->identity(device, inode);
  }
  bool find_hole(int64_t from, int64_t* start, int64_t* end) override {
    return target_->find_hole(from, start, end);
  }

 private:
  ReadFile* target_;
};

// Reads from |file| until |n| bytes are in |buffer| or the file ends (or a
// read fails). Returns the count read.
size_t read_fully(ReadFile* file, void* buffer, size_t n);

// Appends what is left of |file| to |text|. Returns 0 at the file's end,
// else the errno value of the read that failed (EIO when the file does not
// tell).
int read_to_end(ReadFile* file, std::string* text);

}  // namespace jex

#endif  // JEX_BASE_READ_FILE_H_
