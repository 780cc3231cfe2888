#ifndef JEX_PLATFORM_MOUNTS_H_
#define JEX_PLATFORM_MOUNTS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace jex {

// The kind of a file system, for drive lists and the crossing rule.
enum class FsClass { local, network, cdrom, other };

// One line of the mount table.
struct MountPoint {
  std::string path;     // mount point, native, absolute
  std::string fs_type;  // native type name: ext4, nfs4, iso9660, ...
  dev_t device = 0;     // st_dev of the files on it
};

// Classifies a native file-system type: vfat and kin -> "FAT", local disk
// and memory file systems -> "HPFS", network ones -> "LAN", iso9660/udf ->
// "CDFS", anything else -> its own name in lower case.
std::string fs_name_for_type(const std::string& fs_type);
FsClass fs_class_for_name(const std::string& fs_name);

// The mount table of the running system.
class MountTable {
 public:
  // Reads /proc/self/mountinfo (or /proc/mounts, or nothing) once.
  void load();
  // Replaces the table with the lines of |mountinfo_text|, in the format of
  // /proc/self/mountinfo. Malformed lines are skipped.
  void parse(const std::string& mountinfo_text);
  // For tests.
  void set(std::vector<MountPoint> mounts) { mounts_ = std::move(mounts); }
  const std::vector<MountPoint>& mounts() const { return mounts_; }

  // The deepest mount point that holds |native_path| (which must be
  // absolute), or nullptr.
  const MountPoint* mount_of_path(const std::string& native_path) const;
  // The class of the file system whose files carry st_dev |device|;
  // FsClass::other when unknown.
  FsClass class_of_device(dev_t device) const;
  // The mount whose files carry st_dev |device|, or nullptr when no mount
  // line names it (a btrfs subvolume, for one, has a device of its own).
  const MountPoint* mount_of_device(dev_t device) const;
  // The class of a directory on |device| whose parent directory has class
  // |parent_class|: the class of the mount that names the device, or the
  // parent's class when no mount line names it (a btrfs subvolume).
  FsClass class_below(dev_t device, FsClass parent_class) const;

 private:
  std::vector<MountPoint> mounts_;
};

}  // namespace jex

#endif  // JEX_PLATFORM_MOUNTS_H_
