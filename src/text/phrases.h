#ifndef JEX_TEXT_PHRASES_H_
#define JEX_TEXT_PHRASES_H_

#include <cstddef>
#include <memory>
#include <string>

namespace jex {

class FoldedPhrase;

// Splits the plain search |text| into |phrase_1| and |phrase_2|. A '|'
// between two fields gives "either" (*or_mode 1), else a '&' gives "both"
// (*and_mode 1); fields past the second are ignored, a separator at the
// very end belongs to the single phrase, and without a separator
// |phrase_1| is the whole text and |phrase_2| is empty. Phrases are held
// whole, however long. The flags start at 0 on every call.
void split_phrases(const std::string& text, std::string* phrase_1,
                   std::string* phrase_2, int* and_mode, int* or_mode);

// Decodes the escapes of |phrase| in place: "\$" is a '$', "$hh" is the
// byte with the hexadecimal digits hh (a non-digit counts its upper-cased
// code minus 55; a '$' among the digits starts the byte again; a byte
// missing its second digit at the end is dropped). A decoded zero byte
// ends the phrase. Never lengthens the phrase.
void decode_phrase(std::string* phrase);

// Position of the leftmost occurrence of |phrase| (NUL-terminated) in the
// first |length| bytes of |line|, or -1. The line may hold zero bytes;
// each candidate is compared over the whole phrase length. An empty phrase
// is found at the first zero byte, so |line| must then have a zero byte at
// |length| at the latest.
//
// The nocase form compares characters by their case-free form (fold_case)
// when |phrase| is valid UTF-8, reading the line's well-formed UTF-8
// sequences as characters; a byte that starts none equals no character of
// the phrase but itself, when ASCII. A phrase that is not valid UTF-8 is
// compared byte by byte with only A-Z and a-z folded. So an occurrence may
// take more or fewer bytes of the line than the phrase has (long s is two
// bytes, S one); the position is always where it starts.
int find_phrase_exact(const char* line, int length, const char* phrase);
int find_phrase_nocase(const char* line, int length, const char* phrase);

// Bytes of |line| (|length| bytes) taken by the occurrence of |phrase|
// that one of the finders above found at |at|: the phrase's length but
// for a case-free occurrence whose characters differ in size from the
// phrase's.
int phrase_match_bytes(const char* line, int length, int at, const char* phrase,
                       bool nocase);

// The most bytes of text an occurrence of |phrase| (NUL-terminated) may
// take: its length with case, and without case its length too unless it
// is matched character by character; then each character counts the
// longest of the characters that share its case-free form (s counts 2 for
// the long s, k 3 for the Kelvin sign).
int phrase_span(const char* phrase, bool nocase);

// How common |c| is in ordinary text: a larger rank is a rarer byte. Used
// to pick the bytes a block scan looks for. With |nocase| a letter counts
// in both its cases; without, a capital is rarer than any small letter.
int byte_rarity(unsigned char c, bool nocase = true);

// The leftmost case-free occurrence of |phrase| in |length| bytes of
// |data|, or -1: the same result as find_phrase_nocase, found by scanning
// for the phrase's rarest byte rather than its first, which is faster over
// large blocks. |phrase| must not be empty. An ASCII phrase is searched as
// fast as bytes are, unless the data holds a character of several bytes
// that folds to one of its letters.
int find_phrase_nocase_block(const char* data, int length, const char* phrase);
// The same with case: the leftmost occurrence, as find_phrase_exact gives
// it, found by scanning for the phrase's rarest byte.
int find_phrase_exact_block(const char* data, int length, const char* phrase);

// What a block scan looks for: a phrase (not owned; it must outlive the
// probe), and the two bytes (each in one or two forms) at the offsets k1
// and k2 that pick the candidates. Worked out once per phrase, then used
// for any number of scans.
struct BlockProbe {
  const unsigned char* want = nullptr;
  size_t m = 0;
  bool nocase = false;
  size_t k1 = 0, k2 = 0;
  unsigned char a1 = 0, a2 = 0, b1 = 0, b2 = 0;
  bool by_rare_byte = false;  // a memchr for the byte at k1 outruns the probe
  unsigned char fold = 0;  // without case: how letters beyond ASCII are matched
  // Without case, when letters beyond ASCII may be matched: the phrase as
  // case-free characters.
  std::shared_ptr<const FoldedPhrase> folded;

  bool matches(const unsigned char* at) const;
};

// Prepares |probe| for the NUL-terminated |phrase|, with or without case.
void prepare_block_probe(const char* phrase, bool nocase, BlockProbe* probe);
// The leftmost occurrence of the probe's phrase in |length| bytes of
// |data|, or -1: find_phrase_nocase_block or find_phrase_exact_block of it
// (without case, letters of every script fold in UTF-8 text).
int find_with_probe(const char* data, int length, const BlockProbe& probe);

}  // namespace jex

#endif  // JEX_TEXT_PHRASES_H_
