/*
 * Turns the kernel's mount list into a table of mount points and sorts their file systems into
 * local, network, CD-ROM and other. Each line of the list is split at blanks first and its fields
 * are unescaped afterwards. A lookup by device finds a mount, whose type is mapped to a drive name
 * and then, by that name's first letter, to a class. Lookups only read the stored table, so they
 * answer from the last list it was filled with.
 */
#include "platform/mounts.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <string_view>

#include "platform/system.h"

namespace jex {
namespace {

// The types must be in lower case: fs_name_for_type() lowers the name it is given before
// comparing, so an entry with a capital would never match.
struct TypeName {
  const char* type;
  const char* name;
};

// Native file-system types and the name that drive lists classify by.
constexpr TypeName kTypeNames[] = {
    {"vfat", "FAT"},        {"msdos", "FAT"},     {"exfat", "FAT"},
    {"fat", "FAT"},         {"ext2", "HPFS"},     {"ext3", "HPFS"},
    {"ext4", "HPFS"},       {"xfs", "HPFS"},      {"btrfs", "HPFS"},
    {"zfs", "HPFS"},        {"f2fs", "HPFS"},     {"jfs", "HPFS"},
    {"reiserfs", "HPFS"},   {"bcachefs", "HPFS"}, {"nilfs2", "HPFS"},
    {"ntfs", "HPFS"},       {"ntfs3", "HPFS"},    {"fuseblk", "HPFS"},
    {"hfsplus", "HPFS"},    {"apfs", "HPFS"},     {"ufs", "HPFS"},
    {"overlay", "HPFS"},    {"tmpfs", "HPFS"},    {"ramfs", "HPFS"},
    {"nfs", "LAN"},         {"nfs4", "LAN"},      {"cifs", "LAN"},
    {"smb3", "LAN"},        {"smbfs", "LAN"},     {"ncpfs", "LAN"},
    {"afs", "LAN"},         {"ceph", "LAN"},      {"glusterfs", "LAN"},
    {"lustre", "LAN"},      {"9p", "LAN"},        {"fuse.sshfs", "LAN"},
    {"fuse.rclone", "LAN"}, {"davfs", "LAN"},     {"iso9660", "CDFS"},
    {"udf", "CDFS"},
};

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Undoes the kernel's octal escapes (\040 for a blank, \134 for '\').
std::string unescape(const std::string& field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits in one byte: \377 is 255. \040 gives 0*64
    // + 4*8 + 0 = 32, a blank. A backslash without three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
        field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
        field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 +
                               (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// The blank-separated words of |line|.
std::vector<std::string_view> words_of(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\n\v\f\r";
  // The words are views into the text behind |line|, which must outlive them.
  std::vector<std::string_view> words;
  size_t at = line.find_first_not_of(kBlanks);
  while (at != std::string_view::npos) {
    size_t end = line.find_first_of(kBlanks, at);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(kBlanks, end);
  }
  return words;
}

// Reads the decimal number at the start of |text| into |number| and drops
// it from |text|; false when |text| starts with no digit.
bool take_number(std::string_view* text, unsigned* number) {
  size_t i = 0;
  unsigned value = 0;
  while (i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9') {
    value = value * 10 + static_cast<unsigned>((*text)[i] - '0');
    ++i;
  }
  if (i == 0) return false;
  *number = value;
  text->remove_prefix(i);
  return true;
}

// Calls |each| with every line of |text|, without its line end.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    each(text.substr(0, end));
    // A last line without '\n' has |end| at the size of the text, where skipping one more would
    // run past the view.
    text.remove_prefix(end < text.size() ? end + 1 : end);
  }
}

// Parses one mountinfo line:
// "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [OPTIONAL...] - TYPE ..."
bool parse_mountinfo_line(std::string_view line, MountPoint* mount) {
  const std::vector<std::string_view> words = words_of(line);
  if (words.size() < 5) return false;
  // The number of optional fields varies, so the type is found by the "-" before it. With none of
  // them the "-" is word 6 and the type word 7.
  size_t dash = 5;
  while (dash < words.size() && words[dash] != "-") ++dash;
  if (dash + 1 >= words.size()) return false;
  // For "8:1" the first take_number() leaves ":1"; once the colon is dropped, the second reads 1.
  std::string_view numbers = words[2];
  unsigned major_number = 0, minor_number = 0;
  if (!take_number(&numbers, &major_number) || numbers.empty() ||
      numbers[0] != ':') {
    return false;
  }
  numbers.remove_prefix(1);
  if (!take_number(&numbers, &minor_number)) return false;
  // Unescaping has to wait until the line is split, or a blank in a mount point would cut it in
  // two.
  mount->path = unescape(std::string(words[4]));
  mount->fs_type = unescape(std::string(words[dash + 1]));
  mount->device = makedev(major_number, minor_number);
  return !mount->path.empty() && mount->path[0] == '/';
}

// /proc/mounts lines: "SOURCE MOUNT-POINT TYPE OPTIONS 0 0". They carry no
// device numbers, so each mount point is asked for its own.
std::vector<MountPoint> parse_proc_mounts(const std::string& text) {
  std::vector<MountPoint> mounts;
  for_each_line(text, [&](std::string_view line) {
    const std::vector<std::string_view> words = words_of(line);
    if (words.size() < 3) return;
    MountPoint mount;
    mount.path = unescape(std::string(words[1]));
    mount.fs_type = unescape(std::string(words[2]));
    struct stat st;
    // A mount whose stat() fails is still listed, so that mount_of_path() can find it.
    if (stat(mount.path.c_str(), &st) == 0) mount.device = st.st_dev;
    mounts.push_back(std::move(mount));
  });
  return mounts;
}

}  // namespace

// An unlisted type comes back in lower case. That also keeps it out of the classes: "fuse" starts
// with 'f', not 'F', and so counts as other.
std::string fs_name_for_type(const std::string& fs_type) {
  std::string type = lower(fs_type);
  for (const TypeName& entry : kTypeNames) {
    if (type == entry.type) return entry.name;
  }
  return type;
}

FsClass fs_class_for_name(const std::string& fs_name) {
  if (fs_name.empty()) return FsClass::other;
  switch (fs_name[0]) {
    case 'F':
    case 'H':
      return FsClass::local;
    case 'L':
      return FsClass::network;
    case 'C':
      return FsClass::cdrom;
    default:
      return FsClass::other;
  }
}

// The second list is read only when the first cannot be; a first list that yields no mounts leaves
// the table empty.
void MountTable::load() {
  std::string text;
  if (read_text("/proc/self/mountinfo", &text)) {
    parse(text);
  } else if (read_text("/proc/mounts", &text)) {
    mounts_ = parse_proc_mounts(text);
  } else {
    mounts_.clear();
  }
}

void MountTable::parse(const std::string& mountinfo_text) {
  mounts_.clear();
  for_each_line(mountinfo_text, [&](std::string_view line) {
    MountPoint mount;
    if (parse_mountinfo_line(line, &mount)) mounts_.push_back(std::move(mount));
  });
}

// The longest mount point that holds the path wins: with "/" and "/data" mounted, "/data/x"
// belongs to "/data", but "/database" to "/", as the prefix must end at a '/' or at the end of the
// path. Returns nullptr when none holds it. The result points into the table and is invalid once
// that is refilled.
const MountPoint* MountTable::mount_of_path(
    const std::string& native_path) const {
  const MountPoint* best = nullptr;
  for (const MountPoint& m : mounts_) {
    const std::string& p = m.path;
    bool holds =
        p == "/" ||
        (native_path.compare(0, p.size(), p) == 0 &&
         (native_path.size() == p.size() || native_path[p.size()] == '/'));
    // A later line mounted over an earlier one at the same place wins.
    if (holds && (best == nullptr || p.size() >= best->path.size())) best = &m;
  }
  return best;
}

// One device can be mounted in several places; the last one listed is returned.
const MountPoint* MountTable::mount_of_device(dev_t device) const {
  const MountPoint* found = nullptr;
  for (const MountPoint& m : mounts_) {
    if (m.device == device) found = &m;
  }
  return found;
}

// A device that no mount lists says nothing of its type, so the caller's |parent_class| stands,
// where class_of_device() answers other.
FsClass MountTable::class_below(dev_t device, FsClass parent_class) const {
  const MountPoint* m = mount_of_device(device);
  if (m == nullptr) return parent_class;
  return fs_class_for_name(fs_name_for_type(m->fs_type));
}

FsClass MountTable::class_of_device(dev_t device) const {
  const MountPoint* m = mount_of_device(device);
  if (m == nullptr) return FsClass::other;
  return fs_class_for_name(fs_name_for_type(m->fs_type));
}

}  // namespace jex
