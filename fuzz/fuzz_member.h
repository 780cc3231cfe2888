#ifndef JEX_FUZZ_FUZZ_MEMBER_H_
#define JEX_FUZZ_FUZZ_MEMBER_H_

// Reads decoded member streams the way the text search does, checking the
// stream's own contract: counts stay within the read size, a failure says
// why and stays a failure.

#include <errno.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/read_file.h"

// Decoding stops here even when the bounds would allow more, so that one
// input cannot keep the fuzzer busy for long.
constexpr uint64_t kFuzzReadCap = uint64_t{8} << 20;

inline void drain_member(jex::ReadFile* stream) {
  if (stream == nullptr) return;
  static char buffer[16384];
  uint64_t total = 0;
  for (;;) {
    const int64_t got = stream->read(buffer, sizeof buffer);
    if (got < 0) {
      if (stream->error() == 0) __builtin_trap();
      if (stream->read(buffer, 1) != -1) __builtin_trap();
      return;
    }
    if (got > static_cast<int64_t>(sizeof buffer)) __builtin_trap();
    if (got == 0) return;
    total += static_cast<uint64_t>(got);
    if (total >= kFuzzReadCap) return;
  }
}

// The offsets in |data| where |signature| begins, at most |limit| of them.
inline std::vector<uint64_t> offsets_of(const uint8_t* data, size_t size,
                                        const char* signature, size_t limit) {
  std::vector<uint64_t> out;
  const size_t n = strlen(signature);
  for (size_t i = 0; i + n <= size && out.size() < limit; ++i) {
    if (memcmp(data + i, signature, n) == 0) out.push_back(i);
  }
  return out;
}

#endif  // JEX_FUZZ_FUZZ_MEMBER_H_
