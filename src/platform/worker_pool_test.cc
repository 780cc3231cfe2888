#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace jex {
namespace {

TEST(WorkerPoolTest, RunsEveryJob) {
  std::atomic<int> sum{0};
  std::mutex m;
  std::condition_variable cv;
  int done = 0;
  {
    WorkerPool pool(3);
    for (int i = 1; i <= 100; ++i) {
      pool.submit([&, i] {
        sum += i;
        std::lock_guard<std::mutex> lock(m);
        ++done;
        cv.notify_one();
      });
    }
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return done == 100; });
  }
  EXPECT_EQ(sum.load(), 5050);
}

TEST(WorkerPoolTest, ThreadsFollowTheSettingOrTheCpus) {
  EXPECT_EQ(WorkerPool::threads_for(3), 3);
  EXPECT_GE(WorkerPool::threads_for(0), 1);
  EXPECT_GE(WorkerPool::threads_for(-1), 1);
}

}  // namespace
}  // namespace jex
