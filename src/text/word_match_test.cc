#include "text/word_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/out_stream.h"
#include "text/regex.h"

namespace jex {
namespace {

WordText whole(const std::string& text) {
  return WordText{text.c_str(), static_cast<int>(text.size()), 0,
                  static_cast<int>(text.size())};
}

TEST(WordMatch, WordCharacters) {
  const struct {
    const char* text;
    int at;
    bool word;
  } rows[] = {
      {"a", 0, true},
      {"Z", 0, true},
      {"7", 0, true},
      {"_", 0, true},
      {"-", 0, false},
      {" ", 0, false},
      {"\xc3\xa9", 0, true},       // e-acute
      {"\xce\xa3", 0, true},       // capital sigma
      {"\xe4\xb8\xad", 0, true},   // a CJK ideograph: no case
      {"\xc2\xa0", 0, false},      // no-break space
      {"\xe2\x80\x94", 0, false},  // em dash
      {"\xc3", 0, false},          // a sequence cut short
      {"\xe9", 0, false},          // Latin-1, no UTF-8
      {"ab", 2, false},            // the end
  };
  for (const auto& row : rows) {
    const int length = static_cast<int>(std::string(row.text).size());
    EXPECT_EQ(row.word, word_char_at(row.text, length, row.at)) << row.text;
    if (row.at == 0 && length > 0) {
      EXPECT_EQ(row.word, word_char_before(row.text, length, length))
          << row.text;
    }
  }
  EXPECT_FALSE(word_char_before("ab", 2, 0));
  // The byte before is the last of a sequence only when the sequence ends
  // there.
  EXPECT_FALSE(word_char_before("\xc3\xa9", 2, 1));
}

TEST(WordMatch, PhrasesAsWholeWords) {
  const struct {
    const char* text;
    const char* phrase;
    int case_sensitive;
    int at;  // -1: no whole word
  } rows[] = {
      {"foo bar", "foo", 1, 0},
      {"foobar foo", "foo", 1, 7},  // a later occurrence stands alone
      {"foo_bar", "foo", 1, -1},    // '_' is a word character
      {"(foo)", "foo", 1, 1},
      {"foo-bar", "bar", 1, 4},
      {"FOO", "foo", 0, 0},
      {"FOO", "foo", 1, -1},
      {"aaa aa", "aa", 1, 4},           // overlapping occurrences are tried
      {"caf\xc3\xa9 x", "caf", 1, -1},  // e-acute goes on with the word
      {"\xc3\xa9t\xc3\xa9", "t", 1, -1},
      {"\xe2\x80\x94t\xe2\x80\x94", "t", 1, 3},
      {"a  b", "", 1, 2},  // an empty phrase between two blanks
      {"a b", "", 1, -1},
      {"ab", "a b", 1, -1},
  };
  for (const auto& row : rows) {
    const std::string text = row.text;
    int end = -1;
    const int at =
        find_word_phrase(row.case_sensitive, whole(text), 0,
                         static_cast<int>(text.size()), row.phrase, &end);
    EXPECT_EQ(row.at, at) << row.text << " / " << row.phrase;
    if (at >= 0) {
      EXPECT_EQ(at + static_cast<int>(std::string(row.phrase).size()), end);
    }
  }
}

TEST(WordMatch, TheBytesBeyondAPieceDecide) {
  // "xfoo" cut after "x": the piece "foo" is part of a longer word.
  const std::string text = "xfooy";
  EXPECT_EQ(-1, find_word_phrase(1, WordText{text.c_str(), 5, 1, 4}, 1, 4,
                                 "foo", nullptr));
  const std::string alone = " foo ";
  int end = 0;
  EXPECT_EQ(1, find_word_phrase(1, WordText{alone.c_str(), 5, 1, 4}, 1, 4,
                                "foo", &end));
  EXPECT_EQ(4, end);
}

std::vector<PatternStep> steps_of(const char* text) {
  CompiledPattern pattern;
  std::string echo;
  OutStream out(&echo);
  EXPECT_EQ(0, compile_pattern(text, pattern, out)) << text;
  std::vector<PatternStep> steps;
  EXPECT_TRUE(decode_steps(pattern, &steps)) << text;
  return steps;
}

TEST(WordMatch, ExpressionsTryShorterMatchesThenLaterStarts) {
  const struct {
    const char* pattern;
    const char* line;
    int at;
    int end;
  } rows[] = {
      {"FO*", "FOOX FO", 5, 7},  // FOO and FO at 0 go on with X
      {"FO*", "FOOX FOO", 5, 8},
      {"A.*", "AB CD", 0, 5},      // the longest match stands alone
      {"A[B C]*", "AB C_", 0, 2},  // a shorter one does
      {"A[0-9]*", "A12B A1", 5, 7},
      {"^FOO", "FOOBAR FOO", -1, 0},
      {"FOO$", "FOO FOOX", -1, 0},
      {"X*", "A  B", 2, 2},  // no bytes, where nothing longer starts
      {"X*", "A B", -1, 0},
      {"B", "AB B", 3, 4},
  };
  for (const auto& row : rows) {
    const std::string line = row.line;
    int end = -1;
    const int at = find_word_match(steps_of(row.pattern), whole(line), 0,
                                   static_cast<int>(line.size()) + 1, &end);
    EXPECT_EQ(row.at, at) << row.pattern << " in " << row.line;
    if (at >= 0) {
      EXPECT_EQ(row.end, end) << row.pattern << " in " << row.line;
    }
  }
}

}  // namespace
}  // namespace jex
