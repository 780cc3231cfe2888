#ifndef JEX_PLATFORM_WORKER_POOL_H_
#define JEX_PLATFORM_WORKER_POOL_H_

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"

namespace jex {

// A fixed set of threads that run submitted jobs in submission order of
// their start (not of their end). Jobs must not write to the console or to
// the output streams: that stays with the thread that submits.
class WorkerPool {
 public:
  // Starts |threads| threads, or as many of them as the system allows:
  // perhaps none, and then submitted jobs never run (see size()).
  explicit WorkerPool(int threads);
  // Lets the running jobs finish, drops the jobs not yet started and joins
  // the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads that were started.
  int size() const { return static_cast<int>(threads_.size()); }

  void submit(std::function<void()> job) LOCKS_EXCLUDED(mutex_);

  // Threads for a setting: |wanted| when above 0, else one per CPU that
  // this process may use (its CPU set, and the CPU quota of its cgroup).
  static int threads_for(int wanted);

 private:
  void work() LOCKS_EXCLUDED(mutex_);

  Mutex mutex_;
  CondVar wake_;
  std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> threads_;
};

// The CPUs that a cgroup CPU quota leaves a process, rounded up: the
// smallest limit along its cgroup's path and the paths above it, read from
// "cpu.max" (version 2) or from "cpu.cfs_quota_us" and "cpu.cfs_period_us"
// (version 1, in the hierarchy of the cpu controller). 0 when no quota
// applies or none can be read. |cgroup_root| is where the cgroup file
// systems are mounted (version 1 hierarchies in folders named after their
// controllers), |self| the text of /proc/self/cgroup.
int cpus_of_quota(const std::string& cgroup_root, const std::string& self);

}  // namespace jex

#endif  // JEX_PLATFORM_WORKER_POOL_H_
