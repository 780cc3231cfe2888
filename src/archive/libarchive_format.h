#ifndef JEX_ARCHIVE_LIBARCHIVE_FORMAT_H_
#define JEX_ARCHIVE_LIBARCHIVE_FORMAT_H_

#include "archive/archive_format.h"

namespace jex {

// The format read through libarchive for an archive named |name| (tar and
// its compressed forms, 7z, cpio, ISO 9660, ...); null when none claims it.
// ZIP and LZH names are left to their own readers.
const ArchiveFormat* libarchive_format_for(const char* name);

}  // namespace jex

#endif  // JEX_ARCHIVE_LIBARCHIVE_FORMAT_H_
