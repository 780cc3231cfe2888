#ifndef JEX_ARCHIVE_ZIP_READER_H_
#define JEX_ARCHIVE_ZIP_READER_H_

#include "archive/member_sink.h"
#include "platform/read_file.h"

namespace jex {

// Lists the members of the ZIP archive |file| (nullptr when it could not be
// opened), handing each to |sink| with |archive_path| and |entry| filled:
// member_path, the whole stored name; name, the part after its last '/'
// (case kept, whole at any length); for a directory member, stored with a
// final '/', the part before that '/' and kAttrDirectory, and no attribute
// bit for any other member; uncompressed size and member_place, the offset
// of the local header (both 64-bit from a ZIP64 extra field); date; time.
// The end record is looked for in the last 65,557 bytes (the longest
// comment and the record); of several, the one nearest the end of the file
// whose central directory is where it says wins, also through a ZIP64 end
// record. An archive with data put in front of it after it was written (a
// self-extracting stub) is found by its directory ending where the end
// records begin, and every offset is corrected by the length of that data.
// Members whose local headers and data together would take more than the
// whole file (so that they overlap: one stored stretch named by several
// members, a bomb that decodes it once for each) make the whole archive
// refused, before any member is handed on.
// Returns 0 when the central directory ended at the end record (or at the
// ZIP64 end record), 1 when |file| is null, 3 when members overlap, 2 when
// the reader stopped for any other reason. Never reads outside the file;
// never prints.
int list_zip_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink);

}  // namespace jex

#endif  // JEX_ARCHIVE_ZIP_READER_H_
