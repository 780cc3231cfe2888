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

// The first offset from |i| where one of |ends| stands, byte by byte.
size_t end_model(const std::vector<ByteEnd>& ends,
                 const std::vector<uint8_t>& p, size_t i) {
  for (; i < p.size(); ++i) {
    for (const ByteEnd& e : ends) {
      if (p[i] == e.last && (e.any_before || (i > 0 && p[i - 1] == e.before)))
        return i;
    }
  }
  return p.size();
}

// From every offset of a text of few byte values, the scan stops where
// the byte model does: at offset 0 only for an end of one byte, on both
// sides of each sixteen-byte step, and at the end when nothing is found.
TEST(ByteScanTest, NextEndAgreesWithTheByteModel) {
  const std::vector<std::vector<ByteEnd>> sets = {
      {{0xA8, 0xCE, false}, {0x88, 0xCF, false}},  // two letters' two bytes
      {{'k', 0, true}, {0xAA, 0x84, false}},       // one byte and a pair
      {{0x94, 0xD0, false}},
      {{0x80, 0xCE, false},
       {0x80, 0xCF, false},
       {'a', 0, true},
       {'A', 0, true}},
  };
  const uint8_t values[] = {0xCE, 0xCF, 0xA8, 0x88, 0x84, 0xAA,
                            'k',  0xD0, 0x94, 0x80, 'a',  ' '};
  std::mt19937 random(99);
  for (const auto& ends : sets) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> text(random() % 80);
      for (uint8_t& b : text) b = values[random() % std::size(values)];
      for (size_t from = 0; from <= text.size(); ++from) {
        ASSERT_EQ(end_model(ends, text, from),
                  next_end_of(ends.data(), static_cast<int>(ends.size()),
                              text.data(), from, text.size()))
            << "round " << round << " from " << from;
      }
    }
  }
}

}  // namespace
}  // namespace jex
