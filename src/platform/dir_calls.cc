/*
 * Carries out the directory calls of a walk with the system's own and reports failures the way
 * DirCalls lays down. Calls that yield a descriptor or a byte count return a negated errno, which
 * no good result can equal, while stat_at returns the errno value itself. The one shared object
 * holds no state.
 */
#include "platform/dir_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/drive_class.h"
#include "platform/read_file.h"

namespace jex {
namespace {

class PosixDirCalls : public DirCalls {
 public:
  int open_directory(int dir_fd, const char* name, bool no_follow) override {
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (no_follow ? O_NOFOLLOW : 0);
    const int fd = ::openat(dir_fd, name, flags);
    return fd >= 0 ? fd : -errno;
  }

  long read_listing(int fd, char* buffer, size_t size) override {
    // Called by number, this fills the buffer with raw records; the syscall wrapper still returns
    // -1 and sets errno on failure.
    const long n = syscall(SYS_getdents64, fd, buffer, size);
    return n >= 0 ? n : -errno;
  }

  int stat_at(int dir_fd, const char* name, struct stat* st,
              bool follow) override {
    const int rc =
        name == nullptr
            ? ::fstat(dir_fd, st)
            : ::fstatat(dir_fd, name, st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : errno;
  }

  std::unique_ptr<ReadFile> open_file_at(int dir_fd, const char* name,
                                         bool follow) override {
    return open_read_file_at(dir_fd, name, follow);
  }

  int copy_descriptor(int fd) override {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return copy >= 0 ? copy : -errno;
  }

  void close_descriptor(int fd) override { ::close(fd); }
};

}  // namespace

bool DirCalls::network_drive(const char* native_path) {
  return on_network_drive(native_path);
}

DirCalls& posix_dir_calls() {
  // Built on the first call, so it is ready even for callers that run during static
  // initialization.
  static PosixDirCalls calls;
  return calls;
}

}  // namespace jex
