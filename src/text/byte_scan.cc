/*
 * Finds the first offset in a byte range that holds one of several bytes, a byte of a set, or a
 * one- or two-byte ending. With SSE2 each search tests sixteen offsets at once and leaves the tail
 * to a plain loop, which does the whole job elsewhere. The hits of the candidates merge into one
 * mask, whose lowest set bit is the earliest match. ByteSetScan::reset stores a set as single
 * bytes or as runs, and next searches whichever was filled.
 */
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
  // A step reads sixteen bytes, so it runs only while that many remain: from 0 to 20 it covers 0
  // to 15, and the loop below tests 16 to 19.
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

bool ByteSetScan::reset(const bool* wanted) {
  clear();
  int count = 0;
  for (int b = 0; b < 256; ++b) count += wanted[b] ? 1 : 0;
  if (count == 0) return false;
  if (count <= kMaxScanBytes) {
    for (int b = 0; b < 256; ++b) {
      if (wanted[b]) single_[singles_++] = static_cast<uint8_t>(b);
    }
    return true;
  }
  for (int b = 0; b < 256;) {
    if (!wanted[b]) {
      ++b;
      continue;
    }
    int last = b;
    while (last + 1 < 256 && wanted[last + 1]) ++last;
    // A ninth run does not fit; the eight already stored are dropped so that a refused set leaves
    // the scan empty.
    if (ranges_ == kMaxScanRanges) {
      clear();
      return false;
    }
    first_[ranges_] = static_cast<uint8_t>(b);
    span_[ranges_++] = static_cast<uint8_t>(last - b);
    b = last + 1;
  }
  return true;
}

size_t ByteSetScan::next(const uint8_t* p, size_t i, size_t end) const {
  if (singles_ > 0) return next_of(single_, singles_, p, i, end);
#ifdef __SSE2__
  __m128i first[kMaxScanRanges], span[kMaxScanRanges];
  for (int k = 0; k < ranges_; ++k) {
    first[k] = _mm_set1_epi8(static_cast<char>(first_[k]));
    span[k] = _mm_set1_epi8(static_cast<char>(span_[k]));
  }
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_setzero_si128();
    for (int k = 0; k < ranges_; ++k) {
      // In the run when x - first, as an unsigned byte, is at most span.
      const __m128i d = _mm_sub_epi8(x, first[k]);
      // The minimum equals d exactly when d <= span, unsigned. For "A" to "Z" (first 65, span 25),
      // "C" gives 2 and fits, while "@" wraps to 255 and does not.
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(d, span[k]), d));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < end; ++i) {
    for (int k = 0; k < ranges_; ++k) {
      // The cast wraps the difference to a byte; as an int, a byte below the run would be negative
      // and pass.
      if (static_cast<uint8_t>(p[i] - first_[k]) <= span_[k]) return i;
    }
  }
  return end;
}

namespace {

bool end_at(const ByteEnd& e, const uint8_t* p, size_t q) {
  return p[q] == e.last && (e.any_before || (q > 0 && p[q - 1] == e.before));
}

}  // namespace

size_t next_end_of(const ByteEnd* ends, int count, const uint8_t* p, size_t i,
                   size_t end) {
  // Offset 0 has no byte before it: it is tested on its own.
  if (i == 0 && end > 0) {
    for (int k = 0; k < count; ++k) {
      if (end_at(ends[k], p, 0)) return 0;
    }
    // From here on p[i - 1] exists, which the load one byte back relies on.
    i = 1;
  }
#ifdef __SSE2__
  __m128i last[kMaxScanEnds], before[kMaxScanEnds], any[kMaxScanEnds];
  for (int k = 0; k < count; ++k) {
    last[k] = _mm_set1_epi8(static_cast<char>(ends[k].last));
    before[k] = _mm_set1_epi8(static_cast<char>(ends[k].before));
    any[k] = _mm_set1_epi8(ends[k].any_before ? -1 : 0);
  }
  for (; i + 16 <= end; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Each place in y holds the byte before the one in x, so a pair split between two steps, or
    // begun just before the starting offset, is still found.
    const __m128i y =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    __m128i hit = _mm_setzero_si128();
    for (int k = 0; k < count; ++k) {
      const __m128i prior = _mm_or_si128(any[k], _mm_cmpeq_epi8(y, before[k]));
      hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(x, last[k]), prior));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < end; ++i) {
    for (int k = 0; k < count; ++k) {
      if (end_at(ends[k], p, i)) return i;
    }
  }
  return end;
}

}  // namespace jex
