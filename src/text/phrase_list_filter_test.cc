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
    "a", "A", "b", "K", "k", "s", "S", "\xc3\x9f", "\xe1\xba\x9e",
    "\xe2\x84\xaa", "\xc5\xbf", "\xce\xa3", "\xcf\x83", "\xcf\x82",
    "\xc3\xa9", "\xc3\x89", "\xc3", "\x80", "\xff", std::string_view("\0", 1).data(),
    ".", "*", "(", ")", "[", "]", "{", "}", "|", "^", "$", "\\", "+", "?",
    " ", "-", "w",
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
// without case, whatever the bytes around it; and on these texts it says
// no where no phrase is in most lines (it is a filter worth having).
TEST(PhraseListFilter, MatchesWhereverAPhraseIs) {
  std::mt19937 random(17);
  int lines = 0, exact = 0;
  for (int round = 0; round < 400; ++round) {
    const bool fold = round % 2 == 0;
    std::vector<std::string> phrases;
    for (int n = 2 + static_cast<int>(random() % 5); n > 0; --n) {
      std::string phrase;
      do {
        phrase = random_text(random, 1 + static_cast<int>(random() % 3));
      } while (phrase.find('\0') != std::string::npos);
      phrases.push_back(phrase);
    }
    const auto program = phrase_list_filter(phrases, fold);
    bool usable = true;
    for (const std::string& p : phrases) {
      usable = usable && !p.empty() && is_valid_utf8(p);
    }
    ASSERT_EQ(usable, program != nullptr) << round;
    if (!program) continue;
    EreMatcher matcher;
    matcher.reset(program);
    for (int l = 0; l < 30; ++l) {
      const std::string line = random_text(random, static_cast<int>(random() % 12));
      bool found = false;
      for (const std::string& p : phrases) {
        const int at = fold ? find_phrase_nocase(line.c_str(),
                                                 static_cast<int>(line.size()),
                                                 p.c_str())
                            : find_phrase_exact(line.c_str(),
                                                static_cast<int>(line.size()),
                                                p.c_str());
        found = found || at >= 0;
      }
      const bool matched =
          matcher.matches(line.data(), static_cast<int>(line.size()));
      if (found) {
        ASSERT_TRUE(matched) << "round " << round << " line " << l;
      }
      ++lines;
      exact += found == matched;
    }
  }
  EXPECT_GT(exact, lines * 9 / 10);
}

TEST(PhraseListFilter, NoneWhereItWouldNotServe) {
  EXPECT_EQ(nullptr, phrase_list_filter({"one"}, true));
  EXPECT_EQ(nullptr, phrase_list_filter({"one", ""}, true));
  EXPECT_EQ(nullptr, phrase_list_filter({"one", "t\xffo"}, false));
  EXPECT_NE(nullptr, phrase_list_filter({"one", "t(w)o.*"}, false));
}

}  // namespace
}  // namespace jex
