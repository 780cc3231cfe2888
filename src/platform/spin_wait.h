#ifndef JEX_PLATFORM_SPIN_WAIT_H_
#define JEX_PLATFORM_SPIN_WAIT_H_

#include <sched.h>

#include <chrono>

namespace jex {

// Calls |ready| until it gives true or |how_long| is over; returns the last
// answer. A thread that expects work within microseconds spins here rather
// than sleep, since waking a sleeping thread costs more than the work.
// Now and then it lets another thread that waits for this CPU run first.
template <typename Ready>
bool spin_until(Ready ready, std::chrono::microseconds how_long) {
  const auto until = std::chrono::steady_clock::now() + how_long;
  for (int round = 0;; ++round) {
    if (ready()) return true;
    if (round % 64 == 63) {
      if (std::chrono::steady_clock::now() >= until) return false;
      sched_yield();
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

}  // namespace jex

#endif  // JEX_PLATFORM_SPIN_WAIT_H_
