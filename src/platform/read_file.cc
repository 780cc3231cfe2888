#include "platform/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace jex {
namespace {

// The most read of a file that shows size 0 (a file of /proc or /sys):
// some of them never end.
constexpr int64_t kUnsizedLimit = int64_t{1} << 20;

// A regular file on a descriptor that this object owns.
class PosixReadFile : public ReadFile {
 public:
  PosixReadFile(int fd, const struct stat& st)
      : fd_(fd), size_(st.st_size), device_(st.st_dev), inode_(st.st_ino) {}
  ~PosixReadFile() override { ::close(fd_); }

  int64_t read(void* buffer, size_t n) override {
    if (stopped_) return -1;
    // The read that would only report the end is saved.
    if (size_ > 0) {
      if (position_ >= size_) return 0;
      if (static_cast<uint64_t>(size_ - position_) < n) {
        n = static_cast<size_t>(size_ - position_);
      }
    } else if (position_ >= kUnsizedLimit) {
      return read_past_limit();
    } else if (static_cast<uint64_t>(kUnsizedLimit - position_) < n) {
      n = static_cast<size_t>(kUnsizedLimit - position_);
    }
    return read_some(buffer, n);
  }

  int error() const override { return error_; }

  bool seek(int64_t offset, int whence) override {
    off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
    if (result < 0) return false;  // lseek leaves the position on failure
    position_ = result;
    return true;
  }

  int64_t tell() const override { return position_; }

  int64_t size() const override { return size_; }

  bool identity(uint64_t* device, uint64_t* inode) const override {
    *device = device_;
    *inode = inode_;
    return true;
  }

  bool find_hole(int64_t from, int64_t* start, int64_t* end) override;

 private:
  void stop(int err) {
    error_ = err;
    stopped_ = true;
  }

  int64_t read_some(void* buffer, size_t n) {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) {
        position_ += got;
        return got;
      }
      if (errno != EINTR) {
        error_ = errno;
        return -1;
      }
    }
  }

  // A file that showed size 0 and has more than the limit holds: reading
  // on fails. Some such files take only reads of whole records (pagemap's
  // of 8 bytes): a page is asked for.
  int64_t read_past_limit() {
    char page[4096];
    const int64_t got = read_some(page, sizeof page);
    if (got <= 0) return got;
    position_ -= got;
    stop(EFBIG);
    return -1;
  }

  int fd_;
  int64_t size_;  // when opened
  uint64_t device_;
  uint64_t inode_;
  int64_t position_ = 0;
  int error_ = 0;         // errno of the last read that failed
  bool stopped_ = false;  // every read fails from here on
};

bool PosixReadFile::find_hole(int64_t from, int64_t* start, int64_t* end) {
  if (stopped_ || size_ <= 0 || from >= size_) return false;
  const off_t hole = ::lseek(fd_, static_cast<off_t>(from), SEEK_HOLE);
  if (hole < 0) return false;  // the position stays
  bool found = hole < size_;
  if (found) {
    const off_t data = ::lseek(fd_, hole, SEEK_DATA);
    *start = hole;
    // No data after the hole (ENXIO): it runs to the end.
    *end = data < 0 || data > size_ ? size_ : data;
    found = data >= 0 || errno == ENXIO;
  }
  if (::lseek(fd_, static_cast<off_t>(position_), SEEK_SET) < 0) {
    stop(errno);  // where the reads would go on is lost
    return false;
  }
  return found;
}

// A file over its own copy of some bytes.
class MemoryReadFile : public ReadFile {
 public:
  MemoryReadFile(const void* data, size_t size)
      : bytes_(static_cast<const char*>(data),
               static_cast<const char*>(data) + size) {}

  int64_t read(void* buffer, size_t n) override {
    int64_t size = static_cast<int64_t>(bytes_.size());
    if (position_ >= size) return 0;
    size_t count = static_cast<size_t>(size - position_);
    if (n < count) count = n;
    memcpy(buffer, bytes_.data() + position_, count);
    position_ += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
  }

  bool seek(int64_t offset, int whence) override {
    int64_t base = 0;
    if (whence == SEEK_CUR) {
      base = position_;
    } else if (whence == SEEK_END) {
      base = static_cast<int64_t>(bytes_.size());
    } else if (whence != SEEK_SET) {
      return false;
    }
    // base is never negative, so only a positive offset can overflow.
    if (offset > 0 && offset > INT64_MAX - base) return false;
    int64_t target = base + offset;
    if (target < 0) return false;
    position_ = target;
    return true;
  }

  int64_t tell() const override { return position_; }

  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::vector<char> bytes_;
  int64_t position_ = 0;
};

// Takes a descriptor opened with O_NONBLOCK: keeps it only when it is a
// regular file. O_NONBLOCK changes nothing for the reads of a regular file,
// so it is left set.
std::unique_ptr<ReadFile> adopt_regular(int fd) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixReadFile>(fd, st);
}

}  // namespace

std::unique_ptr<ReadFile> open_read_file(const std::string& native_path) {
  // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
  return adopt_regular(
      ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

std::unique_ptr<ReadFile> open_read_file_at(int dir_fd, const char* name) {
  return adopt_regular(
      ::openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
}

std::unique_ptr<ReadFile> memory_read_file(const void* data, size_t size) {
  return std::make_unique<MemoryReadFile>(data, size);
}

}  // namespace jex
