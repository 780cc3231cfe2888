#ifndef JEX_PLATFORM_READ_AHEAD_DIR_CALLS_H_
#define JEX_PLATFORM_READ_AHEAD_DIR_CALLS_H_

#include <stddef.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "platform/dir_calls.h"
#include "platform/worker_pool.h"

namespace jex {

class DescriptorBudget;

// Directory calls that open and read the directories a walk will open
// next on worker threads, while the walk is busy with the one at hand: on
// a network drive each directory costs a few round trips, which then
// overlap. The subdirectories found in each listing read are taken to
// come next in the walk's order (before the rest of their parent's
// siblings, as a depth-first walk goes); at most |window| of them are
// read or held at once. When the walk opens a directory that was read
// ahead, and the name it opens still leads to that directory (one status
// request tells), it gets the descriptor opened ahead, its status and its
// listing from memory, record for record as the system would give them;
// directories ahead of it in the order that the walk passed over are
// dropped. A directory not read ahead, one whose read failed and every
// other call go to |base|, so the walk sees what it would see without this
// (for a tree that does not change while it is walked). Every call may be
// made from any thread.
class ReadAheadDirCalls : public DirCalls {
 public:
  // Tells whether the walk enters a subdirectory of this name.
  using Walked = std::function<bool(const char* name)>;

  // |base| and |budget| (null: none) must outlive this. A directory read
  // ahead holds a unit of |budget| until the walk opens it (which takes a
  // unit of its own) or passes it over; none is read ahead when few units
  // are left. Only subdirectories that |walked| (null: all) lets
  // through are read ahead.
  ReadAheadDirCalls(DirCalls& base, DescriptorBudget* budget, int threads,
                    size_t window, Walked walked = nullptr);
  // Waits for the reads under way and closes what they opened.
  ~ReadAheadDirCalls() override;
  ReadAheadDirCalls(const ReadAheadDirCalls&) = delete;
  ReadAheadDirCalls& operator=(const ReadAheadDirCalls&) = delete;

  int open_directory(int dir_fd, const char* name, bool no_follow) override;
  long read_listing(int fd, char* buffer, size_t size) override;
  int stat_at(int dir_fd, const char* name, struct stat* st,
              bool follow) override;
  std::unique_ptr<ReadFile> open_file_at(int dir_fd, const char* name,
                                         bool follow) override {
    return base_.open_file_at(dir_fd, name, follow);
  }
  int copy_descriptor(int fd) override { return base_.copy_descriptor(fd); }
  void close_descriptor(int fd) override;
  bool network_drive(const char* native_path) override {
    return base_.network_drive(native_path);
  }

  // Listings read ahead, and those handed out from memory, so far.
  size_t reads() const LOCKS_EXCLUDED(mutex_);
  size_t served() const LOCKS_EXCLUDED(mutex_);
  // Waits until the reads handed to the workers are over (for tests).
  void settle() LOCKS_EXCLUDED(mutex_);

 private:
  // A directory of the predicted order.
  struct Ahead {
    enum State { queued, reading, done, failed } state = queued;
    std::string path;
    // When done: the descriptor, the status and the getdents64 records.
    int fd = -1;
    struct stat status = {};
    std::vector<char> listing;
  };
  // An open directory of the walk.
  struct Open {
    std::string path;
    bool from_memory = false;
    bool has_status = false;  // |status| is still to be handed out
    struct stat status = {};
    std::vector<char> listing;  // when from memory
    size_t at = 0;              // the next record to hand out
  };

  bool take_over(const std::string& path, Open* open, int* fd) REQUIRES(mutex_);
  void drop(Ahead& ahead) REQUIRES(mutex_);
  void predict(const std::string& parent, const char* records, long n)
      REQUIRES(mutex_);
  void start_reads() REQUIRES(mutex_);
  void read_next() LOCKS_EXCLUDED(mutex_);
  bool read_whole(const std::string& path, Ahead* ahead);
  static long hand_out(Open& open, char* buffer, size_t size);

  DirCalls& base_;
  DescriptorBudget* const budget_;
  const size_t window_;
  const Walked walked_;
  mutable Mutex mutex_;
  CondVar read_;  // a read ahead is over
  std::deque<Ahead> order_ GUARDED_BY(mutex_);
  std::map<int, Open> open_ GUARDED_BY(mutex_);
  size_t busy_ GUARDED_BY(mutex_) = 0;  // reading or done
  size_t jobs_ GUARDED_BY(mutex_) = 0;  // submitted, not yet started
  size_t reads_ GUARDED_BY(mutex_) = 0;
  size_t served_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace jex

#endif  // JEX_PLATFORM_READ_AHEAD_DIR_CALLS_H_
