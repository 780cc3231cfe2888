#ifndef JEX_TEXT_HELD_PIECES_H_
#define JEX_TEXT_HELD_PIECES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/spill_file.h"

namespace jex {

// The pieces of a long line that wait for the line's number, in order:
// the first kInMemory in memory, the others in a temporary file, made
// when first needed, so that a line of any length waits in bounded
// memory. One object serves one thread; its places are used again.
class HeldPieces {
 public:
  static constexpr size_t kInMemory = 32;

  bool empty() const { return in_memory_ == 0; }
  // Whether the next piece would go to the temporary file.
  bool memory_full() const { return in_memory_ == kInMemory; }

  // Keeps a copy of the |length| bytes at |text| with what was decided for
  // them and where they stand (|offset|, which is only handed back). False
  // when it could not be kept: no temporary file could be made (none is
  // tried again until release) or written.
  bool hold(const char* text, int length, bool hit, int shown_from,
            int64_t offset);

  // Hands each piece held, in order, to |give| with its bytes
  // (NUL-terminated; |give| may change them), then holds none. Stops and
  // returns false when |give| does.
  using Give = std::function<bool(bool hit, char* text, int length,
                                  int shown_from, int64_t offset)>;
  bool hand_on(const Give& give);

  // Holds none, and closes the temporary file.
  void release();

 private:
  bool spill(const char* text, int length, bool hit, int shown_from,
             int64_t offset);
  bool hand_on_spilled(const Give& give, int64_t end);

  struct Piece {
    std::string text;
    bool hit = false;
    int shown_from = 0;
    int64_t offset = 0;
  };
  std::vector<Piece> pieces_;  // in_memory_ of them hold pieces
  size_t in_memory_ = 0;
  std::unique_ptr<SpillFile> spill_;
  int64_t spilled_bytes_ = 0;  // the pieces in spill_ end here
  bool spill_failed_ = false;
  std::string read_back_;  // one spilled piece
};

}  // namespace jex

#endif  // JEX_TEXT_HELD_PIECES_H_
