#ifndef JEX_PLATFORM_SCOPED_TMPDIR_TEST_UTIL_H_
#define JEX_PLATFORM_SCOPED_TMPDIR_TEST_UTIL_H_

// For tests that make temporary files: TMPDIR names a fresh directory of
// the test's own while the object lives.

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace jex {

class ScopedTmpdir {
 public:
  ScopedTmpdir() {
    const char* tmp = getenv("TMPDIR");
    had_ = tmp != nullptr;
    if (had_) saved_ = tmp;
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/jex_tmpdir_XXXXXX";
    EXPECT_NE(mkdtemp(templ.data()), nullptr);
    path_ = templ;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  // Gives TMPDIR back and removes the directory, which must be empty.
  ~ScopedTmpdir() {
    if (had_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(0, rmdir(path_.c_str())) << path_;
  }
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

  const std::string& path() const { return path_; }

  // How many names the directory holds.
  size_t names() const {
    size_t n = 0;
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        n += name != "." && name != "..";
      }
      closedir(dir);
    }
    return n;
  }

 private:
  bool had_ = false;
  std::string saved_, path_;
};

}  // namespace jex

#endif  // JEX_PLATFORM_SCOPED_TMPDIR_TEST_UTIL_H_
