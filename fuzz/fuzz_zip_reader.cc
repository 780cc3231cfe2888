// Feeds arbitrary bytes to the ZIP reader as an archive file. The reader
// must neither crash, hang nor read outside the file, whatever it gets.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/zip_reader.h"
#include "platform/read_file.h"

// Keeps the sum of the touched fields alive, so the reads are not dropped.
static volatile uint64_t g_seen;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto file = jex::memory_read_file(data, size);
  jex::FileEntry entry;
  uint64_t seen = 0;
  jex::MemberSink sink = [&seen](const char* path, jex::FileEntry& member) {
    // Touch every field the entry processing reads; the name must end
    // inside its buffer.
    if (strnlen(member.name, sizeof member.name) == sizeof member.name) {
      __builtin_trap();
    }
    seen += strlen(path) + strlen(member.name) + member.size +
            member.write_date + member.write_time + member.attributes;
  };
  int result = jex::list_zip_archive(file.get(), "FUZZ.ZIP", entry, sink);
  if (result < 0 || result > 3) __builtin_trap();
  g_seen = seen;
  return 0;
}
