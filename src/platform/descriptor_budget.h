#ifndef JEX_PLATFORM_DESCRIPTOR_BUDGET_H_
#define JEX_PLATFORM_DESCRIPTOR_BUDGET_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace jex {

// The one budget of descriptors that a run may hold open for its own work:
// the walk's open directories, the files the text search has opened ahead
// and the copies of directory descriptors it keeps for them. Everything that
// opens such a descriptor takes a unit first and gives it back when it
// closes it; when none is left the walk parks and the search window drains.
// Safe to use from any thread.
class DescriptorBudget {
 public:
  // A budget of |units| descriptors.
  explicit DescriptorBudget(int64_t units) : left_(units), units_(units) {}
  DescriptorBudget(const DescriptorBudget&) = delete;
  DescriptorBudget& operator=(const DescriptorBudget&) = delete;

  // Takes one unit; false, taking nothing, when none is left.
  bool acquire() {
    int64_t left = left_.fetch_sub(1, std::memory_order_acquire) - 1;
    if (left >= 0) return true;
    left_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  // Gives back a unit taken with acquire.
  void release() { left_.fetch_add(1, std::memory_order_release); }

  int64_t units() const { return units_; }
  int64_t left() const { return left_.load(std::memory_order_relaxed); }

  // What gives descriptors back when an open finds none left: the walk
  // parks its upper directories. Set and called on the main thread only;
  // an empty function sets none.
  void set_reclaim(std::function<void()> reclaim) {
    reclaim_ = std::move(reclaim);
  }
  // Asks for descriptors back through the function set with set_reclaim.
  void reclaim() {
    if (reclaim_) reclaim_();
  }

  // Marks that an open failed for want of descriptors with nothing left to
  // give back; true the first time, so that it is said once.
  bool note_exhausted() { return !exhausted_.exchange(true); }
  // Whether an open failed so: the run ends with an error status.
  bool exhausted() const { return exhausted_.load(); }

  // The budget for this process: the descriptors that are free now (the
  // open-file limit less the descriptors already open, inherited ones
  // included), less a reserve kept for the listing file, the terminal,
  // archives being listed and the like: |reserve|, or a quarter of what is
  // free when that is less. Never more than is free, never below 1.
  static int64_t free_units(int64_t reserve);

 private:
  std::atomic<int64_t> left_;
  const int64_t units_;
  std::function<void()> reclaim_;
  std::atomic<bool> exhausted_{false};
};

// The console line that says, once in a run, that an open found no
// descriptor even after everything that could was given back.
inline constexpr const char kOutOfDescriptorsLine[] =
    "No file descriptor is left to open files with: those that cannot be "
    "opened are passed over.\r\n";

// The number of descriptors open in this process below |limit|.
int64_t open_descriptors(int64_t limit);

}  // namespace jex

#endif  // JEX_PLATFORM_DESCRIPTOR_BUDGET_H_
