#ifndef JEX_PLATFORM_DIR_CALLS_H_
#define JEX_PLATFORM_DIR_CALLS_H_

#include <sys/stat.h>

#include <cstddef>
#include <memory>

#include "base/read_file.h"

namespace jex {

// The system calls a directory walk makes, behind one small interface, so
// that tests can fail any of them: a directory that cannot be opened or
// read, an entry that vanishes between its listing and its facts, a
// listing that does not tell entry types, descriptors running out. The
// program uses posix_dir_calls(); every call may be made from any thread.
class DirCalls {
 public:
  virtual ~DirCalls() = default;

  // Opens the directory |name|, relative to the directory descriptor
  // |dir_fd| (AT_FDCWD: relative to the working directory), never following
  // a final symbolic link when |no_follow|. Returns the new descriptor
  // (close-on-exec) or -errno.
  virtual int open_directory(int dir_fd, const char* name, bool no_follow) = 0;
  // Reads the next batch of the listing of |fd| as getdents64 records into
  // |buffer|. Returns the bytes read, 0 at the end, or -errno.
  virtual long read_listing(int fd, char* buffer, size_t size) = 0;
  // The status of |name| in the directory |dir_fd|, or of |dir_fd| itself
  // when |name| is null. A final symbolic link is followed only when
  // |follow|. Returns 0 or an errno value.
  virtual int stat_at(int dir_fd, const char* name, struct stat* st,
                      bool follow) = 0;
  // Opens the regular file |name| of the directory |dir_fd| for reading,
  // as open_read_file_at does (following a final symbolic link only when
  // |follow|); null when it cannot, with errno set.
  virtual std::unique_ptr<ReadFile> open_file_at(int dir_fd, const char* name,
                                                 bool follow) = 0;
  // A new close-on-exec descriptor of |fd|, or -errno.
  virtual int copy_descriptor(int fd) = 0;
  virtual void close_descriptor(int fd) = 0;
  // Whether |native_path| is on a network file system, whose requests wait
  // on the network (see on_network_drive()).
  virtual bool network_drive(const char* native_path);
};

// The calls of the operating system.
DirCalls& posix_dir_calls();

}  // namespace jex

#endif  // JEX_PLATFORM_DIR_CALLS_H_
