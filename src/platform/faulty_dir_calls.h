#ifndef JEX_PLATFORM_FAULTY_DIR_CALLS_H_
#define JEX_PLATFORM_FAULTY_DIR_CALLS_H_

// Directory calls for tests: the system's calls, with faults injected by a
// table of rules, and a count of the descriptors handed out. Header only;
// used by the tests of the layers that walk directories.

#include <dirent.h>
#include <errno.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dir_calls.h"

namespace jex {

class FaultyDirCalls : public DirCalls {
 public:
  enum class Call { open_directory, read_listing, stat_at, open_file_at, copy };

  // Calls of kind |call| (on |name|, when not empty: the name opened or
  // stat'ed) fail with |err| after |pass| of them went through, |times|
  // times (-1: always).
  struct Fault {
    Call call;
    std::string name;
    int pass = 0;
    int times = 1;
    int err = EIO;
  };

  void add(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.push_back(fault);
  }
  // Listings report every entry's type as unknown.
  void hide_types() { hide_types_ = true; }
  // Every path is on a network drive.
  void claim_network() { network_ = true; }
  bool network_drive(const char* native_path) override {
    return network_ || DirCalls::network_drive(native_path);
  }
  // At most |n| descriptors (directories, their copies and open files) may
  // be open through these calls at once; past it they fail with EMFILE.
  void limit_descriptors(int n) { limit_ = n; }
  // The most descriptors that were open at once.
  int most_open() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_open_;
  }
  int open_now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
  }

  int open_directory(int dir_fd, const char* name, bool no_follow) override {
    if (int err = fault(Call::open_directory, name)) return -err;
    if (!take()) return -EMFILE;
    const int fd = real().open_directory(dir_fd, name, no_follow);
    if (fd < 0) give_back();
    return fd;
  }
  long read_listing(int fd, char* buffer, size_t size) override {
    if (int err = fault(Call::read_listing, nullptr)) return -err;
    const long n = real().read_listing(fd, buffer, size);
    if (n > 0 && hide_types_) {
      // d_reclen at 16, d_type at 18 in a getdents64 record.
      for (long at = 0; at < n;) {
        unsigned short length;
        memcpy(&length, buffer + at + 16, sizeof length);
        buffer[at + 18] = DT_UNKNOWN;
        at += length;
      }
    }
    return n;
  }
  int stat_at(int dir_fd, const char* name, struct stat* st,
              bool follow) override {
    if (int err = fault(Call::stat_at, name)) return err;
    return real().stat_at(dir_fd, name, st, follow);
  }
  std::unique_ptr<ReadFile> open_file_at(int dir_fd, const char* name,
                                         bool follow) override {
    if (int err = fault(Call::open_file_at, name)) {
      errno = err;
      return nullptr;
    }
    if (!take()) {
      errno = EMFILE;
      return nullptr;
    }
    std::unique_ptr<ReadFile> file = real().open_file_at(dir_fd, name, follow);
    if (file == nullptr) {
      give_back();
      return nullptr;
    }
    return std::make_unique<Counted>(std::move(file), this);
  }
  int copy_descriptor(int fd) override {
    if (int err = fault(Call::copy, nullptr)) return -err;
    if (!take()) return -EMFILE;
    const int copy = real().copy_descriptor(fd);
    if (copy < 0) give_back();
    return copy;
  }
  void close_descriptor(int fd) override {
    real().close_descriptor(fd);
    give_back();
  }

 private:
  // An open file that gives its descriptor back when it is destroyed.
  class Counted : public ForwardingReadFile {
   public:
    Counted(std::unique_ptr<ReadFile> file, FaultyDirCalls* calls)
        : ForwardingReadFile(file.get()),
          file_(std::move(file)),
          calls_(calls) {}
    ~Counted() override {
      file_.reset();
      calls_->give_back();
    }

   private:
    std::unique_ptr<ReadFile> file_;
    FaultyDirCalls* calls_;
  };

  static DirCalls& real() { return posix_dir_calls(); }

  int fault(Call call, const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Fault& f : faults_) {
      if (f.call != call || f.times == 0) continue;
      if (!f.name.empty() && (name == nullptr || f.name != name)) continue;
      if (f.pass > 0) {
        --f.pass;
        continue;
      }
      if (f.times > 0) --f.times;
      return f.err;
    }
    return 0;
  }
  bool take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (limit_ >= 0 && open_ >= limit_) return false;
    ++open_;
    most_open_ = std::max(most_open_, open_);
    return true;
  }
  void give_back() {
    std::lock_guard<std::mutex> lock(mutex_);
    --open_;
  }

  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  bool hide_types_ = false;
  bool network_ = false;
  int limit_ = -1;
  int open_ = 0;
  int most_open_ = 0;
};

}  // namespace jex

#endif  // JEX_PLATFORM_FAULTY_DIR_CALLS_H_
