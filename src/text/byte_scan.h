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

// The most runs of bytes a ByteSetScan looks for at once.
constexpr int kMaxScanRanges = 8;

// Looks for any byte of a set, many bytes at a time: a few single bytes
// are compared directly, a larger set that falls into a few runs of
// neighbouring bytes ("A" to "Z", line ends) is tested run by run.
class ByteSetScan {
 public:
  // Takes the bytes |b| with |wanted[b]| set. False when there are too
  // many runs of them to look for at once; the scan then finds none.
  bool reset(const bool* wanted);
  // Looks for nothing.
  void clear() { singles_ = ranges_ = 0; }
  bool empty() const { return singles_ == 0 && ranges_ == 0; }
  // The first offset from |i| below |end| in |p| that holds a byte of
  // the set, or |end|.
  size_t next(const uint8_t* p, size_t i, size_t end) const;

 private:
  uint8_t single_[kMaxScanBytes] = {};
  int singles_ = 0;
  uint8_t first_[kMaxScanRanges] = {};
  uint8_t span_[kMaxScanRanges] = {};  // last minus first
  int ranges_ = 0;
};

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
