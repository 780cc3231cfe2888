#ifndef JEX_ARCHIVE_LZH_READER_H_
#define JEX_ARCHIVE_LZH_READER_H_

#include "archive/member_sink.h"
#include "platform/read_file.h"

namespace jex {

// Lists the members of the LZH archive |file| (nullptr when it could not be
// opened), handing each to |sink| with |archive_path| and |entry| filled:
// member_path, the stored path (directory extended headers in front of the
// stored name, in whatever order the headers stand) with its separators,
// the backslash and a directory header's 0xFF, turned into '/', case kept;
// name, the part after the last separator, upper case, whole at any
// length; for a directory member (method -lhd-) the part before a final
// separator and kAttrDirectory, and no attribute bit for any other member;
// member_place, the offset of the member's header; original size; date and
// time, at level 2 converted from universal time to local time as the
// dates of files are. Extended headers of a type the listing does not use
// are passed over by their size wherever they stand. A zero first byte
// ends the archive, unless it is the low byte of a level-2 header's length.
// Returns 0 at the end of the archive, 1 for a header cut short or not
// accepted, 2 when the seek to the next header failed, 3 when |file| is
// null. Never reads outside the file; never prints.
int list_lzh_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink);

}  // namespace jex

#endif  // JEX_ARCHIVE_LZH_READER_H_
