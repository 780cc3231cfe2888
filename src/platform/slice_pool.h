#ifndef JEX_PLATFORM_SLICE_POOL_H_
#define JEX_PLATFORM_SLICE_POOL_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  // run() then works alone. The helpers are started by the first run()
  // that has more than one slice: a walk that never meets a directory
  // worth sharing costs no thread.
  explicit SlicePool(int threads) : wanted_(threads) {}
  ~SlicePool();
  SlicePool(const SlicePool&) = delete;
  SlicePool& operator=(const SlicePool&) = delete;

  // Threads that take part in run(), the caller included: 1 until the
  // helpers are started, then 1 and those the system gave.
  int size() const { return static_cast<int>(workers_.size()) + 1; }
  // The threads asked for, the caller included.
  int wanted() const { return wanted_; }

  // Calls |work|(begin, end) for slices of [0, |count|) of at most |slice|
  // indices, on the pool and the calling thread together. A pool without
  // helpers, or a count within one slice, makes one call for the whole; so
  // does a pool whose helpers the system refused, when this run was to
  // start them.
  void run(size_t count, size_t slice,
           const std::function<void(size_t, size_t)>& work);

 private:
  // Starts the helpers, as many as the system gives, once per pool.
  void start_helpers();
  void worker_loop();
  // Takes slices until none is left; returns how many it took.
  size_t take_slices();
  // Joins the run that |state_| has open, if any; true when joined.
  bool enter();

  const int wanted_;
  bool started_ = false;  // start_helpers() was called
  std::vector<std::thread> workers_;
  // Advanced by each run() (and by the destructor, with stopping_ set);
  // helpers that wait for work wait for it to change.
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stopping_{false};
  // The helpers that joined the current run, and kClosed once the caller
  // has done its part: no helper joins after that.
  static constexpr uint32_t kClosed = 1u << 31;
  std::atomic<uint32_t> state_{kClosed};
  // Helpers of the current run that are done with it.
  std::atomic<uint32_t> finished_{0};
  // The current run, set while state_ is closed.
  const std::function<void(size_t, size_t)>* work_ = nullptr;
  size_t count_ = 0;
  size_t slice_ = 1;
  std::atomic<size_t> next_{0};
};

}  // namespace jex

#endif  // JEX_PLATFORM_SLICE_POOL_H_
