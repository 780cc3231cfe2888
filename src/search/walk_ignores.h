#ifndef JEX_SEARCH_WALK_IGNORES_H_
#define JEX_SEARCH_WALK_IGNORES_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/read_file.h"
#include "search/ignore_stack.h"
#include "search/search_context.h"

namespace jex {

// The ignore files of one walk under --ignore-vcs: those of the
// directories above its start, read by their paths, and those of each
// directory it enters, read through the directory's own descriptor. A file
// that is there but cannot be read gets a console line naming it and the
// reason, and the run ends with status 2 (ignore_failed): what it would
// have left out may be listed.
class WalkIgnores {
 public:
  // Opens a file of the directory being entered, by its name there.
  using Opener = std::function<std::unique_ptr<ReadFile>(const char* name)>;

  explicit WalkIgnores(SearchContext& ctx);

  // Forgets the last walk and enters the directories above |native_start|
  // (the walk's start directory, as the file system names it), from the
  // root down. A start whose real path cannot be found has none.
  void enter_above(const std::string& native_start);
  // Enters the walk's directory at |depth| (0: the start), named |name| in
  // its parent, whose files |open| opens; messages show it as |shown|,
  // with |separator| between it and a file's name.
  void enter(size_t depth, std::string_view name, const DirectorySearch& dir,
             const Opener& open, const std::string& shown, char separator);
  // Whether the entry |name| of the walk's directory at |depth| is left
  // out; |is_dir| tells whether it is a directory.
  bool ignored(size_t depth, std::string_view name, bool is_dir) {
    return stack_.ignored(depth, name, is_dir);
  }

 private:
  // Enters the directory |dir| (a native path) above the start, named
  // |name| in the one entered before it.
  void enter_by_path(std::string_view name, const std::string& dir);

  SearchContext& ctx_;
  IgnoreStack stack_;
  std::string start_name_;  // the start's name in the directory above it
};

}  // namespace jex

#endif  // JEX_SEARCH_WALK_IGNORES_H_
