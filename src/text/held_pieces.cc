/*
 * Queues pieces in order: places in memory fill first, then each further piece is appended to a
 * temporary file as a fixed head followed by its bytes. Handing on replays memory before the file,
 * which keeps the order because nothing goes to the file until memory is full. It resets only the
 * two counts, so the strings and the file serve the next line until release drops the file.
 */
#include "text/held_pieces.h"

namespace jex {

namespace {
// What the temporary file holds before the bytes of each piece.
struct SpilledPiece {
  int64_t offset;
  int32_t length;
  int32_t shown_from;
  int32_t hit;
};
}  // namespace

bool HeldPieces::hold(const char* text, int length, bool hit, int shown_from,
                      int64_t offset) {
  if (memory_full()) return spill(text, length, hit, shown_from, offset);
  // A place left from an earlier line is used again, string buffer included; the vector grows only
  // when all its places are taken.
  if (pieces_.size() == in_memory_) pieces_.emplace_back();
  Piece& piece = pieces_[in_memory_++];
  piece.text.assign(text, static_cast<size_t>(length));
  piece.hit = hit;
  piece.shown_from = shown_from;
  piece.offset = offset;
  return true;
}

bool HeldPieces::spill(const char* text, int length, bool hit, int shown_from,
                       int64_t offset) {
  if (spill_ == nullptr && !spill_failed_) {
    spill_ = SpillFile::create(nullptr);
    spill_failed_ = spill_ == nullptr;
  }
  if (spill_ == nullptr) return false;
  const SpilledPiece head{offset, length, shown_from, hit ? 1 : 0};
  if (!spill_->write_at(spilled_bytes_, &head, sizeof head) ||
      !spill_->write_at(spilled_bytes_ + static_cast<int64_t>(sizeof head),
                        text, static_cast<size_t>(length))) {
    return false;
  }
  // Advanced only once both writes succeed, so a half-written piece stays beyond the end and the
  // next spill writes over it.
  spilled_bytes_ += static_cast<int64_t>(sizeof head) + length;
  return true;
}

bool HeldPieces::hand_on(const Give& give) {
  const size_t count = in_memory_;
  const int64_t spilled = spilled_bytes_;
  // Reset before the first call of give, so a stop midway still leaves nothing held; the loops run
  // on the saved counts.
  in_memory_ = 0;
  spilled_bytes_ = 0;
  for (size_t i = 0; i < count; ++i) {
    Piece& piece = pieces_[i];
    if (!give(piece.hit, piece.text.data(), static_cast<int>(piece.text.size()),
              piece.shown_from, piece.offset)) {
      return false;
    }
  }
  return hand_on_spilled(give, spilled);
}

bool HeldPieces::hand_on_spilled(const Give& give, int64_t end) {
  for (int64_t at = 0; at < end;) {
    SpilledPiece head;
    if (!spill_->read_at(at, &head, sizeof head)) return true;
    at += static_cast<int64_t>(sizeof head);
    read_back_.resize(static_cast<size_t>(head.length));
    if (!spill_->read_at(at, read_back_.data(), read_back_.size())) {
      return true;
    }
    at += head.length;
    if (!give(head.hit != 0, read_back_.data(), head.length, head.shown_from,
              head.offset)) {
      return false;
    }
  }
  return true;
}

void HeldPieces::release() {
  in_memory_ = 0;
  spilled_bytes_ = 0;
  spill_.reset();
  spill_failed_ = false;
}

}  // namespace jex
