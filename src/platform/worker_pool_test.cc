#include "platform/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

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

// A cgroup tree of our own: the smallest limit along the process's path
// counts, rounded up to whole CPUs; no limit, a path outside version 2 or
// a file that does not parse counts as none.
TEST(WorkerPoolTest, CpuQuotaOfTheCgroup) {
  char root[] = "/tmp/jex-cgroup-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string base = root;
  auto write = [&](const std::string& dir, const std::string& text) {
    mkdir((base + dir).c_str(), 0755);
    FILE* f = fopen((base + dir + "/cpu.max").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
  };
  write("", "max 100000\n");
  write("/a", "150000 100000\n");
  write("/a/b", "max 100000\n");
  write("/a/b/c", "300000 100000\n");
  write("/d", "junk\n");
  struct Case {
    const char* self;
    int cpus;
  } const cases[] = {
      {"0::/\n", 0},
      {"0::/a\n", 2},
      {"0::/a/b\n", 2},          // the parent's limit holds
      {"0::/a/b/c\n", 2},        // the smaller of the two
      {"0::/d\n", 0},            // does not parse
      {"0::/nowhere\n", 0},      // no such cgroup
      {"4:cpu,cpuacct:/a\n", 0},  // version 1 only
      {"12:pids:/x\n0::/a\n", 2},
      {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cpus, cpus_of_quota(base, c.self)) << c.self;
  }
  for (const char* dir : {"/a/b/c", "/a/b", "/a", "/d", ""}) {
    unlink((base + dir + "/cpu.max").c_str());
    rmdir((base + dir).c_str());
  }
}

}  // namespace
}  // namespace jex
