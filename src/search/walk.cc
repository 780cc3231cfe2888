// The directory walk. It keeps its own stack of directories instead of
// recursing, so that no depth of tree can exhaust the call stack; it keeps
// at most a budget of them open, parking the upper ones, so that no depth
// can exhaust the descriptors either; and it builds every display path in
// one string that grows and shrinks with the walk, so that an entry costs
// no allocation.

#include "search/walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/compressed_file.h"
#include "archive/libarchive_loader.h"
#include "archive/nest_allowance.h"
#include "archive/nested_archive.h"
#include "console/console.h"
#include "console/progress_line.h"
#include "platform/dir_calls.h"
#include "platform/directory.h"
#include "platform/drive_table.h"
#include "platform/out_stream.h"
#include "platform/read_ahead_dir_calls.h"
#include "platform/slice_pool.h"
#include "platform/system.h"
#include "platform/worker_pool.h"
#include "search/entry_filter.h"
#include "search/hit_commands.h"
#include "search/listing.h"
#include "search/name_patterns.h"
#include "search/walk_ignores.h"
#include "text/text_search.h"

namespace jex {

namespace {

// Open directories a walk keeps at most, whatever the open-file limit: the
// rest of the descriptors stay free for the files that the text search and
// the archive readers open. Upper levels beyond this are parked.
constexpr uint64_t kMostOpenLevels = 1024;
constexpr uint64_t kFewestOpenLevels = 4;

// Threads that fetch the facts of one directory at most, this one included:
// a directory's batch is split into slices of a few dozen entries, which
// more threads would mostly wait for.
constexpr int kMostFactThreads = 4;

// The walk keeps at most half of the run's descriptors: the text search
// opens files ahead with the rest. Without a budget it keeps half of what
// the open-file limit allows.
size_t open_level_budget(const DescriptorBudget* budget) {
  const uint64_t limit = open_file_limit();
  uint64_t levels = kMostOpenLevels;
  if (budget != nullptr) {
    // However few the budget holds: the walk goes on with one open
    // directory, parking the rest.
    levels = static_cast<uint64_t>(std::max<int64_t>(budget->units() / 2, 1));
    return static_cast<size_t>(std::min(levels, kMostOpenLevels));
  } else if (limit > 32) {
    levels = (limit - 16) / 2;
  } else {
    levels = kFewestOpenLevels;
  }
  return static_cast<size_t>(
      std::clamp(levels, kFewestOpenLevels, kMostOpenLevels));
}

bool out_of_descriptors(int rc) { return rc == EMFILE || rc == ENFILE; }

bool has_fact_token(const std::string& format) {
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '$') continue;
    switch (format[i + 1]) {
      case 'S':
      case 's':
      case 'D':
      case 'd':
      case 'T':
      case 't':
      case 'A':
      case 'a':
        return true;
      default:
        break;
    }
  }
  return false;
}

// Whether anything of this search looks at an entry's size, date, time or
// read-only bit: a filter, the listing layout or the totals. When nothing
// does, the walk fetches none of them (the other bits come with the
// listing).
bool facts_needed(const SearchSettings& s) {
  if ((s.attr_mask & kAttrReadOnly) != 0) return true;
  if (s.size_max_on || s.size_min_on) return true;
  if (s.age_on || s.from_set || s.to_set || s.on_set || s.weekday_on) {
    return true;
  }
  if (s.show_totals) return true;
  // The listing line of a file with (or without) hits is written though
  // the search text left the listing out.
  const bool lists_files = s.grep_mode == GrepMode::files_with_matches ||
                           s.grep_mode == GrepMode::files_without_match;
  if (s.no_list && !lists_files) return false;
  if (s.sort_key == SortKey::size || s.sort_key == SortKey::date) return true;
  return s.format_state == 0 || has_fact_token(s.out_format);
}

// One directory of the walk.
struct Level {
  DirectorySearch dir;
  FileEntry entry;           // the entry last delivered by |dir|
  bool pending = false;      // |entry| still has to be handled
  size_t path_length = 0;    // length of this directory's display path
  size_t native_length = 0;  // length of its native path
};

void append_native(std::string* native, std::string_view name) {
  if (native->empty() || native->back() != '/') native->push_back('/');
  native->append(name);
}

class Walk {
 public:
  explicit Walk(SearchContext& ctx)
      : ctx_(ctx),
        s_(*ctx.settings),
        sink_([this](const char* archive_path, FileEntry& member) {
          hand_on_member(archive_path, member);
        }),
        show_hidden_((s_.attr_mask & kAttrHidden) != 0),
        open_budget_(open_level_budget(ctx.budget)),
        want_facts_(facts_needed(s_)) {
    if (s_.ignore_vcs) ignores_ = std::make_unique<WalkIgnores>(ctx_);
  }

  void run(const std::string& search_path);

 private:
  void walk_from(const std::string& search_path);
  void suit_threads_to_drive();
  Level& push();
  int start(Level& level, int open_rc);
  bool start_root(const std::string& search_path, bool found);
  void say_start_failed(const std::string& search_path, const char* what,
                        int rc);
  void note_unreadable(const Level& level, int rc);
  int open_child(Level& parent, Level& child, const char* name);
  int open_child_level(Level& parent, Level& child, const char* name);
  void park_lowest();
  void park_upper();
  std::unique_ptr<ReadFile> open_with_room(Level& level, const char* name);
  void say_out_of_descriptors();
  void finish_level();
  int take_back_parent(Level& up, Level& done);
  void free_descriptors();
  void finish_all();
  bool handle_entry(Level& level);
  void visit_entry(Level& level, bool listed);
  bool below_max_depth() const;
  bool leads_back(const Level& child);
  bool lists_directory(const FileEntry& entry) const;
  void list_archives(Level& level, const char* name, bool regular);
  void hand_on_member(const char* archive_path, FileEntry& member);
  void list_nested(FileEntry& member);
  void list_members(const ArchiveFormat& format, ReadFile* file,
                    FileEntry& entry);
  void load_archive_library(const char* name);
  void report_archive_failure(const std::string& reason);
  bool will_want_facts(const char* name, uint32_t attributes);
  void enter_ignores(Level& level, const char* name);

  SearchContext& ctx_;
  SearchSettings& s_;
  MemberSink sink_;
  const bool show_hidden_;  // /Z names H: dot names are entries too
  const size_t open_budget_;
  const bool want_facts_;  // something looks at sizes, dates or bit R
  bool archive_library_tried_ = false;
  std::unique_ptr<SlicePool> pool_;
  // Opens and reads the next directories ahead on a network drive; before
  // the levels, whose directories it closes.
  std::unique_ptr<ReadAheadDirCalls> read_ahead_;
  // The ignore files that hold where the walk is (--ignore-vcs).
  std::unique_ptr<WalkIgnores> ignores_;
  DirectorySearch::FactWish wish_;
  FileEntry wish_entry_;  // the entry the name test is asked about
  std::string path_;      // display path of the entry or directory at hand
  std::string native_;    // the same path as the file system names it
  // Levels are kept once made, so that a walk allocates per depth reached,
  // not per directory.
  std::vector<std::unique_ptr<Level>> levels_;
  size_t depth_ = 0;
  // Levels below this index have parked their descriptors; the levels from
  // it to the top hold theirs.
  size_t lowest_open_ = 0;
  // A subdirectory is being opened: its parent must stay open.
  bool opening_child_ = false;
  FileEntry member_entry_;
  // What the archives nested in the archive at hand may decode together.
  std::shared_ptr<NestAllowance> nest_allowance_;
  // The progress line on the terminal, when one is kept: ticked per entry.
  ProgressLine* progress_ = nullptr;
};

Level& Walk::push() {
  if (depth_ == levels_.size()) levels_.push_back(std::make_unique<Level>());
  Level& level = *levels_[depth_++];
  level.pending = false;
  level.path_length = path_.size();
  level.native_length = native_.size();
  if (s_.debug) {
    console_print("In do_dir Search-path=%s\r\n", path_.c_str());
  }
  return level;
}

// Reads the first entry of a level just opened with |open_rc|; drops the
// level when the directory cannot be searched, after counting it when it
// lies below the start. Returns 0 when the level was started, -1 for an
// empty directory, else the errno value of the open or the read.
int Walk::start(Level& level, int open_rc) {
  int rc = open_rc;
  if (rc == 0) rc = level.dir.next(&level.entry);
  if (s_.debug) console_print("rc from findfirst=%d\n", rc);
  if (rc != 0) {
    if (depth_ > 1) note_unreadable(level, rc);
    finish_level();
    return rc;
  }
  level.pending = true;
  return 0;
}

// A directory of the walk that could not be opened or read (|rc|, an
// errno value) is counted; with --show-errors it gets a line of its own.
// Another file system that the walk does not enter is no failure, nor is
// the end of a listing.
void Walk::note_unreadable(const Level& level, int rc) {
  if (rc <= 0 || rc == EXDEV) return;
  ++s_.dirs_unreadable;
  if (!s_.show_errors) return;
  // Console lines follow the listing lines written before them.
  if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
  const std::string name = s_.native_paths
                               ? native_.substr(0, level.native_length)
                               : path_.substr(0, level.path_length);
  console_print("Directory %s could not be read: %s\r\n", name.c_str(),
                strerror(rc));
}

// Parks the lowest level that holds a descriptor, never the parent of the
// level being opened (depth_ - 2) nor anything above it.
void Walk::park_lowest() {
  levels_[lowest_open_]->dir.park();
  ++lowest_open_;
}

// Parks every level but the directory at hand (and, while a subdirectory
// is being opened from it, the parent of the new level): what an open that
// finds no descriptor left may ask for.
void Walk::park_upper() {
  const size_t keep = opening_child_ ? 2 : 1;
  while (lowest_open_ + keep < depth_) park_lowest();
}

// Says once in the run that no descriptor is to be had; the run ends with
// an error status.
void Walk::say_out_of_descriptors() {
  if (ctx_.budget == nullptr || ctx_.budget->note_exhausted()) {
    if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
    console_print("%s", kOutOfDescriptorsLine);
  }
}

// Opens the file |name| of |level|; short of descriptors, after the text
// search and the upper levels gave theirs back.
std::unique_ptr<ReadFile> Walk::open_with_room(Level& level, const char* name) {
  errno = 0;
  std::unique_ptr<ReadFile> file = level.dir.open_file(name);
  if (file != nullptr || !out_of_descriptors(errno)) return file;
  free_descriptors();
  park_upper();
  errno = 0;
  file = level.dir.open_file(name);
  const int open_errno = errno;
  if (file == nullptr && out_of_descriptors(open_errno)) {
    say_out_of_descriptors();
  }
  errno = open_errno;  // the caller may still say why
  return file;
}

// Opens |child| (the top level) below |parent|, parking upper levels when
// the walk holds its budget of descriptors or the process runs out of them.
int Walk::open_child(Level& parent, Level& child, const char* name) {
  opening_child_ = true;
  const int rc = open_child_level(parent, child, name);
  opening_child_ = false;
  return rc;
}

int Walk::open_child_level(Level& parent, Level& child, const char* name) {
  const size_t parent_index = depth_ - 2;
  while (parent_index - lowest_open_ + 1 >= open_budget_ &&
         lowest_open_ < parent_index) {
    park_lowest();
  }
  bool drained = false;
  for (;;) {
    int rc = child.dir.open_child(parent.dir, name);
    if (!out_of_descriptors(rc)) return rc;
    if (lowest_open_ < parent_index) {
      park_lowest();
    } else if (!drained && ctx_.text != nullptr) {
      // The files the text search holds open give theirs back.
      free_descriptors();
      drained = true;
    } else {
      // The subtree cannot be walked: said, never dropped in silence.
      say_out_of_descriptors();
      return rc;
    }
  }
}

void Walk::free_descriptors() {
  if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
}

// Makes |up|, the parked parent of |done|, hold its descriptor again.
// Returns 0, or the errno value when the parent is lost (it was moved or
// removed meanwhile).
// Running out of descriptors never loses it: the text search gives back
// what it holds, and as a last resort |done| gives up its own descriptor
// and the parent is opened again by its path, as it is when |done| was
// entered through a link.
int Walk::take_back_parent(Level& up, Level& done) {
  int rc = up.dir.unpark(done.dir);
  if (out_of_descriptors(rc)) {
    free_descriptors();
    rc = up.dir.unpark(done.dir);
  }
  // Through a followed link, ".." is the target's parent, not |up|.
  if (out_of_descriptors(rc) || (rc == ESTALE && s_.follow_links)) {
    done.dir.close();
    const std::string path = native_.substr(0, up.native_length);
    rc = up.dir.reopen(path);
    // A path through more links, or longer, than one lookup takes.
    if (rc == ELOOP || rc == ENAMETOOLONG) {
      rc = up.dir.reopen_by_steps(path, levels_[0]->native_length);
    }
  }
  if (s_.debug && rc != 0) console_print("parent directory lost\n");
  return rc;
}

// Drops the top level. Its parent takes back its descriptor when it had
// parked it; should that fail (the tree was moved meanwhile), the parent
// cannot go on either, nor can the parked levels above it.
void Walk::finish_level() {
  for (;;) {
    Level& done = *levels_[depth_ - 1];
    bool parent_lost = false;
    if (depth_ >= 2) {
      Level& up = *levels_[depth_ - 2];
      if (!up.dir.has_descriptor()) {
        const int rc = take_back_parent(up, done);
        parent_lost = rc != 0;
        if (parent_lost) note_unreadable(up, rc);
      }
    }
    done.dir.close();
    --depth_;
    if (depth_ > 0) {
      if (lowest_open_ > depth_ - 1) lowest_open_ = depth_ - 1;
      path_.resize(levels_[depth_ - 1]->path_length);
      native_.resize(levels_[depth_ - 1]->native_length);
    } else {
      lowest_open_ = 0;
    }
    if (!parent_lost) return;
  }
}

void Walk::finish_all() {
  while (depth_ > 0) levels_[--depth_]->dir.close();
  lowest_open_ = 0;
}

void Walk::run(const std::string& search_path) {
  // An open elsewhere that finds no descriptor left may ask the walk for
  // its upper directories' descriptors.
  if (ctx_.budget != nullptr)
    ctx_.budget->set_reclaim([this] { park_upper(); });
  progress_ = console_progress();
  if (progress_ != nullptr)
    progress_->set_place(s_.native_paths ? &native_ : &path_);
  walk_from(search_path);
  if (progress_ != nullptr) progress_->set_place(nullptr);
  if (ctx_.budget != nullptr) ctx_.budget->set_reclaim(nullptr);
}

void Walk::walk_from(const std::string& search_path) {
  path_ = search_path;
  native_.clear();
  bool found = false;  // the drive and the directories of the path exist
  if (ctx_.start_native != nullptr) {
    native_ = *ctx_.start_native;
    found = true;
  } else {
    found = ctx_.drives->translate(search_path, &native_);
  }
  ctx_.native_path = &native_;
  if (found) suit_threads_to_drive();
  if (ignores_ != nullptr && found) ignores_->enter_above(native_);
  if (!start_root(search_path, found)) return;

  while (depth_ > 0) {
    if (s_.output_failed) {
      finish_all();
      return;
    }
    if (progress_ != nullptr) progress_->tick();
    Level& level = *levels_[depth_ - 1];
    if (level.pending) {
      level.pending = false;
      if (handle_entry(level)) continue;  // a subdirectory comes first
    }
    const int rc = level.dir.next(&level.entry);
    if (s_.debug) console_print("rc from findnext=%d\n", rc);
    if (rc != 0) {
      note_unreadable(level, rc);
      finish_level();
    } else {
      level.pending = true;
    }
  }
}

// Chooses the threads of this walk by the class of its start directory's
// drive, unless the run was given a thread count: one per CPU on a local
// drive, io-threads= on a network drive, where each directory read, fact
// and file open waits on a request and more of them in flight hide the
// delay: there the next directories the walk will enter are also read
// ahead. Helpers fetch facts ahead only when facts are wanted at all; with
// the trace on, the name test (which traces) stays single. A text search
// takes all the run's threads, for the files it reads ahead.
void Walk::suit_threads_to_drive() {
  if (s_.debug) return;
  const bool automatic = s_.threads <= 0;
  DirCalls& calls =
      ctx_.dir_calls != nullptr ? *ctx_.dir_calls : posix_dir_calls();
  const bool network = automatic && calls.network_drive(native_.c_str());
  const int threads =
      network ? s_.io_threads : WorkerPool::threads_for(s_.threads);
  if (ctx_.text != nullptr && automatic) {
    ctx_.text->threads = network ? s_.io_threads : 0;
  }
  // An earlier item's drive may have been of the other class.
  read_ahead_.reset();
  if (network && s_.io_threads > 1) {
    read_ahead_ = std::make_unique<ReadAheadDirCalls>(
        calls, ctx_.budget, s_.io_threads, static_cast<size_t>(s_.io_threads),
        [this](const char* name) {
          return (name[0] != '.' || show_hidden_) && !is_excluded_dir(s_, name);
        });
  }
  if (threads > 1 && want_facts_ && !s_.text_search) {
    const int most = network ? s_.io_threads : kMostFactThreads;
    pool_ = std::make_unique<SlicePool>(std::min(threads, most));
    wish_ = [this](const char* name, uint32_t attributes) {
      return will_want_facts(name, attributes);
    };
  }
}

// Opens the start directory as the first level and reads its first entry.
// Returns false when there is nothing to walk: the directory is empty, or
// it does not exist (|found| false: its drive or a directory of its path
// is missing) or cannot be searched, which the console then says.
bool Walk::start_root(const std::string& search_path, bool found) {
  Level& root = push();
  int open_rc = ENOENT;
  if (found) {
    const Drive* drive =
        search_path.empty() ? nullptr : ctx_.drives->find(search_path[0]);
    DirCalls* calls = read_ahead_ != nullptr      ? read_ahead_.get()
                      : ctx_.dir_calls != nullptr ? ctx_.dir_calls
                                                  : &posix_dir_calls();
    root.dir.set_calls(calls, ctx_.budget);
    root.dir.set_want_facts(want_facts_);
    root.dir.set_follow(s_.follow_links != 0);
    root.dir.set_prefetch(pool_.get(), &wish_);
    open_rc = root.dir.open_path(native_, *ctx_.mounts,
                                 drive ? drive->fs_class : FsClass::local);
    if (open_rc == 0) enter_ignores(root, "");
  }
  const int rc = start(root, open_rc);
  if (rc == 0) return true;
  if (rc == ENOENT || rc == ENOTDIR) {
    say_start_failed(search_path, "does not exist", 0);
  } else if (rc > 0) {
    say_start_failed(search_path,
                     open_rc != 0 ? "cannot be opened" : "cannot be read", rc);
  }
  return false;
}

// A typed start directory that cannot be searched is a mistake worth a
// word, and the run ends with status 2.
void Walk::say_start_failed(const std::string& search_path, const char* what,
                            int rc) {
  s_.start_missing = 1;
  if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
  const std::string name = console_name(
      ctx_.start_native != nullptr ? *ctx_.start_native : search_path);
  if (rc == 0) {
    console_print("Start directory %s %s.\r\n", name.c_str(), what);
  } else {
    console_print("Start directory %s %s: %s.\r\n", name.c_str(), what,
                  strerror(rc));
  }
}

// Hands on the entry of |level| and, for a subdirectory, opens it as the
// next level. Returns true when a level was opened.
bool Walk::handle_entry(Level& level) {
  FileEntry& entry = level.entry;
  // A name beginning with a dot is hidden: the whole entry, and for a
  // directory its subtree, is passed over unless /Z names H.
  if (entry.name[0] == '.' && !show_hidden_) return false;
  const bool directory = (entry.attributes & kAttrDirectory) != 0;
  if (directory && is_excluded_dir(s_, entry.name.c_str())) return false;
  if (ignores_ != nullptr &&
      ignores_->ignored(depth_ - 1, entry.name, directory)) {
    return false;
  }
  path_.resize(level.path_length);
  native_.resize(level.native_length);
  // Entries above --min-depth are walked, not listed.
  const bool listed = static_cast<int64_t>(depth_) >= s_.min_depth &&
                      (s_.max_depth < 0 || depth_ <= size_t(s_.max_depth));
  // Under /DO the files matter only for the directories their archives
  // hold.
  if (!s_.dirs_only || s_.compressed_search) visit_entry(level, listed);
  if (!directory) return false;
  path_.resize(level.path_length);
  path_ += '\\';
  const size_t name_at = path_.size();
  path_ += entry.name;
  native_.resize(level.native_length);
  append_native(&native_, std::string_view(path_).substr(name_at));
  ++s_.dirs_processed;
  if (listed && lists_directory(entry)) {
    entry.ensure_facts();  // the loader finds the entry by its name
    entry.name.clear();
    process_entry(ctx_, path_.c_str(), entry, EntryKind::directory);
  }
  if (listed && s_.dirs_only && passes_type(s_, entry, EntryKind::directory)) {
    if (ctx_.commands != nullptr) {
      // What the text search holds for earlier entries goes out first.
      if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
      ctx_.commands->add(native_);
    } else {
      write_bare_directory_line(ctx_, path_, native_, entry);
    }
  }
  if (!below_max_depth()) return false;  // its entries would lie too deep
  Level& child = push();
  // The name may have been emptied above; the path still holds it.
  const char* name = path_.c_str() + name_at;
  const int rc = open_child(level, child, name);
  if (rc == 0 && leads_back(child)) {
    finish_level();
    return false;
  }
  if (rc == 0) enter_ignores(child, name);
  return start(child, rc) == 0;
}

// Whether |child|, the directory just opened at the top of the walk, is
// one of the directories above it (a link led back up): it is then not
// walked again, which would never end, and the console says so. Only
// links that the walk follows can lead back.
bool Walk::leads_back(const Level& child) {
  if (!s_.follow_links) return false;
  for (size_t i = 0; i + 1 < depth_; ++i) {
    const Level& above = *levels_[i];
    if (above.dir.device() != child.dir.device() ||
        above.dir.inode() != child.dir.inode()) {
      continue;
    }
    if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
    const std::string& shown = s_.native_paths ? native_ : path_;
    std::string shown_above = shown.substr(
        0, s_.native_paths ? above.native_length : above.path_length);
    if (!shown_above.empty() && shown_above.back() == ':') {
      shown_above += '\\';  // a drive's root
    }
    console_print("Loop: %s leads back to %s: it is not walked again.\r\n",
                  console_name(shown).c_str(),
                  console_name(shown_above).c_str());
    return true;
  }
  return false;
}

// Reads the ignore files of |level|, the directory just opened at the top
// of the walk and named |name| in its parent.
void Walk::enter_ignores(Level& level, const char* name) {
  if (ignores_ == nullptr) return;
  ignores_->enter(
      depth_ - 1, name, level.dir,
      [&](const char* file) { return open_with_room(level, file); },
      s_.native_paths ? native_ : path_, s_.native_paths ? '/' : '\\');
}
// Whether the entries one below the directory at hand lie within
// --max-depth: those of a subdirectory, or the members of an archive.
bool Walk::below_max_depth() const {
  return s_.max_depth < 0 || static_cast<int64_t>(depth_) < s_.max_depth;
}

// Whether the directory |entry| is listed as an entry of its own: with /+D,
// or when --type names directories (under /DO its bare line is enough).
bool Walk::lists_directory(const FileEntry& entry) const {
  const bool wanted = s_.include_dirs != 0 ||
                      (!s_.dirs_only && (s_.type_mask & kTypeDirectory) != 0);
  return wanted && passes_type(s_, entry, EntryKind::directory);
}

// Whether the entry processing will fetch the facts of an entry of the
// directory at hand: it passes the hidden rule and reaches the processing,
// and its name passes the name test (a subdirectory is taken as passing:
// its test is on its full path).
bool Walk::will_want_facts(const char* name, uint32_t attributes) {
  if (name[0] == '.' && !show_hidden_) return false;
  if ((attributes & kAttrDirectory) != 0) {
    return s_.include_dirs != 0 || (s_.type_mask & kTypeDirectory) != 0;
  }
  if (s_.dirs_only) return false;
  wish_entry_.name.assign(name);
  return passes_name_test(ctx_, path_.c_str(), wish_entry_,
                          EntryKind::plain_file);
}

void Walk::visit_entry(Level& level, bool listed) {
  FileEntry& entry = level.entry;
  ctx_.open_dir = &level.dir;
  ctx_.open_dir_path = &path_;
  ctx_.open_entry_name = entry.name.c_str();
  // Directories, devices, FIFOs and sockets have their bit; a regular file
  // has the archive bit; an entry with none of them is a symbolic link.
  const uint32_t type_bits =
      entry.attributes & (kAttrDirectory | kAttrSystem | kAttrArchive);
  ctx_.open_entry_no_file = type_bits != kAttrArchive;
  ctx_.open_entry_link = type_bits == 0;
  load_archive_library(entry.name.c_str());
  if (!s_.dirs_only && listed) {
    process_entry(ctx_, path_.c_str(), entry, EntryKind::plain_file);
  }
  ctx_.open_dir = nullptr;
  ctx_.open_dir_path = nullptr;
  ctx_.open_entry_name = nullptr;
  ctx_.open_entry_no_file = false;
  ctx_.open_entry_link = false;
  if (!s_.compressed_search || !below_max_depth()) return;
  path_ += '\\';
  path_ += entry.name;
  append_native(&native_, entry.name);
  list_archives(level, entry.name.c_str(), type_bits == kAttrArchive);
  path_.resize(level.path_length);
  native_.resize(level.native_length);
}

// libarchive is loaded when the walk meets the first archive or compressed
// file, here, where descriptors can be freed for the library's files
// (members and compressed files are opened later, perhaps on other
// threads). A load that still fails is said by each archive that needs it.
void Walk::load_archive_library(const char* name) {
  if (archive_library_tried_ || !s_.compressed_search) return;
  if (archive_format_for(name) == nullptr && !is_compressed_file_name(name)) {
    return;
  }
  archive_library_tried_ = true;
  std::string err;
  errno = 0;
  if (load_libarchive(&err) || !out_of_descriptors(errno)) return;
  free_descriptors();
  park_upper();
  load_libarchive(&err);
}

// Lists the members of |name| when it is named like an archive; path_ is
// the archive's full path. Whether the archive itself passed the filters
// does not matter. A regular file (|regular|) that cannot be opened or
// read to its end gets a line after what it held, and fails the run.
void Walk::list_archives(Level& level, const char* name, bool regular) {
  const ArchiveFormat* format = archive_format_for(name);
  if (format == nullptr) return;
  member_entry_ = FileEntry{};
  errno = 0;
  std::unique_ptr<ReadFile> file = open_with_room(level, name);
  const int open_errno = errno;
  if (file == nullptr) {
    // Short of descriptors, the walk has said so once for all.
    if (regular && !out_of_descriptors(open_errno)) {
      report_archive_failure(strerror(open_errno != 0 ? open_errno : EIO));
    }
    return;
  }
  // The text search opens a member's content from here.
  ctx_.open_dir = &level.dir;
  ctx_.members_named = pattern_names_exactly(s_, name);
  nest_allowance_ = std::make_shared<NestAllowance>(
      static_cast<uint64_t>(std::max<int64_t>(file->size(), 0)));
  list_members(*format, file.get(), member_entry_);
  nest_allowance_.reset();
  ctx_.open_dir = nullptr;
  ctx_.members_named = false;
}

// Hands on the members of |file|, an archive of |format| one level below
// the archive at hand (or the walk's own archive), through |entry|; says
// when it could not be read whole. The text search's view of the archive
// at hand is this one's meanwhile, and the one before it after.
void Walk::list_members(const ArchiveFormat& format, ReadFile* file,
                        FileEntry& entry) {
  const ArchiveFormat* format_before = ctx_.open_format;
  const ReadFile* archive_before = ctx_.open_archive;
  ctx_.open_format = &format;
  ctx_.open_archive = file;
  ++ctx_.archive_level;
  std::string err;
  // A copy: path_ grows for the archives nested in this one, which may
  // move its text while the lister holds the name.
  const std::string archive_path = path_;
  const int rc = format.list(file, archive_path.c_str(), entry, sink_, &err);
  --ctx_.archive_level;
  ctx_.open_format = format_before;
  ctx_.open_archive = archive_before;
  if (rc != 0) {
    report_archive_failure(err);
  } else if (file->error() != 0) {
    // A read that failed looks like the archive's end to some listers.
    report_archive_failure(strerror(file->error()));
  }
}

// One member of the archive at hand: to the entry processing, then, when
// it is an archive itself, its members.
void Walk::hand_on_member(const char* archive_path, FileEntry& member) {
  if (is_in_excluded_dir(s_, member)) return;
  // Members lie one below their archive, which lies as deep as its nest.
  const int64_t depth = static_cast<int64_t>(depth_) + ctx_.archive_level;
  if (depth >= s_.min_depth) {
    ctx_.open_member = &member;
    process_entry(ctx_, archive_path, member, EntryKind::archive_member);
    ctx_.open_member = nullptr;
  }
  list_nested(member);
}

// Lists the members of |member| of the archive at hand when it is named
// like an archive and both --archive-depth and --max-depth let the nest go
// one level deeper. Meanwhile path_ and native_ name it as its members'
// archive: the outer path, two backslashes and its path inside.
void Walk::list_nested(FileEntry& member) {
  if (ctx_.archive_level >= s_.archive_depth) return;
  if ((member.attributes & kAttrDirectory) != 0) return;
  const int64_t depth = static_cast<int64_t>(depth_) + ctx_.archive_level;
  if (s_.max_depth >= 0 && depth >= s_.max_depth) return;
  const ArchiveFormat* inner = archive_format_for(member.name.c_str());
  if (inner == nullptr) return;
  const std::string& inside =
      member.member_path.empty() ? member.name : member.member_path;
  const size_t path_length = path_.size();
  const size_t native_length = native_.size();
  path_.append("\\\\").append(inside);
  native_.append("\\\\").append(inside);
  {
    NestScope scope(nest_allowance_);
    std::string err;
    std::unique_ptr<ReadFile> file = open_nested_archive(
        *ctx_.open_format, ctx_.open_archive, member, *inner, &err);
    if (file == nullptr) {
      report_archive_failure(err);
    } else {
      FileEntry entry;
      list_members(*inner, file.get(), entry);
    }
  }
  path_.resize(path_length);
  native_.resize(native_length);
}

// Says that the archive at hand (path_) could not be read whole, after the
// text found in it so far.
void Walk::report_archive_failure(const std::string& reason) {
  if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
  console_print("Error reading %s: %s\r\n",
                (s_.native_paths ? native_ : path_).c_str(), reason.c_str());
  s_.archive_failed = 1;
}

}  // namespace

bool is_open_entry(const SearchContext& ctx, const char* path) {
  if (ctx.open_dir == nullptr || path == nullptr) return false;
  const std::string& dir = *ctx.open_dir_path;
  const size_t name_length = strlen(ctx.open_entry_name);
  return strlen(path) == dir.size() + 1 + name_length &&
         memcmp(path, dir.data(), dir.size()) == 0 &&
         path[dir.size()] == '\\' &&
         memcmp(path + dir.size() + 1, ctx.open_entry_name, name_length) == 0;
}

void do_dir(SearchContext& ctx, const std::string& search_path) {
  Walk walk(ctx);
  walk.run(search_path);
  ctx.native_path = nullptr;
}

}  // namespace jex
