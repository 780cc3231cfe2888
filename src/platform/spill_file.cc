#include "platform/spill_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace jex {

namespace {

std::string spill_directory() {
  const char* tmp = getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// A file made by name and unlinked at once, where the file system cannot
// make one without a name.
int named_then_unlinked(const std::string& dir) {
  std::string path = dir + "/jex-spill-XXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

}  // namespace

std::unique_ptr<SpillFile> SpillFile::create(std::string* err) {
  const std::string dir = spill_directory();
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
  if (fd < 0 && errno != EMFILE && errno != ENFILE) {
    fd = named_then_unlinked(dir);
  }
  if (fd < 0) {
    if (err != nullptr) {
      *err = "Cannot make a temporary file in " + dir + ": " + strerror(errno);
    }
    return nullptr;
  }
  return std::unique_ptr<SpillFile>(new SpillFile(fd));
}

SpillFile::~SpillFile() { close(fd_); }

namespace {

// Calls |call| (pread or pwrite, bound to the descriptor) until all |n|
// bytes at |bytes| are moved at |offset|; false when that cannot be done.
template <typename Byte, typename Call>
bool move_all(Call call, Byte* bytes, size_t n, int64_t offset) {
  while (n > 0) {
    const ssize_t moved = call(bytes, n, static_cast<off_t>(offset));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    bytes += moved;
    offset += moved;
    n -= static_cast<size_t>(moved);
  }
  return true;
}

}  // namespace

bool SpillFile::write_at(int64_t offset, const void* data, size_t n) {
  return move_all([this](const char* from, size_t k,
                         off_t at) { return pwrite(fd_, from, k, at); },
                  static_cast<const char*>(data), n, offset);
}

bool SpillFile::read_at(int64_t offset, void* data, size_t n) const {
  return move_all(
      [this](char* to, size_t k, off_t at) { return pread(fd_, to, k, at); },
      static_cast<char*>(data), n, offset);
}

void SpillFile::clear() {
  // A file that keeps its size is still read right: only what was written
  // since is read back.
  (void)ftruncate(fd_, 0);
}

}  // namespace jex
