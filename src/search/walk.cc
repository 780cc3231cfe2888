// The directory walk. It keeps its own stack of open directories instead of
// recursing, so that no depth of tree can exhaust the call stack, and it
// builds every display path in one string that grows and shrinks with the
// walk, so that an entry costs no allocation.

#include "search/walk.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/lzh_reader.h"
#include "archive/zip_reader.h"
#include "console/console.h"
#include "platform/directory.h"
#include "platform/drive_table.h"
#include "platform/out_stream.h"
#include "search/entry_filter.h"
#include "search/name_patterns.h"

namespace jex {

namespace {

// One open directory of the walk.
struct Level {
  DirectorySearch dir;
  FileEntry entry;         // the entry last delivered by |dir|
  bool pending = false;    // |entry| still has to be handled
  size_t path_length = 0;  // length of this directory's display path
  size_t native_length = 0;  // length of its native path
};

class Walk {
 public:
  explicit Walk(SearchContext& ctx)
      : ctx_(ctx),
        s_(*ctx.settings),
        sink_([this](const char* archive_path, FileEntry& member) {
          process_entry(ctx_, archive_path, member, EntryKind::archive_member);
        }) {}

  void run(const std::string& search_path);

 private:
  Level& push();
  bool start(Level& level, int open_rc);
  void finish_level();
  bool handle_entry(Level& level);
  void visit_entry(Level& level);
  void list_archives(Level& level, const char* name);

  SearchContext& ctx_;
  SearchSettings& s_;
  MemberSink sink_;
  std::string path_;  // display path of the entry or directory at hand
  std::string native_;  // the same path as the file system names it
  // Levels are kept once made, so that a walk allocates per depth reached,
  // not per directory.
  std::vector<std::unique_ptr<Level>> levels_;
  size_t depth_ = 0;
  FileEntry member_entry_;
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
// level when the directory cannot be searched.
bool Walk::start(Level& level, int open_rc) {
  int rc = open_rc;
  if (rc == 0) rc = level.dir.next(&level.entry);
  if (s_.debug) console_print("rc from findfirst=%d\n", rc);
  if (rc != 0) {
    finish_level();
    return false;
  }
  level.pending = true;
  return true;
}

void Walk::finish_level() {
  levels_[--depth_]->dir.close();
  if (depth_ > 0) {
    path_.resize(levels_[depth_ - 1]->path_length);
    native_.resize(levels_[depth_ - 1]->native_length);
  }
}

void append_native(std::string* native, std::string_view name) {
  if (native->empty() || native->back() != '/') native->push_back('/');
  native->append(name);
}

void Walk::run(const std::string& search_path) {
  path_ = search_path;
  native_.clear();
  int rc = 2;  // the drive or a directory of the path does not exist
  if (ctx_.start_native != nullptr) {
    native_ = *ctx_.start_native;
    rc = 0;
  } else if (ctx_.drives->translate(search_path, &native_)) {
    rc = 0;
  }
  ctx_.native_path = &native_;
  Level& root = push();
  if (rc == 0) rc = root.dir.open_path(native_, *ctx_.mounts);
  if (!start(root, rc)) return;

  while (depth_ > 0) {
    Level& level = *levels_[depth_ - 1];
    if (level.pending) {
      level.pending = false;
      if (handle_entry(level)) continue;  // a subdirectory comes first
    }
    rc = level.dir.next(&level.entry);
    if (s_.debug) console_print("rc from findnext=%d\n", rc);
    if (rc != 0) {
      finish_level();
    } else {
      level.pending = true;
    }
  }
}

// Hands on the entry of |level| and, for a subdirectory, opens it as the
// next level. Returns true when a level was opened.
bool Walk::handle_entry(Level& level) {
  FileEntry& entry = level.entry;
  path_.resize(level.path_length);
  native_.resize(level.native_length);
  if (!s_.dirs_only) visit_entry(level);
  if ((entry.attributes & kAttrDirectory) == 0 || entry.name[0] == '.') {
    return false;
  }
  path_.resize(level.path_length);
  path_ += '\\';
  const size_t name_at = path_.size();
  path_ += entry.name;
  native_.resize(level.native_length);
  append_native(&native_, std::string_view(path_).substr(name_at));
  ++s_.dirs_processed;
  if (s_.include_dirs) {
    entry.ensure_facts();  // the loader finds the entry by its name
    entry.name.clear();
    process_entry(ctx_, path_.c_str(), entry, EntryKind::directory);
  }
  if (s_.dirs_only) {
    s_.list_out->write(path_);
    // The bare directory line, ended as every listing line is.
    s_.list_out->write(s_.nul_line_end ? "\\ \0" : "\\ \n", 3);
  }
  Level& child = push();
  // The name may have been emptied above; the path still holds it.
  return start(child, child.dir.open_child(level.dir, path_.c_str() + name_at));
}

void Walk::visit_entry(Level& level) {
  FileEntry& entry = level.entry;
  ctx_.open_dir = &level.dir;
  ctx_.open_dir_path = &path_;
  ctx_.open_entry_name = entry.name.c_str();
  process_entry(ctx_, path_.c_str(), entry, EntryKind::plain_file);
  ctx_.open_dir = nullptr;
  ctx_.open_dir_path = nullptr;
  ctx_.open_entry_name = nullptr;
  if (!s_.compressed_search) return;
  path_ += '\\';
  path_ += entry.name;
  append_native(&native_, entry.name);
  list_archives(level, entry.name.c_str());
  path_.resize(level.path_length);
  native_.resize(level.native_length);
}

// Lists the members of |name| when it is named like a ZIP or LZH archive;
// path_ is the archive's full path. Whether the archive itself passed the
// filters does not matter.
void Walk::list_archives(Level& level, const char* name) {
  const bool debug = s_.debug != 0;
  if (match_name(name, "*.ZIP", ctx_.sound, debug)) {
    member_entry_ = FileEntry{};
    std::unique_ptr<ReadFile> file = level.dir.open_file(name);
    list_zip_archive(file.get(), path_.c_str(), member_entry_, sink_);
  }
  if (match_name(name, "*.LZH", ctx_.sound, debug)) {
    member_entry_ = FileEntry{};
    std::unique_ptr<ReadFile> file = level.dir.open_file(name);
    list_lzh_archive(file.get(), path_.c_str(), member_entry_, sink_);
  }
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
