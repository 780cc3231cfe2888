/*
 * Checks the round trip through memory and the temporary file with 100 pieces, more than the 32
 * that memory takes, and then a stop partway through.
 */
#include "text/held_pieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/scoped_tmpdir_test_util.h"

namespace jex {
namespace {

struct Given {
  std::string text;
  bool hit;
  int shown_from;
  int64_t offset;
  bool operator==(const Given&) const = default;
};

// Pieces past those in memory come back from the temporary file as they
// went in, zero bytes included, in order, once; a stop keeps the rest
// from being given.
TEST(HeldPiecesTest, GivesBackEveryPieceInOrder) {
  const ScopedTmpdir tmp;
  std::vector<Given> pieces;
  for (int i = 0; i < 100; ++i) {
    std::string text(static_cast<size_t>(1 + i * 37 % 5001), 'a');
    // Piece 0 is a single zero byte, which a copy that stops at a NUL would lose.
    text[static_cast<size_t>(i) % text.size()] = static_cast<char>(i);
    // The offsets start at 2^40, too large for 32 bits, so a narrowed field would show.
    pieces.push_back({text, i % 3 == 0, i, (int64_t{1} << 40) + i * 5001});
  }
  HeldPieces held;
  // The second round runs without a release, so it reuses the places in memory and writes the file
  // again from its start.
  for (int round = 0; round < 2; ++round) {
    for (const Given& p : pieces) {
      ASSERT_TRUE(held.hold(p.text.data(), static_cast<int>(p.text.size()),
                            p.hit, p.shown_from, p.offset));
    }
    EXPECT_TRUE(held.memory_full());
    std::vector<Given> got;
    EXPECT_TRUE(held.hand_on(
        [&](bool hit, char* text, int length, int from, int64_t offset) {
          EXPECT_EQ('\0', text[length]);
          got.push_back({std::string(text, static_cast<size_t>(length)), hit,
                         from, offset});
          return true;
        }));
    EXPECT_EQ(pieces, got) << "round " << round;
    EXPECT_TRUE(held.empty());
  }
  for (const Given& p : pieces) {
    held.hold(p.text.data(), static_cast<int>(p.text.size()), p.hit,
              p.shown_from, p.offset);
  }
  size_t given = 0;
  // The refusal comes at the 40th piece, past the 32 in memory, so it stops the reading of the
  // file at its eighth piece.
  EXPECT_FALSE(held.hand_on(
      [&](bool, char*, int, int, int64_t) { return ++given < 40; }));
  EXPECT_EQ(40u, given);
  EXPECT_TRUE(held.empty());
  held.release();
  EXPECT_EQ(0u, tmp.names());
}

}  // namespace
}  // namespace jex
