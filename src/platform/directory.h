#ifndef JEX_PLATFORM_DIRECTORY_H_
#define JEX_PLATFORM_DIRECTORY_H_

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/file_entry.h"
#include "platform/descriptor_budget.h"
#include "platform/dir_calls.h"
#include "platform/mounts.h"
#include "platform/read_file.h"
#include "platform/slice_pool.h"

namespace jex {

// The search over one directory: every entry but "." and "..", hidden
// entries included, in the order the file system delivers them. The
// listing is read with getdents64 in large batches into memory owned by the
// search, so that a directory costs an open, its reads, one fstat and a
// close. An entry's name, directory bit and hidden bit come from the
// listing itself; so do the system and archive bits when the file system
// reports entry types. Size, date, time and the read-only bit are fetched
// on demand (FileEntry::ensure_facts) with one call relative to the open
// directory, or at once when the search is told that nobody needs them
// (want_facts false: then they stay empty). Symbolic links are not
// followed unless the search is told to (set_follow).
//
// A search may give up its descriptor (park) after reading the rest of its
// listing into memory, and take one back later from a child directory's
// "..", checked by device and inode: so a walk of any depth needs only a
// bounded number of open directories.
class DirectorySearch : public FactLoader {
 public:
  // Tells, from an entry's name and the attribute bits that its listing
  // gives, whether its facts will be asked for.
  using FactWish = std::function<bool(const char* name, uint32_t attributes)>;

  DirectorySearch() = default;
  ~DirectorySearch() override { close(); }
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;

  // Makes the search, and the subdirectories opened from it, use |calls|
  // for the system's directory calls and take every descriptor it holds
  // from |budget| (null: no budget). Set before open_path; both must
  // outlive the search. Without it the search uses posix_dir_calls().
  void set_calls(DirCalls* calls, DescriptorBudget* budget) {
    calls_ = calls;
    budget_ = budget;
  }

  // Opens the directory at |native_path| as the start of a walk over a
  // drive whose root has class |root_class|. The start may lie on any file
  // system. Returns 0, or an errno value when it cannot be searched.
  int open_path(const std::string& native_path, const MountTable& mounts,
                FsClass root_class);
  // Opens the subdirectory |name| of |parent| relative to its descriptor.
  // A subdirectory on another file system is refused (EXDEV) unless
  // may_cross_into allows it. Returns 0 or an errno value.
  int open_child(const DirectorySearch& parent, const char* name);
  // Fills |entry| with the next entry (name, kAttrDirectory, kAttrHidden,
  // and loader set to this search). Returns 0, or non-zero at the end of
  // the directory (-1) or on a read error (an errno value).
  int next(FileEntry* entry);
  void close();

  // Whether the search holds its descriptor (it was opened and not parked).
  bool has_descriptor() const { return fd_ >= 0; }
  // Reads what is left of the listing into memory and closes the
  // descriptor; next() goes on from memory. A read error met here is
  // reported by next() where it would have been met.
  void park();
  // Takes the descriptor back from |child|, a subdirectory that was opened
  // from this one: its ".." must be this very directory (same device and
  // inode). Returns 0 or an errno value (ESTALE when it has moved, EMFILE
  // when no descriptor is to be had now: then it may be tried again).
  int unpark(const DirectorySearch& child);
  // Takes the descriptor back by opening |native_path|, which must still
  // be this very directory. Returns 0 or an errno value as unpark does.
  int reopen(const std::string& native_path);
  // The same, one name at a time: the first |start_length| bytes of
  // |native_path| are opened as one path, then each '/'-separated name
  // after them relative to the one before (through links when following).
  // So no lookup meets more links, nor a longer path, than the system
  // takes in one. Costs an open per name.
  int reopen_by_steps(const std::string& native_path, size_t start_length);

  // When true, a symbolic link is taken for what it leads to: next() gives
  // the target's facts and attributes (a link to a directory is a
  // directory, and open_child goes through it), open_file opens the
  // target. A link that leads nowhere (its target is missing, or links
  // lead round in a circle) keeps its own facts. Subdirectories opened
  // from this search inherit it. Set before open_path.
  void set_follow(bool follow) { follow_ = follow; }
  // The device and inode of the open (or parked) directory: two searches
  // with the same are on one directory.
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // When false, next() leaves size, date, time and the read-only bit empty
  // and sets no loader: nobody will look at them.
  void set_want_facts(bool want) { want_facts_ = want; }
  // Fetches the facts of the entries that |wish| selects a batch at a time,
  // spread over |pool|, as soon as the batch is read; next() then hands
  // them out complete. Subdirectories opened from this search inherit it.
  // Both must outlive the search; a null |pool| turns it off.
  void set_prefetch(SlicePool* pool, const FactWish* wish) {
    pool_ = pool;
    wish_ = wish;
  }

  // Opens the file |name| of this directory for reading (archives), with a
  // unit of the budget that goes back when the file and every reader
  // sharing it are gone. Null with errno set (EMFILE when the budget is
  // spent).
  std::unique_ptr<ReadFile> open_file(const char* name) const;
  int fd() const { return fd_; }
  // The status of the entry |name| of this directory (a final link is not
  // followed). Returns 0 or an errno value (EBADF when the search holds no
  // descriptor).
  int stat_entry(const char* name, struct stat* st) const;
  // A new descriptor of this directory, owned by the caller, so that its
  // files can be opened later on another thread whatever the search does
  // meanwhile; -1 when the search holds no descriptor or none is left.
  // It is not taken from the budget: the caller accounts for it.
  int copy_descriptor() const;
  // A number that no other opening of a directory in this process had:
  // tells whether the search is still on the directory it was on.
  uint64_t opening() const { return opening_; }

  // Fills the facts of |entry|, which must be the entry most recently
  // returned by next() or one with the name of an entry of this directory.
  void load(FileEntry& entry) override;

 private:
  // Reads the next batch of the listing into buf_ (appending when
  // |append|). Returns the bytes read, 0 at the end, or -errno.
  ssize_t read_batch(bool append);
  // Records what the walk needs of the just opened |fd|: device, inode and
  // file-system class (|parent| is the search it was opened from, or null).
  int adopt(int fd, const DirectorySearch* parent);
  // Fetches the facts that wish_ selects of the batch just read.
  void prefetch_batch();
  // Opens a directory descriptor with a unit of the budget; -EMFILE when
  // the budget is spent, else what DirCalls::open_directory returns.
  int take_descriptor(int dir_fd, const char* name, bool no_follow);
  // Makes |fd|, a descriptor just taken (or -errno), the search's own when
  // it is still the directory it parked. Returns 0 or an errno value.
  int take_back(int fd);
  // Closes a descriptor taken with take_descriptor and gives its unit back.
  void release_descriptor(int fd);

  // The facts of one record of buf_, fetched ahead.
  struct Ahead {
    enum State : uint8_t { kNone, kWanted, kFetched, kFailed };
    State state = kNone;
    uint32_t offset = 0;  // of the record in buf_
    uint32_t mode = 0;
    uint64_t size = 0;
    time_t mtime = 0;
    int error = 0;  // of a failed fetch
  };

  DirCalls* calls_ = &posix_dir_calls();
  DescriptorBudget* budget_ = nullptr;
  int fd_ = -1;
  uint64_t opening_ = 0;
  // Where getdents64 writes, shared by a search and the subdirectories
  // opened from it (a walk reads them one at a time, on one thread): a
  // search copies from it only the bytes it got, so that a deep walk holds
  // per level no more than its listing.
  std::shared_ptr<char[]> batch_;
  std::vector<char> buf_;  // raw getdents64 records not yet handed out
  size_t pos_ = 0;         // offset of the next record in buf_
  bool at_end_ = false;    // the listing has been read to its end
  int read_error_ = 0;     // errno of a read that failed while parking
  bool want_facts_ = true;
  bool follow_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  FsClass root_class_ = FsClass::local;  // the class of the drive's root
  FsClass class_ = FsClass::local;       // the class of this directory
  const MountTable* mounts_ = nullptr;
  SlicePool* pool_ = nullptr;
  const FactWish* wish_ = nullptr;
  std::vector<Ahead> ahead_;  // one per record of buf_ when prefetched
  size_t record_ = 0;         // index of the next record of buf_
};

// The crossing rule of a walk over a drive whose root has class
// |root_class|: a directory that lies on another file system than its
// parent is entered only when that file system, of class |child_class|,
// has the root's class. A file system that fits no class is never entered
// from another one.
inline bool may_cross_into(FsClass root_class, FsClass child_class) {
  return child_class != FsClass::other && child_class == root_class;
}

// Fills size, date, time and attributes of |entry| from a stat record
// (local time, TZ honoured, clamped to 1980-01-01 .. 2107-12-31 23:59:58).
void fill_facts_from_stat(const struct stat& st, FileEntry* entry);

// Packs a time_t as local date and time with the clamps above.
void pack_local_time(time_t t, uint16_t* date, uint16_t* time);

}  // namespace jex

#endif  // JEX_PLATFORM_DIRECTORY_H_
