#include "platform/worker_pool.h"

#include <sched.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/system.h"

namespace jex {

WorkerPool::WorkerPool(int threads) {
  if (threads < 1) threads = 1;
  threads_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

namespace {

// The first line of the file |path|; empty when it cannot be read.
std::string first_line(const std::string& path) {
  std::string text;
  if (!read_text(path.c_str(), &text)) return "";
  return text.substr(0, text.find('\n'));
}

// The CPUs a "cpu.max" line ("QUOTA PERIOD", or "max PERIOD" for none)
// allows, rounded up; 0 for none.
int cpus_of_limit(const std::string& line) {
  long long quota = 0, period = 0;
  if (sscanf(line.c_str(), "%lld %lld", &quota, &period) != 2) return 0;
  if (quota <= 0 || period <= 0) return 0;
  const long long cpus = (quota + period - 1) / period;
  return cpus > 4096 ? 4096 : static_cast<int>(cpus);
}

}  // namespace

int cpus_of_quota(const std::string& cgroup_root, const std::string& self) {
  // The version 2 line reads "0::/path".
  std::string path;
  bool found = false;
  size_t at = 0;
  while (at < self.size()) {
    size_t end = self.find('\n', at);
    if (end == std::string::npos) end = self.size();
    if (self.compare(at, 3, "0::") == 0) {
      path = self.substr(at + 3, end - at - 3);
      found = true;
      break;
    }
    at = end + 1;
  }
  if (!found || path.empty() || path[0] != '/') return 0;
  int least = 0;
  for (;;) {
    const int cpus = cpus_of_limit(first_line(cgroup_root + path + "/cpu.max"));
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
    if (path == "/") break;
    const size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return least;
}

int WorkerPool::threads_for(int wanted) {
  if (wanted > 0) return wanted;
  // The CPUs this process may run on, which a container or taskset may
  // have made fewer than the machine's.
  int cpus = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    cpus = CPU_COUNT(&set);
  } else {
    cpus = static_cast<int>(std::thread::hardware_concurrency());
  }
  if (cpus < 1) cpus = 1;
  // A container may also be given a share of CPU time rather than CPUs:
  // more threads than that share would only wait for each other.
  static const int quota = [] {
    std::string self;
    return read_text("/proc/self/cgroup", &self)
               ? cpus_of_quota("/sys/fs/cgroup", self)
               : 0;
  }();
  if (quota > 0 && quota < cpus) cpus = quota;
  return cpus;
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace jex
