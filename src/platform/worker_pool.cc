#include "platform/worker_pool.h"

#include <sched.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/system.h"
#include "platform/thread_start.h"

namespace jex {

WorkerPool::WorkerPool(int threads) {
  // Room first: a thread that started must be kept, or it would end the
  // process when its handle went.
  if (threads > 0) threads_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    // A system that refuses a thread will likely refuse the next one too.
    std::thread thread;
    if (!start_thread([this] { work(); }, &thread)) break;
    threads_.push_back(std::move(thread));
  }
}

WorkerPool::~WorkerPool() {
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.signal_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::submit(std::function<void()> job) {
  {
    MutexLock lock(&mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.signal();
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

// The CPUs the limit of the cgroup directory |dir| allows; 0 for none.
// Version 1 keeps quota and period in two files, and -1 as the quota of
// none.
int cpus_of_directory(const std::string& dir, bool version_1) {
  if (!version_1) return cpus_of_limit(first_line(dir + "/cpu.max"));
  return cpus_of_limit(first_line(dir + "/cpu.cfs_quota_us") + " " +
                       first_line(dir + "/cpu.cfs_period_us"));
}

// The smallest limit along |path| and the paths above it, in the hierarchy
// mounted at |root|; 0 for none.
int least_along(const std::string& root, std::string path, bool version_1) {
  if (path.empty() || path[0] != '/') return 0;
  int least = 0;
  for (;;) {
    const int cpus = cpus_of_directory(root + path, version_1);
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
    if (path == "/") break;
    const size_t slash = path.rfind('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return least;
}

// Whether the comma-separated |list| names |controller|.
bool has_controller(const std::string& list, const std::string& controller) {
  size_t at = 0;
  for (;;) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    if (list.compare(at, end - at, controller) == 0) return true;
    if (end == list.size()) return false;
    at = end + 1;
  }
}

}  // namespace

int cpus_of_quota(const std::string& cgroup_root, const std::string& self) {
  int least = 0;
  size_t at = 0;
  while (at < self.size()) {
    size_t end = self.find('\n', at);
    if (end == std::string::npos) end = self.size();
    const std::string line = self.substr(at, end - at);
    at = end + 1;
    // "ID:CONTROLLERS:/path"; version 2 has ID 0 and no controllers.
    const size_t colon_1 = line.find(':');
    const size_t colon_2 =
        colon_1 == std::string::npos ? colon_1 : line.find(':', colon_1 + 1);
    if (colon_2 == std::string::npos) continue;
    const std::string controllers =
        line.substr(colon_1 + 1, colon_2 - colon_1 - 1);
    const std::string path = line.substr(colon_2 + 1);
    int cpus = 0;
    if (line.compare(0, 3, "0::") == 0) {
      cpus = least_along(cgroup_root, path, false);
    } else if (has_controller(controllers, "cpu")) {
      // The hierarchy is mounted under the name of its controllers, or of
      // the cpu controller alone.
      cpus = least_along(cgroup_root + "/" + controllers, path, true);
      if (cpus == 0 && controllers != "cpu") {
        cpus = least_along(cgroup_root + "/cpu", path, true);
      }
    }
    if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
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
      MutexLock lock(&mutex_);
      while (!stopping_ && jobs_.empty()) wake_.wait(&mutex_);
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace jex
