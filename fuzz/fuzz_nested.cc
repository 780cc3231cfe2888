// Fuzz target: archives inside archives. The input's first byte picks the
// outer archive's name (and so its format), the rest is the archive. It is
// listed as the walk lists it under /IC, with every member that is itself
// an archive opened through the nested archive path and listed in turn,
// three levels deep, and every other member's content read as the text
// search reads it (decompressed when it is a compressed file and the nest
// could go deeper), until its end or an error.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "archive/archive_format.h"
#include "archive/compressed_file.h"
#include "archive/nest_allowance.h"
#include "archive/nested_archive.h"
#include "base/file_entry.h"
#include "base/read_file.h"
#include "fuzz_member.h"
#include "platform/read_file.h"

namespace {

// The nest's depth (--archive-depth): the outer archive and two below it.
constexpr int kDepth = 3;

// The program's bounds with smaller free parts, so that the inputs the
// fuzzer makes (a few KiB) reach them and an input that decodes to much
// more than it holds ends in a moment: what the whole nest may decode
// freely, and the largest copy of a nested ZIP or LZH. The ratio past the
// free part is the program's.
constexpr uint64_t kFuzzFreeBytes = uint64_t{1} << 20;
constexpr uint64_t kFuzzMostSpilled = uint64_t{256} << 10;

constexpr const char* kOuterNames[] = {
    "FUZZ.ZIP", "FUZZ.TAR", "FUZZ.TAR.GZ", "FUZZ.AR",
    "FUZZ.DEB", "FUZZ.7Z",  "FUZZ.LZH",    "FUZZ.GZ",
};

// A stream that failed says why, and a stream that could not be made too.
void drain_opened(std::unique_ptr<jex::ReadFile> stream,
                  const std::string& err) {
  if (stream == nullptr && err.empty()) __builtin_trap();
  drain_member(stream.get());
}

// A compressed member's content, decompressed as the text search does.
std::unique_ptr<jex::ReadFile> decompressed(
    std::unique_ptr<jex::ReadFile> content, std::string* err) {
  if (content == nullptr) return nullptr;
  return jex::open_decompressed(jex::rewindable_head(std::move(content)), err);
}

// Reads the content of |member|, listed from |archive| in |format|, the
// archive being at nest level |level| (1 for the outer one).
void read_content(const jex::ArchiveFormat& format,
                  const jex::ReadFile* archive, const jex::FileEntry& member,
                  int level) {
  const bool decompress =
      level < kDepth && jex::is_compressed_file_name(member.name.c_str());
  std::string err;
  std::unique_ptr<jex::ReadFile> content;
  if (!format.opens_members_at_their_place()) {
    // Read while it is handed on; a member without content says why.
    if (member.member_content == nullptr) {
      if (member.member_refusal == nullptr) __builtin_trap();
      return;
    }
    content = std::make_unique<jex::ForwardingReadFile>(member.member_content);
  } else {
    std::unique_ptr<jex::ReadFile> source = archive->share();
    if (source == nullptr) __builtin_trap();
    content = format.open_member(std::move(source), member, &err);
  }
  if (decompress) content = decompressed(std::move(content), &err);
  drain_opened(std::move(content), err);
}

void list(const jex::ArchiveFormat& format, jex::ReadFile* file, int level,
          const std::shared_ptr<jex::NestAllowance>& allowance);

// Lists |member| as an archive of |inner|, inside the outer archive's
// allowance, as the walk does.
void list_inner(const jex::ArchiveFormat& format, const jex::ReadFile* archive,
                const jex::FileEntry& member, const jex::ArchiveFormat& inner,
                int level,
                const std::shared_ptr<jex::NestAllowance>& allowance) {
  jex::NestScope scope(allowance);
  std::string err;
  std::unique_ptr<jex::ReadFile> file = jex::open_nested_archive(
      format, archive, member, inner, &err, kFuzzMostSpilled);
  if (file == nullptr) {
    if (err.empty()) __builtin_trap();
    return;
  }
  list(inner, file.get(), level + 1, allowance);
}

// Lists |file|, an archive of |format| at nest level |level|, handing each
// member on: an archive while the nest may go deeper is listed, any other
// member that is no directory is read.
void list(const jex::ArchiveFormat& format, jex::ReadFile* file, int level,
          const std::shared_ptr<jex::NestAllowance>& allowance) {
  jex::FileEntry entry;
  std::string err;
  const int result = format.list(
      file, "FUZZ", entry,
      [&](const char*, jex::FileEntry& member) {
        if ((member.attributes & ~jex::kAttrDirectory) != 0) __builtin_trap();
        if ((member.attributes & jex::kAttrDirectory) != 0) return;
        const jex::ArchiveFormat* inner =
            jex::archive_format_for(member.name.c_str());
        if (inner != nullptr && level < kDepth) {
          list_inner(format, file, member, *inner, level, allowance);
        } else {
          read_content(format, file, member, level);
        }
      },
      &err);
  if (result < 0 || (result != 0 && err.empty())) __builtin_trap();
  if (entry.member_content != nullptr) __builtin_trap();
}

// The number the next descriptor opened gets: the lowest free one, which a
// descriptor left open by an input (a copy of a nested archive) would take.
int next_descriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

// Lists the input as the walk lists an archive of the name its first byte
// picks, or reads it as a compressed file is read.
void list_outer(const uint8_t* data, size_t size) {
  const char* name = kOuterNames[data[0] % std::size(kOuterNames)];
  auto file = jex::memory_read_file(data + 1, size - 1);
  const jex::ArchiveFormat* format = jex::archive_format_for(name);
  if (format == nullptr) {
    // A compressed file, searched decompressed.
    std::string err;
    drain_opened(jex::open_decompressed(std::move(file), &err), err);
    return;
  }
  auto allowance =
      std::make_shared<jex::NestAllowance>(size - 1, kFuzzFreeBytes);
  list(*format, file.get(), 1, allowance);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Compared around each input: the fuzzer's own descriptors may change
  // between inputs.
  const int first_free = next_descriptor();
  list_outer(data, size);
  if (next_descriptor() != first_free) __builtin_trap();
  return 0;
}
