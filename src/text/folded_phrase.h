#ifndef JEX_TEXT_FOLDED_PHRASE_H_
#define JEX_TEXT_FOLDED_PHRASE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/byte_scan.h"

namespace jex {

// A case-free phrase of valid UTF-8, worked out once and then looked for
// in any number of texts. Characters compare by their case-free form
// (fold_case). Text is read as UTF-8: a byte that starts no well-formed
// sequence is a character that no phrase character equals, so an
// occurrence is a run of whole characters, each one of the case variants
// of the phrase's character at its place. An occurrence may take more or
// fewer bytes than the phrase (long s is two bytes, S one).
class FoldedPhrase {
 public:
  // |phrase| must be valid UTF-8 and not empty.
  explicit FoldedPhrase(std::string_view phrase);

  // Where the occurrence that starts at |text[at]| ends, or -1.
  int match_end(std::string_view text, size_t at) const;

  // The leftmost occurrence in |text| that starts at |from| or later, or
  // -1. Candidates are the places where a case variant of the phrase's
  // rarest letter ends, found many bytes at a time; the whole phrase is
  // then compared around each.
  int find(std::string_view text, size_t from) const;

  // Offset of the first character of |text| beyond ASCII that starts
  // before |limit| and folds to one of the phrase's ASCII letters (long s,
  // the Kelvin sign, dotless i), or |limit|; found many bytes at a time.
  size_t first_wide_variant(std::string_view text, size_t limit) const;

  // The most bytes an occurrence may take: each character counts the
  // longest of its case variants.
  size_t span() const { return span_; }

 private:
  // One case variant of the letter looked for, as UTF-8.
  struct Variant {
    uint8_t bytes[4];
    uint8_t size;
  };
  // The first start at or after |from| and before |*best| (any when it
  // is -1) of an occurrence whose key letter, of variant |v|, ends at
  // |q|; stored in |*best|.
  void try_candidate(std::string_view text, size_t from, size_t q,
                     const Variant& v, int* best) const;

  std::u32string folded_;  // the phrase's characters, case-free
  Variant variants_[kMaxScanEnds] = {};
  ByteEnd ends_[kMaxScanEnds] = {};
  int variant_count_ = 0;
  // Bytes that the letters before the key letter may take, the fewest and
  // the most, and the key letter's own shortest and longest variant.
  size_t before_min_ = 0, before_max_ = 0;
  size_t key_min_ = 0, key_max_ = 0;
  size_t span_ = 0;
  // The characters beyond ASCII that fold to the phrase's ASCII letters,
  // as UTF-8, and their last bytes.
  std::string wide_[kMaxScanEnds];
  ByteEnd wide_ends_[kMaxScanEnds] = {};
  int wide_count_ = 0;
  // More of them than a scan takes: each may stand anywhere.
  bool wide_unscanned_ = false;
  void find_wide_variants();
};

}  // namespace jex

#endif  // JEX_TEXT_FOLDED_PHRASE_H_
