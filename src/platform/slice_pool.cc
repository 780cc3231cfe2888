#include "platform/slice_pool.h"

#include <chrono>

#include "platform/spin_wait.h"
#include "platform/thread_start.h"

namespace jex {

namespace {

// How long a thread keeps looking for the next piece of work (a helper)
// or for the helpers to finish (the caller) before it sleeps. Directories
// come one after another within this time; sleeping between them would
// make every hand-over wait for a thread to wake.
constexpr auto kSpin = std::chrono::microseconds(200);

}  // namespace

void SlicePool::start_helpers() {
  started_ = true;
  // Room first: a thread that started must be kept, or it would end the
  // process when its handle went.
  if (wanted_ > 1) workers_.reserve(static_cast<size_t>(wanted_ - 1));
  for (int i = 1; i < wanted_; ++i) {
    // A system that refuses more threads leaves fewer helpers; the work
    // is the same.
    std::thread thread;
    if (!start_thread([this] { worker_loop(); }, &thread)) break;
    workers_.push_back(std::move(thread));
  }
}

SlicePool::~SlicePool() {
  stopping_.store(true);
  generation_.fetch_add(1);
  generation_.notify_all();
  for (std::thread& t : workers_) t.join();
}

size_t SlicePool::take_slices() {
  for (size_t taken = 0;; ++taken) {
    size_t begin = next_.fetch_add(slice_, std::memory_order_relaxed);
    if (begin >= count_) return taken;
    size_t end = begin + slice_ < count_ ? begin + slice_ : count_;
    (*work_)(begin, end);
  }
}

bool SlicePool::enter() {
  uint32_t state = state_.load(std::memory_order_acquire);
  while ((state & kClosed) == 0) {
    if (state_.compare_exchange_weak(state, state + 1,
                                     std::memory_order_acq_rel,
                                     std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

void SlicePool::worker_loop() {
  uint64_t seen = 0;
  // Only a helper that found work in the last run looks for the next one
  // before it sleeps: the others would spin for nothing.
  bool had_work = false;
  for (;;) {
    uint64_t now = generation_.load(std::memory_order_acquire);
    if (now == seen &&
        !(had_work && spin_until(
                          [&] {
                            now = generation_.load(std::memory_order_acquire);
                            return now != seen;
                          },
                          kSpin))) {
      had_work = false;
      generation_.wait(seen, std::memory_order_acquire);
      continue;
    }
    seen = now;
    if (stopping_.load()) return;
    // A run that the caller finished alone is closed: it is left alone.
    had_work = false;
    if (!enter()) continue;
    had_work = take_slices() > 0;
    finished_.fetch_add(1, std::memory_order_release);
    finished_.notify_one();
  }
}

void SlicePool::run(size_t count, size_t slice,
                    const std::function<void(size_t, size_t)>& work) {
  if (count == 0) return;
  if (slice == 0) slice = 1;
  if (!started_ && count > slice) start_helpers();
  if (workers_.empty() || count <= slice) {
    work(0, count);
    return;
  }
  // No helper is in a run while it is closed: the run is set up, then
  // opened.
  work_ = &work;
  count_ = count;
  slice_ = slice;
  next_.store(0, std::memory_order_relaxed);
  finished_.store(0, std::memory_order_relaxed);
  state_.store(0, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  take_slices();
  // Helpers that have not joined by now find the run closed; those that
  // joined are waited for.
  const uint32_t joined =
      state_.fetch_or(kClosed, std::memory_order_acq_rel) & ~kClosed;
  auto all_done = [&] {
    return finished_.load(std::memory_order_acquire) == joined;
  };
  while (!spin_until(all_done, kSpin)) {
    const uint32_t done = finished_.load(std::memory_order_acquire);
    if (done == joined) break;
    finished_.wait(done, std::memory_order_acquire);
  }
  work_ = nullptr;
}

}  // namespace jex
