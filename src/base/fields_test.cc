/*
 * Checks field counting and extraction against tables of short texts, among them texts with empty
 * fields at the front and in the middle, and field numbers past the end.
 */
#include "base/fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace jex {
namespace {

TEST(CountFieldsTest, Cases) {
  static const struct {
    const char* text;
    int fields;
  } kCases[] = {{"", 0},       {"011594", 1}, {"01-15-94", 3}, {"01-15-", 2},
                {"-15-94", 3}, {"-", 1},      {"01--94", 3},   {"a-b-c-d", 4}};
  for (const auto& c : kCases) {
    EXPECT_EQ(c.fields, count_fields(c.text, '-')) << "\"" << c.text << "\"";
  }
}

TEST(GetFieldTest, Cases) {
  static const struct {
    const char* text;
    int n;
    int max_length;
    const char* field;  // nullptr: the field is empty
  } kCases[] = {
      {"01-15-94", 1, 3, "01"},    {"01-15-94", 2, 3, "15"},
      {"01-15-94", 3, 3, "94"},    {"01-15-94", 4, 3, nullptr},
      {"-15-94", 1, 3, nullptr},   {"-15-94", 2, 3, "15"},
      {"01--94", 2, 3, nullptr},   {"01--94", 3, 3, "94"},
      {"01-15-1994", 3, 3, "199"}, {"mine&yours", 2, 127, "yours"},
      {"abc", 1, 0, nullptr},
  };
  for (const auto& c : kCases) {
    char buffer[200];
    // Filled with 'x' so that a missing terminator shows up in the comparisons below.
    std::memset(buffer, 'x', sizeof(buffer));
    // The table has no separator column: a text holding '&' is split there, the others at '-'.
    char separator = std::strchr(c.text, '&') ? '&' : '-';
    char* got = get_field(c.text, c.n, buffer, separator, c.max_length);
    std::string label = std::string(c.text) + " field " + std::to_string(c.n);
    if (c.field == nullptr) {
      EXPECT_EQ(nullptr, got) << label;
      EXPECT_EQ('\0', buffer[0]) << label;
    } else {
      // A wrong pointer ends the test here, so the string comparison only ever reads the buffer.
      ASSERT_EQ(buffer, got) << label;
      EXPECT_STREQ(c.field, got) << label;
    }
  }
}

}  // namespace
}  // namespace jex
