#include "text/regex.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/shelf.h"
#include "console/console.h"
#include "platform/out_stream.h"
#include "text/pattern_dfa.h"

namespace jex {

namespace {

// Writes one pattern error line on standard error.
void report_pattern_error(const char* message, const char* text) {
  console_clear_progress();
  std::fprintf(stderr, "grep: %s, pattern is\"%s\"\n", message, text);
  std::fflush(stderr);
}

// Writes |message| on standard error as it is.
void report_internal_error(const char* message) {
  console_clear_progress();
  std::fputs(message, stderr);
  std::fflush(stderr);
}

bool is_repetition(uint8_t op) {
  return op == OP_ZERO_OR_MORE || op == OP_ONE_OR_MORE || op == OP_ZERO_OR_ONE;
}

// Turns the expression text into byte code. Every method that can fail
// reports its own error and returns false; the first failure ends the run.
class Compiler {
 public:
  Compiler(const char* text, CompiledPattern& pattern)
      : text_(text), pattern_(pattern) {}

  bool compile() {
    int last = -1;  // where the last element began; -1 before the first
    int i = 0;
    while (text_[i] != '\0') {
      const char c = text_[i];
      if (c == '*' || c == '+' || c == '-') {
        if (!add_repetition(c, last)) return false;
        ++i;
        continue;
      }
      const int start = out_;
      if (!compile_element(&i)) return false;
      last = start;
    }
    return emit_byte(OP_END) && emit_byte(0);
  }

  int length() const { return out_; }

 private:
  // Appends |byte|; fails once all of the code buffer is in use.
  bool emit_byte(uint8_t byte) {
    if (out_ >= kCompiledPatternSize) {
      report_internal_error("Pattern too complex\n");
      return false;
    }
    pattern_.code[out_++] = byte;
    return true;
  }

  bool emit_pair(uint8_t op, uint8_t byte) {
    return emit_byte(op) && emit_byte(byte);
  }

  bool error(const char* message) {
    report_pattern_error(message, text_);
    return false;
  }

  int class_error(const char* message) {
    report_pattern_error(message, text_);
    return -1;
  }

  // Wraps the element that begins at |last| in a repetition |c|.
  bool add_repetition(char c, int last) {
    if (last < 0 || pattern_.code[last] == OP_LINE_START ||
        pattern_.code[last] == OP_LINE_END ||
        is_repetition(pattern_.code[last])) {
      return error("Illegal occurrance op.");
    }
    if (!emit_byte(0)) return false;  // room for the element to move up
    uint8_t* element = pattern_.code + last;
    std::memmove(element + 1, element, out_ - 1 - last);
    *element = c == '*'   ? OP_ZERO_OR_MORE
               : c == '+' ? OP_ONE_OR_MORE
                          : OP_ZERO_OR_ONE;
    return emit_byte(OP_END);
  }

  // Compiles the element at |*i| (not a repetition) and moves |*i| past it.
  bool compile_element(int* i) {
    const char c = text_[*i];
    const char next = text_[*i + 1];
    switch (c) {
      case '^':
        ++*i;
        return emit_byte(OP_LINE_START);
      case '$':
        ++*i;
        return emit_byte(OP_LINE_END);
      case '.':
        ++*i;
        return emit_byte(OP_ANY_CHAR);
      case '[':
        *i = compile_class(*i + 1);
        return *i >= 0;
      case ':':
        *i += 2;
        return compile_type(next);
      case '\\':
        if (next == '\0') {
          ++*i;
          return emit_pair(OP_LITERAL, '\\');
        }
        *i += 2;
        return emit_pair(OP_LITERAL, static_cast<uint8_t>(next));
      default:
        ++*i;
        return emit_pair(OP_LITERAL, static_cast<uint8_t>(c));
    }
  }

  // The character after a colon names a kind of byte.
  bool compile_type(char type) {
    switch (type) {
      case '\0':
        return error("No : type");
      case 'a':
      case 'A':
        return emit_byte(OP_LETTER);
      case 'd':
      case 'D':
        return emit_byte(OP_DIGIT);
      case 'n':
      case 'N':
        return emit_byte(OP_LETTER_OR_DIGIT);
      case ' ':
        return emit_byte(OP_WHITE_SPACE);
      default:
        return error("Unknown : type");
    }
  }

  // Compiles the class whose text begins at |i| (after the "["). Returns
  // the position after the closing "]", or -1 on an error.
  int compile_class(int i) {
    uint8_t op = OP_IN_SET;
    if (text_[i] == '^') {
      op = OP_NOT_IN_SET;
      ++i;
    }
    if (!emit_byte(op)) return -1;
    const int count_at = out_;
    if (!emit_byte(0)) return -1;
    while (text_[i] != ']' && text_[i] != '\0') {
      const char c = text_[i];
      const char next = text_[i + 1];
      const bool has_members = out_ > count_at + 1;
      if (c == '\\') {
        if (next == '\0') return class_error("Class terminates badly");
        if (!emit_byte(static_cast<uint8_t>(next))) return -1;
        i += 2;
      } else if (c == '-' && has_members && next != ']' && next != '\0') {
        // The member just stored becomes the low end of a range.
        const uint8_t low = pattern_.code[out_ - 1];
        pattern_.code[out_ - 1] = OP_SET_RANGE;
        if (!emit_pair(low, static_cast<uint8_t>(next))) return -1;
        i += 2;
      } else {
        if (!emit_byte(static_cast<uint8_t>(c))) return -1;
        ++i;
      }
    }
    if (text_[i] == '\0') return class_error("Unterminated class");
    const int count = out_ - count_at;  // member bytes plus the count itself
    if (count >= 256) return class_error("Class too large");
    if (count == 1) return class_error("Empty class");
    pattern_.code[count_at] = static_cast<uint8_t>(count);
    return i + 1;
  }

  const char* text_;
  CompiledPattern& pattern_;
  int out_ = 0;  // next free byte of the code
};

}  // namespace

int compile_pattern(const char* text, CompiledPattern& pattern,
                    OutStream& std_out) {
  std_out.printf("pattern:%s\n", text);
  // The error lines go to standard error; let the echo come out first.
  std_out.flush();
  pattern = CompiledPattern();
  Compiler compiler(text, pattern);
  if (!compiler.compile()) return 1;
  pattern.length = compiler.length();
  pattern.valid = true;
  return 0;
}

namespace {

// Positions run from the first byte of a line to its terminating zero byte;
// the lines searched hold at most 5001 bytes.
constexpr int kMemoRows = 5002;
constexpr int kMemoWords = kCompiledPatternSize / 64;

// Working memory of the matcher, made once and used again line after line,
// so that matching a line allocates nothing; one line at a time uses it.
struct MatchScratch {
  // Bit (pos, place) set: matching the pattern from |place| to its end at
  // |pos| is known to fail on the current line. Such a failure depends only
  // on the line, the position and the place, never on the path that led
  // there, so a verdict once reached can be reused.
  uint64_t failed[kMemoRows][kMemoWords];
  int dirty_rows = 0;  // rows that may still hold bits of an earlier line
  // Per repetition, the last run of element matches measured on the line
  // |line_id|: the element matches at every position in [from, end) and not
  // at end; and the rest of the pattern behind the repetition is known to
  // fail at every position in [rest_failed_from, end].
  struct Run {
    uint32_t line_id;
    int from;
    int end;
    int rest_failed_from;
  } runs[kCompiledPatternSize];
  uint32_t line_id = 0;

  void begin_line() {
    std::memset(failed, 0, sizeof(failed[0]) * dirty_rows);
    dirty_rows = 0;
    if (++line_id == 0) {  // wrapped: forget every run
      std::memset(runs, 0, sizeof(runs));
      line_id = 1;
    }
  }
};

// Scratches of the matchers, one for each line matched at the same time.
Shelf<MatchScratch>& scratch_shelf() {
  static auto* shelf = new Shelf<MatchScratch>;  // lives as long as threads
  return *shelf;
}

bool is_letter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

bool is_white_space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

uint8_t code_at(const uint8_t* code, int place) {
  return place < kCompiledPatternSize ? code[place] : 0;
}

// Members are tried in their stored order; a range needs both its ends
// inside the class.
bool class_contains(const uint8_t* code, int place, uint8_t c) {
  int end = place + 1 + code_at(code, place + 1);
  if (end > kCompiledPatternSize) end = kCompiledPatternSize;
  for (int i = place + 2; i < end;) {
    if (code[i] == OP_SET_RANGE && i + 2 < end) {
      if (code[i + 1] <= c && c <= code[i + 2]) return true;
      i += 3;
    } else {
      if (code[i] == c) return true;
      ++i;
    }
  }
  return false;
}

// The element at |place| consumes the byte |c|. The end of the line (a
// zero byte) is no byte of any kind.
bool element_accepts(const uint8_t* code, int place, uint8_t c) {
  if (c == '\0') return false;
  switch (code_at(code, place)) {
    case OP_LITERAL:
      return c == code_at(code, place + 1);
    case OP_ANY_CHAR:
      return true;
    case OP_IN_SET:
      return class_contains(code, place, c);
    case OP_NOT_IN_SET:
      return !class_contains(code, place, c);
    case OP_LETTER:
      return is_letter(c);
    case OP_DIGIT:
      return is_digit(c);
    case OP_LETTER_OR_DIGIT:
      return is_letter(c) || is_digit(c);
    case OP_WHITE_SPACE:
      return is_white_space(c);
    default:
      return false;
  }
}

int element_length_at(const uint8_t* code, int place) {
  switch (code_at(code, place)) {
    case OP_LITERAL:
      return 2;
    case OP_IN_SET:
    case OP_NOT_IN_SET:
      return code_at(code, place + 1) > 0 ? 1 + code_at(code, place + 1) : 2;
    default:
      return 1;
  }
}

// Backtracking interpreter of the byte code over one line. Every failure
// is remembered, so each (position, place) pair is worked out at most once
// per line, and the verdicts stay those of plain backtracking.
class Matcher {
 public:
  Matcher(const uint8_t* code, const uint8_t* line, MatchScratch& scratch)
      : code_(code), line_(line), s_(scratch) {
    s_.begin_line();
  }

  // Matches the pattern from |place| up to its end at |pos|. Returns the
  // position after the matched text, or -1.
  int match_at(int pos, int place) {
    if (known_failed(pos, place)) return -1;
    const int result = run(pos, place);
    if (result < 0) mark_failed(pos, place);
    return result;
  }

  // As match_at, for a start position that is tried only once.
  int match_start(int pos) { return run(pos, 0); }

 private:
  uint8_t at(int place) const { return code_at(code_, place); }

  int run(int pos, int place) {
    while (place < kCompiledPatternSize) {
      const uint8_t op = code_[place];
      switch (op) {
        case OP_END:
          return pos;
        case OP_LINE_START:
          if (pos != 0) return -1;
          ++place;
          break;
        case OP_LINE_END:
          if (line_[pos] != '\0' && line_[pos] != '\n') return -1;
          ++place;
          break;
        case OP_ZERO_OR_MORE:
        case OP_ONE_OR_MORE:
          return repeat(pos, place);
        case OP_ZERO_OR_ONE:
          // Taken when it matches, and never given back.
          if (element_matches(pos, place + 1)) ++pos;
          place = rest_of(place);
          break;
        case OP_LITERAL:
        case OP_ANY_CHAR:
        case OP_IN_SET:
        case OP_NOT_IN_SET:
        case OP_LETTER:
        case OP_DIGIT:
        case OP_LETTER_OR_DIGIT:
        case OP_WHITE_SPACE:
          if (!element_matches(pos, place)) return -1;
          ++pos;
          place += element_length(place);
          break;
        default:
          std::fprintf(stderr, "Bad op code %d\n", op);
          report_internal_error("Cannot happen -- match\n");
          ++place;
          break;
      }
    }
    return -1;  // ran off the code without an end
  }

  // A star or plus repetition at |place|: as many elements as possible,
  // then one fewer at a time until the rest of the pattern matches.
  int repeat(int pos, int place) {
    if (known_failed(pos, place)) return -1;
    int low = pos;  // the last position the back-off may reach
    if (code_[place] == OP_ONE_OR_MORE) {
      if (!element_matches(pos, place + 1)) {
        mark_failed(pos, place);
        return -1;
      }
      low = pos + 1;
    }
    const int end = greedy_end(low, place);
    MatchScratch::Run& run = s_.runs[place];
    // The positions of the run where the rest is known to fail are not
    // tried again: each position of a run is tried once per repetition,
    // however many starts lead into the run.
    int q = end < run.rest_failed_from ? end : run.rest_failed_from - 1;
    const int rest = rest_of(place);
    // A rest that opens with a plain byte can only match where that byte
    // stands: the other positions are passed over without a call.
    const bool literal_rest = at(rest) == OP_LITERAL;
    const uint8_t first = at(rest + 1);
    for (; q >= low; --q) {
      if (literal_rest && line_[q] != first) continue;
      const int result = match_at(q, rest);
      if (result >= 0) return result;
    }
    // The rest has failed from |low| to |end|; the run is still this
    // repetition's (the rest lies behind it and measures runs of its own).
    if (low < run.rest_failed_from) run.rest_failed_from = low;
    mark_run_failed(pos, end, place);
    return -1;
  }

  // Where the run of element matches of the repetition at |place| that
  // starts at |pos| ends.
  int greedy_end(int pos, int place) {
    MatchScratch::Run& run = s_.runs[place];
    const bool current = run.line_id == s_.line_id;
    if (current && pos >= run.from && pos <= run.end) return run.end;
    int q = pos;
    while (element_matches(q, place + 1)) {
      ++q;
      if (current && q == run.from) {
        // The known run is extended to the front: what is known of its
        // end stays true.
        run.from = pos;
        return run.end;
      }
    }
    run = {s_.line_id, pos, q, q + 1};
    return q;
  }

  // The element at |place| consumes the byte at |pos|.
  bool element_matches(int pos, int place) const {
    return element_accepts(code_, place, line_[pos]);
  }

  int element_length(int place) const {
    return element_length_at(code_, place);
  }

  // The place behind the element of the repetition at |place| and its end
  // marker. Measured from the element itself: a class count or a member may
  // hold the end marker's value.
  int rest_of(int place) const {
    const int after = place + 1 + element_length(place + 1);
    return at(after) == OP_END ? after + 1 : after;
  }

  bool known_failed(int pos, int place) const {
    return pos < kMemoRows &&
           (s_.failed[pos][place / 64] >> (place % 64) & 1) != 0;
  }

  void mark_failed(int pos, int place) {
    if (pos >= kMemoRows) return;
    s_.failed[pos][place / 64] |= uint64_t{1} << (place % 64);
    if (pos >= s_.dirty_rows) s_.dirty_rows = pos + 1;
  }

  // The repetition at |place| failed at |from|, whose run ends at |to|: it
  // fails from every position of the run. A position already marked has
  // the rest of the run marked too.
  void mark_run_failed(int from, int to, int place) {
    for (int q = from; q <= to && !known_failed(q, place); ++q) {
      mark_failed(q, place);
    }
  }

  const uint8_t* code_;
  const uint8_t* line_;
  MatchScratch& s_;
};

}  // namespace

int match_line_backtracking(const CompiledPattern& pattern, const char* line,
                            int* match_start) {
  int start = 0, end = 0;
  if (match_line_from(pattern, line, 0, &start, &end) == 0) return 0;
  if (match_start != nullptr) *match_start = start;
  return 1;
}

int match_line_from(const CompiledPattern& pattern, const char* line, int from,
                    int* start, int* end) {
  if (!pattern.valid || line[0] == '\0') return 0;
  const int length = static_cast<int>(std::strlen(line));
  Shelf<MatchScratch>::Taken scratch(scratch_shelf());
  Matcher matcher(pattern.code, reinterpret_cast<const uint8_t*>(line),
                  *scratch);
  // A pattern that opens with a plain byte can only start where that byte
  // stands.
  const bool leading_literal = pattern.code[0] == OP_LITERAL;
  for (int pos = from < 0 ? 0 : from; pos < length; ++pos) {
    if (leading_literal) {
      const void* hit = std::memchr(line + pos, pattern.code[1], length - pos);
      if (hit == nullptr) break;
      pos = static_cast<int>(static_cast<const char*>(hit) - line);
    }
    const int after = matcher.match_start(pos);
    if (after >= 0) {
      *start = pos;
      *end = after;
      return 1;
    }
  }
  return 0;
}

namespace {

// An automaton of the pattern it last matched, kept for the next match.
struct Cached {
  CompiledPattern pattern;
  bool usable = false;
  PatternDfa dfa;
};

Shelf<Cached>& cached_shelf() {
  static auto* shelf = new Shelf<Cached>;  // lives as long as threads
  return *shelf;
}

}  // namespace

int match_line(const CompiledPattern& pattern, const char* line,
               int* match_start) {
  if (!pattern.valid) return 0;
  Shelf<Cached>::Taken cached(cached_shelf());
  if (!cached->pattern.valid || std::memcmp(cached->pattern.code, pattern.code,
                                            sizeof pattern.code) != 0) {
    cached->pattern = pattern;
    cached->usable = cached->dfa.reset(pattern, false);
  }
  if (!cached->usable)
    return match_line_backtracking(pattern, line, match_start);
  const int length = static_cast<int>(std::strlen(line));
  if (!cached->dfa.matches(line, length)) return 0;
  if (match_start != nullptr) {
    *match_start = cached->dfa.leftmost_start(line, length);
  }
  return 1;
}

namespace {

bool is_byte_element(uint8_t op) {
  return op == OP_LITERAL || (op >= OP_ANY_CHAR && op <= OP_NOT_IN_SET) ||
         (op >= OP_LETTER && op <= OP_WHITE_SPACE);
}

// The bytes the element at |place| consumes.
void fill_bytes(const uint8_t* code, int place, PatternStep* step) {
  for (int c = 1; c < 256; ++c) {
    step->bytes[c] = element_accepts(code, place, static_cast<uint8_t>(c));
  }
}

}  // namespace

bool decode_steps(const CompiledPattern& pattern,
                  std::vector<PatternStep>* steps) {
  steps->clear();
  if (!pattern.valid) return false;
  const uint8_t* code = pattern.code;
  int place = 0;
  while (place < kCompiledPatternSize) {
    const uint8_t op = code[place];
    PatternStep step;
    if (op == OP_END) return true;
    if (op == OP_LINE_START || op == OP_LINE_END) {
      step.kind =
          op == OP_LINE_START ? PatternStep::kLineStart : PatternStep::kLineEnd;
      ++place;
    } else if (is_byte_element(op)) {
      fill_bytes(code, place, &step);
      place += element_length_at(code, place);
    } else if (is_repetition(op)) {
      const int element = place + 1;
      if (!is_byte_element(code_at(code, element))) return false;
      fill_bytes(code, element, &step);
      const int after = element + element_length_at(code, element);
      place = code_at(code, after) == OP_END ? after + 1 : after;
      if (op == OP_ONE_OR_MORE) {
        steps->push_back(step);  // one, then any number more
        step.repeat = PatternStep::kAnyNumber;
      } else {
        step.repeat = op == OP_ZERO_OR_MORE ? PatternStep::kAnyNumber
                                            : PatternStep::kTakenWhenItMatches;
      }
    } else {
      return false;  // the matcher reports such codes; leave them to it
    }
    steps->push_back(step);
  }
  return false;
}

std::string required_text(const CompiledPattern& pattern) {
  if (!pattern.valid) return "";
  std::string best, run;
  const int n = pattern.length;
  for (int i = 0; i < n && pattern.code[i] != OP_END;) {
    const uint8_t op = pattern.code[i];
    if (op == OP_LITERAL && i + 1 < n) {
      run += static_cast<char>(pattern.code[i + 1]);
      if (run.size() > best.size()) best = run;
      i += 2;
      continue;
    }
    run.clear();
    if (op == OP_IN_SET || op == OP_NOT_IN_SET) {
      if (i + 1 >= n) break;
      i += 1 + pattern.code[i + 1];
    } else if (op == OP_ZERO_OR_MORE || op == OP_ONE_OR_MORE ||
               op == OP_ZERO_OR_ONE) {
      // Past the repeated element and the OP_END behind it.
      int j = i + 1;
      if (j >= n) break;
      if (pattern.code[j] == OP_LITERAL) {
        j += 2;
      } else if (pattern.code[j] == OP_IN_SET ||
                 pattern.code[j] == OP_NOT_IN_SET) {
        if (j + 1 >= n) break;
        j += 1 + pattern.code[j + 1];
      } else {
        j += 1;
      }
      i = j + 1;
    } else {
      i += 1;
    }
  }
  // A zero byte would end the text early; such a run is no help.
  return best.find('\0') == std::string::npos ? best : "";
}

}  // namespace jex
