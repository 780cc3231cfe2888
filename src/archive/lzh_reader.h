#ifndef JEX_ARCHIVE_LZH_READER_H_
#define JEX_ARCHIVE_LZH_READER_H_

#include "archive/member_sink.h"
#include "platform/read_file.h"

namespace jex {

// Lists the members of the LZH archive |file| (nullptr when it could not be
// opened), handing each to |sink| with |archive_path| and |entry| filled
// (name after the last backslash, upper case, whole at any length;
// original size; date; time; no attribute bits). Returns 0 at the end of the archive, 1 for a header
// cut short or not accepted, 2 when the seek to the next header failed, 3
// when |file| is null. Never reads outside the file; never prints.
int list_lzh_archive(ReadFile* file, const char* archive_path,
                     FileEntry& entry, const MemberSink& sink);

}  // namespace jex

#endif  // JEX_ARCHIVE_LZH_READER_H_
