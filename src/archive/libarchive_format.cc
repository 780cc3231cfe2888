#include "archive/libarchive_format.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "archive/libarchive_source.h"
#include "archive/name_ending.h"
#include "platform/directory.h"

namespace jex {
namespace {

// How many header reads in a row may ask to be retried (a tar reader
// stepping over damaged blocks) or fail for one entry only, before the
// archive counts as unreadable: a damaged archive never loops.
constexpr int kMaxTroubles = 16;

int enable_tar(struct archive* a) {
  archive_read_support_format_empty(a);
  return archive_read_support_format_tar(a);
}
int enable_rar(struct archive* a) {
  archive_read_support_format_rar(a);
  return archive_read_support_format_rar5(a);
}

// The name endings of each family of archives (compared in any case).
const char* const kTarEndings[] = {
    ".tar",  ".tar.gz", ".tgz",      ".taz",    ".tar.z",   ".tar.bz2",
    ".tbz2", ".tbz",    ".tb2",      ".tar.xz", ".txz",     ".tar.zst",
    ".tzst", ".tar.lz", ".tar.lzma", ".tlz",    ".tar.lz4", nullptr};
const char* const k7zEndings[] = {".7z", nullptr};
const char* const kCpioEndings[] = {".cpio", ".rpm", nullptr};
const char* const kIsoEndings[] = {".iso", nullptr};
const char* const kRarEndings[] = {".rar", nullptr};
const char* const kCabEndings[] = {".cab", nullptr};
const char* const kXarEndings[] = {".xar", nullptr};
const char* const kArEndings[] = {".ar", ".deb", ".udeb", nullptr};

// The entry's name after the last '/' (a trailing '/' left aside).
std::string last_part(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  const size_t begin = slash == std::string::npos || end == 0 ? 0 : slash + 1;
  return path.substr(begin, end - begin);
}

std::string entry_path(struct archive_entry* ae) {
  const char* p = archive_entry_pathname(ae);
  if (p == nullptr) p = archive_entry_pathname_utf8(ae);
  return p != nullptr ? p : "";
}

// Fills |entry| from the header |ae|, the |index|-th of the archive.
// Returns false for an entry that names nothing of its own (".", "/").
bool fill_entry(struct archive_entry* ae, uint64_t index, FileEntry& entry) {
  entry.member_path = entry_path(ae);
  entry.name = last_part(entry.member_path);
  if (entry.name.empty() || entry.name == ".") return false;
  const bool directory = archive_entry_filetype(ae) == AE_IFDIR;
  entry.attributes = directory ? kAttrDirectory : 0;
  entry.loader = nullptr;
  entry.size = !directory && archive_entry_size_is_set(ae)
                   ? static_cast<uint64_t>(archive_entry_size(ae))
                   : 0;
  const time_t mtime =
      archive_entry_mtime_is_set(ae) ? archive_entry_mtime(ae) : 0;
  pack_local_time(mtime, &entry.write_date, &entry.write_time);
  entry.member_place = index;
  return true;
}

// Steps over what the sink left unread of a member. Where skipping means
// decoding (|decodes|), the rest is read through |content|, under its
// bounds: libarchive would decode the member's whole declared size to skip
// it. Returns false when a bound stopped the member: what follows lies
// behind data that may never end.
bool step_over(LibarchiveEntryStream* content, bool decodes) {
  if (content->error() == EFBIG) return false;
  if (!decodes || content->error() != 0) return true;
  char scratch[16384];
  while (content->read(scratch, sizeof scratch) > 0) {
  }
  return content->error() != EFBIG;
}

class LibarchiveFormat : public ArchiveFormat {
 public:
  // |compresses_inside|: the format compresses its members itself (7z,
  // RAR, CAB, XAR), so that skipping one decodes it.
  LibarchiveFormat(int (*enable)(struct archive*), bool compresses_inside)
      : enable_(enable), compresses_inside_(compresses_inside) {}

  bool opens_members_at_their_place() const override { return false; }

  int list(ReadFile* file, const char* archive_path, FileEntry& entry,
           const MemberSink& sink) const override;

  std::unique_ptr<ReadFile> open_member(std::unique_ptr<ReadFile>,
                                        const FileEntry&,
                                        std::string* err) const override {
    *err = "Members of this archive are read in their order only";
    return nullptr;
  }

 private:
  int (*enable_)(struct archive*);
  bool compresses_inside_;
};

int LibarchiveFormat::list(ReadFile* file, const char* archive_path,
                           FileEntry& entry, const MemberSink& sink) const {
  if (file == nullptr) return 1;
  LibarchiveSource source(file, 0);
  std::string err;
  if (source.get() == nullptr || enable_(source.get()) != ARCHIVE_OK ||
      enable_filters(source.get()) != ARCHIVE_OK || !source.open(&err)) {
    return 1;
  }
  int troubles = 0;
  for (uint64_t index = 0;; ++index) {
    struct archive_entry* ae = nullptr;
    const int r = source.next_header(&ae);
    if (r == ARCHIVE_EOF) return 0;
    if (r < ARCHIVE_FAILED) return 1;
    if (r == ARCHIVE_RETRY || r == ARCHIVE_FAILED) {
      if (++troubles > kMaxTroubles) return 1;
      if (r == ARCHIVE_RETRY) continue;
    } else {
      troubles = 0;
    }
    if (!fill_entry(ae, index, entry)) continue;
    // An entry libarchive could read the header of but not the data of
    // (ARCHIVE_FAILED) is listed, and its content fails.
    const int refusal = entry_is_encrypted(ae) ? EACCES
                        : r == ARCHIVE_FAILED  ? EIO
                                               : 0;
    const uint64_t declared =
        archive_entry_size_is_set(ae) && archive_entry_filetype(ae) == AE_IFREG
            ? entry.size
            : kUnknownSize;
    LibarchiveEntryStream content(&source, declared, refusal);
    entry.member_content = &content;
    sink(archive_path, entry);
    entry.member_content = nullptr;
    const bool decodes =
        compresses_inside_ || archive_filter_count(source.get()) > 1;
    if (!step_over(&content, decodes)) return 1;
  }
}

}  // namespace

const ArchiveFormat* libarchive_format_for(const char* name) {
  static const LibarchiveFormat tar(enable_tar, false);
  static const LibarchiveFormat seven_zip(archive_read_support_format_7zip,
                                          true);
  static const LibarchiveFormat cpio(archive_read_support_format_cpio, false);
  static const LibarchiveFormat iso(archive_read_support_format_iso9660, false);
  static const LibarchiveFormat rar(enable_rar, true);
  static const LibarchiveFormat cab(archive_read_support_format_cab, true);
  static const LibarchiveFormat xar(archive_read_support_format_xar, true);
  static const LibarchiveFormat ar(archive_read_support_format_ar, false);
  static const struct {
    const LibarchiveFormat* format;
    const char* const* endings;
  } kFamilies[] = {
      {&tar, kTarEndings}, {&seven_zip, k7zEndings}, {&cpio, kCpioEndings},
      {&iso, kIsoEndings}, {&rar, kRarEndings},      {&cab, kCabEndings},
      {&xar, kXarEndings}, {&ar, kArEndings},
  };
  for (const auto& family : kFamilies) {
    for (const char* const* e = family.endings; *e != nullptr; ++e) {
      if (name_has_ending(name, *e)) return family.format;
    }
  }
  return nullptr;
}

}  // namespace jex
