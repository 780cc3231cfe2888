#ifndef JEX_PLATFORM_DIRECTORY_H_
#define JEX_PLATFORM_DIRECTORY_H_

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/mounts.h"
#include "platform/read_file.h"
#include "base/file_entry.h"

namespace jex {

// The search over one directory: every entry, hidden and dot entries
// included, in the order the file system delivers them, read in batches.
// An entry's name, directory bit and hidden bit come from the listing
// itself; its size, date, time and the other bits are fetched on demand
// (FileEntry::ensure_facts) with one call relative to the open directory.
// Symbolic links are never followed.
class DirectorySearch : public FactLoader {
 public:
  DirectorySearch() = default;
  ~DirectorySearch() override { close(); }
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Opens the directory at |native_path| as the start of a walk; it may lie
  // on any file system, and that file system's class becomes the walk's.
  // Returns 0, or an errno value when it cannot be searched.
  int open_path(const std::string& native_path, const MountTable& mounts);
  // Opens the subdirectory |name| of |parent| relative to its descriptor.
  // A subdirectory on a file system of another class than the walk's start
  // is refused (EXDEV). Returns 0 or an errno value.
  int open_child(const DirectorySearch& parent, const char* name);
  // Fills |entry| with the next entry (name, kAttrDirectory, kAttrHidden;
  // loader set to this search). Returns 0, or non-zero at the end of the
  // directory (-1) or on a read error (an errno value).
  int next(FileEntry* entry);
  void close();

  // Opens the file |name| of this directory for reading (archives).
  std::unique_ptr<ReadFile> open_file(const char* name) const;
  int fd() const { return fd_; }

  // Fills the facts of |entry|, which must be the entry most recently
  // returned by next() or one with the name of an entry of this directory.
  void load(FileEntry& entry) override;

 private:
  // Starts listing the open directory |fd|, which it takes over. Returns 0
  // or an errno value (then |fd| is closed).
  int adopt(int fd);

  int fd_ = -1;
  DIR* dir_ = nullptr;
  dev_t device_ = 0;
  FsClass walk_class_ = FsClass::other;
  const MountTable* mounts_ = nullptr;
};

// Fills size, date, time and attributes of |entry| from a stat record
// (local time, TZ honoured, clamped to 1980-01-01 .. 2107-12-31 23:59:58).
void fill_facts_from_stat(const struct stat& st, FileEntry* entry);

// Packs a time_t as local date and time with the clamps above.
void pack_local_time(time_t t, uint16_t* date, uint16_t* time);

}  // namespace jex

#endif  // JEX_PLATFORM_DIRECTORY_H_
