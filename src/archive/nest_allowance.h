#ifndef JEX_ARCHIVE_NEST_ALLOWANCE_H_
#define JEX_ARCHIVE_NEST_ALLOWANCE_H_

#include <atomic>
#include <cstdint>
#include <memory>

#include "archive/decoded_stream.h"

namespace jex {

// The decoding work that the archives nested inside one archive may do
// together, whatever their number and depth: the first kArchiveFreeBytes
// freely, past them kMaxRatio bytes per byte of the outermost archive.
// Every byte a stream hands out inside the nest counts, at every level,
// so a nest of small archives that each keep within their own bounds
// still stops at the outermost archive's allowance. Spent from any thread.
class NestAllowance : public std::enable_shared_from_this<NestAllowance> {
 public:
  // |free_bytes|: what may be decoded whatever the ratio.
  explicit NestAllowance(uint64_t archive_size,
                         uint64_t free_bytes = kArchiveFreeBytes);
  // Counts |decoded| more bytes; false once the total passes the allowance.
  bool spend(uint64_t decoded);
  uint64_t limit() const { return limit_; }

 private:
  uint64_t limit_;
  std::atomic<uint64_t> spent_{0};
};

// While one lives, every decoded stream made on this thread (an archive's
// member, a compressed file) spends from |allowance| besides keeping to its
// own bounds. Scopes nest; each gives back the one before it.
class NestScope {
 public:
  explicit NestScope(std::shared_ptr<NestAllowance> allowance);
  ~NestScope();
  NestScope(const NestScope&) = delete;
  NestScope& operator=(const NestScope&) = delete;

 private:
  std::shared_ptr<NestAllowance> allowance_;
  NestAllowance* before_;
};

// The allowance of the innermost scope living on this thread; null when
// none does.
std::shared_ptr<NestAllowance> current_nest_allowance();

}  // namespace jex

#endif  // JEX_ARCHIVE_NEST_ALLOWANCE_H_
