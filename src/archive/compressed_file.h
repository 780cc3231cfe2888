#ifndef JEX_ARCHIVE_COMPRESSED_FILE_H_
#define JEX_ARCHIVE_COMPRESSED_FILE_H_

#include <memory>
#include <string>

#include "base/read_file.h"

namespace jex {

// Whether |name| is that of a single compressed file (".gz", ".bz2", ".xz",
// ".zst", in any case) that is not also an archive (".tar.gz" is one).
bool is_compressed_file_name(const char* name);

// A stream of the decompressed content of |file|, which it owns from then
// on. Returns null and fills |err| when the file cannot be decoded at all.
std::unique_ptr<ReadFile> open_decompressed(std::unique_ptr<ReadFile> file,
                                            std::string* err);

}  // namespace jex

#endif  // JEX_ARCHIVE_COMPRESSED_FILE_H_
