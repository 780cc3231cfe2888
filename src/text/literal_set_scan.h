#ifndef JEX_TEXT_LITERAL_SET_SCAN_H_
#define JEX_TEXT_LITERAL_SET_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jex {

// Looks for any of a few short texts at once: each text is probed by its
// two rarest bytes, tested at sixteen starts at a time for all the texts
// together, and the texts are compared whole only where both of a text's
// bytes stand.
class LiteralSetScan {
 public:
  // |texts|: ASCII, none empty, at most 16. With |nocase| letters are
  // compared without regard to case.
  void reset(const std::vector<std::string>& texts, bool nocase);
  bool empty() const { return texts_.empty(); }

  // The leftmost start of an occurrence of one of the texts that lies
  // wholly in the |length| bytes of |data|; |length| when there is none.
  size_t find(const char* data, size_t length) const;

 private:
  // The text |i| occurs at |start|, within |length| bytes.
  bool occurs(size_t i, const unsigned char* data, size_t length,
              size_t start) const;
  // The first text that occurs at |start|.
  bool any_at(const unsigned char* data, size_t length, size_t start) const;

  std::vector<std::string> texts_;
  bool nocase_ = false;
  // For each text, the offsets of its two probed bytes and each byte in
  // its two forms (the same twice for a byte without case).
  struct Probe {
    size_t k1, k2;
    unsigned char a1, a2, b1, b2;
  };
  std::vector<Probe> probes_;
  size_t reach_ = 0;  // the largest offset probed
};

}  // namespace jex

#endif  // JEX_TEXT_LITERAL_SET_SCAN_H_
