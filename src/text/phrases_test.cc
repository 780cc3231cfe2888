#include "text/phrases.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

TEST(SplitPhrasesTest, SeparatorsAndFields) {
  struct Case {
    const char* text;
    const char* phrase_1;
    const char* phrase_2;
    int and_mode;
    int or_mode;
  } cases[] = {
      {"mine", "mine", "", 0, 0},
      {"mine&yours", "mine", "yours", 1, 0},
      {"mine|yours", "mine", "yours", 0, 1},
      {"a&b|c", "a&b", "c", 0, 1},  // '|' wins over '&'
      {"a|b|c", "a", "b", 0, 1},    // further fields are ignored
      {"a|", "a|", "", 0, 0},       // a separator at the end is text
      {"|", "|", "", 0, 0},
      {"&", "&", "", 0, 0},
      {"mine&", "mine&", "", 0, 0},
      {"&mine", "", "mine", 1, 0},  // empty first phrase
      {"", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    std::string p1 = "junk", p2 = "junk";
    int and_mode = 7, or_mode = 7;
    split_phrases(c.text, &p1, &p2, &and_mode, &or_mode);
    EXPECT_EQ(p1, c.phrase_1) << c.text;
    EXPECT_EQ(p2, c.phrase_2) << c.text;
    EXPECT_EQ(and_mode, c.and_mode) << c.text;
    EXPECT_EQ(or_mode, c.or_mode) << c.text;
  }
}

TEST(SplitPhrasesTest, LongPhrasesAreHeldWhole) {
  const std::string a(5000, 'a'), b(3000, 'b');
  std::string p1, p2;
  int and_mode, or_mode;
  split_phrases(a + "|" + b, &p1, &p2, &and_mode, &or_mode);
  EXPECT_EQ(p1, a);
  EXPECT_EQ(p2, b);
  split_phrases(a + "&" + b, &p1, &p2, &and_mode, &or_mode);
  EXPECT_EQ(p1, a);
  EXPECT_EQ(p2, b);
  split_phrases(a, &p1, &p2, &and_mode, &or_mode);
  EXPECT_EQ(p1, a);
  std::string decoded = a + "$41" + b;
  decode_phrase(&decoded);
  EXPECT_EQ(decoded, a + "A" + b);
}

TEST(DecodePhraseTest, Escapes) {
  struct Case {
    const char* input;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"tab$09here", "tab\there"},
      {"$41", "A"},
      {"$4a$4A", "JJ"},  // digits are upper-cased first
      {"\\$5", "$5"},    // backslash-dollar is a dollar
      {"a\\b", "a\\b"},  // other backslashes stay
      {"a$26b", "a&b"},
      {"$1Gx", "\x10x"},  // G counts 16, and is or-ed: (1 << 4) | 16
      {"$H1", "\x11"},    // (17 << 4) | 1, modulo 256
      {"a$G0b", "a"},     // (16 << 4) is zero modulo 256: the phrase ends
      {"$$41", "A"},      // a '$' starts the byte again
      {"$4$41", "A"},     // also after its first digit
      {"ab$4", "ab"},     // a byte without its second digit is dropped
      {"ab$", "ab"},
      {"x$00y", "x"},  // a decoded zero byte ends the phrase
      {"$7e$7F", "~\x7f"},
      {"$FF", "\xff"},
  };
  for (const Case& c : cases) {
    std::string phrase = c.input;
    decode_phrase(&phrase);
    EXPECT_EQ(phrase, c.expected) << c.input;
  }
}

// Both searches give the same answers on text without letters of two cases;
// the table says where they differ.
TEST(FindPhraseTest, PositionsExactAndWithoutCase) {
  struct Case {
    std::string line;
    const char* phrase;
    int exact;
    int nocase;
  } cases[] = {
      {"it is mine", "mine", 6, 6},
      {"it is MINE", "mine", -1, 6},
      {"it is Mine", "MINE", -1, 6},
      {"mime mine", "mine", 5, 5},  // a failed candidate before the hit
      {"xmine", "mine", 1, 1},
      {"mine", "mine", 0, 0},              // as long as the line
      {"mina", "mine", -1, -1},            // as long, but different
      {"min", "mine", -1, -1},             // longer than the line
      {"\xe9t\xc9", "\xe9t\xe9", -1, -1},  // accented letters do not fold
      {"\xc9t\xe9", "\xc9T\xe9", -1, 0},
      {"[at]", "{AT}", -1, -1},  // '[' and '{' are not cases of each other
      {std::string("a\0b mine", 8), "mine", 4, 4},  // NUL inside the line
      {std::string("x\0mi", 4), "mi", 2, 2},
      {"", "", 0, 0},  // the empty phrase: at the zero byte
      {"abc", "", 3, 3},
      {std::string("ab\0c", 4), "", 2, 2},
      {"aAa", "Aa", 1, 0},
  };
  for (const Case& c : cases) {
    int length = static_cast<int>(c.line.size());
    EXPECT_EQ(find_phrase_exact(c.line.c_str(), length, c.phrase), c.exact)
        << "exact [" << c.line << "] [" << c.phrase << "]";
    EXPECT_EQ(find_phrase_nocase(c.line.c_str(), length, c.phrase), c.nocase)
        << "nocase [" << c.line << "] [" << c.phrase << "]";
  }
}

TEST(FindPhraseTest, LooksOnlyAtTheFirstLengthBytes) {
  const char line[] = "abc mine";
  EXPECT_EQ(find_phrase_exact(line, 7, "mine"), -1);
  EXPECT_EQ(find_phrase_nocase(line, 7, "MINE"), -1);
  EXPECT_EQ(find_phrase_exact(line, 8, "mine"), 4);
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// The block finder must give exactly the leftmost occurrence that the line
// finder gives, whichever byte of the phrase it scans for.
TEST(FindPhraseBlock, AgreesWithTheLineFinder) {
  std::string text;
  unsigned seed = 7;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const char alphabet[] = "aAbBlLeE zZ.\n";
  for (int i = 0; i < 20000; ++i) text += alphabet[next(sizeof alphabet - 1)];
  const char* phrases[] = {"a",   "Z",    "lE", "bal", "ZZZ", "e.z",
                           "LLL", "a\nb", "q",  "zab", " l",  "BaLe"};
  for (const char* phrase : phrases) {
    for (int start = 0; start < 200; start += 37) {
      const char* data = text.data() + start;
      const int length = static_cast<int>(text.size()) - start - next(50);
      EXPECT_EQ(find_phrase_nocase_block(data, length, phrase),
                find_phrase_nocase(data, length, phrase))
          << phrase << " from " << start;
      EXPECT_EQ(find_phrase_exact_block(data, length, phrase),
                find_phrase_exact(data, length, phrase))
          << phrase << " exact from " << start;
    }
  }
  EXPECT_EQ(find_phrase_nocase_block("abc", 3, "abcd"), -1);
  EXPECT_EQ(find_phrase_nocase_block("xxABc", 5, "abC"), 2);
  EXPECT_EQ(find_phrase_exact_block("abc", 3, "abcd"), -1);
  EXPECT_EQ(find_phrase_exact_block("abcab", 5, "ab"), 0);
  EXPECT_EQ(find_phrase_exact_block("xxABcabc", 8, "abc"), 5);
}

}  // namespace
}  // namespace jex
