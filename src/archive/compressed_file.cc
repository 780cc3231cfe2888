#include "archive/compressed_file.h"

namespace jex {

bool is_compressed_file_name(const char*) { return false; }

std::unique_ptr<ReadFile> open_decompressed(std::unique_ptr<ReadFile>,
                                            std::string* err) {
  *err = "Operation not supported";
  return nullptr;
}

}  // namespace jex
