#ifndef JEX_SEARCH_GIT_EXCLUDES_H_
#define JEX_SEARCH_GIT_EXCLUDES_H_

#include <string>
#include <string_view>

#include "search/ignore_rules.h"

namespace jex {

// The value of core.excludesFile in |config|, the text of a git
// configuration file: sections and keys without regard to case, values
// quoted or not, with '\' escapes, comments after '#' or ';'. The last
// setting counts. False when the file sets none.
bool config_excludes_file(std::string_view config, std::string* value);

// The file of git's global excludes of a user whose home directory is
// |home| and whose XDG_CONFIG_HOME is |xdg| (empty: not set): the
// core.excludesFile that |xdg|/git/config (else ~/.config/git/config) or
// ~/.gitconfig sets, the latter winning, with "~/" standing for |home|;
// else |xdg|/git/ignore, else ~/.config/git/ignore. Empty when neither
// |home| nor |xdg| tells where it would be. A configuration file that is
// there but cannot be read fills |err| (a sentence naming it and the
// reason) and is passed over.
std::string git_excludes_path(const std::string& home, const std::string& xdg,
                              std::string* err);

// Adds the lines of git's global excludes (as git_excludes_path finds
// them) to |rules|. A file that is not there adds nothing. Returns false,
// with |err| filled, when a file that is there could not be read; what
// could be read is kept.
bool load_git_excludes(const std::string& home, const std::string& xdg,
                       IgnoreRules* rules, std::string* err);

}  // namespace jex

#endif  // JEX_SEARCH_GIT_EXCLUDES_H_
