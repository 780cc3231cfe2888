/*
 * Keeps two counters in step: position_ for the bytes given out and offset_ for the file beneath,
 * which drift apart only where a cut is passed over. Each read() first asks room(), which jumps
 * over a cut at offset_, or calls probe() once offset_ reaches probed_to_, so that no read runs
 * into a stretch not yet examined. Passed cuts stay in cuts_, from which file_offset() and seek()
 * map positions back.
 */
#include "platform/sparse_read_file.h"

#include <stdio.h>

#include <algorithm>

namespace jex {

namespace {
constexpr int64_t kNoLimit = INT64_MAX;
}  // namespace

SparseReadFile::SparseReadFile(ReadFile* file, int64_t period)
    : file_(file), period_(period) {
  position_ = offset_ = probed_to_ = std::max<int64_t>(0, file->tell());
}

void SparseReadFile::probe() {
  int64_t start = 0;
  int64_t end = 0;
  if (!file_->find_hole(probed_to_, &start, &end) || end <= probed_to_) {
    probed_to_ = kNoLimit;  // no hole further on: read freely
    return;
  }
  probed_to_ = end;
  if (end - start < 3 * period_) return;
  // With a period of 10, a hole from 5 to 44 gives (39 - 20) / 10 * 10 = 10: the cut runs from 15
  // to 25 and 29 zeros stay.
  const int64_t removed = (end - start - 2 * period_) / period_ * period_;
  const int64_t from = start + period_;
  cuts_.push_back({from - left_out_, from, from + removed});
  left_out_ += removed;
}

int64_t SparseReadFile::room() {
  while (skipping_) {
    if (next_ < cuts_.size()) {
      const Cut& cut = cuts_[next_];
      if (cut.from > offset_) return cut.from - offset_;
      if (!file_->seek(cut.to, SEEK_SET)) {
        // The zeros are read after all; the cuts from here on are dropped.
        cuts_.resize(next_);
        skipping_ = false;
        break;
      }
      offset_ = cut.to;
      ++next_;
    } else if (probed_to_ > offset_) {
      return probed_to_ - offset_;
    } else {
      probe();
    }
  }
  return kNoLimit;
}

int64_t SparseReadFile::read(void* buffer, size_t n) {
  const int64_t room_left = room();
  if (static_cast<uint64_t>(room_left) < n) n = static_cast<size_t>(room_left);
  const int64_t got = file_->read(buffer, n);
  if (got > 0) {
    position_ += got;
    offset_ += got;
  }
  return got;
}

int64_t SparseReadFile::file_offset(int64_t position) const {
  int64_t offset = position;
  for (const Cut& cut : cuts_) {
    // A position equal to at maps to the cut's start, so room() passes over that cut again after a
    // seek there.
    if (cut.at >= position) break;
    offset += cut.to - cut.from;
  }
  return offset;
}

bool SparseReadFile::seek(int64_t offset, int whence) {
  if (whence == SEEK_CUR) {
    offset += position_;
  } else if (whence != SEEK_SET) {
    return false;
  }
  if (offset < 0) return false;
  const int64_t target = file_offset(offset);
  if (!file_->seek(target, SEEK_SET)) return false;
  position_ = offset;
  offset_ = target;
  next_ = 0;
  while (next_ < cuts_.size() && cuts_[next_].from < offset_) ++next_;
  probed_to_ = std::max(probed_to_, offset_);
  return true;
}

}  // namespace jex
