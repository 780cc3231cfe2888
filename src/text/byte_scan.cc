#include "text/byte_scan.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace jex {

size_t next_of(const uint8_t* wanted, int count, const uint8_t* p, size_t i,
               size_t end) {
#ifdef __SSE2__
  __m128i bytes[kMaxScanBytes];
  for (int k = 0; k < count; ++k) {
    bytes[k] = _mm_set1_epi8(static_cast<char>(wanted[k]));
  }
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_cmpeq_epi8(x, bytes[0]);
    for (int k = 1; k < count; ++k) {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, bytes[k]));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < end; ++i) {
    for (int k = 0; k < count; ++k) {
      if (p[i] == wanted[k]) return i;
    }
  }
  return end;
}

}  // namespace jex
