#ifndef JEX_PLATFORM_DESCRIPTOR_BUDGET_H_
#define JEX_PLATFORM_DESCRIPTOR_BUDGET_H_

#include <atomic>
#include <cstdint>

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

  // The budget for this process: the descriptors that are free now (the
  // open-file limit less the descriptors already open, inherited ones
  // included), less |reserve| kept for the listing file, the terminal,
  // archives being listed and the like. Never below |fewest|.
  static int64_t free_units(int64_t reserve, int64_t fewest);

 private:
  std::atomic<int64_t> left_;
  const int64_t units_;
};

// The number of descriptors open in this process below |limit|.
int64_t open_descriptors(int64_t limit);

}  // namespace jex

#endif  // JEX_PLATFORM_DESCRIPTOR_BUDGET_H_
