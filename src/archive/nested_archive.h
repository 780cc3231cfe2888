#ifndef JEX_ARCHIVE_NESTED_ARCHIVE_H_
#define JEX_ARCHIVE_NESTED_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "archive/archive_format.h"
#include "base/file_entry.h"
#include "base/read_file.h"

namespace jex {

// The most of a nested archive that is copied to a temporary file for a
// format that finds its members from a directory at its end (ZIP, LZH):
// 1 GiB. A larger one is not listed.
constexpr uint64_t kMostSpilledBytes = uint64_t{1} << 30;

// Opens |member|, listed from |archive| in |format| (for a format read
// front to back: while the member is handed on), as an archive of |inner|,
// ready for inner.list(). A format read front to back gets the member's
// stream as it decodes (which can go back within its first 64 KiB, for the
// reader's look at its start); one that needs to move about gets a copy
// in a temporary file, which can be shared and read anywhere, and which
// goes when the last reader of it does. Returns null and fills |err| when
// the member cannot be decoded, its data breaks off before the copy is
// whole, or it is larger than |most_spilled|.
std::unique_ptr<ReadFile> open_nested_archive(
    const ArchiveFormat& format, const ReadFile* archive,
    const FileEntry& member, const ArchiveFormat& inner, std::string* err,
    uint64_t most_spilled = kMostSpilledBytes);

// |stream|, which cannot move, made to go back anywhere within what has
// been read of it while that is no more than its first 64 KiB: enough for
// a reader that looks at the start (a gzip signature) and begins again.
std::unique_ptr<ReadFile> rewindable_head(std::unique_ptr<ReadFile> stream);

// A copy of what is left of |content| in a temporary file, as a file that
// can be read anywhere and shared; null with |err| filled when the content
// fails, is larger than |most| bytes or cannot be written.
std::unique_ptr<ReadFile> spill_whole(ReadFile* content, uint64_t most,
                                      std::string* err);

}  // namespace jex

#endif  // JEX_ARCHIVE_NESTED_ARCHIVE_H_
