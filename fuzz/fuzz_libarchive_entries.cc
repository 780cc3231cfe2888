// Fuzz target: the entry walk of every format read through libarchive,
// each member's content read while it is handed on, and the decompression
// of a single compressed file, all over the same bytes (so that any
// archive fixture is a seed as it is).

#include "archive/compressed_file.h"
#include "archive/libarchive_format.h"
#include "fuzz_member.h"
#include "platform/read_file.h"

namespace {

void walk(const char* name, const uint8_t* data, size_t size) {
  const jex::ArchiveFormat* format = jex::libarchive_format_for(name);
  if (format == nullptr) __builtin_trap();
  auto file = jex::memory_read_file(data, size);
  jex::FileEntry entry;
  std::string err;
  const int result = format->list(
      file.get(), name, entry,
      [](const char*, jex::FileEntry& member) {
        // Members carry no bits but the directory bit.
        if ((member.attributes & ~jex::kAttrDirectory) != 0) __builtin_trap();
        // A member without content says why.
        if (member.name.empty() || (member.member_content == nullptr) ==
                                       (member.member_refusal == nullptr)) {
          __builtin_trap();
        }
        if (member.member_content != nullptr) {
          drain_member(member.member_content);
        }
      },
      &err);
  if (entry.member_content != nullptr || result < 0) __builtin_trap();
  if (result != 0 && err.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* name : {"FUZZ.TAR", "FUZZ.7Z", "FUZZ.CPIO", "FUZZ.ISO",
                           "FUZZ.RAR", "FUZZ.CAB", "FUZZ.XAR", "FUZZ.DEB"}) {
    walk(name, data, size);
  }
  std::string err;
  auto stream = jex::open_decompressed(jex::memory_read_file(data, size), &err);
  if (stream == nullptr && err.empty()) __builtin_trap();
  drain_member(stream.get());
  return 0;
}
