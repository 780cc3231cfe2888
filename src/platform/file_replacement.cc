#include "platform/file_replacement.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace jex {
namespace {

// The directory part of |file_name|, with its trailing '/'; empty for a
// name in the working directory.
std::string directory_of(const char* file_name) {
  const char* slash = std::strrchr(file_name, '/');
  return slash ? std::string(file_name, slash + 1) : std::string();
}

// Creates a fresh temporary file beside |file_name|. O_EXCL keeps an
// existing file (or a link planted there) from ever being opened. Returns
// the descriptor, or -1.
int create_temp(const char* file_name, std::string* temp_name) {
  static uint64_t counter = 1;
  std::string dir = directory_of(file_name);
  for (;;) {
    std::string name = dir + "TMP" + std::to_string(counter++) + ".$$$";
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) continue;
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temp_name = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
}

}  // namespace

FileReplacement::~FileReplacement() { discard(); }

bool FileReplacement::begin(const char* file_name) {
  discard();
  file_name_ = file_name;
  // A missing file is simply empty; one that exists but cannot be read
  // must not be replaced by a copy that lacks its lines.
  in_ = std::fopen(file_name, "rb");
  if (in_ == nullptr && errno != ENOENT) return false;
  const int fd = create_temp(file_name, &temp_name_);
  if (fd < 0) return false;
  out_ = fdopen(fd, "wb");
  if (out_ == nullptr) {
    close(fd);
    return false;
  }
  struct stat st;
  if (in_ != nullptr && fstat(fileno(in_), &st) == 0) {
    fchmod(fd, st.st_mode & 07777);
    read_only_ = (st.st_mode & S_IWUSR) == 0;
  }
  return true;
}

bool FileReplacement::commit() {
  if (out_ == nullptr) return false;
  bool ok =
      std::fflush(out_) == 0 && ferror(out_) == 0 && fsync(fileno(out_)) == 0;
  if (std::fclose(out_) != 0) ok = false;
  out_ = nullptr;
  if (ok && !read_only_ &&
      std::rename(temp_name_.c_str(), file_name_.c_str()) == 0) {
    temp_name_.clear();
  }
  discard();
  return ok;
}

void FileReplacement::discard() {
  if (out_ != nullptr) std::fclose(out_);
  out_ = nullptr;
  if (in_ != nullptr) std::fclose(in_);
  in_ = nullptr;
  if (!temp_name_.empty()) unlink(temp_name_.c_str());
  temp_name_.clear();
  read_only_ = false;
}

}  // namespace jex
