/*
 * Maps a file name to the reader for its kind of archive and puts the ZIP and LZH readers behind
 * one interface. Listing fills each entry with the member's place and size, and opening a member
 * later needs just those two values and the archive itself. The adapters keep no state, so one
 * shared instance of each is enough. Names with neither a ZIP nor an LZH ending are passed on to
 * the libarchive lookup.
 */
#include "archive/archive_format.h"

#include <strings.h>

#include <cstring>

#include "archive/libarchive_format.h"
#include "archive/lzh_reader.h"
#include "archive/member_decoder.h"
#include "archive/zip_reader.h"

namespace jex {
namespace {

constexpr const char* kNoFile = "The archive could not be opened";

class ZipFormat : public ArchiveFormat {
 public:
  bool opens_members_at_their_place() const override { return true; }
  int list(ReadFile* file, const char* archive_path, FileEntry& entry,
           const MemberSink& sink, std::string* err) const override {
    // The reader's number is returned unchanged and only the text is chosen here; on 0, |err| is
    // left as the caller had it.
    const int result = list_zip_archive(file, archive_path, entry, sink);
    if (result == 1) *err = kNoFile;
    if (result == 2) *err = "Damaged ZIP archive: its directory cannot be read";
    if (result == 3) *err = "Members overlap in the archive (a possible bomb)";
    return result;
  }
  std::unique_ptr<ReadFile> open_member(std::unique_ptr<ReadFile> archive,
                                        const FileEntry& member,
                                        std::string* err) const override {
    return open_zip_member(std::move(archive), member.member_place, member.size,
                           err);
  }
};

class LzhFormat : public ArchiveFormat {
 public:
  bool opens_members_at_their_place() const override { return true; }
  int list(ReadFile* file, const char* archive_path, FileEntry& entry,
           const MemberSink& sink, std::string* err) const override {
    // The numbers mean other things than for ZIP: a file that could not be opened is 3 here but 1
    // there, so the two mappings cannot be shared.
    const int result = list_lzh_archive(file, archive_path, entry, sink);
    if (result == 1) *err = "Damaged LZH archive: a header is cut short";
    if (result == 2) *err = "Damaged LZH archive: the next header is missing";
    if (result == 3) *err = kNoFile;
    return result;
  }
  std::unique_ptr<ReadFile> open_member(std::unique_ptr<ReadFile> archive,
                                        const FileEntry& member,
                                        std::string* err) const override {
    return open_lzh_member(std::move(archive), member.member_place, member.size,
                           err);
  }
};

// The endings of archives that are ZIP archives under another name: Java,
// Android, Python, .NET and browser packages, office documents, e-books.
constexpr const char* kZipEndings[] = {
    ".zip",  ".jar",  ".war",   ".ear",  ".apk", ".aar",
    ".whl",  ".egg",  ".nupkg", ".epub", ".xpi", ".docx",
    ".xlsx", ".pptx", ".odt",   ".ods",  ".odp", ".kmz",
};
constexpr const char* kLzhEndings[] = {".lzh", ".lha"};

bool ends_with(const char* name, const char* ending) {
  const size_t n = strlen(name);
  const size_t e = strlen(ending);
  // The name must be longer than the ending, so ".zip" alone does not count. The test also comes
  // first to keep the pointer inside the name: "a.zip" (5) with ".zip" (4) compares from index 1.
  return n > e && strcasecmp(name + n - e, ending) == 0;
}

}  // namespace

const ArchiveFormat* archive_format_for(const char* name) {
  // Built once and kept until the program ends, so callers may hold and compare the pointers but
  // must not delete them.
  static const ZipFormat zip;
  static const LzhFormat lzh;
  for (const char* ending : kZipEndings) {
    if (ends_with(name, ending)) return &zip;
  }
  for (const char* ending : kLzhEndings) {
    if (ends_with(name, ending)) return &lzh;
  }
  return libarchive_format_for(name);
}

}  // namespace jex
