#include "platform/worker_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_refusal_test_util.h"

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

// A refused thread is no error: the pool keeps the threads it got, and
// with none at all it is still made and destroyed cleanly.
TEST(WorkerPoolTest, KeepsTheThreadsTheSystemGave) {
  for (int allowed : {0, 1, 3}) {
    ThreadRefusal refusal(allowed);
    std::atomic<int> ran{0};
    {
      WorkerPool pool(4);
      EXPECT_EQ(allowed, pool.size());
      EXPECT_EQ(allowed < 4 ? allowed + 1 : 4, refusal.asked());
      if (allowed > 0) {
        std::mutex m;
        std::condition_variable cv;
        for (int i = 0; i < 10; ++i) {
          pool.submit([&] {
            std::lock_guard<std::mutex> lock(m);
            ++ran;
            cv.notify_one();
          });
        }
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return ran.load() == 10; });
      } else {
        pool.submit([&] { ++ran; });  // dropped with the pool
      }
    }
    EXPECT_EQ(allowed > 0 ? 10 : 0, ran.load()) << allowed;
  }
}

TEST(WorkerPoolTest, ThreadsFollowTheSettingOrTheCpus) {
  EXPECT_EQ(WorkerPool::threads_for(3), 3);
  EXPECT_GE(WorkerPool::threads_for(0), 1);
  EXPECT_GE(WorkerPool::threads_for(-1), 1);
}

// A cgroup tree of our own: the smallest limit along the process's path
// counts, rounded up to whole CPUs, in version 2's one file as in version
// 1's two; no limit, a missing cgroup or a file that does not parse counts
// as none.
TEST(WorkerPoolTest, CpuQuotaOfTheCgroup) {
  char root[] = "/tmp/jex-cgroup-XXXXXX";
  ASSERT_NE(mkdtemp(root), nullptr);
  const std::string base = root;
  std::vector<std::string> made;  // files and folders, to remove in reverse
  auto write = [&](const std::string& dir, const char* file,
                   const std::string& text) {
    std::string at = base;
    for (size_t from = 1; from <= dir.size(); ++from) {
      if (from == dir.size() || dir[from] == '/') {
        at = base + dir.substr(0, from);
        if (mkdir(at.c_str(), 0755) == 0) made.push_back(at);
      }
    }
    const std::string path = base + dir + "/" + file;
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(text.c_str(), f);
    fclose(f);
    made.push_back(path);
  };
  write("", "cpu.max", "max 100000\n");
  write("/a", "cpu.max", "150000 100000\n");
  write("/a/b", "cpu.max", "max 100000\n");
  write("/a/b/c", "cpu.max", "300000 100000\n");
  write("/d", "cpu.max", "junk\n");
  // Version 1: the cpu controller mounted alone, and with cpuacct.
  write("/cpu/k", "cpu.cfs_quota_us", "250000\n");
  write("/cpu/k", "cpu.cfs_period_us", "100000\n");
  write("/cpu/k/l", "cpu.cfs_quota_us", "-1\n");
  write("/cpu/k/l", "cpu.cfs_period_us", "100000\n");
  write("/cpu/m", "cpu.cfs_quota_us", "50000\n");
  write("/cpu/m", "cpu.cfs_period_us", "100000\n");
  write("/cpu/n", "cpu.cfs_quota_us", "50000\n");  // no period
  write("/cpu,cpuacct/p", "cpu.cfs_quota_us", "400000\n");
  write("/cpu,cpuacct/p", "cpu.cfs_period_us", "100000\n");
  write("/cpu,cpuacct/p/q", "cpu.cfs_quota_us", "600000\n");
  write("/cpu,cpuacct/p/q", "cpu.cfs_period_us", "200000\n");
  struct Case {
    const char* self;
    int cpus;
  } const cases[] = {
      {"0::/\n", 0},
      {"0::/a\n", 2},
      {"0::/a/b\n", 2},           // the parent's limit holds
      {"0::/a/b/c\n", 2},         // the smaller of the two
      {"0::/d\n", 0},             // does not parse
      {"0::/nowhere\n", 0},       // no such cgroup
      {"4:cpu,cpuacct:/a\n", 0},  // no such version 1 cgroup
      {"12:pids:/x\n0::/a\n", 2},
      {"", 0},
      {"1:cpu:/k\n", 3},
      {"1:cpu:/k/l\n", 3},  // -1 is no quota: the parent's holds
      {"1:cpu:/m\n", 1},    // half a CPU is one
      {"1:cpu:/n\n", 0},
      {"3:cpuacct,cpu:/k\n", 3},  // mounted as cpu only
      {"2:cpuacct:/k\n", 0},      // another controller's hierarchy
      {"4:cpu,cpuacct:/p/q\n", 3},
      {"4:cpu,cpuacct:/p/q\n0::/a\n", 2},  // the smaller of both versions
      {"4:cpu,cpuacct:/p\n0::/a/b/c\n", 2},
      {"4:cpu,cpuacct:/p\n0::/\n", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.cpus, cpus_of_quota(base, c.self)) << c.self;
  }
  for (auto it = made.rbegin(); it != made.rend(); ++it) remove(it->c_str());
  rmdir(root);
}

}  // namespace
}  // namespace jex
