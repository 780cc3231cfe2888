#include "platform/directory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

namespace jex {
namespace {

constexpr uint16_t kDate1980 = (0 << 9) | (1 << 5) | 1;
constexpr int kLastYear = 2107;
constexpr time_t kBucketSeconds = 15 * 60;  // zones change offset on these

// The local UTC offset of each 15-minute stretch of time met so far, in a
// small direct-mapped table: a listing meets few distinct stretches, and
// localtime_r, which reads the zone rules, is far slower than the
// arithmetic around it.
struct OffsetSlot {
  int64_t bucket = 0;
  long offset = 0;
  bool valid = false;
};
constexpr int kSlots = 64;
OffsetSlot g_slots[kSlots];
std::string g_zone;  // the TZ text the table was filled under
bool g_zone_set = false;
bool g_zone_known = false;

// Empties the table when TZ changed since it was filled, and lets the C
// library read the new zone.
void check_zone() {
  const char* tz = getenv("TZ");
  bool set = tz != nullptr;
  if (g_zone_known && set == g_zone_set && (!set || g_zone == tz)) return;
  tzset();
  g_zone_known = true;
  g_zone_set = set;
  g_zone = set ? tz : "";
  for (OffsetSlot& s : g_slots) s.valid = false;
}

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool local_offset(time_t t, long* offset) {
  int64_t bucket = floor_div(t, kBucketSeconds);
  OffsetSlot& slot = g_slots[static_cast<uint64_t>(bucket) % kSlots];
  if (!slot.valid || slot.bucket != bucket) {
    struct tm tm;
    time_t start = static_cast<time_t>(bucket * kBucketSeconds);
    if (localtime_r(&start, &tm) == nullptr) return false;
    slot.bucket = bucket;
    slot.offset = tm.tm_gmtoff;
    slot.valid = true;
  }
  *offset = slot.offset;
  return true;
}

// Year, month and day of a count of days since 1970-01-01.
void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

}  // namespace

void pack_local_time(time_t t, uint16_t* date, uint16_t* time) {
  check_zone();
  long offset = 0;
  if (!local_offset(t, &offset)) {
    // Only times far outside any calendar fail to convert.
    *date = t < 0 ? kDate1980 : pack_date(kLastYear, 12, 31);
    *time = t < 0 ? 0 : pack_time(23, 59, 58);
    return;
  }
  int64_t local = static_cast<int64_t>(t) + offset;
  int64_t days = floor_div(local, 86400);
  int64_t seconds = local - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  civil_from_days(days, &year, &month, &day);
  if (year < 1980) {
    *date = kDate1980;
    *time = 0;
  } else if (year > kLastYear) {
    *date = pack_date(kLastYear, 12, 31);
    *time = pack_time(23, 59, 58);
  } else {
    *date = pack_date(static_cast<int>(year), month, day);
    *time = pack_time(static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60),
                      static_cast<int>(seconds % 60));
  }
}

void fill_facts_from_stat(const struct stat& st, FileEntry* entry) {
  uint32_t attrs = entry->name[0] == '.' ? kAttrHidden : 0;
  mode_t mode = st.st_mode;
  if (S_ISDIR(mode)) attrs |= kAttrDirectory;
  if (S_ISREG(mode)) attrs |= kAttrArchive;
  if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) {
    attrs |= kAttrSystem;
  }
  if ((mode & S_IWUSR) == 0) attrs |= kAttrReadOnly;
  entry->attributes = attrs;
  entry->size = S_ISDIR(mode) ? 0 : static_cast<uint64_t>(st.st_size);
  pack_local_time(st.st_mtime, &entry->write_date, &entry->write_time);
}

int DirectorySearch::adopt(int fd) {
  dir_ = fdopendir(fd);
  if (dir_ == nullptr) {
    int err = errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

int DirectorySearch::open_path(const std::string& native_path,
                               const MountTable& mounts) {
  close();
  int fd = ::open(native_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  mounts_ = &mounts;
  const MountPoint* m = mounts.mount_of_device(st.st_dev);
  if (m == nullptr) m = mounts.mount_of_path(native_path);
  // Without any mount information the start counts as a local disk.
  walk_class_ =
      m ? fs_class_for_name(fs_name_for_type(m->fs_type)) : FsClass::local;
  device_ = st.st_dev;
  return adopt(fd);
}

int DirectorySearch::open_child(const DirectorySearch& parent,
                                const char* name) {
  close();
  if (parent.fd_ < 0) return EBADF;
  int fd =
      openat(parent.fd_, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  // A device that no mount line names (a btrfs subvolume, say) is taken to
  // be of the same class as its parent, so the walk goes on into it.
  if (st.st_dev != parent.device_ && parent.mounts_ != nullptr) {
    const MountPoint* m = parent.mounts_->mount_of_device(st.st_dev);
    if (m != nullptr &&
        fs_class_for_name(fs_name_for_type(m->fs_type)) != parent.walk_class_) {
      ::close(fd);
      return EXDEV;
    }
  }
  mounts_ = parent.mounts_;
  walk_class_ = parent.walk_class_;
  device_ = st.st_dev;
  return adopt(fd);
}

int DirectorySearch::next(FileEntry* entry) {
  if (dir_ == nullptr) return EBADF;
  errno = 0;
  const dirent* e = readdir(dir_);
  if (e == nullptr) return errno != 0 ? errno : -1;
  entry->name.assign(e->d_name);
  entry->size = 0;
  entry->write_date = kDate1980;
  entry->write_time = 0;
  entry->attributes = e->d_name[0] == '.' ? kAttrHidden : 0;
  if (e->d_type == DT_UNKNOWN) {
    // The listing does not tell directories apart here: one call then
    // fetches everything at once.
    entry->loader = nullptr;
    load(*entry);
    return 0;
  }
  if (e->d_type == DT_DIR) entry->attributes |= kAttrDirectory;
  entry->loader = this;
  return 0;
}

void DirectorySearch::load(FileEntry& entry) {
  struct stat st;
  if (fd_ >= 0 && fstatat(fd_, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    fill_facts_from_stat(st, &entry);
  }
}

void DirectorySearch::close() {
  if (dir_ != nullptr) {
    closedir(dir_);  // also closes fd_
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  dir_ = nullptr;
  fd_ = -1;
  device_ = 0;
}

std::unique_ptr<ReadFile> DirectorySearch::open_file(const char* name) const {
  if (fd_ < 0) return nullptr;
  return open_read_file_at(fd_, name);
}

}  // namespace jex
