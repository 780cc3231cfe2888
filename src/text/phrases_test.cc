#include "text/phrases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "base/utf8.h"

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

// Case-free phrases in UTF-8 text fold every letter the names fold. The
// position is where the occurrence starts and |bytes| what it takes of the
// line; both finders must agree.
TEST(FindPhraseTest, CaseFreeBeyondAscii) {
  struct Case {
    const char* line;
    const char* phrase;
    int at;
    int bytes;
  } cases[] = {
      // French
      {"un caf\xC3\xA9 noir", "CAF\xC3\x89", 3, 5},
      {"CAF\xC3\x89", "caf\xC3\xA9", 0, 5},
      {"cafe caf\xC3\xA9", "CAF\xC3\x89", 5, 5},  // e is not e-acute
      {"l'\xC5\x93uvre", "\xC5\x92UVRE", 2, 6},   // oe ligature
      {"No\xC3\xABl", "NO\xC3\x8BL", 0, 5},
      // German, sharp s
      {"Stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       0, 7},
      {"STRA\xE1\xBA\x9E"
       "E",
       "stra\xC3\x9F"
       "e",
       0, 8},  // capital sharp s
      {"Strasse",
       "stra\xC3\x9F"
       "e",
       -1, 0},  // no ss: simple folding only
      {"\xC3\x9C"
       "bel",
       "\xC3\xBC"
       "BEL",
       0, 5},
      // Greek, final sigma
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82",
       0, 8},  // ΟΔΟΣ / οδος
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
       0, 8},  // οδοσ / ΟΔΟΣ
      {"x \xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
       "\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91", 2, 10},  // αθήνα / ΑΘΉΝΑ
      {"\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1",
       "\xCE\x91\xCE\x98\xCE\x89\xCE\x9D\xCE\x91", -1, 0},  // accent counts
      // Cyrillic
      {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
       "\xD0\xBC\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", 0, 12},  // Москва
      {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96", 0, 4},   // ёж / ЁЖ
      {"\xD0\xB5\xD0\xB6", "\xD0\x81\xD0\x96", -1, 0},  // е is not ё
      // Turkish: dotless i folds to I; the dotted capital only to itself
      {"I\xC5\x9EIK", "\xC4\xB1\xC5\x9F\xC4\xB1k", 0, 5},  // IŞIK / ışık
      {"\xC4\xB1\xC5\x9F\xC4\xB1k", "I\xC5\x9EIK", 0, 7},
      {"\xC4\xB1\xC5\x9F\xC4\xB1k", "isik", -1, 0},  // ş is not s
      {"\xC4\xB0stanbul", "\xC4\xB0STANBUL", 0, 9},
      {"istanbul", "\xC4\xB0STANBUL", -1, 0},
      {"\xC4\xB1stanbul", "\xC4\xB0stanbul", -1, 0},
      // Characters of another size than the phrase's
      {"the \xC5\xBFun", "SUN", 4, 4},         // long s
      {"5 \xE2\x84\xAA", "k", 2, 3},           // Kelvin sign
      {"\xC4\xB1\xC4\xB1 ii", "II", 0, 4},     // dotless before plain
      {"sun \xC5\xBFun", "\xC5\xBFUN", 0, 3},  // long s in the phrase
      {"pa\xC5\xBFs pass", "PASS", 0, 5},      // ASCII before the long s
      {"\xE2\xB1\xA5x", "\xC8\xBAX", 0, 4},    // a with stroke
      // Bytes that are not UTF-8 stay bytes; the rest of the line folds.
      {"caf\xE9 caf\xC3\xA9", "CAF\xC3\x89", 5, 5},
      {"\xC3 \xC3\xA9", "\xC3\x89", 2, 2},
      {"caf\xE9", "CAF\xE9", 0, 4},  // a phrase not UTF-8: bytes
      {"CAF\xC3\xA9", "caf\xC3", 0, 4},
  };
  for (const Case& c : cases) {
    const int length = static_cast<int>(strlen(c.line));
    EXPECT_EQ(c.at, find_phrase_nocase(c.line, length, c.phrase))
        << "[" << c.line << "] [" << c.phrase << "]";
    EXPECT_EQ(c.at, find_phrase_nocase_block(c.line, length, c.phrase))
        << "block [" << c.line << "] [" << c.phrase << "]";
    if (c.at >= 0) {
      EXPECT_EQ(c.bytes,
                phrase_match_bytes(c.line, length, c.at, c.phrase, true))
          << "[" << c.line << "] [" << c.phrase << "]";
    }
  }
  EXPECT_EQ(3, phrase_match_bytes("\xC5\xBFun", 4, 0, "sun", false));
}

// The span bounds the bytes any occurrence takes, and the widest one takes
// all of it.
TEST(FindPhraseTest, SpanIsTheWidestOccurrence) {
  const struct {
    const char* phrase;
    bool nocase;
    int span;
    const char* widest;  // an occurrence of that many bytes
  } cases[] = {
      {"sun", false, 3, "sun"},
      {"sun", true, 4, "\xC5\xBFun"},  // long s
      {"abc", true, 3, "ABC"},
      {"kkk", true, 9, "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA"},  // Kelvin
      {"IIII", true, 8, "\xC4\xB1\xC4\xB1\xC4\xB1\xC4\xB1"},     // dotless
      {"\xC3\x9F", true, 3, "\xE1\xBA\x9E"},  // sharp s, capital
      {"\xCF\x89", true, 3, "\xE2\x84\xA6"},  // omega, Ohm sign
      {"\xC3\x9F", false, 2, "\xC3\x9F"},
      {"caf\xE9", true, 4, "CAF\xE9"},  // not UTF-8: bytes
      {"", true, 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.span, phrase_span(c.phrase, c.nocase)) << c.phrase;
    const int length = static_cast<int>(strlen(c.widest));
    if (length == 0) continue;
    const int at = c.nocase ? find_phrase_nocase(c.widest, length, c.phrase)
                            : find_phrase_exact(c.widest, length, c.phrase);
    ASSERT_EQ(0, at) << c.phrase;
    EXPECT_EQ(c.span,
              phrase_match_bytes(c.widest, length, 0, c.phrase, c.nocase))
        << c.phrase;
  }
}

// The case-free search of the former kind: bytes, only A-Z folded.
int ascii_reference(const std::string& text, const std::string& phrase) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  for (size_t s = 0; s + phrase.size() <= text.size(); ++s) {
    size_t i = 0;
    while (i < phrase.size() && up(text[s + i]) == up(phrase[i])) ++i;
    if (i == phrase.size()) return static_cast<int>(s);
  }
  return -1;
}

std::string random_text(unsigned* seed, const char* alphabet, size_t size) {
  std::string text;
  const size_t n = strlen(alphabet);
  for (size_t i = 0; i < size; ++i) {
    *seed = *seed * 1103515245u + 12345u;
    text += alphabet[(*seed >> 16) % n];
  }
  return text;
}

// On ASCII text and phrases, the case-free search finds exactly what the
// byte search did, letters that wider characters fold to (s, k, i)
// included.
TEST(FindPhraseTest, AsciiAnswersAreThoseOfTheByteSearch) {
  unsigned seed = 11;
  const std::string text = random_text(&seed, "sSkKiIaAt .\n", 30000);
  for (int round = 0; round < 300; ++round) {
    const std::string phrase = random_text(&seed, "sSkKiIaAt .", 1 + round % 5);
    const size_t start = seed % 1000;
    const std::string part = text.substr(start, 500 + round * 50);
    const int length = static_cast<int>(part.size());
    const int expected = ascii_reference(part, phrase);
    EXPECT_EQ(expected,
              find_phrase_nocase(part.c_str(), length, phrase.c_str()))
        << phrase;
    EXPECT_EQ(expected,
              find_phrase_nocase_block(part.c_str(), length, phrase.c_str()))
        << phrase;
  }
}

// Where the text holds characters of several bytes that fold to ASCII
// letters, both finders still give the leftmost occurrence, whether it is
// all ASCII or not: the answer of trying every start.
TEST(FindPhraseTest, WideVariantsAmongAsciiText) {
  // Phrases are drawn from the first eight pieces, text from all.
  const char* pieces[] = {"s",        "S",        "\xC5\xBF", "a",
                          "A",        "k",        " ",        "\xE2\x84\xAA",
                          "i",        "\xC4\xB1", "\xC4\xB0", "I",
                          "\xC3\xA9", "\xE9",     "\n",       "\xE2\x80\x94"};
  unsigned seed = 5;
  auto pick = [&seed, &pieces](size_t count, size_t kinds) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      seed = seed * 1103515245u + 12345u;
      out += pieces[(seed >> 16) % kinds];
    }
    return out;
  };
  auto starts_here = [](const std::string& text, size_t at,
                        const std::string& phrase) {
    size_t i = at, j = 0;
    while (j < phrase.size()) {
      char32_t a, b;
      const size_t n = decode_code_point(text, i, &a);
      const size_t k = decode_code_point(phrase, j, &b);
      if (n == 0 || fold_case(a) != fold_case(b)) return false;
      i += n;
      j += k;
    }
    return true;
  };
  int found = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string text = pick(20 + round % 200, std::size(pieces));
    const std::string phrase = pick(1 + round % 4, 8);
    int expected = -1;
    for (size_t at = 0; at < text.size() && expected < 0; ++at) {
      if (starts_here(text, at, phrase)) expected = static_cast<int>(at);
    }
    found += expected >= 0;
    const int length = static_cast<int>(text.size());
    EXPECT_EQ(expected,
              find_phrase_nocase(text.c_str(), length, phrase.c_str()))
        << "[" << text << "] [" << phrase << "]";
    EXPECT_EQ(expected,
              find_phrase_nocase_block(text.c_str(), length, phrase.c_str()))
        << "[" << text << "] [" << phrase << "]";
  }
  EXPECT_GT(found, 200);  // the rounds mostly have an answer to check
}

}  // namespace
}  // namespace jex
