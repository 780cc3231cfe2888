#ifndef JEX_SEARCH_IGNORE_GLOB_H_
#define JEX_SEARCH_IGNORE_GLOB_H_

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jex {

// One pattern of git's ignore files, compiled to match a whole path with
// '/' between its names, byte for byte and case-sensitive:
//   *      any run of bytes but '/'
//   ?      one byte but '/'
//   [...]  one byte of a class ("[a-c]", "[!0-9]", "[^x]", "[[:digit:]]"),
//          never '/'
//   **     between slashes or at an end ("**/a", "a/**", "a/**/b"): any
//          run of whole names, none included for "**/"; elsewhere as '*'
//   \x     the byte x itself
// Everything else stands for itself. A pattern whose class is not closed,
// or names an unknown class, matches nothing (as git takes it).
// Matching runs the pattern as an automaton over the path, one byte after
// the other: its cost is at most the path's length times the pattern's,
// whatever the pattern holds.
class IgnoreGlob {
 public:
  explicit IgnoreGlob(std::string_view pattern);

  // Whether the whole of |text| matches the whole pattern.
  bool matches(std::string_view text) const;

 private:
  enum class Kind : uint8_t {
    byte,       // one byte: |byte|
    set,        // one byte of |sets_[set]|
    star,       // any run without '/'
    any_names,  // any run
    fork        // takes nothing: goes on to the next token, or skips the
                // two after it (the "**" and '/' of a "**/")
  };
  struct Token {
    Kind kind = Kind::byte;
    unsigned char byte = 0;
    uint32_t set = 0;
  };

  // Compiles the class at |*at| (just past its '['); false when it is not
  // closed or names an unknown class.
  bool compile_set(std::string_view pattern, size_t* at);
  void compile_stars(std::string_view pattern, size_t* at);
  // Notes the shapes that are compared without the automaton.
  void find_shortcut();
  bool run_automaton(std::string_view text) const;

  enum class Shortcut : uint8_t {
    none,
    never,    // the pattern matches nothing
    literal,  // bytes only: the text must equal |literal_|
    suffix    // '*' and bytes: a name (no '/') ending in |literal_|
  };

  std::vector<Token> tokens_;
  std::vector<std::bitset<256>> sets_;
  Shortcut shortcut_ = Shortcut::none;
  std::string literal_;
};

}  // namespace jex

#endif  // JEX_SEARCH_IGNORE_GLOB_H_
