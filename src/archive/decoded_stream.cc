/*
 * Wraps a subclass's decoder in a read that enforces the size, ratio and nesting bounds. Each read
 * asks decode for no more than the limit still allows, counts what came, then checks the ratio and
 * the nest allowance. The first failure is remembered and ends the stream for good.
 */
#include "archive/decoded_stream.h"

#include <errno.h>
#include <stdio.h>

#include <algorithm>

#include "archive/nest_allowance.h"

namespace jex {

DecodedStream::DecodedStream(uint64_t declared)
    : declared_(declared),
      limit_(std::min(declared, kMaxDecodedBytes)),
      nest_(current_nest_allowance()) {}

int64_t DecodedStream::fail(int err) {
  // Zero would mean no failure, so a decoder that gives no reason is recorded as EIO.
  error_ = err != 0 ? err : EIO;
  return -1;
}

int64_t DecodedStream::read(void* buffer, size_t n) {
  if (error_ != 0) return -1;
  if (n == 0) return 0;
  int err = 0;
  if (handed_ >= limit_) {
    // At the bound: one more byte is a stream that does not end there.
    char probe;
    const int64_t got = decode(&probe, 1, &err);
    if (got < 0) return fail(err);
    return got == 0 ? 0 : fail(EFBIG);
  }
  n = static_cast<size_t>(std::min<uint64_t>(n, limit_ - handed_));
  const int64_t got = decode(buffer, n, &err);
  if (got < 0) return fail(err);
  if (got == 0) {
    // An early end is an error only against a stated size: 4999 bytes of a declared 5000 give EIO.
    return declared_ != kUnknownSize && handed_ < declared_ ? fail(EIO) : 0;
  }
  handed_ += static_cast<uint64_t>(got);
  if (!within_ratio(static_cast<uint64_t>(got), handed_)) return fail(EFBIG);
  if (nest_ != nullptr && !nest_->spend(static_cast<uint64_t>(got))) {
    return fail(EFBIG);
  }
  return got;
}

bool DecodedStream::within_ratio(uint64_t, uint64_t handed) {
  // Dividing avoids the overflow that multiplying the compressed count could cause.
  return handed <= kRatioFreeBytes || handed / kMaxRatio <= compressed_read();
}

bool DecodedStream::seek(int64_t offset, int whence) {
  return handed_ == 0 && error_ == 0 && offset == 0 &&
         (whence == SEEK_SET || whence == SEEK_CUR);
}

int64_t DecodedStream::size() const {
  return declared_ == kUnknownSize ? -1 : static_cast<int64_t>(declared_);
}

}  // namespace jex
