#include "text/phrase_list_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "text/ere_automaton.h"
#include "text/phrases.h"

namespace jex {
namespace {

// Pieces of text: letters in both cases, the characters that fold across
// byte lengths (sharp s, Kelvin sign, long s, sigma), bytes that start no
// character, zero bytes and every byte an expression treats specially.
const char* const kPieces[] = {
    "a",
    "A",
    "b",
    "K",
    "k",
    "s",
    "S",
    "\xc3\x9f",
    "\xe1\xba\x9e",
    "\xe2\x84\xaa",
    "\xc5\xbf",
    "\xce\xa3",
    "\xcf\x83",
    "\xcf\x82",
    "\xc3\xa9",
    "\xc3\x89",
    "\xc3",
    "\x80",
    "\xff",
    std::string_view("\0", 1).data(),
    ".",
    "*",
    "(",
    ")",
    "[",
    "]",
    "{",
    "}",
    "|",
    "^",
    "$",
    "\\",
    "+",
    "?",
    " ",
    "-",
    "w",
};

std::string random_text(std::mt19937& random, int pieces) {
  std::string out;
  for (int i = 0; i < pieces; ++i) {
    const char* piece = kPieces[random() % std::size(kPieces)];
    if (*piece == '\0') {
      out.push_back('\0');
    } else {
      out += piece;
    }
  }
  return out;
}

// The filter never misses a phrase that the phrase search finds, with and
// without case, whatever the bytes around it; when every phrase is ASCII
// it is exact: it matches only where a phrase is, and its leftmost match
// starts where the first phrase does.
TEST(PhraseListFilter, MatchesWhereverAPhraseIs) {
  std::mt19937 random(17);
  int exact_rounds = 0;
  for (int round = 0; round < 600; ++round) {
    const bool fold = round % 2 == 0;
    // Every other pair of rounds: phrases of ASCII bytes only, in text of
    // every kind (the Kelvin sign and the long s fold to k and s).
    const bool ascii_only = round % 4 >= 2;
    std::vector<std::string> phrases;
    for (int n = 2 + static_cast<int>(random() % 5); n > 0; --n) {
      std::string phrase;
      do {
        phrase = random_text(random, 1 + static_cast<int>(random() % 3));
      } while (phrase.find('\0') != std::string::npos ||
               (ascii_only && !is_ascii(phrase)));
      phrases.push_back(phrase);
    }
    bool exact = false;
    const auto program = phrase_list_filter(phrases, fold, &exact);
    bool usable = true, ascii = true;
    for (const std::string& p : phrases) {
      usable = usable && !p.empty() && is_valid_utf8(p);
      ascii = ascii && is_ascii(p);
    }
    ASSERT_EQ(usable, program != nullptr) << round;
    if (!program) continue;
    ASSERT_EQ(ascii, exact) << round;
    exact_rounds += exact;
    EreMatcher matcher;
    matcher.reset(program);
    for (int l = 0; l < 30; ++l) {
      const std::string line =
          random_text(random, static_cast<int>(random() % 12));
      const int n = static_cast<int>(line.size());
      int first = -1;
      for (const std::string& p : phrases) {
        const int at = fold ? find_phrase_nocase(line.c_str(), n, p.c_str())
                            : find_phrase_exact(line.c_str(), n, p.c_str());
        if (at >= 0 && (first < 0 || at < first)) first = at;
      }
      const bool matched = matcher.matches(line.data(), n);
      if (first >= 0) {
        ASSERT_TRUE(matched) << "round " << round << " line " << l;
      }
      if (exact) {
        ASSERT_EQ(first >= 0, matched) << "round " << round << " line " << l;
        if (matched) {
          ASSERT_EQ(first, matcher.leftmost_start(line.data(), n))
              << "round " << round << " line " << l;
        }
      }
    }
  }
  EXPECT_GT(exact_rounds, 100);
}

TEST(PhraseListFilter, NoneWhereItWouldNotServe) {
  bool exact = true;
  EXPECT_EQ(nullptr, phrase_list_filter({"one"}, true, &exact));
  EXPECT_EQ(nullptr, phrase_list_filter({"one", ""}, true, &exact));
  EXPECT_EQ(nullptr, phrase_list_filter({"one", "t\xffo"}, false, &exact));
  EXPECT_FALSE(exact);
  EXPECT_NE(nullptr, phrase_list_filter({"one", "t(w)o.*"}, false, &exact));
  EXPECT_TRUE(exact);
  EXPECT_NE(nullptr, phrase_list_filter({"one", "\xc3\xa9"}, true, &exact));
  EXPECT_FALSE(exact);
}

}  // namespace
}  // namespace jex
