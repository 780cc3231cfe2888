#ifndef JEX_TEXT_PHRASES_H_
#define JEX_TEXT_PHRASES_H_

#include <cstddef>
#include <string>

namespace jex {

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
// |length| at the latest. The nocase form folds only A-Z and a-z.
int find_phrase_exact(const char* line, int length, const char* phrase);
int find_phrase_nocase(const char* line, int length, const char* phrase);

// How common |c| is in ordinary text: a larger rank is a rarer byte. Used
// to pick the bytes a block scan looks for. With |nocase| a letter counts
// in both its cases; without, a capital is rarer than any small letter.
int byte_rarity(unsigned char c, bool nocase = true);

// The leftmost case-free occurrence of |phrase| in |length| bytes of
// |data|, or -1: the same result as find_phrase_nocase, found by scanning
// for the phrase's rarest byte rather than its first, which is faster over
// large blocks. |phrase| must not be empty.
int find_phrase_nocase_block(const char* data, int length, const char* phrase);
// The same with case: the leftmost occurrence, as find_phrase_exact gives
// it, found by scanning for the phrase's rarest byte.
int find_phrase_exact_block(const char* data, int length, const char* phrase);

// What a block scan looks for: a phrase (not owned; it must outlive the
// probe), and the two bytes (each in one or two forms) at the offsets k1
// and k2 that pick the candidates. Worked out once per phrase, then used
// for any number of scans.
struct BlockProbe {
  const unsigned char* want;
  size_t m;
  bool nocase;
  size_t k1, k2;
  unsigned char a1, a2, b1, b2;
  bool by_rare_byte;  // a memchr for the byte at k1 outruns the probe

  bool matches(const unsigned char* at) const;
};

// Prepares |probe| for the NUL-terminated |phrase|, with or without case.
void prepare_block_probe(const char* phrase, bool nocase, BlockProbe* probe);
// The leftmost occurrence of the probe's phrase in |length| bytes of
// |data|, or -1: find_phrase_nocase_block or find_phrase_exact_block of it.
int find_with_probe(const char* data, int length, const BlockProbe& probe);

}  // namespace jex

#endif  // JEX_TEXT_PHRASES_H_
