#ifndef JEX_ARCHIVE_ZIP_READER_H_
#define JEX_ARCHIVE_ZIP_READER_H_

#include "archive/member_sink.h"
#include "platform/read_file.h"

namespace jex {

// Lists the members of the ZIP archive |file| (nullptr when it could not be
// opened), handing each to |sink| with |archive_path| and |entry| filled
// (name after the last '/', case kept, whole at any length; uncompressed
// size, 64-bit from a ZIP64 extra field; date; time; no attribute bits).
// A ZIP64 archive's directory is found through its ZIP64 end record.
// Returns 0 when the central directory ended at the end record (or at the
// ZIP64 end record), 1 when |file| is null, 2 when the reader stopped for
// any other reason. Never reads outside the file; never prints.
int list_zip_archive(ReadFile* file, const char* archive_path,
                     FileEntry& entry, const MemberSink& sink);

}  // namespace jex

#endif  // JEX_ARCHIVE_ZIP_READER_H_
