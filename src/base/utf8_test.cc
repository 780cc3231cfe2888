#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

TEST(Utf8, Validity) {
  const struct {
    const char* text;
    bool valid;
  } rows[] = {
      {"", true},
      {"plain.txt", true},
      {"caf\xC3\xA9", true},               // café
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},  // 日本
      {"\xF0\x9F\x98\x80", true},          // an emoji
      {"caf\xE9", false},                  // Latin-1 é
      {"\xC3", false},                     // cut short
      {"\xC0\xAF", false},                 // overlong '/'
      {"\xE0\x80\xAF", false},             // overlong
      {"\xED\xA0\x80", false},             // surrogate
      {"\xF4\x90\x80\x80", false},         // above U+10FFFF
      {"\x80", false},                     // lone continuation
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.valid, is_valid_utf8(row.text)) << row.text;
  }
}

TEST(Utf8, FoldCaseCoversLatinGreekCyrillic) {
  const struct {
    char32_t lower, upper;
  } pairs[] = {
      {U'a', U'A'},           {U'\u00E9', U'\u00C9'}, {U'\u00FE', U'\u00DE'},
      {U'\u00FF', U'\u0178'}, {U'\u0101', U'\u0100'}, {U'\u0142', U'\u0141'},
      {U'\u0161', U'\u0160'}, {U'\u017E', U'\u017D'}, {U'\u03B1', U'\u0391'},
      {U'\u03C2', U'\u03A3'}, {U'\u03AC', U'\u0386'}, {U'\u03CE', U'\u038F'},
      {U'\u0436', U'\u0416'}, {U'\u0451', U'\u0401'},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(fold_case(p.upper), fold_case(p.lower)) << int(p.lower);
    EXPECT_EQ(p.upper, fold_case(p.lower)) << int(p.lower);
  }
  // Not letters with a case partner: unchanged.
  EXPECT_EQ(U'\u00F7', fold_case(U'\u00F7'));  // division sign
  EXPECT_EQ(U'\u00DF', fold_case(U'\u00DF'));  // sharp s
  EXPECT_EQ(U'\u65E5', fold_case(U'\u65E5'));
}

// Where the table departs from pairing neighbours, and scripts beyond the
// European ones.
TEST(Utf8, FoldCaseFollowsSimpleCaseMapping) {
  const struct {
    char32_t c, folded;
  } rows[] = {
      {U'\u0131', U'I'},       // dotless i
      {U'\u0130', U'\u0130'},  // dotted capital I: no partner
      {U'i', U'I'},
      {U'\u017F', U'S'},               // long s
      {U'\u212A', U'K'},               // Kelvin sign
      {U'\u212B', U'\u00C5'},          // Angstrom sign
      {U'\u1E9E', U'\u00DF'},          // capital sharp s
      {U'\u03C2', U'\u03A3'},          // final sigma
      {U'\u03D1', U'\u0398'},          // theta symbol
      {U'\u00B5', U'\u039C'},          // micro sign
      {U'\u0149', U'\u0149'},          // no simple capital
      {U'\u01C5', U'\u01C4'},          // title-case DZ with caron
      {U'\u0561', U'\u0531'},          // Armenian
      {U'\u10D0', U'\u1C90'},          // Georgian
      {U'\uAB70', U'\u13A0'},          // Cherokee
      {U'\uFF41', U'\uFF21'},          // fullwidth a
      {U'\U00010428', U'\U00010400'},  // Deseret
      {U'\u2C65', U'\u023A'},          // a with stroke: fewer bytes folded
      {U'1', U'1'},
      {U'\u00D7', U'\u00D7'},  // multiplication sign
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.folded, fold_case(row.c)) << std::hex << int(row.c);
    // Every case-free form is its own.
    EXPECT_EQ(fold_case(row.c), fold_case(fold_case(row.c)));
  }
}

// Below U+0800 the fold is looked up in a table laid out by character:
// it gives what the search of the whole fold list gives, for every one.
TEST(Utf8, DirectFoldTableAgreesWithTheSearch) {
  int folded = 0;
  for (char32_t c = 0; c < 0x800; ++c) {
    ASSERT_EQ(fold_case_high(c), fold_case(c)) << std::hex << int(c);
    folded += fold_case(c) != c;
  }
  EXPECT_GT(folded, 400);  // Latin, Greek, Cyrillic, Armenian letters
  EXPECT_EQ(U'\u2C6F', fold_case(U'\u0250'));  // turned a: beyond the table
}

TEST(Utf8, CaseVariantsAreEveryCharacterOfOneForm) {
  const struct {
    char32_t c;
    std::u32string variants;
  } rows[] = {
      {U'k', U"Kk\u212A"},
      {U'S', U"Ss\u017F"},
      {U'\u0131', U"Ii\u0131"},
      {U'\u0130', U"\u0130"},
      {U'\u03C3', U"\u03A3\u03C2\u03C3"},
      {U'\u00DF', U"\u00DF\u1E9E"},
      {U'7', U"7"},
  };
  for (const auto& row : rows) {
    char32_t out[kMaxCaseVariants];
    const size_t n = case_variants(row.c, out);
    EXPECT_EQ(row.variants, std::u32string(out, n)) << std::hex << int(row.c);
  }
}

TEST(Utf8, DecodeAndEncode) {
  const struct {
    const char* bytes;
    size_t length;  // 0: not a well-formed sequence
    char32_t c;
  } rows[] = {
      {"A", 1, U'A'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x84\xAA", 3, U'\u212A'},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
      {"\xC3", 0, 0},
      {"\xC0\xAF", 0, 0},
      {"\xED\xA0\x80", 0, 0},
      {"\xA9", 0, 0},
  };
  for (const auto& row : rows) {
    char32_t c = 0;
    EXPECT_EQ(row.length, decode_code_point(row.bytes, 0, &c)) << row.bytes;
    if (row.length == 0) continue;
    EXPECT_EQ(row.c, c);
    char out[4];
    EXPECT_EQ(std::string(row.bytes),
              std::string(out, encode_code_point(row.c, out)));
  }
  char32_t c = 0;
  EXPECT_EQ(0u, decode_code_point("ab", 2, &c));  // at the end
}

TEST(Utf8, EqualFold) {
  EXPECT_TRUE(equal_fold("Caf\xC3\xA9", "CAF\xC3\x89"));
  EXPECT_TRUE(equal_fold("readme", "README"));
  EXPECT_FALSE(equal_fold("cafe", "caf\xC3\xA9"));
  EXPECT_FALSE(equal_fold("caf\xC3\xA9", "caf\xC3\xA9x"));
  EXPECT_TRUE(equal_fold("\xC5\xBF\xC4\xB1ze", "SIZE"));  // long s, dotless i
  EXPECT_FALSE(
      equal_fold("\xC4\xB0ZMIR", "\xC4\xB1zmir"));  // dotted I, dotless i
  EXPECT_TRUE(equal_fold("\xC4\xB0zmir", "\xC4\xB0ZMIR"));
  // Not UTF-8: bytes, a-z folded only.
  EXPECT_TRUE(equal_fold("caf\xE9", "CAF\xE9"));
  EXPECT_FALSE(equal_fold("caf\xE9", "CAF\xC9"));
}

TEST(Utf8, CountAndPrefix) {
  const std::string mixed = "a\xC3\xA9\xE6\x97\xA5z";  // a é 日 z
  EXPECT_EQ(4u, count_characters(mixed));
  EXPECT_EQ(0u, prefix_bytes(mixed, 0));
  EXPECT_EQ(1u, prefix_bytes(mixed, 1));
  EXPECT_EQ(3u, prefix_bytes(mixed, 2));
  EXPECT_EQ(6u, prefix_bytes(mixed, 3));
  EXPECT_EQ(mixed.size(), prefix_bytes(mixed, 9));
  EXPECT_EQ(4u, count_characters("caf\xE9"));  // bytes
  EXPECT_EQ(2u, prefix_bytes("caf\xE9", 2));
}

}  // namespace
}  // namespace jex
