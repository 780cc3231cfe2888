#include "text/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace jex {
namespace {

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
