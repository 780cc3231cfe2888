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
      {"caf\xC3\xA9", true},                // café
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},   // 日本
      {"\xF0\x9F\x98\x80", true},           // an emoji
      {"caf\xE9", false},                   // Latin-1 é
      {"\xC3", false},                      // cut short
      {"\xC0\xAF", false},                  // overlong '/'
      {"\xE0\x80\xAF", false},              // overlong
      {"\xED\xA0\x80", false},              // surrogate
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\x80", false},                      // lone continuation
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.valid, is_valid_utf8(row.text)) << row.text;
  }
}

TEST(Utf8, FoldCaseCoversLatinGreekCyrillic) {
  const struct {
    char32_t lower, upper;
  } pairs[] = {
      {U'a', U'A'},         {U'\u00E9', U'\u00C9'}, {U'\u00FE', U'\u00DE'},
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

TEST(Utf8, EqualFold) {
  EXPECT_TRUE(equal_fold("Caf\xC3\xA9", "CAF\xC3\x89"));
  EXPECT_TRUE(equal_fold("readme", "README"));
  EXPECT_FALSE(equal_fold("cafe", "caf\xC3\xA9"));
  EXPECT_FALSE(equal_fold("caf\xC3\xA9", "caf\xC3\xA9x"));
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
