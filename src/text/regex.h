#ifndef JEX_TEXT_REGEX_H_
#define JEX_TEXT_REGEX_H_

#include <cstdint>
#include <string>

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
// The same verdicts as plain backtracking, in about (line length x pattern
// length) steps for the whole line, over all start positions (for lines of
// up to 5001 bytes; longer lines get the same verdicts, without that bound
// past their 5001st byte). When |match_start| is given and the line
// matches, it receives the start position of the first match.
int match_line(const CompiledPattern& pattern, const char* line,
               int* match_start = nullptr);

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
