/*
 * Loops over ReadFile::read, which may return fewer bytes than asked for, until enough is read,
 * the file ends or a read fails.
 */
#include "base/read_file.h"

#include <cerrno>

namespace jex {

size_t read_fully(ReadFile* file, void* buffer, size_t n) {
  size_t done = 0;
  while (done < n) {
    int64_t got = file->read(static_cast<char*>(buffer) + done, n - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

int read_to_end(ReadFile* file, std::string* text) {
  char buffer[16384];
  for (;;) {
    const int64_t got = file->read(buffer, sizeof buffer);
    if (got == 0) return 0;
    // What was read before the failure stays appended to the text.
    if (got < 0) return file->error() != 0 ? file->error() : EIO;
    text->append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace jex
