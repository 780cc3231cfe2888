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

bool SpillFile::write_at(int64_t offset, const void* data, size_t n) {
  const char* from = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = pwrite(fd_, from, n, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    offset += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

bool SpillFile::read_at(int64_t offset, void* data, size_t n) const {
  char* to = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = pread(fd_, to, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    offset += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

void SpillFile::clear() {
  // A file that keeps its size is still read right: only what was written
  // since is read back.
  (void)ftruncate(fd_, 0);
}

}  // namespace jex
