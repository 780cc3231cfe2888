#include "archive/libarchive_format.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "archive/gzip_stream.h"
#include "archive/libarchive_source.h"
#include "archive/name_ending.h"
#include "platform/directory.h"

namespace jex {
namespace {

// How many header reads in a row may ask to be retried (a tar reader
// stepping over damaged blocks) or fail for one entry only, before the
// archive counts as unreadable: a damaged archive never loops.
constexpr int kMaxTroubles = 16;

// Hard links per archive whose data is looked for by a second reading of
// the archive: each may read the archive again from its start.
constexpr int kMostLinkSearches = 64;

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

// Why the data of a member cannot be read at all, or null when it can.
// |r| is the status of its header; |message| keeps the reader's text.
const char* refusal_of(struct archive_entry* ae, int r,
                       const LibarchiveSource& source, std::string* message) {
  if (entry_is_encrypted(ae)) return "Encrypted member";
  if (r != ARCHIVE_FAILED) return nullptr;
  *message = source.error_text("Unreadable member");
  return message->c_str();
}

// What libarchive reads of |file|: the file, or for a gzip file the
// stream zlib inflates from it (held by |inflated|), which hands out all
// that decodes before a cut where libarchive's own reader loses its last
// block.
ReadFile* inflated_or_same(ReadFile* file,
                           std::unique_ptr<ReadFile>* inflated) {
  if (!starts_as_gzip(file)) return file;
  *inflated = gzip_stream_over(file);
  return inflated->get();
}

// Whether what the archive's reader left of |inflated| (null: nothing to
// check) decodes to its end: damage behind the archive's end mark is
// damage of the file.
bool ends_well(ReadFile* inflated) {
  if (inflated == nullptr) return true;
  char scratch[16384];
  int64_t got;
  while ((got = inflated->read(scratch, sizeof scratch)) > 0) {
  }
  return got == 0;
}

// Whether the header |ae| is followed by data of its own.
bool holds_data(struct archive_entry* ae) {
  return archive_entry_size_is_set(ae) && archive_entry_size(ae) > 0;
}

// Whether |ae| is a hard link whose data is stored with another member:
// a tar or ISO link names a member before it; a cpio archive stores the
// data with the last of the links, which names the first ones.
bool needs_linked_data(struct archive_entry* ae) {
  if (holds_data(ae)) return false;
  const char* target = archive_entry_hardlink(ae);
  if (target != nullptr && *target != '\0') return true;
  return archive_entry_filetype(ae) == AE_IFREG && archive_entry_nlink(ae) > 1;
}

// Whether |ae| holds the data of the link |link| (of path |path|, naming
// |target|, or named by the others when |target| is empty).
bool is_linked_data(struct archive_entry* ae, const std::string& path,
                    const std::string& target) {
  if (!holds_data(ae)) return false;
  const char* name = archive_entry_pathname(ae);
  const char* names = archive_entry_hardlink(ae);
  if (!target.empty()) return name != nullptr && target == name;
  return names != nullptr && path == names;
}

// The data of a hard link, read by a second reader over the archive that
// stops at the member holding it.
struct LinkedData {
  std::unique_ptr<ReadFile> inflated;
  std::unique_ptr<LibarchiveSource> source;
  std::unique_ptr<LibarchiveEntryStream> content;
  uint64_t size = 0;
};

class LibarchiveFormat : public ArchiveFormat {
 public:
  // |compresses_inside|: the format compresses its members itself (7z,
  // RAR, CAB, XAR), so that skipping one decodes it.
  // |seeks|: the reader moves about in the archive (7z's header lies at
  // its end).
  LibarchiveFormat(int (*enable)(struct archive*), bool compresses_inside,
                   bool seeks = false)
      : enable_(enable), compresses_inside_(compresses_inside), seeks_(seeks) {}

  bool opens_members_at_their_place() const override { return false; }
  bool needs_random_access() const override { return seeks_; }

  int list(ReadFile* file, const char* archive_path, FileEntry& entry,
           const MemberSink& sink, std::string* err) const override;

  // The content of the member being handed on, its reason when it has
  // none.
  std::unique_ptr<ReadFile> open_member(std::unique_ptr<ReadFile>,
                                        const FileEntry& member,
                                        std::string* err) const override {
    if (member.member_content != nullptr) {
      return std::make_unique<ForwardingReadFile>(member.member_content);
    }
    *err = member.member_refusal != nullptr
               ? member.member_refusal
               : "Members of this archive are read in their order only";
    return nullptr;
  }

 private:
  bool open(LibarchiveSource& source, std::string* err) const;
  bool decodes(LibarchiveSource& source) const {
    return compresses_inside_ || archive_filter_count(source.get()) > 1;
  }
  // Finds the data of the hard link |ae|, the |index|-th member, reading
  // |file| again under |budget|. False when no member holds it.
  bool find_linked_data(ReadFile* file, ArchiveBudget& budget,
                        struct archive_entry* ae, uint64_t index,
                        LinkedData* out) const;
  // Hands on the member whose header |source| read last (status |r|).
  // Returns false, with |err| filled, when the listing must stop there.
  bool hand_on(LibarchiveSource& source, struct archive_entry* ae, int r,
               const char* archive_path, FileEntry& entry,
               const MemberSink& sink, LinkedData* linked,
               std::string* err) const;

  int (*enable_)(struct archive*);
  bool compresses_inside_;
  bool seeks_;
};

bool LibarchiveFormat::open(LibarchiveSource& source, std::string* err) const {
  if (source.get() == nullptr || enable_(source.get()) != ARCHIVE_OK ||
      enable_filters(source.get()) != ARCHIVE_OK) {
    *err = source.error_text("Cannot read this kind of archive");
    return false;
  }
  return source.open(err);
}

bool LibarchiveFormat::hand_on(LibarchiveSource& source,
                               struct archive_entry* ae, int r,
                               const char* archive_path, FileEntry& entry,
                               const MemberSink& sink, LinkedData* linked,
                               std::string* err) const {
  const uint64_t declared =
      archive_entry_size_is_set(ae) && archive_entry_filetype(ae) == AE_IFREG
          ? entry.size
          : kUnknownSize;
  std::string message;
  const char* refusal = refusal_of(ae, r, source, &message);
  LibarchiveEntryStream content(&source, declared, refusal ? EACCES : 0);
  // A member whose data cannot be read is listed without content.
  entry.member_content = refusal == nullptr ? &content : nullptr;
  entry.member_refusal = refusal;
  if (linked->content != nullptr) {
    entry.member_content = linked->content.get();
    entry.size = linked->size;
  }
  sink(archive_path, entry);
  entry.member_content = nullptr;
  entry.member_refusal = nullptr;
  if (step_over(&content, decodes(source))) return true;
  *err = strerror(EFBIG);
  return false;
}

int LibarchiveFormat::list(ReadFile* file, const char* archive_path,
                           FileEntry& entry, const MemberSink& sink,
                           std::string* err) const {
  if (file == nullptr) {
    *err = "The archive could not be opened";
    return 1;
  }
  std::unique_ptr<ReadFile> inflated;
  LibarchiveSource source(inflated_or_same(file, &inflated), 0);
  if (!open(source, err)) return 1;
  std::string unlisted;  // why the first member left out was left out
  int troubles = 0;
  int link_searches = 0;
  for (uint64_t index = 0;; ++index) {
    struct archive_entry* ae = nullptr;
    const int r = source.next_header(&ae);
    if (r == ARCHIVE_EOF) {
      if (!ends_well(inflated.get())) {
        *err = strerror(inflated->error());
        return 1;
      }
      if (unlisted.empty()) return 0;
      *err = unlisted;
      return 1;
    }
    if (r < ARCHIVE_FAILED || ((r == ARCHIVE_RETRY || r == ARCHIVE_FAILED) &&
                               ++troubles > kMaxTroubles)) {
      *err = source.error_text("Damaged archive");
      return 1;
    }
    if (r == ARCHIVE_RETRY) continue;
    if (r != ARCHIVE_FAILED) troubles = 0;
    if (archive_entry_pathname(ae) == nullptr &&
        archive_entry_pathname_utf8(ae) == nullptr) {
      if (unlisted.empty()) {
        unlisted = "The name of member " + std::to_string(index + 1) +
                   " cannot be read (" + source.error_text("no name stored") +
                   ")";
      }
      continue;
    }
    if (!fill_entry(ae, index, entry)) continue;
    LinkedData linked;
    if (needs_linked_data(ae) && link_searches++ < kMostLinkSearches) {
      find_linked_data(file, source.budget(), ae, index, &linked);
    }
    if (!hand_on(source, ae, r, archive_path, entry, sink, &linked, err)) {
      return 1;
    }
  }
}

bool LibarchiveFormat::find_linked_data(ReadFile* file, ArchiveBudget& budget,
                                        struct archive_entry* ae,
                                        uint64_t index, LinkedData* out) const {
  const std::string path = archive_entry_pathname(ae);
  const char* names = archive_entry_hardlink(ae);
  const std::string target = names != nullptr ? names : "";
  out->source = std::make_unique<LibarchiveSource>(
      inflated_or_same(file, &out->inflated), 0);
  LibarchiveSource& again = *out->source;
  again.share_budget(&budget);
  std::string err;
  if (!open(again, &err)) return false;
  for (uint64_t i = 0;; ++i) {
    // A link names a member before it; the first cpio link is named by
    // one after it.
    if (!target.empty() && i >= index) return false;
    struct archive_entry* other = nullptr;
    if (again.next_header(&other) < ARCHIVE_WARN) return false;
    if (i != index && is_linked_data(other, path, target)) {
      out->size = static_cast<uint64_t>(archive_entry_size(other));
      out->content =
          std::make_unique<LibarchiveEntryStream>(&again, out->size, 0);
      return true;
    }
    LibarchiveEntryStream passed(&again, kUnknownSize, 0);
    if (!step_over(&passed, decodes(again))) return false;
  }
}

}  // namespace

const ArchiveFormat* libarchive_format_for(const char* name) {
  static const LibarchiveFormat tar(enable_tar, false);
  static const LibarchiveFormat seven_zip(archive_read_support_format_7zip,
                                          true, true);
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
