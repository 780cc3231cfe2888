#include "platform/slice_pool.h"

#include <sched.h>

#include <system_error>

namespace jex {

SlicePool::SlicePool(int threads) {
  for (int i = 1; i < threads; ++i) {
    // A system that refuses more threads leaves fewer helpers; the work
    // is the same.
    try {
      workers_.emplace_back([this] { worker_loop(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

SlicePool::~SlicePool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void SlicePool::take_slices() {
  for (;;) {
    size_t begin = next_.fetch_add(slice_, std::memory_order_relaxed);
    if (begin >= count_) return;
    size_t end = begin + slice_ < count_ ? begin + slice_ : count_;
    (*work_)(begin, end);
  }
}

void SlicePool::worker_loop() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    take_slices();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void SlicePool::run(size_t count, size_t slice,
                     const std::function<void(size_t, size_t)>& work) {
  if (count == 0) return;
  if (slice == 0) slice = 1;
  if (workers_.empty() || count <= slice) {
    work(0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    slice_ = slice;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(workers_.size());
    ++generation_;
  }
  start_.notify_all();
  take_slices();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  work_ = nullptr;
}

}  // namespace jex
