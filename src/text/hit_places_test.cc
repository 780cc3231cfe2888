#include "text/hit_places.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/out_stream.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {
namespace {

SearchPlan phrase_plan(const std::string& text) {
  SearchPlan plan;
  split_phrases(text, &plan.phrase_1, &plan.phrase_2, &plan.and_mode,
                &plan.or_mode);
  decode_phrase(&plan.phrase_1);
  decode_phrase(&plan.phrase_2);
  return plan;
}

SearchPlan expression_plan(const std::string& text) {
  SearchPlan plan;
  plan.regexp = 1;
  plan.phrase_1 = text;
  std::string echo;
  OutStream out(&echo);
  EXPECT_EQ(0, compile_pattern(text.c_str(), plan.pattern, out)) << text;
  return plan;
}

TEST(HitPlacesTest, EachMatchOnItsOwn) {
  const struct {
    SearchPlan plan;
    int case_sensitive;
    std::string line;
    HitMarks places;
  } cases[] = {
      // Touching matches stay two; an overlapping one is not looked for.
      {phrase_plan("ab"), 1, "ababxab", {{0, 2}, {2, 4}, {5, 7}}},
      {phrase_plan("aa"), 1, "aaa", {{0, 2}}},
      {phrase_plan("ab"), 1, "AB ab", {{3, 5}}},
      {phrase_plan("ab"), 0, "AB ab", {{0, 2}, {3, 5}}},
      // Two phrases: both phrases' places; of two that overlap the earlier
      // stays, and at one place the first phrase.
      {phrase_plan("abc|bcd"), 1, "abcd bcd", {{0, 3}, {5, 8}}},
      {phrase_plan("ab|abc"), 1, "abc", {{0, 2}}},
      {phrase_plan("x&y"), 1, "y x y", {{0, 1}, {2, 3}, {4, 5}}},
      // Without case a place may be wider than the phrase: the sharp s
      // and its capital take two bytes and three.
      {phrase_plan("\xc3\x9f"), 0, "a\xe1\xba\x9e \xc3\x9f", {{1, 4}, {5, 7}}},
      // An empty phrase is in every line, at no place.
      {phrase_plan(""), 1, "abc", {}},
      {phrase_plan("&b"), 1, "abc", {{1, 2}}},
      {expression_plan("b+"), 1, "abbcb", {{1, 3}, {4, 5}}},
      {expression_plan("^a"), 1, "aa", {{0, 1}}},
      {expression_plan("A[0-9]"), 0, "a1 A2", {{0, 2}, {3, 5}}},
  };
  for (const auto& c : cases) {
    HitMarks places;
    find_hit_places(c.plan, c.case_sensitive, c.line.c_str(),
                    static_cast<int>(c.line.size()), &places);
    EXPECT_EQ(c.places, places)
        << c.plan.phrase_1 << " " << c.plan.phrase_2 << " in " << c.line;
  }
}

}  // namespace
}  // namespace jex
