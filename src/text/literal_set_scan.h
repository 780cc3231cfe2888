#ifndef JEX_TEXT_LITERAL_SET_SCAN_H_
#define JEX_TEXT_LITERAL_SET_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jex {

// Looks for any of a few short texts at once: each text is probed by its
// rarest byte, all probe bytes are looked for sixteen places at a time,
// and the texts that probe a byte found are checked around it.
class LiteralSetScan {
 public:
  // |texts|: ASCII, none empty, at most 16. With |nocase| letters are
  // compared without regard to case.
  void reset(const std::vector<std::string>& texts, bool nocase);
  bool empty() const { return texts_.empty(); }

  // The start of an occurrence of one of the texts that lies wholly in the
  // |length| bytes of |data|, such that no other occurrence ends before it
  // starts; |length| when there is none.
  size_t find(const char* data, size_t length) const;
  // The leftmost start of an occurrence in the |length| bytes of |data|,
  // or |length|.
  size_t leftmost(const char* data, size_t length) const;

 private:
  // The text |i| occurs at |start|, within |length| bytes.
  bool occurs(size_t i, const unsigned char* data, size_t length,
              size_t start) const;
  // The first occurrence whose probe byte is at |at|, or SIZE_MAX.
  size_t check(const unsigned char* data, size_t length, size_t at) const;

  std::vector<std::string> texts_;
  std::vector<size_t> probe_;  // offset of each text's probe byte
  size_t longest_ = 0;
  bool nocase_ = false;
  // The texts (a bit each) whose probe byte each byte value is.
  uint16_t probing_[256] = {};
  // The distinct byte values looked for.
  std::vector<unsigned char> wanted_;
};

}  // namespace jex

#endif  // JEX_TEXT_LITERAL_SET_SCAN_H_
