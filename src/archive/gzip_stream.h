#ifndef JEX_ARCHIVE_GZIP_STREAM_H_
#define JEX_ARCHIVE_GZIP_STREAM_H_

#include <memory>

#include "base/read_file.h"

namespace jex {

// Whether |file| begins with the gzip signature and the deflate method.
// Leaves the position at the start.
bool starts_as_gzip(ReadFile* file);

// The decompressed content of the gzip file |file| (owned from then on),
// members written one after another included, as zcat gives it: every
// byte that decodes before damage or a cut is handed out, and the read
// after it fails (EIO). Bounded as a compressed file (ArchiveBudget).
std::unique_ptr<ReadFile> open_gzip_stream(std::unique_ptr<ReadFile> file);

// The same over |file|, which must outlive the stream; several streams
// (and other readers) may read one file in turns.
std::unique_ptr<ReadFile> gzip_stream_over(ReadFile* file);

}  // namespace jex

#endif  // JEX_ARCHIVE_GZIP_STREAM_H_
