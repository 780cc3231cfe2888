#include "platform/read_ahead_dir_calls.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "platform/descriptor_budget.h"
#include "platform/listing_record.h"

namespace jex {
namespace {

// Descriptors of the budget a read ahead leaves to the walk and the text
// search: below this it is not made.
constexpr int64_t kSpareDescriptors = 8;

// A listing longer than this is read by the walk itself, as it goes.
constexpr size_t kMostListingBytes = size_t{4} << 20;

// Directories the predicted order holds at most; more found in a listing
// are not read ahead.
constexpr size_t kMostPredicted = 65536;

constexpr size_t kBatchBytes = 64 * 1024;

// The path of |name| opened from the directory at |parent|.
std::string path_below(const std::string& parent, const char* name) {
  if (name[0] == '/') return name;
  if (strcmp(name, ".") == 0) return parent;
  if (strcmp(name, "..") == 0) {
    const size_t slash = parent.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : parent.substr(0, slash);
  }
  if (parent.empty()) return "";
  return parent.back() == '/' ? parent + name : parent + "/" + name;
}

}  // namespace

ReadAheadDirCalls::ReadAheadDirCalls(DirCalls& base, DescriptorBudget* budget,
                                     int threads, size_t window, Walked walked)
    : base_(base),
      budget_(budget),
      window_(window),
      walked_(std::move(walked)),
      pool_(std::make_unique<WorkerPool>(threads)) {}

ReadAheadDirCalls::~ReadAheadDirCalls() {
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
  }
  pool_.reset();  // waits for the reads under way
  MutexLock lock(&mutex_);
  for (Ahead& a : order_) drop(a);
}

size_t ReadAheadDirCalls::reads() const {
  MutexLock lock(&mutex_);
  return reads_;
}

size_t ReadAheadDirCalls::served() const {
  MutexLock lock(&mutex_);
  return served_;
}

void ReadAheadDirCalls::settle() {
  MutexLock lock(&mutex_);
  for (;;) {
    const bool reading =
        std::any_of(order_.begin(), order_.end(),
                    [](const Ahead& a) { return a.state == Ahead::reading; });
    if (jobs_ == 0 && !reading) return;
    read_.wait(&mutex_);
  }
}

int ReadAheadDirCalls::open_directory(int dir_fd, const char* name,
                                      bool no_follow) {
  std::string path;
  Open open;
  int ahead_fd = -1;
  {
    MutexLock lock(&mutex_);
    if (dir_fd == AT_FDCWD || name[0] == '/') {
      path = name;
    } else if (auto parent = open_.find(dir_fd); parent != open_.end()) {
      path = path_below(parent->second.path, name);
    }
    if (!path.empty() && !take_over(path, &open, &ahead_fd)) ahead_fd = -1;
  }
  if (ahead_fd >= 0) {
    // The directory was opened ahead by its path, which a directory of it
    // renamed or replaced by a link since may lead elsewhere: it is the
    // walk's only when it is the one |name| in |dir_fd| names now.
    struct stat st;
    if (base_.stat_at(dir_fd, name, &st, !no_follow) == 0 &&
        st.st_dev == open.status.st_dev && st.st_ino == open.status.st_ino) {
      MutexLock lock(&mutex_);
      ++served_;
      open.path = path;
      // The room it leaves goes to what its listing shows first.
      open_[ahead_fd] = std::move(open);
      return ahead_fd;
    }
    base_.close_descriptor(ahead_fd);
    open = Open();
  }
  const int fd = base_.open_directory(dir_fd, name, no_follow);
  if (fd < 0) return fd;
  MutexLock lock(&mutex_);
  open.path = std::move(path);
  open_[fd] = std::move(open);
  return fd;
}

int ReadAheadDirCalls::stat_at(int dir_fd, const char* name, struct stat* st,
                               bool follow) {
  if (name == nullptr) {
    MutexLock lock(&mutex_);
    auto it = open_.find(dir_fd);
    if (it != open_.end() && it->second.has_status) {
      it->second.has_status = false;
      *st = it->second.status;
      return 0;
    }
  }
  return base_.stat_at(dir_fd, name, st, follow);
}

void ReadAheadDirCalls::close_descriptor(int fd) {
  {
    MutexLock lock(&mutex_);
    open_.erase(fd);
  }
  base_.close_descriptor(fd);
}

long ReadAheadDirCalls::read_listing(int fd, char* buffer, size_t size) {
  mutex_.lock();
  auto it = open_.find(fd);
  if (it == open_.end()) {
    mutex_.unlock();
    return base_.read_listing(fd, buffer, size);
  }
  Open& open = it->second;
  const std::string path = open.path;
  long n = 0;
  if (open.from_memory) {
    n = hand_out(open, buffer, size);
  } else {
    mutex_.unlock();
    n = base_.read_listing(fd, buffer, size);
    mutex_.lock();
  }
  if (n > 0 && !path.empty()) predict(path, buffer, n);
  start_reads();
  mutex_.unlock();
  return n;
}

// The walk opens |path|: what lies ahead of it in the order was passed
// over. True when it was read ahead: |*fd| is then its descriptor, and
// |*open| holds its status and listing.
bool ReadAheadDirCalls::take_over(const std::string& path, Open* open,
                                  int* fd) {
  auto find = [&path](std::deque<Ahead>& order) {
    return std::find_if(order.begin(), order.end(),
                        [&path](const Ahead& a) { return a.path == path; });
  };
  auto at = find(order_);
  if (at == order_.end()) return false;
  while (at->state == Ahead::reading) {
    read_.wait(&mutex_);
    at = find(order_);
    if (at == order_.end()) return false;
  }
  for (auto passed = order_.begin(); passed != at; ++passed) drop(*passed);
  at = order_.erase(order_.begin(), at);
  const bool done = at->state == Ahead::done;
  if (done) {
    --busy_;
    *fd = at->fd;
    open->from_memory = true;
    open->has_status = true;
    open->status = at->status;
    open->listing = std::move(at->listing);
    // The walk took a unit of its own for the descriptor.
    if (budget_ != nullptr) budget_->release();
  }
  order_.erase(at);
  return done;
}

// Closes what a directory read ahead holds, when the walk will not use it.
void ReadAheadDirCalls::drop(Ahead& ahead) {
  if (ahead.state != Ahead::done) return;
  base_.close_descriptor(ahead.fd);
  if (budget_ != nullptr) budget_->release();
  ahead.state = Ahead::failed;
  --busy_;
}

// The subdirectories in |n| bytes of records of |parent| come next in a
// depth-first walk: before everything else still ahead.
void ReadAheadDirCalls::predict(const std::string& parent, const char* records,
                                long n) {
  std::vector<Ahead> found;
  for (long at = 0; at < n; at += record_length(records + at)) {
    const char* record = records + at;
    const char* name = record + kRecordNameAt;
    if (static_cast<unsigned char>(record[kRecordTypeAt]) != DT_DIR ||
        is_dot_or_dot_dot(name) || (walked_ && !walked_(name))) {
      continue;
    }
    Ahead a;
    a.path = path_below(parent, name);
    found.push_back(std::move(a));
  }
  if (found.empty() || order_.size() + found.size() > kMostPredicted) return;
  order_.insert(order_.begin(), std::make_move_iterator(found.begin()),
                std::make_move_iterator(found.end()));
}

// Hands the workers as many of the queued directories at the front of the
// order as the window has room for.
void ReadAheadDirCalls::start_reads() {
  size_t queued = 0;
  const size_t front = std::min(window_, order_.size());
  for (size_t i = 0; i < front; ++i) queued += order_[i].state == Ahead::queued;
  while (!stopping_ && jobs_ < queued && busy_ + jobs_ < window_ &&
         pool_->size() > 0) {
    ++jobs_;
    pool_->submit([this] { read_next(); });
  }
}

void ReadAheadDirCalls::read_next() {
  std::string path;
  {
    MutexLock lock(&mutex_);
    --jobs_;
    const size_t front = std::min(window_, order_.size());
    size_t i = 0;
    while (i < front && order_[i].state != Ahead::queued) ++i;
    if (i == front) {
      read_.signal_all();
      return;
    }
    order_[i].state = Ahead::reading;
    path = order_[i].path;
    ++busy_;
    ++reads_;
  }
  Ahead result;
  const bool ok = read_whole(path, &result);
  MutexLock lock(&mutex_);
  auto at = std::find_if(order_.begin(), order_.end(), [&path](const Ahead& a) {
    return a.path == path && a.state == Ahead::reading;
  });
  if (at != order_.end() && ok) {
    at->state = Ahead::done;
    at->fd = result.fd;
    at->status = result.status;
    at->listing = std::move(result.listing);
  } else {
    if (at != order_.end()) at->state = Ahead::failed;
    --busy_;
    if (ok) {  // passed over while it was read
      base_.close_descriptor(result.fd);
      if (budget_ != nullptr) budget_->release();
    }
  }
  read_.signal_all();
  start_reads();
}

// Opens the directory at |path| and reads its status and whole listing
// into |ahead|, keeping the descriptor and a unit of the budget on
// success.
bool ReadAheadDirCalls::read_whole(const std::string& path, Ahead* ahead) {
  if (budget_ != nullptr &&
      (budget_->left() < kSpareDescriptors || !budget_->acquire())) {
    return false;
  }
  const int fd = base_.open_directory(AT_FDCWD, path.c_str(), true);
  bool ok = fd >= 0 && base_.stat_at(fd, nullptr, &ahead->status, false) == 0;
  std::vector<char>& listing = ahead->listing;
  while (ok) {
    const size_t had = listing.size();
    listing.resize(had + kBatchBytes);
    const long n = base_.read_listing(fd, listing.data() + had, kBatchBytes);
    listing.resize(had + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n <= 0 || listing.size() > kMostListingBytes) {
      ok = n == 0;
      break;
    }
  }
  if (ok) {
    ahead->fd = fd;
    return true;
  }
  if (fd >= 0) base_.close_descriptor(fd);
  if (budget_ != nullptr) budget_->release();
  return false;
}

// The next whole records of a listing read ahead that fit in |size| bytes,
// as getdents64 gives them: -EINVAL when not even one fits.
long ReadAheadDirCalls::hand_out(Open& open, char* buffer, size_t size) {
  size_t end = open.at;
  while (end < open.listing.size() &&
         end + record_length(open.listing.data() + end) - open.at <= size) {
    end += record_length(open.listing.data() + end);
  }
  if (end == open.at && end < open.listing.size()) return -EINVAL;
  memcpy(buffer, open.listing.data() + open.at, end - open.at);
  const long n = static_cast<long>(end - open.at);
  open.at = end;
  return n;
}

}  // namespace jex
