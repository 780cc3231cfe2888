#include "platform/drive_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/utf8.h"
#include "platform/system.h"

namespace jex {
namespace {

// An absolute root without a trailing '/', symbolic links resolved so that
// it compares with the working directory that getcwd reports.
std::string normalize_root(const std::string& root) {
  char resolved[PATH_MAX];
  std::string r = realpath(root.c_str(), resolved) ? resolved : root;
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

std::string join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// The name under which |component| exists in |dir|: itself when it exists
// as typed, else the first name in byte order that equals it without regard
// to case (accented letters folded too in UTF-8 names), else the component
// as typed.
std::string find_component(const std::string& dir,
                           const std::string& component) {
  struct stat st;
  if (lstat(join(dir, component).c_str(), &st) == 0) return component;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return component;
  std::string best;
  while (const dirent* e = readdir(d)) {
    if (!equal_fold(e->d_name, component)) continue;
    if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  closedir(d);
  return best.empty() ? component : best;
}

// Applies one component to |native|, which lies at or below |root|. ".."
// stops at the root.
void apply_component(const std::string& root, const std::string& component,
                     std::string* native) {
  if (component.empty() || component == ".") return;
  if (component == "..") {
    if (native->size() > root.size()) {
      size_t slash = native->rfind('/');
      native->resize(std::max(slash, root.size()));
      if (native->empty()) native->push_back('/');
    }
    return;
  }
  *native = join(*native, find_component(*native, component));
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Applies the components of |text| ('\' or '/' between them) to |native|.
void apply_components(const std::string& root, const std::string& text,
                      std::string* native) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\\/", start);
    if (end == std::string::npos) end = text.size();
    apply_component(root, text.substr(start, end - start), native);
    start = end + 1;
  }
}

// Whether |key| starts at the drive root ("X:\...") rather than at the
// drive's current directory.
bool from_root(const std::string& key) {
  return key.size() > 2 && is_separator(key[2]);
}

}  // namespace

void DriveTable::build(const std::vector<DriveSetting>& configured,
                       const std::string& base_dir, const MountTable& mounts,
                       const std::string& cwd,
                       std::vector<DriveSetting>* missing) {
  drives_.clear();
  for (const DriveSetting& d : configured) {
    if (d.path.empty()) continue;
    std::string root = expand_home(d.path);
    if (root[0] != '/' && root.compare(0, 2, "~/") != 0) {
      root = (base_dir.empty() ? std::string(".") : base_dir) + "/" + root;
    }
    if (!add(d.letter, root, mounts) && missing != nullptr) {
      missing->push_back({d.letter, root});
    }
  }
  // A configured table is the whole table, even when none of its
  // directories exists: a wrong configuration must never fall back to
  // walking all of "/".
  if (configured.empty()) {
    add('C', "/", mounts);
    std::vector<std::string> extra;
    for (const MountPoint& m : mounts.mounts()) {
      FsClass c = fs_class_for_name(fs_name_for_type(m.fs_type));
      if (c == FsClass::network || c == FsClass::cdrom) extra.push_back(m.path);
    }
    std::sort(extra.begin(), extra.end());
    extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
    char next = 'D';
    for (const std::string& path : extra) {
      if (next > 'Z') break;
      if (add(next, path, mounts)) ++next;
    }
  }
  set_working_directory(cwd);
}

bool DriveTable::add(char letter, const std::string& root,
                     const MountTable& mounts) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z' || !is_directory(root)) return false;
  Drive d;
  d.letter = letter;
  d.root = normalize_root(root);
  const MountPoint* m = mounts.mount_of_path(d.root);
  // Without a mount table a drive counts as a local disk.
  d.fs_name = m ? fs_name_for_type(m->fs_type) : "HPFS";
  d.fs_class = fs_class_for_name(d.fs_name);
  auto at = std::find_if(drives_.begin(), drives_.end(),
                         [&](const Drive& x) { return x.letter >= letter; });
  if (at != drives_.end() && at->letter == letter) {
    *at = d;
  } else {
    drives_.insert(at, d);
  }
  forget_directories();
  return true;
}

void DriveTable::set_working_directory(const std::string& cwd) {
  size_t deepest = 0;
  bool any = false;
  for (Drive& d : drives_) {
    d.current.clear();
    bool inside = d.root == "/" ||
                  (cwd.compare(0, d.root.size(), d.root) == 0 &&
                   (cwd.size() == d.root.size() || cwd[d.root.size()] == '/'));
    if (inside && (!any || d.root.size() > deepest)) {
      deepest = d.root.size();
      any = true;
    }
  }
  for (Drive& d : drives_) {
    if (!any || d.root.size() != deepest ||
        cwd.compare(0, deepest, d.root) != 0) {
      continue;
    }
    size_t skip = d.root == "/" ? 1 : d.root.size() + 1;
    d.current = cwd.size() > skip ? cwd.substr(skip) : "";
    while (!d.current.empty() && d.current.back() == '/') d.current.pop_back();
  }
  forget_directories();
}

const Drive* DriveTable::find(char letter) const {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  for (const Drive& d : drives_) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

uint32_t DriveTable::drive_map() const {
  uint32_t map = 0;
  for (const Drive& d : drives_) map |= 1u << (d.letter - 'A');
  return map;
}

bool DriveTable::translate(const std::string& dos_path,
                           std::string* native) const {
  if (dos_path.size() < 2 || dos_path[1] != ':') return false;
  const Drive* d = find(dos_path[0]);
  if (d == nullptr) return false;
  if (dos_path.size() == 2) {  // "X:" alone is the drive's root
    *native = d->root;
    return true;
  }
  size_t cut = dos_path.find_last_of("\\/");
  cut = (cut == std::string::npos || cut < 2) ? 2 : cut + 1;
  *native = resolve_directory(*d, dos_path.substr(0, cut));
  apply_components(d->root, dos_path.substr(cut), native);
  return true;
}

const std::string& DriveTable::resolve_directory(
    const Drive& drive, const std::string& dir_key) const {
  // How many states of the remembered directory still hold: the start
  // state when the drive and the kind of start agree, then one more for
  // every whole component that both texts share.
  size_t kept = 0;
  if (!cache_dirs_.empty() && cache_key_.compare(0, 2, dir_key, 0, 2) == 0 &&
      from_root(cache_key_) == from_root(dir_key)) {
    kept = 1;
    for (size_t end : cache_ends_) {
      const bool shared = dir_key.size() >= end &&
                          dir_key.compare(0, end, cache_key_, 0, end) == 0 &&
                          (dir_key.size() == end || is_separator(dir_key[end]));
      if (!shared) break;
      ++kept;
    }
  }
  if (kept == 0) {
    std::string start = drive.root;
    if (!from_root(dir_key))
      apply_components(drive.root, drive.current, &start);
    cache_dirs_.assign(1, start);
  }
  cache_dirs_.resize(kept == 0 ? 1 : kept);
  cache_ends_.resize(cache_dirs_.size() - 1);
  cache_key_ = dir_key;

  size_t begin = cache_ends_.empty() ? 2 : cache_ends_.back() + 1;
  while (begin <= dir_key.size()) {
    size_t end = dir_key.find_first_of("\\/", begin);
    if (end == std::string::npos) end = dir_key.size();
    std::string next = cache_dirs_.back();
    apply_component(drive.root, dir_key.substr(begin, end - begin), &next);
    cache_dirs_.push_back(std::move(next));
    cache_ends_.push_back(end);
    begin = end + 1;
  }
  return cache_dirs_.back();
}

const Drive* DriveTable::drive_holding(const std::string& native,
                                       std::string* rest) const {
  const Drive* best = nullptr;
  for (const Drive& d : drives_) {
    const bool inside =
        d.root == "/" ||
        (native.compare(0, d.root.size(), d.root) == 0 &&
         (native.size() == d.root.size() || native[d.root.size()] == '/'));
    if (inside && (best == nullptr || d.root.size() > best->root.size())) {
      best = &d;
    }
  }
  if (best != nullptr && rest != nullptr) {
    const size_t skip = best->root == "/" ? 1 : best->root.size() + 1;
    *rest = native.size() > skip ? native.substr(skip) : "";
  }
  return best;
}

void DriveTable::forget_directories() const {
  cache_key_.clear();
  cache_ends_.clear();
  cache_dirs_.clear();
}

}  // namespace jex
