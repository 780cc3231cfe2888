#ifndef JEX_ARCHIVE_CODING_H_
#define JEX_ARCHIVE_CODING_H_

#include <cstdint>

namespace jex {

// Archive headers store every number little-endian, whatever the machine.
// These read one from |p|, which must hold at least the width in bytes.

inline uint16_t decode_fixed16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t decode_fixed32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t decode_fixed64(const unsigned char* p) {
  return static_cast<uint64_t>(decode_fixed32(p)) |
         (static_cast<uint64_t>(decode_fixed32(p + 4)) << 32);
}

}  // namespace jex

#endif  // JEX_ARCHIVE_CODING_H_
