#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace jex {
namespace {

TEST(ByteSetScanTest, FindsTheFirstByteOfTheSetAsALoopDoes) {
  std::mt19937 random(99);
  auto pick = [&random](unsigned n) { return random() % n; };
  int taken = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    // A few single bytes, a few runs, or too many runs to take.
    bool wanted[256] = {};
    for (unsigned runs = 1 + pick(10); runs > 0; --runs) {
      const unsigned first = pick(256);
      const unsigned length = round % 3 == 0 ? 1 : 1 + pick(30);
      for (unsigned b = first; b < first + length && b < 256; ++b) {
        wanted[b] = true;
      }
    }
    ByteSetScan scan;
    const bool ok = scan.reset(wanted);
    (ok ? taken : refused)++;
    std::vector<uint8_t> data(pick(80));
    for (uint8_t& b : data) b = static_cast<uint8_t>(pick(256));
    const size_t from =
        data.empty() ? 0 : pick(static_cast<unsigned>(data.size()));
    size_t want = data.size();
    for (size_t i = from; i < data.size(); ++i) {
      if (wanted[data[i]]) {
        want = i;
        break;
      }
    }
    if (!ok) {
      ASSERT_TRUE(scan.empty());
      continue;
    }
    ASSERT_EQ(scan.next(data.data(), from, data.size()), want)
        << "round " << round;
  }
  EXPECT_GT(taken, 1000);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace jex
