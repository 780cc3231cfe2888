#ifndef JEX_SEARCH_IGNORE_RULES_H_
#define JEX_SEARCH_IGNORE_RULES_H_

#include <string_view>
#include <vector>

#include "search/ignore_glob.h"

namespace jex {

// What the lines of one ignore file say about a path.
enum class IgnoreVerdict {
  none,     // no line matches it
  ignored,  // the last line that matches ignores it
  kept,     // the last line that matches is a negation ("!name")
};

// The lines of one ignore file (.gitignore, .ignore, .git/info/exclude,
// git's global excludes), read as git reads them:
//  - blank lines and lines beginning with '#' say nothing ("\#" is a '#');
//  - trailing blanks are dropped unless escaped ("a\ ");
//  - a leading '!' negates the line ("\!" is a '!');
//  - a trailing '/' matches directories only;
//  - a line with a '/' at its start or in its middle is matched against
//    the path from the file's directory (a leading '/' only anchors it);
//    any other line against the entry's own name, at any depth;
//  - the last line that matches decides.
class IgnoreRules {
 public:
  // Adds the lines of |text| (an ignore file's whole content, lines ended
  // by '\n' or "\r\n"; a byte order mark at its start is passed over).
  void add_lines(std::string_view text);

  bool empty() const { return lines_.empty(); }

  // The verdict on the entry |path|, relative to the directory of the
  // file, names separated by '/', without a leading '/' (the entry's own
  // name is what follows its last '/'); |is_dir| tells whether the entry
  // is a directory (a link to one is not).
  IgnoreVerdict match(std::string_view path, bool is_dir) const;

 private:
  struct Line {
    IgnoreGlob glob;
    bool negated = false;
    bool dir_only = false;
    bool whole_path = false;  // matched against the path, else the name
  };
  void add_line(std::string_view line);

  std::vector<Line> lines_;
};

}  // namespace jex

#endif  // JEX_SEARCH_IGNORE_RULES_H_
