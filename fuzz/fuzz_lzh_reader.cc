// Fuzz target: the LZH reader over arbitrary bytes.

#include "archive/lzh_reader.h"
#include "fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Headers are found by walking the file, so each lies inside it.
  return fuzz_reader(jex::list_lzh_archive, "FUZZ.LZH", data, size,
                     /*places_inside=*/true);
}
