// Fuzz target: decoding LZH members from any bytes, at every header in the
// input (a method id "-lh?-" stands two bytes into its header).

#include "archive/coding.h"
#include "archive/member_decoder.h"
#include "fuzz_member.h"
#include "platform/read_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint64_t method : offsets_of(data, size, "-lh", 16)) {
    if (method < 2) continue;
    const uint64_t offset = method - 2;
    const uint64_t declared =
        offset + 15 <= size ? jex::decode_fixed32(data + offset + 11) : 0;
    std::string err;
    auto stream = jex::open_lzh_member(jex::memory_read_file(data, size),
                                       offset, declared, &err);
    if (stream == nullptr && err.empty()) __builtin_trap();
    drain_member(stream.get());
  }
  return 0;
}
