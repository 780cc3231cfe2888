/*
 * Judges entries against the ignore files of nested directories, kept as one frame per directory
 * from the outermost down. Entering a directory cuts the frames back to its parent and pushes a
 * new one, whose files are read once, at that point. Judging then searches the frames from the
 * deepest up, and they share one path string. Directories above the start must be entered first,
 * then each depth after the one before it.
 */
#include "search/ignore_stack.h"

namespace jex {

namespace {

// Turns a verdict into |*ignored|; false when there was none.
bool decided(IgnoreVerdict verdict, bool* ignored) {
  if (verdict == IgnoreVerdict::none) return false;
  *ignored = verdict == IgnoreVerdict::ignored;
  return true;
}

size_t files_of(const IgnoreRules& a, const IgnoreRules& b,
                const IgnoreRules& c) {
  return (a.empty() ? 0 : 1) + (b.empty() ? 0 : 1) + (c.empty() ? 0 : 1);
}

}  // namespace

void IgnoreStack::clear() {
  frames_.clear();
  above_ = 0;
  path_.clear();
}

void IgnoreStack::enter_above(std::string_view name, IgnoreDir& dir) {
  frames_.resize(above_);
  push(name, dir);
  ++above_;
}

void IgnoreStack::enter(size_t depth, std::string_view name, IgnoreDir& dir) {
  frames_.resize(above_ + depth);
  push(name, dir);
}

void IgnoreStack::push(std::string_view name, IgnoreDir& dir) {
  Frame frame;
  if (frames_.empty()) {
    path_.clear();
  } else {
    // Cuts off whatever a judged entry or a deeper directory left behind. With "top" outermost and
    // "sub" in it, the offsets are 0 and 4, so "sub/a.o" reads as "a.o" from sub's frame.
    path_.resize(frames_.back().offset);
    path_.append(name);
    path_ += '/';
  }
  frame.offset = path_.size();
  const GitMark mark = dir.git_mark();
  frame.git_root = mark != GitMark::none;
  frame.in_tree =
      frame.git_root || (!frames_.empty() && frames_.back().in_tree);
  dir.read(".ignore", &frame.ignore);
  if (frame.in_tree) dir.read(".gitignore", &frame.gitignore);
  if (mark == GitMark::directory) dir.read(".git/info/exclude", &frame.exclude);
  frame.files = (frames_.empty() ? 0 : frames_.back().files) +
                files_of(frame.ignore, frame.gitignore, frame.exclude);
  frames_.push_back(std::move(frame));
}

bool IgnoreStack::ignored(size_t depth, std::string_view name, bool is_dir) {
  if (name == ".git") return true;
  const size_t top = above_ + depth;
  if (top >= frames_.size()) return false;
  const Frame& dir = frames_[top];
  const bool global = dir.in_tree && global_ != nullptr && !global_->empty();
  // Spares building the path and walking the frames when no rule could apply; the global excludes
  // are not part of the count.
  if (dir.files == 0 && !global) return false;
  path_.resize(dir.offset);
  path_.append(name);
  bool ignored = false;
  judge(top, path_, is_dir, &ignored);
  return ignored;
}

// Finds the verdict on |path| (from the outermost directory) of the
// files that hold in frame |top|; false when none has one.
bool IgnoreStack::judge(size_t top, std::string_view path, bool is_dir,
                        bool* ignored) const {
  auto below = [&](const Frame& f) { return path.substr(f.offset); };
  for (size_t i = top + 1; i-- > 0;) {
    const Frame& f = frames_[i];
    if (decided(f.ignore.match(below(f), is_dir), ignored)) return true;
  }
  if (!frames_[top].in_tree) return false;
  size_t root = top;
  // A frame in a tree has a root at or above it, so this climb ends there, leaving |root| for the
  // excludes below.
  for (;; --root) {
    const Frame& f = frames_[root];
    if (decided(f.gitignore.match(below(f), is_dir), ignored)) return true;
    if (f.git_root || root == 0) break;
  }
  const std::string_view from_root = below(frames_[root]);
  if (decided(frames_[root].exclude.match(from_root, is_dir), ignored)) {
    return true;
  }
  return global_ != nullptr &&
         decided(global_->match(from_root, is_dir), ignored);
}

}  // namespace jex
