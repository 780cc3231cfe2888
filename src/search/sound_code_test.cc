#include "search/sound_code.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

std::string code_of(const char* text) {
  char code[8];
  if (!compute_sound_code(text, code)) return "<none>";
  return code;
}

TEST(SoundCodeTest, CodesOfWords) {
  static const struct {
    const char* word;
    const char* code;
  } kCases[] = {
      // TH gives O; a Y before a consonant adds nothing.
      {"SMITH", "SMO"},
      {"SMYTHE", "SMO"},
      {"PHILIP", "FLP"},
      {"FILIP", "FLP"},
      {"CATHERINE", "KORN"},
      {"KATHERINE", "KORN"},
      {"JOHNSON", "JNSN"},
      {"JONSON", "JNSN"},
      {"THOMAS", "OMS"},
      {"XAVIER", "SFR"},  // a leading X is S
      {"SCIENCE", "SNS"},
      {"ACCENT", "AKSNT"},  // CC counts twice
      {"DUMB", "TM"},       // final MB
      {"DUMBO", "TMB"},
      {"AXE", "AKE"},  // the letter after an X goes in unchanged
      {"WAX", "WK"},
      {"AENEID", "ENT"},
      {"GNOME", "NM"},
      {"KNOT", "NT"},
      {"WHITE", "WT"},
      {"SIGN", "SKN"},
      {"SIGNED", "SNT"},
      {"WOLFESCHLEGELSTEINHAUSEN", "WLFSKLJ"},  // cut at seven letters
      {"smith_2", "SMO"},  // case and non-letters do not count
      {"SMITHSON", "SMOSN"},
      // More of the letter rules.
      {"SHIP", "XP"},
      {"NATION", "NXN"},
      {"SOCIAL", "SXL"},
      {"CHRIST", "KRST"},  // first C, H and no vowel: K
      {"CHURCH", "XRX"},
      {"SCHOOL", "SKL"},  // SCH: K
      {"MATCH", "MX"},    // T before CH is silent
      {"EDGE", "EJ"},     // DG before a soft vowel: J, the G silent
      {"QUICK", "KK"},    // K after C adds nothing
      {"GHOST", "KST"},
      {"BOUGHT", "BT"},  // GH silent after B three to the left
      {"LAUGH", "LF"},   // GH at the end otherwise F
      {"HELLO", "HL"},   // doubled L counts once
      {"AHA", "AH"},
      {"ABBA", "AB"},
      {"AXXE", "AKX"},  // the second X is the letter taken unchanged
      // Empty positions have no class: an H first is kept, and GH three
      // letters from the start counts as F.
      {"RIGHT", "RFT"},
      {"HAT", "HT"},
      // W and Y need a vowel after them; here nothing is left.
      {"WHY", ""},
      {"X", "S"},
      // Start rules and letter rules that the words above leave untried.
      {"WRIGHT", "RFT"},  // WR drops the W; GH near the start gives F
      {"PNEUMONIA", "NMN"},
      {"ZOO", "S"},
      {"VISION", "FXN"},  // SIO
      {"ASIA", "AX"},     // SIA
      {"GIGGLE", "KKL"},  // no J when the position after next is G
      {"HEAUGH", "H"},    // an H four to the left keeps GH silent
      {"LEAUGH", "LF"},
      {"AHMED", "AMT"},  // H after a vowel and before a consonant is silent
      {"YES", "YS"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(code_of(c.word), c.code) << c.word;
  }
}

TEST(SoundCodeTest, TextWithoutLettersHasNoCode) {
  for (const char* text : {"", "123", "._-", " 9 "}) {
    EXPECT_EQ(code_of(text), "<none>") << '"' << text << '"';
  }
}

TEST(SoundCodeTest, OverlongWordIsCutNotOverrun) {
  // 300 letters with a digit run in between: only letters count and at
  // most seven code letters come out.
  std::string word(150, 'B');
  word += "1234567890";
  word += std::string(150, 'M');
  EXPECT_EQ(code_of(word.c_str()), "BM");
  std::string varied;
  for (int i = 0; i < 400; ++i) varied += "BDFLMNRT"[i % 8];
  EXPECT_EQ(code_of(varied.c_str()), "BTFLMNR");
}

TEST(SoundCodeTest, BuildStoresAndCompareUsesTheStore) {
  SoundCodeStore store;
  EXPECT_EQ(sound_code("SMITH", store, kSoundBuild), 0);
  EXPECT_STREQ(store.code, "SMO");
  EXPECT_EQ(sound_code("smythe", store, kSoundCompare), 0);
  EXPECT_EQ(sound_code("SMITHSON", store, kSoundCompare), -1);
  EXPECT_EQ(sound_code("SM", store, kSoundCompare), -1);  // a prefix
  EXPECT_EQ(sound_code("", store, kSoundCompare), -1);
  EXPECT_STREQ(store.code, "SMO");  // comparing never changes the store
}

TEST(SoundCodeTest, FailedBuildKeepsThePreviousCode) {
  SoundCodeStore store;
  EXPECT_EQ(sound_code("PHILIP", store, kSoundBuild), 0);
  EXPECT_EQ(sound_code("123", store, kSoundBuild), -1);
  EXPECT_STREQ(store.code, "FLP");
}

}  // namespace
}  // namespace jex
