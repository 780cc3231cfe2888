#ifndef JEX_FUZZ_FUZZ_READER_H_
#define JEX_FUZZ_FUZZ_READER_H_

// Feeds arbitrary bytes to an archive reader as an archive file. The reader
// must neither crash, hang nor read outside the file, whatever it gets.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/member_sink.h"
#include "platform/read_file.h"

using ArchiveReader = int (*)(jex::ReadFile*, const char*, jex::FileEntry&,
                              const jex::MemberSink&);

// Keeps the sum of the touched fields alive, so the reads are not dropped.
static volatile uint64_t g_seen;

// |places_inside|: every member's place must lie inside the file (readers
// that find members by walking the file, not by stored offsets).
inline int fuzz_reader(ArchiveReader reader, const char* path,
                       const uint8_t* data, size_t size,
                       bool places_inside = false) {
  auto file = jex::memory_read_file(data, size);
  jex::FileEntry entry;
  uint64_t seen = 0;
  jex::MemberSink sink = [&seen, size, places_inside](const char* got,
                                                      jex::FileEntry& member) {
    // Touch every field the entry processing reads, the whole name too.
    for (char c : member.name) seen += static_cast<unsigned char>(c);
    for (char c : member.member_path) seen += static_cast<unsigned char>(c);
    // Members carry no attribute bits but the directory bit, whatever the
    // archive holds.
    if ((member.attributes & ~jex::kAttrDirectory) != 0) __builtin_trap();
    // A name is never longer than the path it comes from.
    if (member.name.size() > member.member_path.size()) __builtin_trap();
    if (places_inside && member.member_place >= size) __builtin_trap();
    seen += strlen(got) + member.size + member.write_date + member.write_time +
            member.member_place;
  };
  int result = reader(file.get(), path, entry, sink);
  if (result < 0 || result > 3) __builtin_trap();
  g_seen = seen;
  return 0;
}

#endif  // JEX_FUZZ_FUZZ_READER_H_
