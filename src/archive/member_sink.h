#ifndef JEX_ARCHIVE_MEMBER_SINK_H_
#define JEX_ARCHIVE_MEMBER_SINK_H_

#include <functional>

#include "base/file_entry.h"

namespace jex {

// Receives each archive member: the archive's path and the filled entry.
// In the program this is process_entry with the kind archive_member.
using MemberSink = std::function<void(const char* archive_path, FileEntry&)>;

}  // namespace jex

#endif  // JEX_ARCHIVE_MEMBER_SINK_H_
