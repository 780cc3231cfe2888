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

}  // namespace jex

#endif  // JEX_TEXT_BYTE_SCAN_H_
