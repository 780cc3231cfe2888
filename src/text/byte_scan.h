#ifndef JEX_TEXT_BYTE_SCAN_H_
#define JEX_TEXT_BYTE_SCAN_H_

#include <cstddef>
#include <cstdint>

namespace jex {

// The most bytes next_of looks for at once.
constexpr int kMaxScanBytes = 8;

// The first offset from |i| below |end| in |p| that holds one of the
// |count| (1 to kMaxScanBytes) bytes |wanted|, or |end|; sixteen bytes
// at a time where the processor can.
size_t next_of(const uint8_t* wanted, int count, const uint8_t* p, size_t i,
               size_t end);

// The last bytes of a short sequence looked for: |last|, and before it
// |before| unless |any_before|.
struct ByteEnd {
  uint8_t last;
  uint8_t before;
  bool any_before;
};

// The most ends next_end_of looks for at once.
constexpr int kMaxScanEnds = 4;

// The first offset q from |i| below |end| in |p| where one of the |count|
// (1 to kMaxScanEnds) |ends| stands: p[q] is its last byte and p[q - 1]
// its byte before (an end that needs one never stands at offset 0); |end|
// when there is none. Sixteen offsets at a time where the processor can.
size_t next_end_of(const ByteEnd* ends, int count, const uint8_t* p, size_t i,
                   size_t end);

}  // namespace jex

#endif  // JEX_TEXT_BYTE_SCAN_H_
