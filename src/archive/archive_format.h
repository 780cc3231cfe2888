#ifndef JEX_ARCHIVE_ARCHIVE_FORMAT_H_
#define JEX_ARCHIVE_ARCHIVE_FORMAT_H_

#include <memory>
#include <string>

#include "archive/member_sink.h"
#include "base/file_entry.h"
#include "base/read_file.h"

namespace jex {

// One kind of archive whose members are listed as entries and whose
// members' text can be searched.
class ArchiveFormat {
 public:
  virtual ~ArchiveFormat() = default;

  // True when a member can be opened at its place without reading the
  // members before it (ZIP, LZH): its content may then be opened later, on
  // another thread, through open_member. False for formats read front to
  // back (tar.gz, solid 7z): a member's content is readable only while it
  // is handed on, through FileEntry::member_content.
  virtual bool opens_members_at_their_place() const = 0;

  // True when the lister has to move about in the archive (a directory at
  // its end, as ZIP, LZH and 7z keep), false when it reads it front to
  // back, so that an archive inside another can be listed as it decodes.
  virtual bool needs_random_access() const {
    return opens_members_at_their_place();
  }

  // Lists the members of |file| (null when it could not be opened), handing
  // each to |sink| with |archive_path| and |entry| filled: name (after the
  // last '/'), member_path, member_place, size, date, time, and the
  // directory bit for a directory member. Returns 0 when the whole archive
  // was read. Returns non-zero and fills |err| with the reason when it was
  // not: the archive could not be opened or recognised, its data broke off
  // or grew past a decoding bound (the members before that point are handed
  // on), or a member could not be listed (its name cannot be read; the
  // members after it are still handed on). Never prints.
  virtual int list(ReadFile* file, const char* archive_path, FileEntry& entry,
                   const MemberSink& sink, std::string* err) const = 0;

  // Opens the decoded content of |member|, as listed from |archive|, which
  // the returned stream owns from then on. The stream fails its reads (-1,
  // error() set) where the data turns out broken or grows past the member's
  // declared size or the decoding bound. Returns null and fills |err| when
  // the member cannot be decoded at all (encrypted, unknown method). A
  // format that does not open members at their place opens only the member
  // being handed on, from its member_content (|archive| is not used), and
  // gives the reason the lister left in member_refusal when it has none.
  virtual std::unique_ptr<ReadFile> open_member(
      std::unique_ptr<ReadFile> archive, const FileEntry& member,
      std::string* err) const = 0;
};

// The format of an archive named |name| (judged by its ending, in any case:
// "*.ZIP", "*.JAR", "*.LZH", "*.TAR.GZ", ...); null when the name is none
// of an archive.
const ArchiveFormat* archive_format_for(const char* name);

}  // namespace jex

#endif  // JEX_ARCHIVE_ARCHIVE_FORMAT_H_
