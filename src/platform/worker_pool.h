#ifndef JEX_PLATFORM_WORKER_POOL_H_
#define JEX_PLATFORM_WORKER_POOL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace jex {

// A fixed set of threads that run submitted jobs in submission order of
// their start (not of their end). Jobs must not write to the console or to
// the output streams: that stays with the thread that submits.
class WorkerPool {
 public:
  // Starts |threads| threads (at least one).
  explicit WorkerPool(int threads);
  // Lets the running jobs finish, drops the jobs not yet started and joins
  // the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> job);

  // Threads for a setting: |wanted| when above 0, else one per CPU that
  // this process may use (its CPU set, and the CPU quota of its cgroup).
  static int threads_for(int wanted);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The CPUs that a cgroup (version 2) CPU quota leaves a process, rounded
// up: the smallest "cpu.max" limit along its cgroup's path and the paths
// above it. 0 when no quota applies or none can be read. |cgroup_root| is
// where the cgroup file system is mounted, |self| the text of
// /proc/self/cgroup.
int cpus_of_quota(const std::string& cgroup_root, const std::string& self);

}  // namespace jex

#endif  // JEX_PLATFORM_WORKER_POOL_H_
