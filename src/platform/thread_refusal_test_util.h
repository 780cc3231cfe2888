#ifndef JEX_PLATFORM_THREAD_REFUSAL_TEST_UTIL_H_
#define JEX_PLATFORM_THREAD_REFUSAL_TEST_UTIL_H_

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/thread_start.h"

namespace jex {

// While it lives, the system refuses every thread from the |allowed|+1-th
// on, as an exhausted process or memory limit does.
class ThreadRefusal {
 public:
  explicit ThreadRefusal(int allowed) : allowed_(allowed) {
    set_thread_starter([this](std::function<void()> body) {
      if (started_.fetch_add(1) >= allowed_) {
        throw std::system_error(EAGAIN, std::generic_category());
      }
      return std::thread(std::move(body));
    });
  }
  ~ThreadRefusal() { set_thread_starter(nullptr); }
  ThreadRefusal(const ThreadRefusal&) = delete;
  ThreadRefusal& operator=(const ThreadRefusal&) = delete;

  // Threads asked for so far, refused ones included.
  int asked() const { return started_.load(); }

 private:
  const int allowed_;
  std::atomic<int> started_{0};
};

}  // namespace jex

#endif  // JEX_PLATFORM_THREAD_REFUSAL_TEST_UTIL_H_
