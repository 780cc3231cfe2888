#include "platform/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace jex {
namespace {

// The most read of a file that shows size 0 (a file of /proc or /sys):
// some of them never end.
constexpr int64_t kUnsizedLimit = int64_t{1} << 20;

// A descriptor of a regular file, closed when the last reader of it goes.
struct OpenFile {
  OpenFile(int fd, const struct stat& st)
      : fd(fd), size(st.st_size), device(st.st_dev), inode(st.st_ino) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const int fd;
  const int64_t size;  // when opened
  const uint64_t device;
  const uint64_t inode;
};

// A reader of a regular file with a position of its own: every read says
// where it reads, so that readers sharing the descriptor never move each
// other.
class PosixReadFile : public ReadFile {
 public:
  explicit PosixReadFile(std::shared_ptr<const OpenFile> file)
      : file_(std::move(file)) {}

  int64_t read(void* buffer, size_t n) override {
    if (stopped_) return -1;
    const int64_t size = file_->size;
    // The read that would only report the end is saved.
    if (size > 0) {
      if (position_ >= size) return 0;
      if (static_cast<uint64_t>(size - position_) < n) {
        n = static_cast<size_t>(size - position_);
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
    int64_t base = 0;
    if (whence == SEEK_CUR) {
      base = position_;
    } else if (whence == SEEK_END) {
      struct stat st;
      if (fstat(file_->fd, &st) != 0) return false;
      base = st.st_size;
    } else if (whence != SEEK_SET) {
      return false;
    }
    if (offset > 0 && offset > INT64_MAX - base) return false;
    if (base + offset < 0) return false;
    position_ = base + offset;
    return true;
  }

  int64_t tell() const override { return position_; }

  int64_t size() const override { return file_->size; }

  std::unique_ptr<ReadFile> share() const override {
    return std::make_unique<PosixReadFile>(file_);
  }

  bool identity(uint64_t* device, uint64_t* inode) const override {
    *device = file_->device;
    *inode = file_->inode;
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
      ssize_t got = ::pread(file_->fd, buffer, n, position_);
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

  std::shared_ptr<const OpenFile> file_;
  int64_t position_ = 0;
  int error_ = 0;         // errno of the last read that failed
  bool stopped_ = false;  // every read fails from here on
};

bool PosixReadFile::find_hole(int64_t from, int64_t* start, int64_t* end) {
  const int64_t size = file_->size;
  if (stopped_ || size <= 0 || from >= size) return false;
  // The descriptor's own offset is no reader's position: it may move.
  const off_t hole = ::lseek(file_->fd, static_cast<off_t>(from), SEEK_HOLE);
  if (hole < 0 || hole >= size) return false;
  const off_t data = ::lseek(file_->fd, hole, SEEK_DATA);
  if (data < 0 && errno != ENXIO) return false;
  *start = hole;
  // No data after the hole (ENXIO): it runs to the end.
  *end = data < 0 || data > size ? size : data;
  return true;
}

// A file over its own copy of some bytes.
class MemoryReadFile : public ReadFile {
 public:
  MemoryReadFile(const void* data, size_t size)
      : bytes_(std::make_shared<const std::vector<char>>(
            static_cast<const char*>(data),
            static_cast<const char*>(data) + size)) {}
  explicit MemoryReadFile(std::shared_ptr<const std::vector<char>> bytes)
      : bytes_(std::move(bytes)) {}

  int64_t read(void* buffer, size_t n) override {
    int64_t size = static_cast<int64_t>(bytes_->size());
    if (position_ >= size) return 0;
    size_t count = static_cast<size_t>(size - position_);
    if (n < count) count = n;
    memcpy(buffer, bytes_->data() + position_, count);
    position_ += static_cast<int64_t>(count);
    return static_cast<int64_t>(count);
  }

  bool seek(int64_t offset, int whence) override {
    int64_t base = 0;
    if (whence == SEEK_CUR) {
      base = position_;
    } else if (whence == SEEK_END) {
      base = static_cast<int64_t>(bytes_->size());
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

  int64_t size() const override { return static_cast<int64_t>(bytes_->size()); }

  std::unique_ptr<ReadFile> share() const override {
    return std::make_unique<MemoryReadFile>(bytes_);
  }

 private:
  std::shared_ptr<const std::vector<char>> bytes_;
  int64_t position_ = 0;
};

// Takes a descriptor opened with O_NONBLOCK: keeps it only when it is a
// regular file. O_NONBLOCK changes nothing for the reads of a regular file,
// so it is left set.
std::unique_ptr<ReadFile> adopt_regular(int fd) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = 0;  // no failure: it names no file whose bytes could be read
    return nullptr;
  }
  return std::make_unique<PosixReadFile>(std::make_shared<OpenFile>(fd, st));
}

}  // namespace

std::unique_ptr<ReadFile> open_read_file(const std::string& native_path) {
  // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
  return adopt_regular(
      ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

std::unique_ptr<ReadFile> open_checked_file(const std::string& native_path,
                                            int* error) {
  struct stat st;
  if (stat(native_path.c_str(), &st) != 0) {
    *error = errno;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    return nullptr;
  }
  const int fd = ::open(native_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  // The name may have been given to another file since it was looked at.
  std::unique_ptr<ReadFile> file = adopt_regular(fd);
  *error = file ? 0 : kNotRegularFile;
  return file;
}

std::unique_ptr<ReadFile> open_read_file_at(int dir_fd, const char* name,
                                            bool follow) {
  return adopt_regular(
      ::openat(dir_fd, name,
               O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW)));
}

std::unique_ptr<ReadFile> memory_read_file(const void* data, size_t size) {
  return std::make_unique<MemoryReadFile>(data, size);
}

}  // namespace jex
