#include "text/folded_phrase.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "text/case_free_model_test_util.h"
#include "text/phrases.h"

namespace jex {
namespace {

using std::string_literals::operator""s;

// Letters of each script with the characters that share their case-free
// forms, some of another size: long s, the Kelvin sign, dotless i, the
// capital sharp s, final sigma, the Ohm sign.
const std::vector<std::string> kLatin = {
    "a", "A", "s",      "S",      "\u017F", "k",      "K",      "\u212A",
    "i", "I", "\u0131", "\u0130", "\u00DF", "\u1E9E", "\u00E9", "\u00C9"};
const std::vector<std::string> kGreek = {
    "\u03C3", "\u03C2", "\u03A3", "\u03BB", "\u039B", "\u03B1", "\u0391",
    "\u03C9", "\u03A9", "\u2126", "\u03AC", "\u03A8", "\u03C8"};
const std::vector<std::string> kCyrillic = {"\u0434", "\u0414", "\u043E",
                                            "\u041E", "\u0451", "\u0401",
                                            "\u0435", "\u0448"};
// Bytes between the letters: blanks, line ends, a zero byte, and bytes
// that start no well-formed character (a lone lead byte, a continuation
// byte, a cut Kelvin sign).
const std::vector<std::string> kOther = {" ",    "\n",   "\r",      "\r\n",
                                         "\0"s,  "\xCE", "\x80",    "\xE2\x84",
                                         "\xD0", ".",    "\xCF\x88"};

std::vector<std::string> operator+(std::vector<std::string> a,
                                   const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Drawer {
 public:
  explicit Drawer(unsigned seed) : random_(seed) {}
  size_t pick(size_t n) { return random_() % n; }
  std::string from(const std::vector<std::string>& pieces, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += pieces[pick(pieces.size())];
    return out;
  }
  // |phrase| with each character in one of its cases, drawn at random.
  std::string any_case(const std::string& phrase) {
    std::string out;
    for (size_t i = 0; i < phrase.size();) {
      char32_t c = 0, variants[kMaxCaseVariants];
      i += decode_code_point(phrase, i, &c);
      char bytes[4];
      const char32_t v = variants[pick(case_variants(c, variants))];
      out.append(bytes, encode_code_point(v, bytes));
    }
    return out;
  }

 private:
  std::mt19937 random_;
};

// Every finder of a case-free phrase gives the leftmost occurrence that
// trying every start gives, and its end, on random text of every script
// and of them mixed, with the phrase put in in random cases.
TEST(FoldedPhraseTest, AgreesWithTryingEveryStart) {
  const struct {
    const char* name;
    std::vector<std::string> letters;
  } scripts[] = {
      {"latin", kLatin},
      {"greek", kGreek},
      {"cyrillic", kCyrillic},
      {"mixed", kLatin + kGreek + kCyrillic},
  };
  Drawer draw(2027);
  for (const auto& script : scripts) {
    const std::vector<std::string> text_pieces = script.letters + kOther;
    int found = 0, rounds = 0;
    for (int round = 0; round < 1500; ++round, ++rounds) {
      const std::string phrase = draw.from(script.letters, 1 + draw.pick(4));
      std::string text = draw.from(text_pieces, draw.pick(120));
      if (draw.pick(2) == 0) {
        text += draw.any_case(phrase) + draw.from(text_pieces, draw.pick(40));
      }
      const int length = static_cast<int>(text.size());
      const int want = case_free_model_find(text, phrase);
      found += want >= 0;
      const std::string where = std::string(script.name) + " round " +
                                std::to_string(round) + " [" + phrase + "]";
      ASSERT_EQ(want, find_phrase_nocase(text.c_str(), length, phrase.c_str()))
          << where;
      ASSERT_EQ(want,
                find_phrase_nocase_block(text.c_str(), length, phrase.c_str()))
          << where;
      const FoldedPhrase folded(phrase);
      const size_t from = draw.pick(text.size() + 1);
      ASSERT_EQ(case_free_model_find(text, phrase, from),
                folded.find(text, from))
          << where << " from " << from;
      if (want < 0) continue;
      const int end = case_free_model_end(text, want, phrase);
      ASSERT_EQ(end, folded.match_end(text, want)) << where;
      ASSERT_EQ(end - want, phrase_match_bytes(text.c_str(), length, want,
                                               phrase.c_str(), true))
          << where;
      ASSERT_LE(static_cast<size_t>(end - want), folded.span()) << where;
    }
    EXPECT_GT(found, rounds / 2) << script.name;  // most rounds have a hit
  }
}

// The letter looked for may stand anywhere in the phrase, its variants
// and those of the letters before it of other sizes: the leftmost start is
// found however the bytes before the candidate are taken.
TEST(FoldedPhraseTest, StartsBeforeTheLetterLookedFor) {
  const struct {
    const char* text;
    const char* phrase;
    int at;
  } cases[] = {
      // Ψ is rarer than α and σ: the start lies one or two letters back.
      {"xx\u03B1\u03A8", "\u0391\u03C8", 2},
      {"\u03C2\u03C3\u03A8 \u03A3\u03C8", "\u03C3\u03C8", 2},
      // Before the rare letter: long s (two bytes) or s (one).
      {"\u017F\u017Fz", "SSZ", 0},
      {"s\u017Fz", "ssz", 0},
      {"ss\u017Fz", "ssz", 1},
      // Kelvin sign (three bytes) in front of a Cyrillic letter.
      {"\u212A\u0448", "k\u0428", 0},
      {"kk\u212A\u0448", "kK\u0448", 1},
      // The candidate's letter in a text whose bytes before it start no
      // character.
      {"\xCE\u03A8\u03A8", "\u03C8\u03C8", 1},
      {"\xCE\xA8", "\u03C8", 0},
      {"\xA8\xA8", "\u03C8", -1},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(c.at, FoldedPhrase(c.phrase).find(text, 0))
        << "[" << c.text << "] [" << c.phrase << "]";
    EXPECT_EQ(c.at, case_free_model_find(text, c.phrase));
  }
}

}  // namespace
}  // namespace jex
