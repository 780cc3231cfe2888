#include "archive/member_decoder.h"

namespace jex {

std::unique_ptr<ReadFile> open_zip_member(std::unique_ptr<ReadFile>, uint64_t,
                                          uint64_t, std::string* err) {
  *err = "Operation not supported";
  return nullptr;
}

std::unique_ptr<ReadFile> open_lzh_member(std::unique_ptr<ReadFile>, uint64_t,
                                          uint64_t, std::string* err) {
  *err = "Operation not supported";
  return nullptr;
}

}  // namespace jex
