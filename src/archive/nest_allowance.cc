#include "archive/nest_allowance.h"

#include <algorithm>
#include <utility>

#include "archive/decoded_stream.h"

namespace jex {
namespace {

// A plain pointer: a thread_local with a destructor ends the process when
// its first use is refused memory. The scope that set it keeps it alive.
thread_local NestAllowance* current_allowance = nullptr;

}  // namespace

NestAllowance::NestAllowance(uint64_t archive_size, uint64_t free_bytes)
    : limit_(std::max(free_bytes, archive_size > UINT64_MAX / kMaxRatio
                                      ? UINT64_MAX
                                      : archive_size * kMaxRatio)) {}

bool NestAllowance::spend(uint64_t decoded) {
  const uint64_t before = spent_.fetch_add(decoded, std::memory_order_relaxed);
  return before + decoded <= limit_ && before + decoded >= before;
}

NestScope::NestScope(std::shared_ptr<NestAllowance> allowance)
    : allowance_(std::move(allowance)),
      before_(std::exchange(current_allowance, allowance_.get())) {}

NestScope::~NestScope() { current_allowance = before_; }

std::shared_ptr<NestAllowance> current_nest_allowance() {
  return current_allowance != nullptr ? current_allowance->shared_from_this()
                                      : nullptr;
}

}  // namespace jex
