#ifndef JEX_TEXT_REGEX_H_
#define JEX_TEXT_REGEX_H_

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace jex {

class OutStream;

// Byte code of a compiled expression.
enum RegexOp : uint8_t {
  OP_LITERAL = 1,
  OP_LINE_START = 2,
  OP_LINE_END = 3,
  OP_ANY_CHAR = 4,
  OP_IN_SET = 5,
  OP_NOT_IN_SET = 6,
  OP_ZERO_OR_MORE = 7,
  OP_ONE_OR_MORE = 8,
  OP_ZERO_OR_ONE = 9,
  OP_LETTER = 10,
  OP_DIGIT = 11,
  OP_LETTER_OR_DIGIT = 12,
  OP_WHITE_SPACE = 13,
  OP_SET_RANGE = 14,
  OP_END = 15,
};

constexpr int kCompiledPatternSize = 256;

// A compiled expression: the byte code, ending in OP_END and a zero byte.
// |valid| is false until a compilation succeeded; a pattern that failed to
// compile never matches anything.
struct CompiledPattern {
  uint8_t code[kCompiledPatternSize] = {};
  int length = 0;  // bytes in use
  bool valid = false;
};

// Compiles |text| into |pattern|. Echoes "pattern:%s\n" on |std_out| first;
// writes errors to standard error. Returns 0 on success, non-zero on an
// error (then |pattern| is not valid).
int compile_pattern(const char* text, CompiledPattern& pattern,
                    OutStream& std_out);

// 1 when |pattern| matches somewhere in the NUL-terminated |line|, else 0.
// When |match_start| is given and the line matches, it receives the start
// position of the first match. The verdicts and positions of
// match_line_backtracking, found by an automaton built as the lines need
// it (bounded in memory; patterns it cannot take are matched by
// backtracking). One automaton is kept per thread and pattern.
int match_line(const CompiledPattern& pattern, const char* line,
               int* match_start = nullptr);

// The standard match_line agrees with: backtracking over the byte code.
// The same verdicts as plain backtracking, in about (line length x pattern
// length) steps for the whole line, over all start positions (for lines of
// up to 5001 bytes; longer lines get the same verdicts, without that bound
// past their 5001st byte). When |match_start| is given and the line
// matches, it receives the start position of the first match.
int match_line_backtracking(const CompiledPattern& pattern, const char* line,
                            int* match_start = nullptr);

// One element of a compiled pattern as a set of bytes (or a line anchor)
// and how often it may be taken.
struct PatternStep {
  enum Kind : uint8_t { kBytes, kLineStart, kLineEnd };
  enum Repeat : uint8_t {
    kOnce,
    kAnyNumber,
    // Taken whenever the next byte is one of |bytes|, and never given back.
    kTakenWhenItMatches,
  };
  Kind kind = kBytes;
  Repeat repeat = kOnce;
  std::bitset<256> bytes;  // never holds the zero byte
};

// Fills |steps| with the elements of |pattern| in order, a one-or-more
// repetition as one element followed by any number of it. A line matches
// from a start position when the steps can be walked to their end: a
// kLineStart step only at position 0, a kLineEnd step only before the end
// of the line or a line feed. Returns false (the steps are then
// meaningless) for a pattern that is not valid or holds byte code the
// compiler never writes.
bool decode_steps(const CompiledPattern& pattern,
                  std::vector<PatternStep>* steps);

// As match_line, for the first match that starts at |from| or later: 1
// when there is one, with its start in |start| and the position after its
// last byte in |end| (equal to |start| for a match of no bytes).
int match_line_from(const CompiledPattern& pattern, const char* line, int from,
                    int* start, int* end);

// The longest run of literal bytes that every match of a valid |pattern|
// holds in a row (literals outside any repetition, with nothing between
// them), or "" when there is none. A line without that text cannot match,
// so a search may pass over such lines.
std::string required_text(const CompiledPattern& pattern);

}  // namespace jex

#endif  // JEX_TEXT_REGEX_H_
