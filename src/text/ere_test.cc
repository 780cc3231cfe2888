#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/ere_automaton.h"
#include "text/ere_literals.h"
#include "text/ere_model_test_util.h"
#include "text/ere_parse.h"
#include "text/ere_program.h"

namespace jex {
namespace {

std::shared_ptr<const EreProgram> compiled(const std::string& pattern,
                                           bool fold) {
  std::shared_ptr<const EreProgram> program;
  std::string err;
  EXPECT_TRUE(compile_ere(pattern, fold, &program, &err))
      << pattern << ": " << err;
  return program;
}

struct StartCase {
  const char* pattern;
  bool fold;
  const char* line;
  int start;  // where grep -E finds the leftmost match; -1: none
};

// Where grep -E (grep -Ei for the case-free rows) finds the first match,
// in C.UTF-8.
const StartCase kStartCases[] = {
    {"foo|bar|baz", false, "xx bar foo", 3},
    {"(ab|cd){2,}", false, "xabcdab", 1},
    {"(ab|cd){2,}", false, "xab cd", -1},
    {"[a-z]+ing", false, "Running fast", 1},
    {"^[0-9]{4}-", false, "2024-12-01", 0},
    {"^[0-9]{4}-", false, "x2024-12-01", -1},
    {"\\bword\\b", false, "swordfish word", 10},
    {"\\bword\\b", false, "swordfish words", -1},
    {"\\<wor", false, "sword word", 6},
    {"ord\\>", false, "words sword", 8},
    {"\\Bor", false, "or word", 4},
    {"a{,2}b", false, "aaab", 1},
    {"a{2}", false, "a a aa", 4},
    {"a{2,3}", false, "a a", -1},
    {"x*", false, "abc", 0},
    {"(a|)+b", false, "aab", 0},
    {"[[:digit:]]+", false, "ab12c", 2},
    {"[^[:alpha:] ]+", false, "abc 12 de", 4},
    {"\\w+", false, "  hello_world!", 2},
    {"\\W", false, "abc d", 3},
    {"\\s+\\S", false, "a   b", 1},
    {"a.c", false, "abc", 0},
    {"a\\.c", false, "abc a.c", 4},
    {"[]a]+", false, "x]]a", 1},
    {"[^]a]", false, "]a]ab", 4},
    {")", false, "a)b", 1},
    {"a{1", false, "xa{1", 1},
    {"{1}a", false, "ba", 1},
    {"*a", false, "ba", 1},
    {"a||b", false, "xyz", 0},
    {"\\(", false, "a(b", 1},
    {"[.]", false, "a.b", 1},
    {"[a-]", false, "b-", 1},
    {"x$", false, "x x", 2},
    {"$", false, "abc", 3},
    {"a^b", false, "a^b", -1},
    {"\\`ab\\'", false, "ab", 0},
    {"colou?r", false, "the color", 4},
    {"(a|ab)(c|bcd)(d*)", false, "xabcd", 1},
    {"[[=e=]][[.f.]]", false, "xef", 1},
    {"MiXeD", true, "a mixed line", 2},
    {"[a-c]+", true, "xxBCA", 2},
    {"[^a]", true, "AaA", -1},
    {"[[:upper:]]", true, "abc", 0},
    {"\\bWORD\\b", true, "a word", 2},
    // Characters of several bytes are whole characters.
    {"^.$", false, "\xc3\xa9", 0},
    {"^..$", false, "\xc3\xa9", -1},
    {"[^a]b", false,
     "\xc3\xa9"
     "b",
     0},
    {"[\xc3\xa0-\xc3\xaf]x", false, "a\xc3\xa9x", 1},
    {"\\w+$", false, "caf\xc3\xa9", 0},
    {"\\bna\\b", false, "na\xc3\xafve", -1},
    // A byte that starts no character is one of its own.
    {"a.b", false,
     "a\xe9"
     "b",
     0},
    {"^.$", false, "\xe9", 0},
    // Case-free: every fold of the case table.
    {"\xe1\xba\x9e", true,
     "stra\xc3\x9f"
     "e",
     4},
    {"\xc3\x9f", true, "STRA\xe1\xba\x9e", 4},
    {"k", true, "\xe2\x84\xaa", 0},
    {"k", false, "\xe2\x84\xaa", -1},
    {"[a-z]", true, "\xe2\x84\xaa", 0},
    {"[^k]", true, "\xe2\x84\xaa", -1},
    {"\xcf\x83", true, "\xce\xa3\xcf\x82", 0},
    {"\xc3\xa9t\xc3\xa9", true, "L'\xc3\x89T\xc3\x89", 2},
    {"s", true, "\xc5\xbf", 0},
    {"i", true, "\xc4\xb1", 0},
};

TEST(EreMatcherTest, FindsTheLeftmostStartAsGrepDoes) {
  for (const StartCase& c : kStartCases) {
    const std::string line = c.line;
    EreMatcher matcher;
    matcher.reset(compiled(c.pattern, c.fold));
    const int length = static_cast<int>(line.size());
    EXPECT_EQ(matcher.matches(line.data(), length), c.start >= 0)
        << c.pattern << " on " << line;
    EXPECT_EQ(matcher.leftmost_start(line.data(), length), c.start)
        << c.pattern << " on " << line;
  }
}

struct ListCase {
  std::vector<std::string> patterns;
  bool words;
  const char* line;
  int start;  // where grep -E (-w) -f finds the leftmost match; -1: none
  int end;    // where the longest match from there ends
};

// As grep -E -f (and -w) finds them, one pattern a line of the file.
const ListCase kListCases[] = {
    // The edges are the match's own: a non-word character at its start
    // needs none before it, where \b would need a word character.
    {{"@foo"}, true, " @foo ", 1, 5},
    {{"@foo"}, true, "a@foo", -1, -1},
    {{"@foo"}, true, "caf\xc3\xa9@foo", -1, -1},
    {{"foo"}, true, "x_foo foo_ foo", 11, 14},
    // The longest match fails, a shorter one from the same start stands.
    {{"foo|foobar"}, true, "foobar foo", 0, 6},
    {{"foo|foobar"}, true, "foobarx foo", 8, 11},
    {{"foo", "foobar"}, true, "foobarx foo", 8, 11},
    {{"fo+"}, true, "fooo-x", 0, 4},
    {{"fo+"}, true, "fooox", -1, -1},
    {{"x", "foo"}, false, "a foo x", 2, 5},
    // An empty pattern matches every line, but no whole word in one.
    {{"", "x"}, false, "abc", 0, 0},
    // A whole word of no text counts only where no longer match of the
    // patterns starts, as grep -w takes them in UTF-8.
    {{"-?"}, true, "a -b", -1, -1},
    {{"-?"}, true, "a - b", 2, 3},
    {{"-?"}, true, "a  -b", 2, 2},
    {{"-?", "x"}, true, "-x", 1, 2},
    {{"-?", "x"}, true, "-xy", -1, -1},
    {{""}, true, "abc", -1, -1},
    {{""}, true, "ab  c", 3, 3},
    // Anchors stay inside their own pattern.
    {{"^b|c$"}, false, "abc", 2, 3},
    {{"^b", "c$"}, false, "abc", 2, 3},
    {{"a|^b"}, true, "b a", 0, 1},
    {{"q", "^a"}, true, "ba a", -1, -1},
    {{}, false, "abc", -1, -1},
};

TEST(EreMatcherTest, ListsAndWholeWordsAsGrepFindsThem) {
  EreMatcher matcher;
  for (const ListCase& c : kListCases) {
    std::shared_ptr<const EreProgram> program;
    std::string err;
    size_t failed = 0;
    ASSERT_TRUE(
        compile_ere_list(c.patterns, false, c.words, &program, &err, &failed))
        << err;
    matcher.reset(program);
    const int length = static_cast<int>(strlen(c.line));
    SCOPED_TRACE(::testing::PrintToString(c.patterns) + " on [" + c.line + "]" +
                 (c.words ? " as words" : ""));
    EXPECT_EQ(c.start >= 0, matcher.matches(c.line, length));
    EXPECT_EQ(c.start, matcher.leftmost_start(c.line, length));
    if (c.start >= 0) {
      EXPECT_EQ(c.end, matcher.longest_end(c.line, length, c.start));
    }
  }
}

// Each pattern of a list is read alone: "a(" and "b)" are no pattern, even
// though "a(|b)" would be one; the reason names the one that fails.
TEST(EreParseTest, EachPatternOfAListIsReadAlone) {
  std::shared_ptr<const EreProgram> program;
  std::string err;
  size_t failed = 9;
  EXPECT_FALSE(compile_ere_list({"x", "a(", "b)"}, false, false, &program, &err,
                                &failed));
  EXPECT_EQ(1u, failed);
  EXPECT_EQ("Unmatched ( or \\(", err);
  EXPECT_FALSE(compile_ere_list({"x", "(a|b", "c)"}, false, false, &program,
                                &err, &failed));
  EXPECT_EQ(1u, failed);
  EXPECT_FALSE(
      compile_ere_list({"a", "b{3,1}"}, false, true, &program, &err, &failed));
  EXPECT_EQ(1u, failed);
}

TEST(EreParseTest, RefusesWhatGrepRefuses) {
  const struct {
    const char* pattern;
    const char* reason;
  } kCases[] = {
      {"(", "Unmatched ( or \\("},
      {"a(b|c", "Unmatched ( or \\("},
      {"[a", "Unmatched [, [^, [:, [., or [="},
      {"[[:alpha:]", "Unmatched [, [^, [:, [., or [="},
      {"a{2,1}", "Invalid content of \\{\\}"},
      {"x{32768}", "Regular expression too big"},
      {"\\", "Trailing backslash"},
      {"[z-a]", "Invalid range end"},
      {"[[:alpha:]-z]", "Invalid range end"},
      {"[[:foo:]]", "Invalid character class name"},
      {"[:alpha:]", "character class syntax is [[:space:]], not [:space:]"},
      {"[[.ab.]]", "Invalid collation character"},
      {"(a)\\1", "back-references (\\1 to \\9) are not supported"},
      {"\\9", "back-references (\\1 to \\9) are not supported"},
  };
  for (const auto& c : kCases) {
    std::shared_ptr<const EreProgram> program;
    std::string err;
    EXPECT_FALSE(compile_ere(c.pattern, false, &program, &err)) << c.pattern;
    EXPECT_EQ(err, c.reason) << c.pattern;
  }
}

TEST(EreParseTest, DeepOrHugePatternsAreRefusedNotCrashed) {
  std::shared_ptr<const EreProgram> program;
  std::string err;
  EXPECT_FALSE(compile_ere(std::string(5000, '(') + std::string(5000, ')'),
                           false, &program, &err));
  EXPECT_EQ(err, "Regular expression too big");
  EXPECT_FALSE(
      compile_ere("a" + std::string(5000, '*'), false, &program, &err));
  EXPECT_FALSE(compile_ere("(((a{100}){100}){200})", false, &program, &err));
  EXPECT_EQ(err, "Regular expression too big");
}

TEST(EreProgramTest, RequiredTextIsHeldByEveryMatch) {
  const struct {
    const char* pattern;
    const char* required;
  } kCases[] = {
      {"foo", "foo"},        {"[a-z]+ing", "ing"}, {"\\bword\\b", "word"},
      {"foo|bar", ""},       {"(foo|fox)d", "fo"}, {"ab(cd)+ef", "abcd"},
      {"(ab){3}", "ababab"}, {"x(ab)?y", "x"},     {"^[0-9]{4}-x", "-x"},
      {"a.b", "a"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(compiled(c.pattern, false)->required, c.required) << c.pattern;
  }
  // Without case, a character stands for all its case variants.
  EXPECT_EQ(compiled("Foo[xX]", true)->required, "FOOX");
  EXPECT_EQ(compiled("[fF]oo", false)->required, "oo");
}

TEST(EreMatcherTest, ColoursLeftmostLongestMatches) {
  EreMatcher matcher;
  matcher.reset(compiled("a+|b*", false));
  const std::string line = "xaab aaa";
  std::vector<std::pair<int, int>> found;
  matcher.find_matches(line.data(), static_cast<int>(line.size()), 0,
                       static_cast<int>(line.size()), &found);
  const std::vector<std::pair<int, int>> expected = {{1, 3}, {3, 4}, {5, 8}};
  EXPECT_EQ(found, expected);
  // Only those that start in the window.
  matcher.find_matches(line.data(), static_cast<int>(line.size()), 2, 6,
                       &found);
  const std::vector<std::pair<int, int>> window = {{2, 3}, {3, 4}, {5, 8}};
  EXPECT_EQ(found, window);
}

TEST(EreMatcherTest, StartLimitLeavesOutLaterStarts) {
  EreMatcher matcher;
  matcher.reset(compiled("abc", false));
  const std::string text = "xxabcxx";
  EXPECT_TRUE(matcher.matches(text.data(), 7, 3));
  EXPECT_FALSE(matcher.matches(text.data(), 7, 2));
  // A limit inside a character: the character starts before it.
  matcher.reset(compiled("\xc3\xa9z", false));
  const std::string wide = "a\xc3\xa9z";
  EXPECT_TRUE(matcher.matches(wide.data(), 4, 2));
  EXPECT_FALSE(matcher.matches(wide.data(), 4, 1));
}

TEST(EreMatcherTest, BlockScanPicksTheFirstLineThatMayMatch) {
  EreMatcher matcher;
  matcher.reset(compiled("^b+$", false));
  const struct {
    std::string text;
    size_t expected;
  } kCases[] = {
      {"a\nbb\nb\n", 2},
      {"a\r\nbb\r\n", 3},
      {"a\nxb\n\nab\n", 9},
      {"abb\nb", 4},  // the last line runs on past the block
      {"x\r\0\0bb\n", 2},
      {std::string(40, 'b') + "\n", 0},  // longer than a piece
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(matcher.first_candidate(c.text.data(), c.text.size(), 30),
              c.expected)
        << c.text;
  }
}

// Random patterns from a small grammar, so that the automaton meets every
// construct in many combinations.
class PatternMaker {
 public:
  explicit PatternMaker(uint32_t seed) : random_(seed) {}
  std::string pattern(int depth = 0) {
    std::string out = piece(depth);
    while (pick(3) != 0) out += piece(depth);
    if (depth < 2 && pick(5) == 0) out += "|" + pattern(depth + 1);
    return out;
  }
  std::string line() {
    static const char* const kParts[] = {
        "a", "b", "c", "A", "_", " ", "-", "\xc3\xa9", "\xc3\x89", "\xe9"};
    std::string out;
    const int n = pick(12);
    for (int i = 0; i < n; ++i) out += kParts[pick(10)];
    return out;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % n); }
  std::string atom(int depth) {
    static const char* const kAtoms[] = {
        "a",   "b",   "c",        ".",           "[ab]", "[^a]", "[a-c]",
        "\\w", "\\W", "\\s",      "\\b",         "\\B",  "\\<",  "\\>",
        "^",   "$",   "\xc3\xa9", "[[:alpha:]]", "-",    "A",    "[^[:space:]]",
        "\\.", "()"};
    if (depth < 3 && pick(6) == 0) return "(" + pattern(depth + 1) + ")";
    return kAtoms[pick(sizeof kAtoms / sizeof kAtoms[0])];
  }
  std::string piece(int depth) {
    static const char* const kRepeats[] = {
        "", "", "", "*", "+", "?", "{2}", "{1,}", "{,2}", "{0,1}", "{1,3}"};
    return atom(depth) + kRepeats[pick(sizeof kRepeats / sizeof kRepeats[0])];
  }
  std::mt19937 random_;
};

TEST(EreMatcherTest, AgreesWithTheModelOnRandomPatterns) {
  PatternMaker maker(20261218);
  // A matcher with room for few states drops them again and again.
  EreMatcher roomy, cramped(64);
  for (int round = 0; round < 4000; ++round) {
    // One pattern in most rounds; in some a list, as whole words or not.
    const bool fold = round % 2 == 1;
    const bool words = round % 3 == 1;
    std::vector<std::string> list = {maker.pattern()};
    if (round % 4 == 3) list.push_back(maker.pattern());
    std::string pattern = list[0];
    for (size_t i = 1; i < list.size(); ++i) pattern += "\\n" + list[i];
    EreTree tree, bare;
    std::string err;
    std::shared_ptr<const EreProgram> program;
    size_t failed;
    if (list.size() == 1 && !words) {
      ASSERT_TRUE(parse_ere(pattern, fold, &tree, &err)) << pattern << err;
      program = compiled(pattern, fold);
    } else {
      ASSERT_TRUE(parse_ere_list(list, fold, words, &tree, &err, &failed));
      ASSERT_TRUE(parse_ere_list(list, fold, false, &bare, &err, &failed));
      ASSERT_TRUE(compile_ere_list(list, fold, words, &program, &err, &failed));
    }
    roomy.reset(program);
    cramped.reset(program);
    for (int k = 0; k < 4; ++k) {
      const std::string line = maker.line();
      const int length = static_cast<int>(line.size());
      EreModel model(tree, line);
      const int start =
          words ? grep_word_start(tree, bare, line) : model.leftmost_start();
      SCOPED_TRACE(pattern + " on [" + line + "]" + (fold ? " folded" : "") +
                   (words ? " as words" : ""));
      ASSERT_EQ(roomy.matches(line.data(), length), start >= 0);
      ASSERT_EQ(cramped.matches(line.data(), length), start >= 0);
      ASSERT_EQ(roomy.leftmost_start(line.data(), length), start);
      ASSERT_EQ(cramped.leftmost_start(line.data(), length), start);
      if (start >= 0) {
        ASSERT_EQ(roomy.longest_end(line.data(), length, start),
                  model.longest_end(start));
      }
      // An empty line is never a candidate: the reader gives none. The
      // block scan may pass on a line that only the automaton matches.
      const std::string block = line + "\n";
      ASSERT_EQ(roomy.first_candidate(block.data(), block.size(), 100) == 0,
                length > 0 && model.leftmost_start() >= 0);
    }
  }
}

TEST(EreLiteralsTest, PicksTheTextsOneOfWhichEveryMatchHolds) {
  const struct {
    const char* pattern;
    bool fold;
    std::vector<std::string> texts;
    bool exact;
  } kCases[] = {
      {"ERROR|WARN", false, {"ERROR", "WARN"}, true},
      {"error|warn", true, {"ERROR", "WARN"}, true},
      {"(value|index) (of|to) ",
       false,
       {"index of ", "index to ", "value of ", "value to "},
       true},
      {"[xq][xq]", false, {"qq", "qx", "xq", "xx"}, true},
      {"x(ab|cd)+y", false, {"ab", "cd"}, false},
      {"\\b(foo|bar)\\b", false, {"bar", "foo"}, false},
      {"^(GET|PUT) ", false, {"GET ", "PUT "}, false},
      {"(a|bc)[0-9]+(de|fg)", false, {"de", "fg"}, false},
      // Letters that characters beyond ASCII fold to, a text of one byte,
      // an empty choice, too many texts and text beyond ASCII give none.
      {"risk|task", true, {}, false},
      {"a|bc", false, {}, false},
      {"ab|cd|", false, {}, false},
      {"[a-e][a-e]", false, {}, false},
      {"\xc3\xa9t\xc3\xa9|et\xc3\xa9", false, {}, false},
  };
  for (const auto& c : kCases) {
    const auto program = compiled(c.pattern, c.fold);
    EXPECT_EQ(program->literals.texts, c.texts) << c.pattern;
    EXPECT_EQ(program->literals.exact, c.exact) << c.pattern;
  }
}

bool holds_text(const std::string& text, const std::string& match, bool fold) {
  auto same = [fold](char a, char b) {
    return fold ? toupper(static_cast<unsigned char>(a)) ==
                      toupper(static_cast<unsigned char>(b))
                : a == b;
  };
  return std::search(match.begin(), match.end(), text.begin(), text.end(),
                     same) != match.end();
}

TEST(EreLiteralsTest, EveryMatchOfRandomPatternsHoldsOneOfTheTexts) {
  PatternMaker maker(1812);
  std::mt19937 random(1812);
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  // A choice of a few words, alone or with random parts around it.
  auto words = [&]() {
    std::string out;
    for (int n = 1 + pick(4); n > 0; --n) {
      for (int k = 1 + pick(3); k > 0; --k) out += "abcA-"[pick(5)];
      if (n > 1) out += "|";
    }
    switch (pick(4)) {
      case 0:
        return out;
      case 1:
        return "(" + out + ")" + maker.pattern(2);
      case 2:
        return maker.pattern(2) + "(" + out + ")";
      default:
        return "(" + out + ")(" + out + ")";
    }
  };
  int sets = 0, exact = 0;
  for (int round = 0; round < 6000; ++round) {
    const std::string pattern = round % 3 == 0 ? maker.pattern() : words();
    const bool fold = round % 2 == 1;
    EreTree tree;
    std::string err;
    ASSERT_TRUE(parse_ere(pattern, fold, &tree, &err)) << pattern << err;
    const EreLiteralSet set = ere_literal_set(tree, fold);
    if (set.texts.empty()) continue;
    ++sets;
    exact += set.exact ? 1 : 0;
    for (int k = 0; k < 6; ++k) {
      const std::string line = maker.line() + maker.line();
      EreModel model(tree, line);
      SCOPED_TRACE(pattern + " on [" + line + "]" + (fold ? " folded" : ""));
      for (int start = 0; start <= static_cast<int>(line.size()); ++start) {
        for (int end : model.ends_at(start)) {
          const std::string match = line.substr(start, end - start);
          bool held = false, equal = false;
          for (const std::string& text : set.texts) {
            held = held || holds_text(text, match, fold);
            equal = equal || (match.size() == text.size() &&
                              holds_text(text, match, fold));
          }
          ASSERT_TRUE(held) << match;
          if (set.exact) {
            ASSERT_TRUE(equal) << match;
          }
        }
        // Exact: an occurrence of a text is a match.
        for (const std::string& text : set.texts) {
          if (!set.exact || start + text.size() > line.size()) continue;
          if (!holds_text(text, line.substr(start, text.size()), fold)) {
            continue;
          }
          ASSERT_EQ(model.ends_at(start).count(start + text.size()), 1u)
              << text;
        }
      }
    }
  }
  // The grammar gives both kinds often enough to tell.
  EXPECT_GT(sets, 1000);
  EXPECT_GT(exact, 300);
}

}  // namespace
}  // namespace jex
