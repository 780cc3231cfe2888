#ifndef JEX_PLATFORM_DRIVE_TABLE_H_
#define JEX_PLATFORM_DRIVE_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mounts.h"

namespace jex {

// A drive as the profile configures it: a letter and the directory text.
struct DriveSetting {
  char letter = 0;
  std::string path;
};

// A drive: a letter bound to a native root directory.
struct Drive {
  char letter = 0;      // 'A' to 'Z'
  std::string root;     // native, absolute, no trailing '/' except for "/"
  std::string fs_name;  // "FAT", "HPFS", "LAN", "CDFS" or a native name
  FsClass fs_class = FsClass::other;
  std::string current;  // current directory below root, "" or "A/B" (native)
};

// The drives of this run. Built once, before drive discovery, from the
// profile's [drives] section or, when that defines none, from the mount
// table (C is "/", network and CD-ROM mounts get D, E, ... in the order of
// their mount points).
class DriveTable {
 public:
  // Builds the table: the |configured| drives when there are any (then
  // they are the whole table, even when none of them exists), else the
  // automatic table from |mounts|. A configured path may begin with "~/"
  // (the home directory); a relative one is taken relative to |base_dir|
  // (the profile's directory). Each configured drive whose directory does
  // not exist is left out and, when |missing| is given, added to it with
  // the path that was tried. |cwd| is the process's working directory (for
  // each drive's current directory).
  void build(const std::vector<DriveSetting>& configured,
             const std::string& base_dir, const MountTable& mounts,
             const std::string& cwd,
             std::vector<DriveSetting>* missing = nullptr);

  // Adds or replaces a drive; the root must be an existing directory.
  // Used by build() and by tests. Returns false when |root| is no directory.
  bool add(char letter, const std::string& root, const MountTable& mounts);
  // Sets the current directories from the working directory |cwd|.
  void set_working_directory(const std::string& cwd);

  // The drive of |letter| (either case), or nullptr.
  const Drive* find(char letter) const;
  // Bit set of existing drives: bit 0 is A, bit 25 is Z.
  uint32_t drive_map() const;

  // Translates a path of the form X: followed by components separated by
  // '\' into a native path. A path whose components begin with '\' starts
  // at the drive root, any other at the drive's current directory. Each
  // component is looked up without regard to case when the exact name does
  // not exist (the exact name wins, else the first match in byte order).
  // "." and ".." are honoured; ".." never climbs above the drive root.
  // Returns false when the drive does not exist or the text has no drive.
  // The directories of the last path are remembered component by
  // component, so the paths that a walk builds below a typed start
  // directory look up only their new components: the typed part is
  // resolved once.
  bool translate(const std::string& dos_path, std::string* native) const;

 private:
  // The native directory for |dir_key| ("X:" and the directory part of a
  // path), reusing the components it shares with the last one.
  const std::string& resolve_directory(const Drive& drive,
                                       const std::string& dir_key) const;
  void forget_directories() const;

  std::vector<Drive> drives_;
  // The last directory text translated, where each of its components ends
  // in it, and the native directory before the first component ([0]) and
  // after each one.
  mutable std::string cache_key_;
  mutable std::vector<size_t> cache_ends_;
  mutable std::vector<std::string> cache_dirs_;
};

}  // namespace jex

#endif  // JEX_PLATFORM_DRIVE_TABLE_H_
