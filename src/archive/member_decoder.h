#ifndef JEX_ARCHIVE_MEMBER_DECODER_H_
#define JEX_ARCHIVE_MEMBER_DECODER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/read_file.h"

namespace jex {

// Opens the decoded content of the ZIP member whose local header starts at
// |offset| of |archive| (owned by the stream from then on). |declared_size|
// is the member's uncompressed size from the central directory. Returns
// null and fills |err| when the member cannot be decoded at all.
std::unique_ptr<ReadFile> open_zip_member(std::unique_ptr<ReadFile> archive,
                                          uint64_t offset,
                                          uint64_t declared_size,
                                          std::string* err);

// The same for the LZH member whose header starts at |offset|.
std::unique_ptr<ReadFile> open_lzh_member(std::unique_ptr<ReadFile> archive,
                                          uint64_t offset,
                                          uint64_t declared_size,
                                          std::string* err);

}  // namespace jex

#endif  // JEX_ARCHIVE_MEMBER_DECODER_H_
