/*
 * Runs the stream bounds against a fake decoder whose length, compression ratio and final error
 * are set by each case, so gigabytes can be decoded without real data. A helper reads a stream to
 * its end or failure and the results are compared with the table. The archive-wide budget and the
 * limits on seeking are tested separately.
 */
#include "archive/decoded_stream.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <vector>

namespace jex {
namespace {

// Decodes |length| bytes (leaving the buffer as it is), having read one
// compressed byte for every |ratio| decoded ones; fails with |error| at
// the end instead of ending when |error| is not 0.
class FakeStream : public DecodedStream {
 public:
  FakeStream(uint64_t declared, uint64_t length, uint64_t ratio, int error = 0)
      : DecodedStream(declared), left_(length), ratio_(ratio), error_(error) {}

 protected:
  int64_t decode(void*, size_t n, int* err) override {
    // The error comes only once all bytes are out, so a case can check that the data before the
    // damage is still handed on.
    if (left_ == 0 && error_ != 0) {
      *err = error_;
      return -1;
    }
    const uint64_t got = std::min<uint64_t>(n, left_);
    left_ -= got;
    decoded_ += got;
    return static_cast<int64_t>(got);
  }
  // Already includes the block just decoded, since the bound is checked after decode returns. The
  // division rounds down.
  uint64_t compressed_read() const override { return decoded_ / ratio_; }

 private:
  uint64_t left_;
  uint64_t ratio_;
  // The error to inject; the base class keeps the recorded failure in a private field of its own.
  int error_;
  uint64_t decoded_ = 0;
};

struct Outcome {
  uint64_t handed;
  int64_t last;
  int error;
};

// Bytes of a failing read are not counted, as that read returns -1 instead of a length.
Outcome read_all(ReadFile* stream, size_t chunk) {
  std::vector<char> buffer(chunk);
  Outcome o{0, 0, 0};
  for (;;) {
    o.last = stream->read(buffer.data(), chunk);
    if (o.last <= 0) break;
    o.handed += static_cast<uint64_t>(o.last);
  }
  o.error = stream->error();
  return o;
}

constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(DecodedStreamTest, BoundsAndEnds) {
  const struct {
    const char* what;
    uint64_t declared;
    uint64_t length;
    uint64_t ratio;
    int error_at_end;
    uint64_t handed;
    int error;
  } cases[] = {
      {"exact", 5000, 5000, 2, 0, 5000, 0},
      {"nothing declared, nothing there", 0, 0, 2, 0, 0, 0},
      {"past the declared size", 5000, 5001, 2, 0, 5000, EFBIG},
      {"short of the declared size", 5000, 4999, 2, 0, 4999, EIO},
      {"no declared size", kUnknownSize, 3 * kMiB, 2, 0, 3 * kMiB, 0},
      {"broken data", kUnknownSize, 1000, 2, EIO, 1000, EIO},
      {"ratio 1000 passes", kUnknownSize, 8 * kMiB, 1000, 0, 8 * kMiB, 0},
      {"ratio 1001 stops past 1 MiB", kUnknownSize, 8 * kMiB, 1001, 0, kMiB,
       EFBIG},
      {"ratio 1001 within the first MiB", 900000, 900000, 1001, 0, 900000, 0},
      {"the absolute cap", kUnknownSize, kMaxDecodedBytes + 1, 1, 0,
       kMaxDecodedBytes, EFBIG},
      {"a declared size past the cap", kMaxDecodedBytes + 10,
       kMaxDecodedBytes + 10, 1, 0, kMaxDecodedBytes, EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStream stream(c.declared, c.length, c.ratio, c.error_at_end);
    // Blocks of 65536 bytes meet the 1 MiB mark exactly after 16 reads. At ratio 1001 the 17th
    // brings the total to 1114112: 1114 thousands against 1112 compressed bytes, so it fails and 1
    // MiB stays the count. At ratio 1000 both sides are equal and pass.
    const Outcome o = read_all(&stream, 1 << 16);
    EXPECT_EQ(c.handed, o.handed);
    EXPECT_EQ(c.error == 0 ? 0 : -1, o.last);
    EXPECT_EQ(c.error, o.error);
    // A failure stays; an end stays.
    char byte;
    // Reading again after an end repeats the 0, and after a failure the -1.
    EXPECT_EQ(o.last, stream.read(&byte, 1));
  }
}

// An archive's budget: its free bytes whatever the ratio, then 1000
// decoded bytes per byte read, counted over all its members.
TEST(ArchiveBudgetTest, FreeBytesThenTheRatioOverTheWholeArchive) {
  const struct {
    const char* what;
    std::vector<std::pair<uint64_t, uint64_t>> spends;  // decoded, read
    bool last_within;
  } cases[] = {
      {"within the free bytes at any ratio", {{600, 0}, {400, 0}}, true},
      {"one byte past the free bytes", {{600, 0}, {401, 0}}, false},
      {"past them at the ratio", {{1000, 1}, {2000, 3}}, true},
      {"past them beyond the ratio", {{1000, 1}, {2001, 2}}, false},
      {"members add up", {{900, 0}, {900, 0}, {900, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBudget budget(1000);
    bool within = true;
    for (const auto& [decoded, read] : c.spends) {
      // Only the verdict of the last spend is kept. For example, 1000 and then 2001 decoded make
      // 3001, and 3001 / 1000 = 3 exceeds the 2 bytes read; with 3000 decoded and 3 read it still
      // passes.
      within = budget.spend(decoded, read);
    }
    EXPECT_EQ(c.last_within, within);
  }
}

TEST(DecodedStreamTest, MovesOnlyToTheStartBeforeReading) {
  FakeStream stream(100, 100, 1);
  EXPECT_EQ(100, stream.size());
  EXPECT_TRUE(stream.seek(0, SEEK_SET));
  EXPECT_FALSE(stream.seek(10, SEEK_SET));
  EXPECT_FALSE(stream.seek(0, SEEK_END));
  char buffer[10];
  ASSERT_EQ(10, stream.read(buffer, sizeof buffer));
  EXPECT_EQ(10, stream.tell());
  // Even the start is refused now, because bytes have been handed out; the position must stay at
  // 10 after both refusals.
  EXPECT_FALSE(stream.seek(0, SEEK_SET));
  EXPECT_FALSE(stream.seek(10, SEEK_SET));
  EXPECT_EQ(10, stream.tell());
  EXPECT_EQ(-1, FakeStream(kUnknownSize, 1, 1).size());
}

}  // namespace
}  // namespace jex
