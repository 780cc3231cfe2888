#ifndef JEX_SEARCH_IGNORE_STACK_H_
#define JEX_SEARCH_IGNORE_STACK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "search/ignore_rules.h"

namespace jex {

// What a directory's entry ".git" is: none, a directory (the repository
// itself), or something else (a file naming a repository elsewhere, as a
// submodule or a linked work tree has). Either makes the directory the
// root of a work tree.
enum class GitMark { none, directory, other };

// A directory whose ignore files an IgnoreStack reads.
class IgnoreDir {
 public:
  virtual ~IgnoreDir() = default;
  virtual GitMark git_mark() = 0;
  // Adds the lines of the file |name| of the directory (".ignore",
  // ".gitignore", ".git/info/exclude") to |rules| when there is such a
  // file. Saying why a file that is there could not be read is the
  // implementation's task.
  virtual void read(const char* name, IgnoreRules* rules) = 0;
};

// The ignore files that hold for the directory a walk is in: those of
// each directory from the outermost one entered down to it. An entry is
// judged as ripgrep and fd judge it:
//  1. ".git" itself is always ignored;
//  2. the .ignore files, the deepest first: the first with a verdict
//     decides;
//  3. within a work tree (below a directory that holds ".git"; the
//     nearest such directory is its root), its .gitignore files, the
//     deepest first, up to the root: the first with a verdict decides;
//  4. then the root's .git/info/exclude, then git's global excludes, each
//     matched against the path from the root.
// .gitignore files outside a work tree count for nothing, nor do those
// above a nested work tree's root for its entries.
class IgnoreStack {
 public:
  // |global|: git's global excludes (null: none); it must outlive the
  // stack.
  explicit IgnoreStack(const IgnoreRules* global) : global_(global) {}

  // Forgets every directory.
  void clear();
  // Enters a directory above the walk's start, the outermost first:
  // |name| is its name in the directory entered before it (the first
  // one's name is not used).
  void enter_above(std::string_view name, IgnoreDir& dir);
  // Enters the walk's directory at |depth| (0 is the start directory,
  // whose |name| ties it to the directories above, if any), forgetting
  // those entered before at |depth| or deeper.
  void enter(size_t depth, std::string_view name, IgnoreDir& dir);
  // Whether the entry |name| of the walk's directory at |depth|, the one
  // entered last at that depth, is ignored; |is_dir| tells whether the
  // entry is a directory.
  bool ignored(size_t depth, std::string_view name, bool is_dir);

 private:
  struct Frame {
    IgnoreRules ignore;     // .ignore
    IgnoreRules gitignore;  // .gitignore, within a work tree only
    IgnoreRules exclude;    // .git/info/exclude, of a root only
    bool in_tree = false;   // the directory lies in a work tree
    bool git_root = false;  // it holds ".git"
    size_t offset = 0;      // where paths below it begin in path_
    size_t files = 0;       // files with lines here and in the frames above
  };
  void push(std::string_view name, IgnoreDir& dir);
  bool judge(size_t top, std::string_view path, bool is_dir,
             bool* ignored) const;

  const IgnoreRules* global_;
  std::vector<Frame> frames_;
  size_t above_ = 0;  // frames of directories above the start
  // The path of the directory at hand from the outermost one, each name
  // followed by '/', and then the name of the entry being judged.
  std::string path_;
};

}  // namespace jex

#endif  // JEX_SEARCH_IGNORE_STACK_H_
