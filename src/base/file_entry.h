#ifndef JEX_BASE_FILE_ENTRY_H_
#define JEX_BASE_FILE_ENTRY_H_

#include <cstdint>
#include <string>

#include "base/read_file.h"

namespace jex {

// Attribute bits of a FileEntry.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

// How an entry reached process_entry.
enum class EntryKind : int {
  plain_file = 0,      // found by the walk; path is the directory walked
  archive_member = 1,  // produced by an archive reader; path is the archive
  directory = 2,       // a subdirectory; path is its full path, name is empty
};

struct FileEntry;

// Supplies the facts of an entry (size, date, time, the attribute bits that
// need more than the name) only when somebody asks for them, so that an
// entry whose name fails the patterns costs no stat-like call.
class FactLoader {
 public:
  virtual ~FactLoader() = default;
  // Fills size, write_date, write_time and attributes of |entry|.
  // On failure the entry keeps what it has (size 0, date 1980-01-01).
  virtual void load(FileEntry& entry) = 0;
};

// One found item: a directory entry or an archive member.
struct FileEntry {
  std::string name;   // without any directory part; empty for kind directory
  uint64_t size = 0;  // bytes; uncompressed size for archive members
  uint32_t attributes = 0;
  // The errno value of a failed fetch of the facts (size, date, time, bit
  // R), which then stay empty; 0 when they were fetched or not asked for.
  int facts_error = 0;
  uint16_t write_date = 0;  // bits 15-9 years since 1980, 8-5 month, 4-0 day
  uint16_t write_time = 0;  // bits 15-11 hours, 10-5 minutes, 4-0 seconds/2

  // Set while size, dates and the read-only/system/archive bits are still to
  // be fetched; the directory and hidden bits are always present.
  FactLoader* loader = nullptr;

  // Archive members only, filled by the archive's lister.
  // The whole name as stored, folders included ("sub/util.h").
  std::string member_path;
  // Where the lister finds the member again (ZIP and LZH: the offset of its
  // local header), so that its content is opened by its place, never by its
  // name: an archive may hold two members of one name.
  uint64_t member_place = 0;
  // Formats read front to back: the member's decoded content, readable only
  // while the member is being handed on; null otherwise.
  ReadFile* member_content = nullptr;
  // Formats read front to back, when member_content is null for a member
  // that is no directory: why its data cannot be read ("Encrypted
  // member", the reader's own message). Valid while the member is handed
  // on.
  const char* member_refusal = nullptr;

  // Makes sure size, dates and all attribute bits are filled in.
  void ensure_facts() {
    if (loader != nullptr) {
      FactLoader* l = loader;
      loader = nullptr;
      l->load(*this);
    }
  }
};

// Packs a calendar date and a time of day the way FileEntry holds them.
// The year is a full year; no range check is made here.
inline uint16_t pack_date(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t pack_time(int hours, int minutes, int seconds) {
  return static_cast<uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

}  // namespace jex

#endif  // JEX_BASE_FILE_ENTRY_H_
