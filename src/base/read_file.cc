#include "base/read_file.h"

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

}  // namespace jex
