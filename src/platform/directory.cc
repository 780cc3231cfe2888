#include "platform/directory.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "base/calendar.h"
#include "platform/listing_record.h"

namespace jex {
namespace {

constexpr uint16_t kDate1980 = (0 << 9) | (1 << 5) | 1;
constexpr int kLastYear = 2107;
// 1980-01-01 and 2108-01-01 as days since 1970-01-01.
constexpr int64_t kFirstDay = 3652;
constexpr int64_t kDayAfterLast = 50403;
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
  if (days >= kFirstDay && days < kDayAfterLast) {
    date_of_unix_day(days, &year, &month, &day);
  }
  if (days < kFirstDay) {
    *date = kDate1980;
    *time = 0;
  } else if (days >= kDayAfterLast) {
    *date = pack_date(kLastYear, 12, 31);
    *time = pack_time(23, 59, 58);
  } else {
    *date = pack_date(static_cast<int>(year), month, day);
    *time = pack_time(static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60),
                      static_cast<int>(seconds % 60));
  }
}

namespace {

void fill_facts(mode_t mode, uint64_t size, time_t mtime, FileEntry* entry) {
  uint32_t attrs = entry->name[0] == '.' ? kAttrHidden : 0;
  if (S_ISDIR(mode)) attrs |= kAttrDirectory;
  if (S_ISREG(mode)) attrs |= kAttrArchive;
  if (S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) {
    attrs |= kAttrSystem;
  }
  if ((mode & S_IWUSR) == 0) attrs |= kAttrReadOnly;
  entry->attributes = attrs;
  entry->size = S_ISDIR(mode) ? 0 : size;
  pack_local_time(mtime, &entry->write_date, &entry->write_time);
}

}  // namespace

void fill_facts_from_stat(const struct stat& st, FileEntry* entry) {
  fill_facts(st.st_mode, static_cast<uint64_t>(st.st_size), st.st_mtime, entry);
}

namespace {

// Bytes asked of one getdents64 call: a few hundred entries at once.
constexpr size_t kBatchBytes = 64 * 1024;

// Facts are fetched ahead by the helpers only for a batch with at least
// this many wanted entries, in slices of this many records. The helpers
// stay awake a moment between directories, so a hand-over costs little;
// but a handful of calls do not repay even that.
constexpr size_t kFewestToShare = 16;
constexpr size_t kSliceOfFacts = 16;
// A pool of more helpers than this serves a network drive, where each fact
// waits on a request and costs far more than handing it out: there every
// entry is a slice of its own, and two are worth sharing.
constexpr int kMostLocalHelpers = 4;
constexpr size_t kFewestToShareOnNetwork = 2;

// The attribute bits that the entry type of the listing tells.
uint32_t attributes_of_type(unsigned char type) {
  switch (type) {
    case DT_DIR:
      return kAttrDirectory;
    case DT_REG:
      return kAttrArchive;
    case DT_CHR:
    case DT_BLK:
    case DT_FIFO:
    case DT_SOCK:
      return kAttrSystem;
    default:
      return 0;
  }
}

}  // namespace

int DirectorySearch::adopt(int fd, const DirectorySearch* parent) {
  static std::atomic<uint64_t> openings{0};
  opening_ = ++openings;
  struct stat st;
  if (int err = calls_->stat_at(fd, nullptr, &st, false); err != 0) {
    release_descriptor(fd);
    return err;
  }
  if (parent != nullptr && st.st_dev != parent->device_) {
    FsClass cls = parent->mounts_ != nullptr
                      ? parent->mounts_->class_below(st.st_dev, parent->class_)
                      : parent->class_;
    if (!may_cross_into(parent->root_class_, cls)) {
      release_descriptor(fd);
      return EXDEV;
    }
    class_ = cls;
  } else if (parent != nullptr) {
    class_ = parent->class_;
  }
  if (parent != nullptr) batch_ = parent->batch_;
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  buf_.clear();
  ahead_.clear();
  record_ = 0;
  pos_ = 0;
  at_end_ = false;
  read_error_ = 0;
  return 0;
}

int DirectorySearch::open_path(const std::string& native_path,
                               const MountTable& mounts, FsClass root_class) {
  close();
  const int fd = take_descriptor(AT_FDCWD, native_path.c_str(), false);
  if (fd < 0) return -fd;
  mounts_ = &mounts;
  root_class_ = root_class;
  int rc = adopt(fd, nullptr);
  if (rc != 0) return rc;
  const MountPoint* m = mounts.mount_of_device(device_);
  if (m == nullptr) m = mounts.mount_of_path(native_path);
  // Without any mount information the start counts as a local disk.
  class_ = m ? fs_class_for_name(fs_name_for_type(m->fs_type)) : FsClass::local;
  return 0;
}

int DirectorySearch::open_child(const DirectorySearch& parent,
                                const char* name) {
  close();
  if (parent.fd_ < 0) return EBADF;
  calls_ = parent.calls_;
  budget_ = parent.budget_;
  follow_ = parent.follow_;
  const int fd = take_descriptor(parent.fd_, name, !follow_);
  if (fd < 0) return -fd;
  mounts_ = parent.mounts_;
  root_class_ = parent.root_class_;
  want_facts_ = parent.want_facts_;
  pool_ = parent.pool_;
  wish_ = parent.wish_;
  return adopt(fd, &parent);
}

ssize_t DirectorySearch::read_batch(bool append) {
  if (!batch_) batch_.reset(new char[kBatchBytes]);
  char* batch = batch_.get();
  const long n = calls_->read_listing(fd_, batch, kBatchBytes);
  if (n < 0) return n;
  if (!append) {
    buf_.clear();
    pos_ = 0;
  }
  // Facts fetched ahead belong to one batch; a listing read on for parking
  // gets its facts on demand.
  ahead_.clear();
  record_ = 0;
  buf_.insert(buf_.end(), batch, batch + n);
  if (!append && n > 0 && want_facts_ && pool_ != nullptr) prefetch_batch();
  return n;
}

void DirectorySearch::prefetch_batch() {
  size_t wanted = 0;
  for (size_t at = 0; at < buf_.size(); at += record_length(buf_.data() + at)) {
    const char* record = buf_.data() + at;
    const char* name = record + kRecordNameAt;
    const unsigned char type =
        static_cast<unsigned char>(record[kRecordTypeAt]);
    Ahead a;
    a.offset = static_cast<uint32_t>(at);
    // Under follow a link is looked up at once, through its target.
    const bool unseen = type == DT_UNKNOWN || (follow_ && type == DT_LNK);
    if (!unseen && !is_dot_or_dot_dot(name)) {
      uint32_t attrs = attributes_of_type(type);
      if (name[0] == '.') attrs |= kAttrHidden;
      if ((*wish_)(name, attrs)) {
        a.state = Ahead::kWanted;
        ++wanted;
      }
    }
    ahead_.push_back(a);
  }
  const bool network = pool_->wanted() > kMostLocalHelpers;
  if (wanted < (network ? kFewestToShareOnNetwork : kFewestToShare)) {
    // Handing out the work and waiting for it costs more than these
    // few calls: they are made one by one when asked for.
    ahead_.clear();
    return;
  }
  const int fd = fd_;
  DirCalls* calls = calls_;
  pool_->run(ahead_.size(), network ? 1 : kSliceOfFacts,
             [this, fd, calls](size_t begin, size_t end) {
               struct stat st;
               for (size_t i = begin; i < end; ++i) {
                 Ahead& a = ahead_[i];
                 if (a.state != Ahead::kWanted) continue;
                 const char* name = buf_.data() + a.offset + kRecordNameAt;
                 if (const int rc = calls->stat_at(fd, name, &st, false);
                     rc != 0) {
                   a.state = Ahead::kFailed;
                   a.error = rc;
                   continue;
                 }
                 a.state = Ahead::kFetched;
                 a.mode = st.st_mode;
                 a.size = static_cast<uint64_t>(st.st_size);
                 a.mtime = st.st_mtime;
               }
             });
}

int DirectorySearch::next(FileEntry* entry) {
  for (;;) {
    if (pos_ < buf_.size()) {
      const char* record = buf_.data() + pos_;
      pos_ += record_length(record);
      const Ahead* ahead = record_ < ahead_.size() ? &ahead_[record_] : nullptr;
      ++record_;
      const char* name = record + kRecordNameAt;
      if (is_dot_or_dot_dot(name)) continue;
      const unsigned char type =
          static_cast<unsigned char>(record[kRecordTypeAt]);
      entry->name.assign(name);
      entry->size = 0;
      entry->write_date = kDate1980;
      entry->write_time = 0;
      entry->attributes = attributes_of_type(type);
      entry->facts_error = 0;
      if (name[0] == '.') entry->attributes |= kAttrHidden;
      if (type == DT_UNKNOWN || (follow_ && type == DT_LNK)) {
        // The listing does not tell directories apart here (nor, through
        // a link, what it leads to): one call then fetches everything.
        entry->loader = nullptr;
        load(*entry);
      } else if (ahead != nullptr && ahead->state == Ahead::kFetched) {
        entry->loader = nullptr;
        fill_facts(ahead->mode, ahead->size, ahead->mtime, entry);
      } else if (ahead != nullptr && ahead->state == Ahead::kFailed) {
        entry->loader = nullptr;  // as a failed load leaves it
        entry->facts_error = ahead->error;
      } else {
        entry->loader = want_facts_ ? this : nullptr;
      }
      return 0;
    }
    if (at_end_) return read_error_ != 0 ? read_error_ : -1;
    if (fd_ < 0) return EBADF;
    ssize_t n = read_batch(false);
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) at_end_ = true;
  }
}

void DirectorySearch::park() {
  if (fd_ < 0) return;
  if (pos_ > 0) {
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<ptrdiff_t>(pos_));
    pos_ = 0;
  }
  ahead_.clear();
  record_ = 0;
  while (!at_end_) {
    ssize_t n = read_batch(true);
    if (n <= 0) {
      at_end_ = true;
      if (n < 0) read_error_ = static_cast<int>(-n);
    }
  }
  release_descriptor(fd_);
  fd_ = -1;
}

int DirectorySearch::unpark(const DirectorySearch& child) {
  if (fd_ >= 0) return 0;
  if (child.fd_ < 0) return EBADF;
  return take_back(take_descriptor(child.fd_, "..", false));
}

int DirectorySearch::reopen(const std::string& native_path) {
  if (fd_ >= 0) return 0;
  return take_back(take_descriptor(AT_FDCWD, native_path.c_str(), false));
}

int DirectorySearch::reopen_by_steps(const std::string& native_path,
                                     size_t start_length) {
  if (fd_ >= 0) return 0;
  // One unit for the descriptor kept; the one it is opened from is closed
  // right after.
  if (budget_ != nullptr && !budget_->acquire()) return EMFILE;
  int fd = calls_->open_directory(
      AT_FDCWD, native_path.substr(0, start_length).c_str(), false);
  for (size_t at = start_length; fd >= 0 && at < native_path.size();) {
    const size_t begin = native_path[at] == '/' ? at + 1 : at;
    size_t end = native_path.find('/', begin);
    if (end == std::string::npos) end = native_path.size();
    const std::string name = native_path.substr(begin, end - begin);
    const int next = calls_->open_directory(fd, name.c_str(), !follow_);
    calls_->close_descriptor(fd);
    fd = next;
    at = end;
  }
  if (fd < 0) {
    if (budget_ != nullptr) budget_->release();
    return -fd;
  }
  return take_back(fd);
}

int DirectorySearch::take_back(int fd) {
  if (fd < 0) return -fd;
  struct stat st;
  if (calls_->stat_at(fd, nullptr, &st, false) != 0 || st.st_dev != device_ ||
      st.st_ino != inode_) {
    release_descriptor(fd);
    return ESTALE;
  }
  fd_ = fd;
  return 0;
}

void DirectorySearch::load(FileEntry& entry) {
  struct stat st;
  int rc = EBADF;
  if (fd_ >= 0 && follow_) {
    // Only what a link leads to differs; a link that leads nowhere is
    // taken as itself.
    rc = calls_->stat_at(fd_, entry.name.c_str(), &st, true);
  }
  if (fd_ >= 0 && (!follow_ || rc != 0)) {
    rc = calls_->stat_at(fd_, entry.name.c_str(), &st, false);
  }
  if (rc == 0) {
    fill_facts_from_stat(st, &entry);
  } else {
    entry.facts_error = rc;
  }
}

int DirectorySearch::copy_descriptor() const {
  if (fd_ < 0) return -1;
  const int copy = calls_->copy_descriptor(fd_);
  return copy >= 0 ? copy : -1;
}

void DirectorySearch::close() {
  if (fd_ >= 0) release_descriptor(fd_);
  fd_ = -1;
  buf_.clear();
  ahead_.clear();
  record_ = 0;
  pos_ = 0;
  at_end_ = true;
  read_error_ = 0;
  device_ = 0;
  inode_ = 0;
}

namespace {

// A file that holds a unit of the budget for its descriptor: the unit goes
// back when the last reader sharing the descriptor is gone.
class BudgetedFile : public ReadFile {
 public:
  BudgetedFile(std::unique_ptr<ReadFile> file, std::shared_ptr<void> unit)
      : file_(std::move(file)), unit_(std::move(unit)) {}
  int64_t read(void* buffer, size_t n) override {
    return file_->read(buffer, n);
  }
  int error() const override { return file_->error(); }
  bool seek(int64_t offset, int whence) override {
    return file_->seek(offset, whence);
  }
  int64_t tell() const override { return file_->tell(); }
  int64_t size() const override { return file_->size(); }
  std::unique_ptr<ReadFile> share() const override {
    std::unique_ptr<ReadFile> reader = file_->share();
    if (reader == nullptr) return nullptr;
    return std::make_unique<BudgetedFile>(std::move(reader), unit_);
  }
  bool identity(uint64_t* device, uint64_t* inode) const override {
    return file_->identity(device, inode);
  }
  bool find_hole(int64_t from, int64_t* start, int64_t* end) override {
    return file_->find_hole(from, start, end);
  }

 private:
  std::unique_ptr<ReadFile> file_;
  std::shared_ptr<void> unit_;
};

}  // namespace

int DirectorySearch::stat_entry(const char* name, struct stat* st) const {
  if (fd_ < 0) return EBADF;
  return calls_->stat_at(fd_, name, st, false);
}

std::unique_ptr<ReadFile> DirectorySearch::open_file(const char* name) const {
  if (fd_ < 0) {
    errno = EBADF;
    return nullptr;
  }
  if (budget_ == nullptr) return calls_->open_file_at(fd_, name, follow_);
  if (!budget_->acquire()) {
    errno = EMFILE;
    return nullptr;
  }
  std::unique_ptr<ReadFile> file = calls_->open_file_at(fd_, name, follow_);
  if (file == nullptr) {
    const int err = errno;
    budget_->release();
    errno = err;
    return nullptr;
  }
  DescriptorBudget* budget = budget_;
  return std::make_unique<BudgetedFile>(
      std::move(file),
      std::shared_ptr<void>(nullptr, [budget](void*) { budget->release(); }));
}

int DirectorySearch::take_descriptor(int dir_fd, const char* name,
                                     bool no_follow) {
  if (budget_ != nullptr && !budget_->acquire()) return -EMFILE;
  const int fd = calls_->open_directory(dir_fd, name, no_follow);
  if (fd < 0 && budget_ != nullptr) budget_->release();
  return fd;
}

void DirectorySearch::release_descriptor(int fd) {
  calls_->close_descriptor(fd);
  if (budget_ != nullptr) budget_->release();
}

}  // namespace jex
