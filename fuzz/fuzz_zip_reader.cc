// Fuzz target: the ZIP reader over arbitrary bytes.

#include "archive/zip_reader.h"
#include "fuzz_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_reader(jex::list_zip_archive, "FUZZ.ZIP", data, size);
}
