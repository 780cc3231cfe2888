#ifndef JEX_PLATFORM_READ_FILE_H_
#define JEX_PLATFORM_READ_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/read_file.h"

namespace jex {

// Opens |native_path| for reading. Only regular files open: a directory, a
// device, a FIFO or a socket gives nullptr with errno 0, and opening never
// blocks; a failure gives nullptr with errno set.
// Symbolic links are followed here (the file is named by the user's path).
// The file is read up to the size it had when it opened: once the position
// reaches that size, read gives 0 without asking the system again. A file
// that showed size 0 (as those of /proc and /sys do) is read until the
// system reports its end, but for at most 1 MiB: when it holds more, the
// read after that fails with EFBIG, and so do all reads after it. The file
// tells its holes (find_hole).
std::unique_ptr<ReadFile> open_read_file(const std::string& native_path);

// What open_checked_file puts in |*error| for a file that exists but is
// neither a regular file nor a directory.
constexpr int kNotRegularFile = -1;

// Opens |native_path| as open_read_file does, and says why it did not:
// |*error| is 0 for an open file, else the errno value (ENOENT or ENOTDIR
// when there is no such file, EISDIR for a directory) or kNotRegularFile.
// The file is looked at before it is opened, so that a device, a FIFO or
// a socket is never opened at all.
std::unique_ptr<ReadFile> open_checked_file(const std::string& native_path,
                                            int* error);

// Opens |name| relative to the directory descriptor |dir_fd|, with the same
// rules as open_read_file, but following a final symbolic link only when
// |follow|.
std::unique_ptr<ReadFile> open_read_file_at(int dir_fd, const char* name,
                                            bool follow);

// A file over a copy of |size| bytes at |data|.
std::unique_ptr<ReadFile> memory_read_file(const void* data, size_t size);

}  // namespace jex

#endif  // JEX_PLATFORM_READ_FILE_H_
