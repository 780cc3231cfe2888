#ifndef JEX_TEXT_ERE_CHARSET_H_
#define JEX_TEXT_ERE_CHARSET_H_

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace jex {

// The characters an extended expression reads a line as: the code points
// of its well-formed UTF-8 sequences, and each byte that starts none as a
// character of its own, numbered above the code points. So a text that is
// not UTF-8 is read byte by byte, and no byte of a line is left unread.
constexpr char32_t kStrayByteBase = 0x110000;
constexpr char32_t kLastCharacter = kStrayByteBase + 0xFF;

// Reads the character at |p| (before |end|) into |c| and returns its
// bytes (1 to 4).
size_t read_character(const unsigned char* p, const unsigned char* end,
                      char32_t* c);

// A set of characters: sorted ranges that neither overlap nor touch.
class CharSet {
 public:
  using Range = std::pair<char32_t, char32_t>;  // first and last member

  void add(char32_t first, char32_t last);
  void add(char32_t c) { add(c, c); }
  void add(const CharSet& other);
  bool contains(char32_t c) const;
  bool empty() const { return ranges_.empty(); }
  // Every character that is not a member.
  CharSet complement() const;
  // The members and every character that shares a case-free form
  // (fold_case) with one of them.
  CharSet with_case_variants() const;
  // The one member, when there is exactly one; else -1.
  long single() const;
  const std::vector<Range>& ranges() const { return ranges_; }
  bool operator==(const CharSet& other) const {
    return ranges_ == other.ranges_;
  }

 private:
  std::vector<Range> ranges_;
};

// The set of a class of brackets ("alpha", "digit", "space", ... as POSIX
// names them): its ASCII members and the code points the C.UTF-8 locale
// gives the class. False for a name that is no class.
bool named_class(std::string_view name, CharSet* set);

// The characters of words: letters, digits and the underscore.
const CharSet& word_characters();

}  // namespace jex

#endif  // JEX_TEXT_ERE_CHARSET_H_
