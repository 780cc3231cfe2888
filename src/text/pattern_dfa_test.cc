#include "text/pattern_dfa.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/out_stream.h"
#include "text/pattern_filter.h"
#include "text/regex.h"

namespace jex {
namespace {

CompiledPattern compiled(const std::string& text) {
  std::string echo;
  OutStream out(&echo);
  CompiledPattern pattern;
  EXPECT_EQ(0, compile_pattern(text.c_str(), pattern, out)) << text;
  return pattern;
}

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// Random expressions over a small alphabet, so that both verdicts are
// common; every element kind, repetition and anchor appears.
class RandomPatterns {
 public:
  explicit RandomPatterns(unsigned seed) : random_(seed) {}

  int pick(int n) {
    return static_cast<int>(random_() % static_cast<unsigned>(n));
  }

  std::string pattern() {
    static const char* const kAtoms[] = {
        "a",  "b",  "A",     ".",   "[ab]",  "[^a]", ":a",    ":d",
        ":n", ": ", "[a-c]", "\\.", "[^\n]", "1",    "[0-9]", "[B-]"};
    std::string text;
    const int atoms = 1 + pick(7);
    for (int i = 0; i < atoms; ++i) {
      if (pick(10) == 0) text += pick(2) ? "^" : "$";
      text += kAtoms[pick(static_cast<int>(std::size(kAtoms)))];
      const int repeat = pick(7);
      if (repeat < 3) text += "*+-"[repeat];
    }
    if (pick(6) == 0) text = "^" + text;
    if (pick(6) == 0) text += "$";
    return text;
  }

  std::string line(int max_length) {
    static const char kBytes[] = "abAB1.9 \n\tz";
    std::string s;
    const int length = pick(max_length + 1);
    for (int k = 0; k < length; ++k) s += kBytes[pick(sizeof(kBytes) - 1)];
    return s;
  }

 private:
  std::mt19937 random_;
};

TEST(PatternDfa, AgreesWithBacktrackingOnRandomPatterns) {
  RandomPatterns random(2024);
  int hits = 0, checks = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random.pattern();
    for (const bool fold : {false, true}) {
      // Without case the expression and the line are both upper-cased.
      const CompiledPattern pattern = compiled(fold ? upper(text) : text);
      PatternDfa dfa;
      ASSERT_TRUE(dfa.reset(pattern, fold)) << text;
      for (int j = 0; j < 8; ++j) {
        const std::string line = random.line(j < 6 ? 12 : 200);
        const std::string model_line = fold ? upper(line) : line;
        int want_start = -1;
        const int want =
            match_line_backtracking(pattern, model_line.c_str(), &want_start);
        const int length = static_cast<int>(line.size());
        ASSERT_EQ(want == 1, dfa.matches(line.c_str(), length))
            << "pattern '" << text << "' fold " << fold << " line '" << line
            << "'";
        if (want == 1) {
          ASSERT_EQ(want_start, dfa.leftmost_start(line.c_str(), length))
              << "pattern '" << text << "' line '" << line << "'";
        }
        // The public entry point gives the same, start included.
        int start = -1;
        ASSERT_EQ(want, match_line(pattern, model_line.c_str(), &start));
        if (want == 1) {
          ASSERT_EQ(want_start, start);
        }
        hits += want;
        ++checks;
      }
    }
  }
  EXPECT_GT(hits, checks / 5);
  EXPECT_LT(hits, checks * 4 / 5);
}

// A limit on the starts gives the verdict on the starts below it: the same
// as the model's first start being below the limit.
TEST(PatternDfa, StartLimitKeepsOnlyEarlierStarts) {
  RandomPatterns random(77);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random.pattern();
    const CompiledPattern pattern = compiled(text);
    PatternDfa dfa;
    ASSERT_TRUE(dfa.reset(pattern, false));
    const std::string line = random.line(30);
    const int length = static_cast<int>(line.size());
    const int limit = random.pick(length + 2);
    int want_start = -1;
    const bool any =
        match_line_backtracking(pattern, line.c_str(), &want_start);
    const bool want = any && want_start < limit;
    ASSERT_EQ(want, dfa.matches(line.c_str(), length, limit))
        << "pattern '" << text << "' line '" << line << "' limit " << limit;
  }
}

// The block scan never passes over a line that matches, and reports none
// that does not when the lines are plain.
TEST(PatternDfa, FirstCandidateStopsInTheFirstMatchingLine) {
  RandomPatterns random(99);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = random.pattern();
    const bool fold = random.pick(2) == 1;
    const CompiledPattern pattern = compiled(fold ? upper(text) : text);
    PatternDfa dfa;
    ASSERT_TRUE(dfa.reset(pattern, fold));
    std::string block;
    std::vector<size_t> line_end;
    const int lines = 1 + random.pick(6);
    for (int i = 0; i < lines; ++i) {
      std::string line = random.line(15);
      for (char& c : line) {
        if (c == '\n') c = 'q';
      }
      block += line;
      line_end.push_back(block.size());
      block += random.pick(4) == 0 ? "\r\n" : "\n";
    }
    size_t want = block.size();
    size_t begin = 0;
    for (size_t i = 0; i < line_end.size(); ++i) {
      const std::string line = block.substr(begin, line_end[i] - begin);
      const std::string model = fold ? upper(line) : line;
      if (match_line_backtracking(pattern, model.c_str())) {
        want = i;
        break;
      }
      begin = block.find('\n', line_end[i]) + 1;
    }
    const size_t got = dfa.first_candidate(block.data(), block.size(), 5001);
    if (want == block.size()) {
      ASSERT_EQ(block.size(), got) << text << " in '" << block << "'";
    } else {
      // The place found lies in the matching line or at its end.
      const size_t line_begin =
          want == 0 ? 0 : block.find('\n', line_end[want - 1]) + 1;
      ASSERT_GE(got, line_begin) << text << " in '" << block << "'";
      ASSERT_LE(got, line_end[want]) << text << " in '" << block << "'";
    }
  }
}

TEST(PatternDfa, LongLinesAndZeroBytesAreAlwaysCandidates) {
  PatternDfa dfa;
  ASSERT_TRUE(dfa.reset(compiled("^Q"), false));
  const std::string long_line = std::string(40, 'a') + "\n";
  EXPECT_EQ(0u, dfa.first_candidate(long_line.data(), long_line.size(), 30));
  EXPECT_EQ(long_line.size(),
            dfa.first_candidate(long_line.data(), long_line.size(), 64));
}

// Far more states than the bound holds: the answers stay right when the
// automaton forgets its states in the middle of a line.
TEST(PatternDfa, ManyStatesStayExact) {
  const std::string text = "a.........b";
  const CompiledPattern pattern = compiled(text);
  PatternDfa dfa(1);  // the smallest bound: 64 states
  ASSERT_TRUE(dfa.reset(pattern, false));
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += "ab"[random() % 2];
    line += random() % 2 ? "c" : "b";
    int want_start = -1;
    const int want =
        match_line_backtracking(pattern, line.c_str(), &want_start);
    const int length = static_cast<int>(line.size());
    EXPECT_EQ(want == 1, dfa.matches(line.c_str(), length));
    EXPECT_EQ(want == 1 ? want_start : -1,
              dfa.leftmost_start(line.c_str(), length));
    const std::string block = line + "\n";
    const size_t found = dfa.first_candidate(block.data(), block.size(), 5001);
    EXPECT_EQ(want == 1, found < block.size());
  }
}

PatternFilter filter_for(const std::string& text, bool fold,
                         double worthwhile = 1e-3) {
  std::vector<PatternStep> steps;
  EXPECT_TRUE(decode_steps(compiled(fold ? upper(text) : text), &steps));
  PatternFilter filter;
  filter.reset(steps, fold, worthwhile);
  return filter;
}

bool has_run_in(const PatternFilter& filter, const std::string& line) {
  return filter.find_run(line.data(), line.size()) < line.size();
}

bool ends_with_tail(const PatternFilter& filter, const std::string& line) {
  return filter.ends_with_tail(
      reinterpret_cast<const unsigned char*>(line.data()) + line.size(),
      line.size());
}

// What the filter takes from the shapes it is for, and what it leaves.
TEST(PatternFilter, TakesRunsAndTailsEveryMatchHolds) {
  struct Case {
    const char* pattern;
    bool fold;
    bool tail;           // what is checked: the tail, else the run
    const char* passes;  // holds the run, or ends with the tail
    const char* fails;
  };
  const Case cases[] = {
      {":d:d:d:d:d:d", false, false, "id 20261216 x",
       "2026-12-16 12:34:56.789"},
      {"user[0-9][0-9][0-9]7 ", false, false, "GET user0127 /a",
       "user0128 user127 "},
      {"user[0-9][0-9][0-9]7 ", true, false, "GET USER0127 /a", "user0128 "},
      // The last byte of a repetition stands before what follows it.
      {"x[0-9]+Q:d:d", false, false, "ax99Q12", "ax99 Q12"},
      {"x-yQZ", false, false, "yQZ", "QZ"},
      {"[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+1$", false, true, "from 10.0.0.21",
       "from 10.0.0.12"},
      {"ab*c$", false, true, "zac", "zc"},
      {"e:d$", true, true, "LINE4", "line 4"},
  };
  for (const Case& c : cases) {
    const PatternFilter filter = filter_for(c.pattern, c.fold);
    auto passes = [&](const char* line) {
      return c.tail ? ends_with_tail(filter, line) : has_run_in(filter, line);
    };
    ASSERT_TRUE(c.tail ? filter.has_tail() : filter.has_run()) << c.pattern;
    EXPECT_TRUE(passes(c.passes)) << c.pattern;
    EXPECT_FALSE(passes(c.fails)) << c.pattern;
  }
  EXPECT_EQ(0,
            filter_for("user[0-9][0-9][0-9]7 ", false).literal_offset("user"));
  EXPECT_EQ(1, filter_for("[0-9]user[0-9]", false, 2).literal_offset("user"));
  EXPECT_EQ(-1, filter_for("[0-9]u[a-z]er", false, 2).literal_offset("user"));
  // The run's own text: its longest part of single bytes.
  int offset = -1;
  EXPECT_EQ("user",
            filter_for("[0-9]user[0-9]", false, 2).run_literal(&offset));
  EXPECT_EQ(1, offset);
  EXPECT_EQ("USER", filter_for("ab[0-9]user", true, 2).run_literal(&offset));
  EXPECT_EQ(3, offset);

  // Common runs, and patterns with nothing every match holds in a row.
  for (const char* pattern : {":d:d", "a.*b", ".*", "a*", "$", "x$y", "^.e"}) {
    const PatternFilter filter = filter_for(pattern, false);
    EXPECT_FALSE(filter.has_run()) << pattern;
    EXPECT_FALSE(filter.has_tail()) << pattern;
  }
}

// Every line the model matches holds the run and ends with the tail; the
// run is found at the first place it stands, sixteen places at a time or
// one by one.
TEST(PatternFilter, NeverRejectsAMatchingLine) {
  RandomPatterns random(4242);
  int runs = 0, tails = 0, rejected = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random.pattern();
    const bool fold = random.pick(2) == 1;
    const CompiledPattern pattern = compiled(fold ? upper(text) : text);
    // Any run at all is taken, however common.
    const PatternFilter filter = filter_for(text, fold, 2);
    runs += filter.has_run();
    tails += filter.has_tail();
    for (int j = 0; j < 6; ++j) {
      std::string line = random.line(j < 4 ? 20 : 200);
      for (char& c : line) {
        if (c == '\n') c = 'q';  // a line never holds a line feed
      }
      const std::string model = fold ? upper(line) : line;
      const bool match = match_line_backtracking(pattern, model.c_str());
      const bool run = has_run_in(filter, line);
      const bool tail = ends_with_tail(filter, line);
      if (match) {
        ASSERT_TRUE(!filter.has_run() || run) << text << " in '" << line << "'";
        ASSERT_TRUE(!filter.has_tail() || tail)
            << text << " in '" << line << "'";
      } else {
        rejected += (filter.has_run() && !run) || (filter.has_tail() && !tail);
      }
      size_t first = line.size();
      const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
      for (size_t s = 0; s + filter.run_length() <= line.size(); ++s) {
        if (filter.has_run() && filter.run_at(bytes + s)) {
          first = s;
          break;
        }
      }
      ASSERT_EQ(first, filter.find_run(line.data(), line.size()))
          << text << " in '" << line << "'";
    }
  }
  // The checks were not idle.
  EXPECT_GT(runs, 1000);
  EXPECT_GT(tails, 200);
  EXPECT_GT(rejected, 1000);
}

}  // namespace
}  // namespace jex
