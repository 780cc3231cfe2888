/*
 * Pins the pattern compiler and the line matcher by their visible results: the byte code, the
 * echo, the text on standard error, verdicts and match positions. Most tests walk a table of
 * cases, compile each pattern afresh and hand the result to the matcher. The byte code is also
 * read directly by a small recursive matcher kept here, and the two must agree on randomly built
 * patterns and lines. Further tests feed long lines to nested repetitions and check the literal
 * text that a pattern requires. Expectations about errors depend on standard error being
 * redirected around the call that writes them.
 */
#include "text/regex.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/out_stream.h"

namespace jex {
namespace {

// Collects what is written to standard error (file descriptor 2) between
// construction and finish().
class StderrCapture {
 public:
  StderrCapture() {
    // Text still buffered from before the capture has to go to the real standard error, or it
    // would end up in the temporary file.
    std::fflush(stderr);
    file_ = std::tmpfile();
    // This duplicate is the only handle left on the real standard error once dup2 has replaced
    // descriptor 2, so it must be taken first.
    saved_ = dup(2);
    dup2(fileno(file_), 2);
  }
  // Puts standard error back when a test leaves early; after an explicit finish() the null |file_|
  // keeps the work from being done twice.
  ~StderrCapture() {
    if (file_ != nullptr) finish();
  }

  // Ends the capture and returns the text. It may run once per object, since it closes both the
  // saved descriptor and the temporary file.
  std::string finish() {
    // Buffered text must be flushed while descriptor 2 still leads to the temporary file; after
    // the next line it would go to the real standard error.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    // Descriptor 2 shared its file offset with |file_|, so the offset now stands behind the
    // captured text and reading has to go back to the start.
    std::rewind(file_);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file_)) > 0) {
      text.append(buffer, got);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  // Non-null exactly while a capture is running.
  FILE* file_ = nullptr;
  int saved_ = -1;
};

// Compiles |text|; the echo goes to |echo| when given.
int compile(const char* text, CompiledPattern& pattern,
            std::string* echo = nullptr) {
  std::string sink;
  int result;
  {
    // The inner block ends the stream's life before |sink| is copied to |echo|, so the copy is
    // taken once the stream has nothing more to write.
    OutStream out(&sink);
    result = compile_pattern(text, pattern, out);
  }
  if (echo != nullptr) *echo = sink;
  return result;
}

// Widened to int so that the bytes compare directly with expected lists that mix op numbers and
// characters. The closing zero byte is counted in |length| and so included.
std::vector<int> code_of(const CompiledPattern& pattern) {
  return std::vector<int>(pattern.code, pattern.code + pattern.length);
}

// A repetition op stands before its element, whose code closes with its own 15: "b*" gives 7, 1,
// 'b', 15. A class is an op, a count byte and its members, and the count includes itself: "[0-9]"
// gives 5, 4, 14, '0', '9', where 4 covers the count, the range marker and both bounds.
TEST(CompilePattern, ByteCode) {
  static const struct {
    const char* pattern;
    std::vector<int> code;
  } cases[] = {
      {"", {15, 0}},
      {"^ab*[0-9]", {2, 1, 'a', 7, 1, 'b', 15, 5, 4, 14, '0', '9', 15, 0}},
      // A minus outside a class makes the element before it optional.
      {"a-b", {9, 1, 'a', 15, 1, 'b', 15, 0}},
      {"a\\-b", {1, 'a', 1, '-', 1, 'b', 15, 0}},
      {"[-az]", {5, 4, '-', 'a', 'z', 15, 0}},
      {"[az-]", {5, 4, 'a', 'z', '-', 15, 0}},
      {"[\\]abc]", {5, 5, ']', 'a', 'b', 'c', 15, 0}},
      // The second minus turns the high end of the first range into a marker.
      {"[a-c-e]", {5, 6, 14, 'a', 14, 'c', 'e', 15, 0}},
      {"[^a-z]+", {8, 6, 4, 14, 'a', 'z', 15, 15, 0}},
      {"[^^]", {6, 2, '^', 15, 0}},
      {"[a^]", {5, 3, 'a', '^', 15, 0}},
      {"[\\-a-]", {5, 4, '-', 'a', '-', 15, 0}},
      {"[\\\\]", {5, 2, '\\', 15, 0}},
      {":A:a:d:D:n:N: ", {10, 10, 11, 11, 12, 12, 13, 15, 0}},
      {":a*", {7, 10, 15, 15, 0}},
      {"\\**", {7, 1, '*', 15, 15, 0}},
      {".-", {9, 4, 15, 15, 0}},
      {"a^b$", {1, 'a', 2, 1, 'b', 3, 15, 0}},
      {"a\\", {1, 'a', 1, '\\', 15, 0}},
      {"\\:\\[\\.\\$", {1, ':', 1, '[', 1, '.', 1, '$', 15, 0}},
      {"x[ab]*y", {1, 'x', 7, 5, 3, 'a', 'b', 15, 1, 'y', 15, 0}},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    std::string echo;
    EXPECT_EQ(0, compile(c.pattern, pattern, &echo)) << c.pattern;
    EXPECT_TRUE(pattern.valid) << c.pattern;
    // Comparing whole vectors checks |length| as well as the bytes.
    EXPECT_EQ(c.code, code_of(pattern)) << c.pattern;
    EXPECT_EQ(std::string("pattern:") + c.pattern + "\n", echo) << c.pattern;
  }
}

TEST(CompilePattern, LongestPatternFillsTheBuffer) {
  // 127 literals take 254 bytes; the end marker and the zero byte make 256.
  CompiledPattern pattern;
  const std::string text(127, 'a');
  ASSERT_EQ(0, compile(text.c_str(), pattern));
  EXPECT_EQ(kCompiledPatternSize, pattern.length);
  // The literals fill places 0 to 253, so the end marker is at 254 and the zero byte at 255, the
  // last place there is.
  EXPECT_EQ(OP_END, pattern.code[254]);
  EXPECT_EQ(1, match_line(pattern, (text + "b").c_str()));
}

TEST(CompilePattern, ErrorsAreReportedOnStandardError) {
  // 128 literals need 256 bytes, which leaves no room for the two closing bytes.
  const std::string too_many(128, 'a');
  // 254 bytes of literals, the repetition op, the end marker of its element and the two closing
  // bytes come to 258.
  const std::string star_too_many = std::string(127, 'a') + "*";
  std::string big_class = "[";
  // Starts at 1 because the pattern is passed as a NUL-terminated string. Byte 1 also comes first
  // in the class, so the '^' further on is an ordinary member and does not negate it.
  for (int c = 1; c < 256; ++c) {
    // These three have a meaning inside a class and are added in escaped form below.
    if (c != ']' && c != '\\' && c != '-') big_class += static_cast<char>(c);
  }
  big_class += "\\]\\\\\\-]";  // 255 members in all
  static const struct {
    std::string pattern;
    const char* message;  // nullptr: the complexity error alone
  } cases[] = {
      {"*a", "Illegal occurrance op."},
      {"+", "Illegal occurrance op."},
      {"-a", "Illegal occurrance op."},
      {"^*", "Illegal occurrance op."},
      {"a$+", "Illegal occurrance op."},
      {"a**", "Illegal occurrance op."},
      {"a*+", "Illegal occurrance op."},
      {"a-*", "Illegal occurrance op."},
      {":x", "Unknown : type"},
      {":\t", "Unknown : type"},
      {":", "No : type"},
      {"ab:", "No : type"},
      {"[a\\", "Class terminates badly"},
      {"[abc", "Unterminated class"},
      {"[", "Unterminated class"},
      {"[^", "Unterminated class"},
      {"[a-", "Unterminated class"},
      {"[]abc]", "Empty class"},
      {"[^]", "Empty class"},
      // The first error ends the compilation.
      {"*:x[", "Illegal occurrance op."},
      {too_many, nullptr},
      {star_too_many, nullptr},
      // A class too large for the code buffer runs out of room first.
      {big_class, nullptr},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    std::string echo;
    StderrCapture capture;
    const int result = compile(c.pattern.c_str(), pattern, &echo);
    // Finished before the first expectation, so that standard error is back in place whatever the
    // checks do.
    const std::string errors = capture.finish();
    EXPECT_NE(0, result) << c.pattern;
    EXPECT_FALSE(pattern.valid) << c.pattern;
    EXPECT_EQ("pattern:" + c.pattern + "\n", echo) << c.pattern;
    const std::string expected =
        c.message == nullptr ? std::string("Pattern too complex\n")
                             : std::string("grep: ") + c.message +
                                   ", pattern is\"" + c.pattern + "\"\n";
    EXPECT_EQ(expected, errors) << c.pattern;
    EXPECT_EQ(0, match_line(pattern, "anything")) << c.pattern;
  }
}

TEST(CompilePattern, ErrorEchoPrecedesTheErrorLine) {
  // The echo is flushed before the error reaches standard error, so a
  // terminal shows them in that order.
  std::string sink;
  // Unlike in compile(), this stream is still alive when |sink| is compared, so the echo can only
  // be there if compile_pattern itself pushed it out.
  OutStream out(&sink);
  CompiledPattern pattern;
  StderrCapture capture;
  compile_pattern("a**", pattern, out);
  const std::string errors = capture.finish();
  EXPECT_EQ("pattern:a**\n", sink);
  EXPECT_FALSE(errors.empty());
}

TEST(MatchLine, UncompiledPatternNeverMatches) {
  CompiledPattern pattern;
  EXPECT_EQ(0, match_line(pattern, "abc"));
}

// Only positions that hold a byte serve as starts, which is why "$" fails on "abc" while "x*$"
// matches "abx" from its last byte. Anchors take no byte: in "a$b" on "a\nb" the '$' accepts the
// line feed, but 'b' then meets that same line feed and fails. In "ab-b" on "ab" the optional 'b'
// takes the only one, and the last 'b' finds the end of the line.
TEST(MatchLine, Verdicts) {
  static const struct {
    const char* pattern;
    const char* line;
    int verdict;
  } cases[] = {
      {"", "x", 1},
      {"", "", 0},  // an empty line is never examined
      {"a-b", "xyzb", 1},
      {"a-b", "xyz", 0},
      {"a\\-b", "a-b", 1},
      {"a\\-b", "ab", 0},
      {"a\\-b", "b", 0},
      {"[-az]", "-", 1},
      {"[-az]", "b", 0},
      {"[az-]", "-", 1},
      {"[az-]", "m", 0},
      {"[a-z]", "m", 1},
      {"[a-z]", "M", 0},
      {"[a-]", "-", 1},
      {"[\\]abc]", "]", 1},
      {"[\\]abc]", "c", 1},
      {"[\\]abc]", "d", 0},
      {"[a-c-e]", "c", 1},
      {"[a-c-e]", "e", 1},
      {"[a-c-e]", "a", 0},
      {"[a-c-e]", "b", 0},
      {"[a-c-e]", "d", 0},
      {"[a-c-e]", "-", 0},
      {"[^^]", "^", 0},
      {"[^^]", "^x", 1},
      {"[a^]", "^", 1},
      {"\\**", "x", 1},
      {"x\\**y", "x**y", 1},
      {"x\\**y", "x*z", 0},
      {"a^b", "ab", 0},
      {"a^b", "a^b", 0},
      {"a$b", "ab", 0},
      {"a$b", "a$b", 0},
      {"a$b", "a\nb", 0},
      {":A", "1x", 1},
      {":a", "1X", 1},
      {":a", "123", 0},
      {":d:d", "a1b2", 0},
      {":d:d", "a12", 1},
      {":n", "_", 0},
      {":n", "Z", 1},
      {": ", "a\tb", 1},
      {": ", "a\rb", 1},
      {": ", "ab", 0},
      {"x\\", "x\\", 1},
      {"x\\", "x", 0},
      {"ab*c", "ac", 1},
      {"ab*c", "abc", 1},
      {"ab*c", "abbbc", 1},
      {"ab*c", "abd", 0},
      {"ab+c", "abc", 1},
      {"ab+c", "abbbc", 1},
      {"ab+c", "ac", 0},
      {"a+ab", "aaab", 1},
      {"[ab]*b", "aab", 1},
      {"a.*z", "xaqqz", 1},
      {"a.*z", "az", 1},
      {"a.*z", "za", 0},
      {"a.", "a", 0},
      // The optional element keeps what it took.
      {"ab-b", "ab", 0},
      {"ab-b", "abb", 1},
      {"a-ab", "ab", 0},
      {"a-ab", "aab", 1},
      {"x[^y]", "ax", 0},
      {"x[^y]", "xz", 1},
      {"x[^y]", "xy", 0},
      {"^a", "ab", 1},
      {"^a", "ba", 0},
      {"a$", "ba", 1},
      {"a$", "ab", 0},
      {"a$", "xa\nb", 1},  // a line feed ends the line too
      {"$", "abc", 0},
      {"$", "", 0},
      {"^$", "", 0},
      {"^$", "\n", 1},
      {"x*$", "abx", 1},
      {"x*$", "x", 1},
      {"x*$", "abc", 0},
      // A zero byte ends the line.
      {"c", "ab\0cd", 0},
      {"b$", "ab\0cd", 1},
      // Bytes from 128 up compare unsigned and are of no kind.
      {"[\xe0-\xef]", "x\xe5", 1},
      {"[\xe0-\xef]", "\x80\xf0", 0},
      {"[a-\xe0]", "\x90", 1},
      {"[^a]", "\xe9", 1},
      {"\xe9+", "\xe9\xe9", 1},
      {".", "\xff", 1},
      {":a", "\xe9", 0},
      {":n", "\xc1\xd2", 0},
      {": ", "\xa0", 0},
      {":d", "\xb2", 0},
      // Fourteen members give a count byte equal to the end marker; the
      // pattern behind the repeated class must still be found.
      {"[abcdefghijklmn]*x", "abcx", 1},
      {"[abcdefghijklmn]*x", "zz", 0},
      {"[abcdefghijklmn]+z", "nnz", 1},
      {"[abcdefghijklmn]+z", "z", 0},
      {"[abcdefghijklmn]-z", "z", 1},
      {"q[abcdefghijklmn]-z", "qaz", 1},
      {"q[abcdefghijklmn]-z", "qoz", 0},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    ASSERT_EQ(0, compile(c.pattern, pattern)) << c.pattern;
    EXPECT_EQ(c.verdict, match_line(pattern, c.line))
        << "pattern '" << c.pattern << "' line '" << c.line << "'";
  }
}

// The leftmost start wins even when its match is empty: "a*" on "xa" reports 0, not the 'a' at 1.
TEST(MatchLine, ReportsWhereTheFirstMatchStarts) {
  static const struct {
    const char* pattern;
    const char* line;
    int start;
  } cases[] = {
      {"", "q", 0},         {"b+c", "abbbc", 1}, {"xa", "axxa", 2},
      {"c$", "abcc", 3},    {"a*b", "xxab", 2},  {"a*", "xa", 0},
      {"[ab]-c", "xbc", 1},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    ASSERT_EQ(0, compile(c.pattern, pattern)) << c.pattern;
    int start = -1;
    EXPECT_EQ(1, match_line(pattern, c.line, &start)) << c.pattern;
    EXPECT_EQ(c.start, start) << c.pattern << " on " << c.line;
  }
}

// Where each match starts and ends, from a given start on: the extent is
// what the verdict's own backtracking took.
TEST(MatchLine, ReportsTheExtentOfTheFirstMatchFromAStart) {
  // "x-y" on "ay xy" would match the 'y' at 1 if the search began at 0. From 2, the blank fails,
  // then 'x' at 3 and 'y' at 4 match, giving start 3 and end 5.
  static const struct {
    const char* pattern;
    const char* line;
    int from;
    int found, start, end;
  } cases[] = {
      {"b+c", "abbbc", 0, 1, 1, 5},
      {"b+c", "abbbc", 2, 1, 2, 5},
      {"a*", "xa", 0, 1, 0, 0},  // a match of no bytes
      {"a*", "xa", 1, 1, 1, 2},
      {"^x", "xx", 1, 0, 0, 0},  // the line starts at 0, not at |from|
      {"c$", "abcc", 0, 1, 3, 4},
      {"a.c", "abcabc", 1, 1, 3, 6},
      {"a.c", "abcabc", 4, 0, 0, 0},
      {"x-y", "ay xy", 2, 1, 3, 5},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    ASSERT_EQ(0, compile(c.pattern, pattern)) << c.pattern;
    int start = 0, end = 0;
    EXPECT_EQ(c.found, match_line_from(pattern, c.line, c.from, &start, &end))
        << c.pattern << " on " << c.line << " from " << c.from;
    // The positions have a meaning only when a match was found.
    if (c.found == 0) continue;
    EXPECT_EQ(c.start, start) << c.pattern << " on " << c.line;
    EXPECT_EQ(c.end, end) << c.pattern << " on " << c.line;
  }
}

TEST(MatchLine, UnknownOpCodeIsReportedAndSkipped) {
  CompiledPattern pattern;
  // Written by hand, as the compiler does not produce it. 14 is the range marker, which is an op
  // only inside a class; outside one it counts as unknown, like 0.
  const uint8_t code[] = {0, OP_LITERAL, 'a', 14, OP_END, 0};
  std::copy(code, code + sizeof(code), pattern.code);
  pattern.length = sizeof(code);
  // Without this the matcher would refuse the pattern before reading any op.
  pattern.valid = true;
  StderrCapture capture;
  const int verdict = match_line(pattern, "a");
  EXPECT_EQ(
      "Bad op code 0\nCannot happen -- match\n"
      "Bad op code 14\nCannot happen -- match\n",
      capture.finish());
  // Skipping an unknown op takes no byte of the line, so the 'a' between the two still matches at
  // position 0.
  EXPECT_EQ(1, verdict);
}

// Plain recursive backtracking over the byte code, written as directly as
// possible: the standard the memoizing matcher must agree with.
struct Reference {
  const uint8_t* code;
  // Unsigned, so that bytes from 128 up compare by value with the code and are valid arguments for
  // std::isalpha.
  const unsigned char* line;

  // |place| is the class op. The count byte behind it includes itself, so for 5, 4, 14, '0', '9'
  // at place 0 the members lie at 2 to 4 and |end| is 5.
  bool in_class(int place, unsigned char c) const {
    const int end = place + 1 + code[place + 1];
    for (int i = place + 2; i < end; ++i) {
      if (code[i] == OP_SET_RANGE) {
        if (code[i + 1] <= c && c <= code[i + 2]) return true;
        // Steps over both bounds; the loop's own increment steps over the marker.
        i += 2;
      } else if (code[i] == c) {
        return true;
      }
    }
    return false;
  }

  // The place behind the first end marker after |place|.
  int after_end(int place) const {
    while (code[place] != OP_END) ++place;
    return place + 1;
  }

  // Walks the code from |place| against the line from |pos| and returns the position after the
  // last byte taken, or -1. It calls itself both for a repeated element, which stops at the
  // element's own end marker, and for the rest of the pattern behind a repetition.
  int match_at(int pos, int place) const {
    for (;;) {
      const unsigned char c = line[pos];
      switch (code[place]) {
        case OP_END:
          return pos;
        case OP_LITERAL:
          // At the end of the line |c| is zero, which no compiled literal equals, so this also
          // stops the walk from passing the end.
          if (c != code[place + 1]) return -1;
          ++pos;
          place += 2;
          break;
        case OP_LINE_START:
          if (pos != 0) return -1;
          ++place;
          break;
        case OP_LINE_END:
          // Neither the zero byte nor the line feed is taken; the next element sees the same byte.
          if (c != 0 && c != '\n') return -1;
          ++place;
          break;
        case OP_ANY_CHAR:
          if (c == 0) return -1;
          ++pos;
          ++place;
          break;
        case OP_IN_SET:
        case OP_NOT_IN_SET:
          // One test serves both ops: membership must be true for OP_IN_SET and false for
          // OP_NOT_IN_SET. The zero byte is ruled out separately, since a negated class would
          // otherwise accept it.
          if (c == 0 || in_class(place, c) != (code[place] == OP_IN_SET)) {
            return -1;
          }
          ++pos;
          place += 1 + code[place + 1];
          break;
        case OP_LETTER:
          if (!std::isalpha(c) || c >= 128) return -1;
          ++pos;
          ++place;
          break;
        case OP_ZERO_OR_ONE: {
          const int got = match_at(pos, place + 1);
          // Whatever the element took is kept; the rest of the pattern is not retried without it.
          if (got >= 0) pos = got;
          place = after_end(place + 1);
          break;
        }
        case OP_ZERO_OR_MORE:
        case OP_ONE_OR_MORE: {
          // The lowest position the repetition may fall back to. For one-or-more it is moved
          // behind the first, compulsory element.
          int start = pos;
          if (code[place] == OP_ONE_OR_MORE) {
            const int got = match_at(pos, place + 1);
            if (got < 0) return -1;
            start = pos = got;
          }
          for (int got; line[pos] != 0 && (got = match_at(pos, place + 1)) >= 0;
               pos = got) {
          }
          const int rest = after_end(place + 1);
          // Gives back one byte at a time, which is right because a repeated element takes exactly
          // one byte. For "[ab]*b" on "aab" the loop above reaches 3; the rest fails there, then
          // matches the 'b' at 2 and returns 3.
          for (; pos >= start; --pos) {
            const int got = match_at(pos, rest);
            if (got >= 0) return got;
          }
          return -1;
        }
        default:
          // Reached by ops that the atoms of the random test do not compile to, such as digits or
          // white space. A new atom needs its case above.
          ADD_FAILURE() << "unexpected op code " << int{code[place]};
          return -1;
      }
    }
  }

  int match_line(int* start) const {
    // Stops before the zero byte, so an empty line has no start and even an empty pattern does not
    // match it.
    for (int pos = 0; line[pos] != 0; ++pos) {
      if (match_at(pos, 0) >= 0) {
        *start = pos;
        return 1;
      }
    }
    return 0;
  }
};

TEST(MatchLine, AgreesWithPlainBacktracking) {
  // An atom must not bring a byte 15 into the code, because after_end stops at the first one. The
  // largest count byte here is 4, from "[a-b]".
  static const char* const kAtoms[] = {"a",    "b",  "c",     ".",   "[ab]",
                                       "[^a]", ":a", "[a-b]", "\\.", "[^\n]"};
  static const char kLineBytes[] = "abc.\nab";
  // The fixed seed gives the same patterns and lines on each run, which the bounds on |matches| at
  // the end rely on.
  std::mt19937 random(12345);
  auto pick = [&random](int n) {
    // A plain remainder from 0 to n - 1, because the results of the standard distributions differ
    // between libraries.
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  int matches = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int atoms = 1 + pick(6);
    for (int i = 0; i < atoms; ++i) {
      // An anchor goes in front of an atom, so a repetition sign cannot follow it directly and the
      // pattern compiles. Six atoms of at most 8 bytes each, anchor and repetition included, stay
      // far below the buffer size.
      if (pick(12) == 0) text += pick(2) ? "^" : "$";
      text += kAtoms[pick(static_cast<int>(std::size(kAtoms)))];
      const int repeat = pick(6);
      if (repeat < 3) text += "*+-"[repeat];
    }
    CompiledPattern pattern;
    ASSERT_EQ(0, compile(text.c_str(), pattern)) << text;
    for (int j = 0; j < 6; ++j) {
      std::string line;
      const int length = pick(11);
      for (int k = 0; k < length; ++k) {
        // The subtraction leaves out the terminating zero byte of the array.
        line += kLineBytes[pick(static_cast<int>(sizeof(kLineBytes)) - 1)];
      }
      const Reference reference{
          pattern.code, reinterpret_cast<const unsigned char*>(line.c_str())};
      // Both starts begin at -1, so the comparison below also checks that match_line leaves its
      // argument alone when nothing matches.
      int expected_start = -1;
      int start = -1;
      const int expected = reference.match_line(&expected_start);
      ASSERT_EQ(expected, match_line(pattern, line.c_str(), &start))
          << "pattern '" << text << "' line '" << line << "'";
      ASSERT_EQ(expected_start, start)
          << "pattern '" << text << "' line '" << line << "'";
      matches += expected;
    }
  }
  // Both verdicts must be well represented for the comparison to mean much.
  EXPECT_GT(matches, 4000);
  // There are 4000 x 6 = 24000 comparisons, so this bound leaves more than 4000 lines without a
  // match.
  EXPECT_LT(matches, 20000);
}

// Letters spread over a line of 5000 bytes, a in every ninth place.
std::string mixed_line() {
  std::string line;
  // 7 and 9 share no factor, so any nine places in a row hold all nine characters, in the order
  // "ahfdb ecg"; 'a' falls where i is a multiple of 9.
  for (int i = 0; i < 5000; ++i) line += "abcdefgh "[(i * 7) % 9];
  return line;
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// No time is measured; the test only has to finish. Eight "a*" can divide up to 5000 bytes in
// about 10^25 ways, so trying them one by one would not end.
TEST(MatchLine, NestedRepetitionsOnLongLinesFinish) {
  // Static because the static table keeps pointers into the two strings made from it. Each ".*a"
  // compiles to 5 bytes, so forty of them, the last ".*z" and the closing bytes take 207 of the
  // 256.
  static const std::string many_a = repeated(".*a", 40);
  static const std::string many_a_then_z = many_a + ".*z";
  static const std::string many_a_then_b = many_a + ".*b";
  static const struct {
    const char* pattern;
    std::string line;
    int verdict;
    const char* short_match;  // a short line the pattern matches
  } cases[] = {
      {"a*a*a*a*a*a*a*a*b", std::string(5000, 'a'), 0, "ab"},
      {"a*a*a*a*a*a*a*a*b", std::string(5000, 'a') + "b", 1, "ab"},
      {"a+a+a+a+a+a+a+a+b", std::string(5001, 'a'), 0, "aaaaaaaab"},
      {".*.*.*.*.*.*.*.*x", std::string(5000, 'y'), 0, "x"},
      {"a-a-a-a-a*a*a*a*a*b", std::string(5000, 'a'), 0, "b"},
      {":a*[a-z]*.*:n*:a+b", std::string(4999, 'a') + "b", 1, "ab"},
      {"ba*a*a*a*a*a*a*c", "b" + std::string(5000, 'a'), 0, "bc"},
      // Many starts lead into each run of every repetition.
      {many_a_then_z.c_str(), mixed_line(), 0,
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaz"},
      {many_a_then_b.c_str(), mixed_line(), 1,
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"},
  };
  for (const auto& c : cases) {
    CompiledPattern pattern;
    ASSERT_EQ(0, compile(c.pattern, pattern)) << c.pattern;
    // The same pattern over several lines: what one line learned must not
    // leak into the next.
    for (int repeat = 0; repeat < 3; ++repeat) {
      // Long and short lines alternate on one pattern, so a failure remembered from the long line
      // would show up as a missed match on the short one.
      EXPECT_EQ(c.verdict, match_line(pattern, c.line.c_str())) << c.pattern;
      EXPECT_EQ(1, match_line(pattern, c.short_match)) << c.pattern;
    }
  }
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// A repeated or optional element breaks a run: "ab-cd" leaves "a" and "cd", and the longer one is
// expected. An escaped sign counts as a literal, as in "\*k*".
TEST(RequiredText, IsTheLongestRunOfLiteralsOutsideRepetitions) {
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"needle", "needle"}, {"a*bc", "bc"},    {"x+", ""},
      {"ab-cd", "cd"},      {"[xyz]q", "q"},   {"^AB.Z$", "AB"},
      {":d:a", ""},         {"", ""},          {"\\*k*", "*"},
      {"[]]", ""},          {"ab*cde", "cde"},
  };
  for (const Case& c : cases) {
    CompiledPattern pattern;
    std::string echo;
    OutStream out(&echo);
    // The result is not checked, because "[]]" is an empty class that fails to compile; it is
    // listed to show that such a pattern requires no text.
    compile_pattern(c.pattern, pattern, out);
    EXPECT_EQ(required_text(pattern), c.expected) << c.pattern;
  }
}

}  // namespace
}  // namespace jex
