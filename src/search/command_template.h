#ifndef JEX_SEARCH_COMMAND_TEMPLATE_H_
#define JEX_SEARCH_COMMAND_TEMPLATE_H_

#include <string>
#include <string_view>
#include <vector>

namespace jex {

// Whether |arg| holds a placeholder for a hit's path: "{}" the path, "{/}"
// its last name, "{//}" its parent directory, "{.}" the path without its
// extension, "{/.}" the last name without its extension.
bool has_placeholder(std::string_view arg);

// |arg| with every placeholder replaced by what it stands for in |path|;
// every other byte as it is. The parent of a name without '/' is ".", that
// of "/x" is "/"; an extension is what follows the last '.' of the last
// name, unless that '.' begins the name.
std::string expand_placeholders(std::string_view arg, std::string_view path);

// The words of a command to run for hits. Built from the words as typed;
// when none holds a placeholder, "{}" is added at the end.
class CommandTemplate {
 public:
  explicit CommandTemplate(std::vector<std::string> words);

  // The command for one hit.
  std::vector<std::string> for_hit(const std::string& path) const;

  // The command for |paths| in a row: a word with a placeholder is given
  // once per path, in order, where it stands; the other words once.
  std::vector<std::string> for_hits(
      const std::vector<std::string>& paths) const;

  // What the words without a placeholder take of the argument room (see
  // argument_cost), and what the words with one add for |path|.
  size_t fixed_cost() const;
  size_t cost_of(const std::string& path) const;

 private:
  std::vector<std::string> words_;
  std::vector<bool> placeholder_;
};

}  // namespace jex

#endif  // JEX_SEARCH_COMMAND_TEMPLATE_H_
