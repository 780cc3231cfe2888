// Fuzz target: decoding ZIP members (inflate, stored, the methods read
// through libarchive) from any bytes, at every local header in the input.

#include "archive/coding.h"
#include "archive/member_decoder.h"
#include "fuzz_member.h"
#include "platform/read_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint64_t offset : offsets_of(data, size, "PK\x03\x04", 16)) {
    // The declared size as the local header states it; any value must do.
    const uint64_t declared =
        offset + 26 <= size ? jex::decode_fixed32(data + offset + 22) : 0;
    std::string err;
    auto stream = jex::open_zip_member(jex::memory_read_file(data, size),
                                       offset, declared, &err);
    if (stream == nullptr && err.empty()) __builtin_trap();
    drain_member(stream.get());
  }
  return 0;
}
