#ifndef JEX_PLATFORM_SLICE_POOL_H_
#define JEX_PLATFORM_SLICE_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace jex {

// A few threads that help the calling thread with one piece of work at a
// time: run() splits a range of indices into slices and returns once every
// slice is done, so the caller sees all results in their places and keeps
// its own order of output. The work must not touch the console or any
// state that is not its own slice's.
class SlicePool {
 public:
  // |threads| counts the calling thread; 1 (or less) starts none, and
  // run() then works alone.
  explicit SlicePool(int threads);
  ~SlicePool();
  SlicePool(const SlicePool&) = delete;
  SlicePool& operator=(const SlicePool&) = delete;

  // Threads that take part in run(), the caller included.
  int size() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls |work|(begin, end) for slices of [0, |count|) of at most |slice|
  // indices, on the pool and the calling thread together. A pool without
  // helpers, or a count within one slice, makes one call for the whole.
  void run(size_t count, size_t slice,
           const std::function<void(size_t, size_t)>& work);


 private:
  void worker_loop();
  // Takes slices until none is left.
  void take_slices();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_;
  std::condition_variable done_;
  uint64_t generation_ = 0;  // advanced by each run()
  int busy_ = 0;             // workers still in the current run
  bool stopping_ = false;
  // The current run.
  const std::function<void(size_t, size_t)>* work_ = nullptr;
  size_t count_ = 0;
  size_t slice_ = 1;
  std::atomic<size_t> next_{0};
};

}  // namespace jex

#endif  // JEX_PLATFORM_SLICE_POOL_H_
