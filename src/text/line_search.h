#ifndef JEX_TEXT_LINE_SEARCH_H_
#define JEX_TEXT_LINE_SEARCH_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/search_settings.h"
#include "platform/read_file.h"
#include "platform/sparse_read_file.h"
#include "text/ere_automaton.h"
#include "text/ere_program.h"
#include "text/held_pieces.h"
#include "text/line_reader.h"
#include "text/literal_set_scan.h"
#include "text/pattern_dfa.h"
#include "text/pattern_filter.h"
#include "text/phrases.h"
#include "text/regex.h"
#include "text/word_match.h"

namespace jex {

// What the text search looks for; fixed once prepared, then only read, by
// any number of threads.
struct SearchPlan {
  int regexp = 0;
  // Plain mode: the decoded phrases; expression mode: the text in
  // phrase_1 (upper-cased when case does not matter).
  std::string phrase_1;
  std::string phrase_2;
  int and_mode = 0;
  int or_mode = 0;
  CompiledPattern pattern;
  std::string required;  // text every match of the expression holds
  // The line modes of the run.
  LineModes modes;
  // --patterns-from: a line is a hit when any of the list is in it: the
  // phrases, or in expression mode the expressions of |list_patterns|
  // (whose texts are the phrases). phrase_1, phrase_2 and pattern are then
  // empty.
  bool listed = false;
  std::vector<std::string> list_phrases;
  std::vector<CompiledPattern> list_patterns;
  // Under --word in expression mode: the steps of |pattern|, or of each of
  // |list_patterns|.
  std::vector<std::vector<PatternStep>> steps;
  // --regex: the extended expression, which takes the place of |pattern|.
  std::shared_ptr<const EreProgram> ere;
  // --patterns-from with phrases: where any of them may be (see
  // phrase_list_filter), compared without case when |list_filter|'s
  // fold_case says so; null when the phrases alone decide. Exact when it
  // matches where a phrase starts and nowhere else.
  std::shared_ptr<const EreProgram> list_filter;
  bool list_filter_exact = false;
};

// Receives the lines of one file's search.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Whether lines without a hit must be handed on too.
  virtual bool wants_misses() const = 0;
  // Whether hit lines must come with where their shown part starts; a
  // sink that only counts them does without, which saves finding it.
  virtual bool wants_places() const { return true; }
  // One line (NUL-terminated, |length| bytes; the sink may change it) with
  // the number of line feeds read so far, and for a hit where the shown
  // part of a wide line starts. Returns false to end the search of the file.
  virtual bool on_line(bool hit, char* line, int length, int64_t line_number,
                       int shown_from) = 0;
  // A line shown around the hit lines, as on_line hands it (the context
  // of --before and --after). Returns false to end the search of the file.
  virtual bool on_context(char* /*line*/, int /*length*/,
                          int64_t /*line_number*/) {
    return true;
  }
  // The mark between two groups of lines that do not touch.
  virtual bool on_separator() { return true; }
  // -1 when the sink shows no lines around the hits; else how many of the
  // lines just before a hit it shows (0 or more). Such a sink is handed
  // every line that is read, and the lines it wants no more of may be
  // passed over unread: all but the last that many before each hit.
  virtual int lines_before_hit() const { return -1; }
  // Lines were passed over unread since the last line handed on.
  virtual void on_lines_passed() {}
  // Whether the search of a file from its start first looks for a zero
  // byte in the file's first read, and tells on_binary when it finds one.
  virtual bool checks_binary() const { return false; }
  // The first read of the file holds a zero byte, the first at |offset|:
  // called once, before any line. Returns false to leave the file
  // unsearched.
  virtual bool on_binary(int64_t offset) {
    (void)offset;
    return true;
  }
};

// Where a line handed on stands in its file.
struct LinePlace {
  int64_t offset = 0;      // its first byte
  int64_t end_offset = 0;  // the byte after its line end
  // The end of its line holds a line feed (for a piece of a long line,
  // when that is known).
  bool line_feed = false;
  bool goes_on = false;  // a piece of a long line, cut off before its end
  // Where the line starts that this is a piece of (offset for a line
  // handed on whole).
  int64_t line_start = 0;
};

// Searches files line by line. One object serves one thread; it owns the
// line buffers and the reader.
class FileSearcher {
 public:
  FileSearcher();
  FileSearcher(const FileSearcher&) = delete;
  FileSearcher& operator=(const FileSearcher&) = delete;

  // Reads |file| from where it stands to its end (or until the sink says
  // stop) and hands its lines to |sink|: every hit, and the others while
  // the sink wants them. Lines that cannot be hits may be passed over
  // unread while the sink wants no misses. The line numbers handed on are
  // right only when |line_numbers| is set. Leaves the reader reset.
  //
  // With |line_numbers| the pieces of a long line that are handed on wait
  // for the line's end, which gives their number; when many wait, the
  // reader looks ahead for it, and where it cannot (a stream that cannot
  // seek back) the pieces wait in a temporary file. Only when no such file
  // can be made or written do pieces go on with the number before.
  //
  // A line longer than the line buffer comes in pieces, each decided on
  // its own; a piece is also a hit when a phrase, or a match of the
  // expression, starts in it and runs on into the next piece.
  //
  // The lines are numbered on from |line_number| (the line feeds before
  // where the file stands).
  void search(ReadFile* file, const SearchPlan& plan, int case_sensitive,
              int line_numbers, LineSink& sink, int64_t line_number = 0);

  // After a search the sink ended on a whole line (no piece of a long
  // one): the offset in the file where the next line starts, so that a
  // search from there goes on where this one stopped; else -1.
  int64_t resume_offset() const { return resume_offset_; }

  // During LineSink::on_line or on_context: where the line or piece at
  // hand stands in the file, also for a piece that was held back for its
  // line's number.
  LinePlace line_place() const;

 private:
  // Where the block scans last found phrase_1 (or the expression's
  // required text) and phrase_2 in the reader's current block.
  struct BlockHit {
    uint64_t block = 0;
    bool known = false;
    const char* from = nullptr;  // the bytes scanned: from .. to
    const char* to = nullptr;
    const char* at = nullptr;  // nullptr: not in the rest of the block
  };

  // False when the file's first read holds a zero byte and the sink
  // leaves the file unsearched for it.
  bool passes_binary_check(LineSink& sink);
  // Work done once per search: the automaton and the block probes.
  void prepare(const SearchPlan& plan, int case_sensitive);
  // Whether the piece at hand, one of a long line whose number is not
  // known yet, waits for it: while the held pieces fit in memory, and then
  // while the reader cannot look ahead for the number (it tries once per
  // line).
  bool piece_waits(int64_t* line_number);
  // Hands the pieces held on to |sink| with |line_number|; false when the
  // sink ends the search.
  bool hand_on_held(LineSink& sink, int64_t line_number);
  bool decide_line(int length, int* shown_from);
  // The verdict on a line under --word or --patterns-from.
  bool decide_by_modes(int length, int* shown_from);
  // Fills |joined_| with the line at hand and what is known around it,
  // with up to |want| bytes of the line beyond its cut; fills |in| to
  // match.
  void join_around_line(int length, size_t want, WordText* in);
  // Where the first hit of |phrase| is in |in|'s piece, or -1; |index| is
  // its place in the list of phrases, whose probe finds it (SIZE_MAX for
  // a phrase of no list).
  int find_listed_phrase(size_t index, const std::string& phrase,
                         const WordText& in, int* end);
  // Where the first hit of expression |index| that starts before |starts|
  // is in |piece| (the line from the piece on, as the matcher reads it),
  // or -1; in |in|'s places.
  int find_listed_expression(size_t index, const WordText& in,
                             const std::string& piece, int starts);
  bool decide_expression(int length, int* shown_from);
  // The same for an extended expression (line_search_ere.cc).
  void prepare_ere(const SearchPlan& plan);
  bool decide_ere(int length, int* shown_from);
  // The automaton's first candidate line in the block; one it found a
  // match in is remembered in matched_line_.
  size_t first_ere_candidate(const char* data, size_t length);
  // Where |phrase| (slot 0: phrase_1, 1: phrase_2) is in the current line
  // or piece of |length| bytes, or -1; a piece that goes on is searched
  // across its end too.
  int locate(int slot, const std::string& phrase, int length);
  int find_in_block_once(int slot, const char* data, int length);
  size_t first_candidate(const char* data, size_t length);
  // For a skip that must leave the |before| lines ahead of the first
  // candidate unread (line_skips.cc): where the skip stops, and in
  // passed_line_ whether a line that would be handed on is passed over.
  size_t first_candidate_kept(const char* data, size_t length, int before);
  // Under --invert with one plain phrase: the start of the first line that
  // is not surely a miss (a whole line with the phrase in it).
  size_t first_inverted_candidate(const char* data, size_t length);
  // Whether --invert can pass over the lines that hold the phrase.
  bool inverted_skips() const;
  size_t first_expression_candidate(const char* data, size_t length);
  // The automaton over the lines that hold the places |next_place| gives:
  // it returns the first place at or after an offset where a match may
  // stand, or |length| when there is none.
  template <typename NextPlace>
  size_t candidate_lines(const char* data, size_t length, NextPlace next_place);
  // The automaton over the lines that end with the filter's tail.
  size_t candidate_tails(const char* data, size_t length);

  const SearchPlan* plan_ = nullptr;
  int case_sensitive_ = 0;
  LineReader reader_;
  BlockHit block_hits_[2];
  BlockProbe probes_[2] = {};
  // The probes of the listed phrases, in the order of the list.
  std::vector<BlockProbe> list_probes_;
  // The most bytes of text an occurrence of each phrase may take.
  int spans_[2] = {};
  PatternDfa dfa_;
  EreMatcher ere_;
  // The phrase list's filter, when the search uses it.
  EreMatcher list_filter_;
  bool list_filtered_ = false;
  // The texts one of which every match of the extended expression holds,
  // when they pick the lines.
  LiteralSetScan literal_set_;
  bool dfa_ready_ = false;   // dfa_ was prepared for the pattern below
  bool dfa_usable_ = false;  // and can take it
  PatternFilter filter_;     // prepared with dfa_ when it is usable
  // How the lines the automaton runs over are picked.
  enum class Picking {
    kEveryLine,
    kLiteral,
    kLiteralInRun,
    kRun,
    kTail,
    kLiteralSet
  };
  Picking picking_ = Picking::kEveryLine;
  // The text the block scan looks for to pick the lines, in probes_ and
  // block_hits_ at this slot, and its offset in the run.
  int literal_slot_ = 0;
  int literal_in_run_ = -1;
  std::string run_literal_;  // the run's own text, in slot 1
  // A line of the block the automaton found a match in, when its bytes
  // are the whole line the reader hands out (no carriage return, zero
  // byte or piece boundary in it): that line is not matched again.
  struct MatchedLine {
    uint64_t block = 0;
    const char* at = nullptr;
    size_t length = 0;
  };
  MatchedLine matched_line_;
  // The sink of the search at hand wants the places of hit lines.
  bool places_ = true;
  // What comes before the next piece the extended expression decides: the
  // line start, or the last character of a piece its line goes on after.
  EreDfa::Before ere_before_ = EreDfa::kLineStart;
  EreDfa::Before last_character_kind(const char* piece, int length) const;
  // The extended expression is exactly a choice of the texts the lines
  // are picked by.
  bool exact_texts() const {
    return picking_ == Picking::kLiteralSet && plan_->ere->literals.exact;
  }
  // Runs the automaton over the line of |length| bytes at |line| and the
  // line end that follows; true when it holds a match (or may hold one),
  // which is remembered when |plain| (the line holds no carriage return
  // or zero byte).
  bool candidate_in_line(const char* line, size_t length, bool plain);
  CompiledPattern dfa_pattern_;
  bool dfa_fold_ = false;
  // Under --word or --patterns-from: the last bytes of the piece before
  // the one at hand, when it went on; the line at hand with the bytes
  // around it; and the piece as the matcher reads it.
  std::string piece_tail_;
  std::string joined_;
  std::string piece_;
  // The most bytes of text an occurrence of a listed phrase may take.
  int list_span_ = 0;
  // What first_candidate_kept last told, and the candidate for which it
  // found too few lines to pass over (so that it does not walk back again).
  bool passed_line_ = false;
  uint64_t short_block_ = 0;
  const char* short_candidate_ = nullptr;
  // The next carriage return that first_inverted_candidate found in the
  // block of that serial (the block's end when there is none).
  uint64_t return_block_ = 0;
  const char* next_return_ = nullptr;
  // Pieces of a long line that wait for its number, where their line
  // starts in the stream, and while they are handed on, where the piece at
  // hand stands (-1 when no held piece is).
  HeldPieces held_;
  int64_t held_line_start_ = 0;
  bool held_line_feed_ = false;
  int64_t handing_from_ = -1;
  int handing_length_ = 0;

  int64_t resume_offset_ = -1;
  // Where the stream the reader reads started in the file, and the holes
  // it leaves out, during a search.
  int64_t source_start_ = 0;
  const SparseReadFile* sparse_ = nullptr;
  char line_[kLineCapacity + 1];
  // The line, and for a piece that goes on the next piece behind it.
  char match_copy_[2 * kLineCapacity + 1];
};

// Places of a line, as byte ranges [first, second), in order and apart.
using HitMarks = std::vector<std::pair<int, int>>;

// Fills |marks| with the places where |plan| matches in the part of the
// hit line |line| (|length| bytes, NUL-terminated, as read) that
// format_hit_line shows for |shown_from|: every occurrence of each phrase
// that has text, or every match of the expression, leftmost first and not
// overlapping, that starts there; places that overlap or touch merge into
// one.
void find_hit_marks(const SearchPlan& plan, int case_sensitive,
                    const char* line, int length, int shown_from,
                    HitMarks* marks);

// Whether the extended expression |program| matches in a piece of zero
// bytes (with the zeros of the next piece behind it).
bool ere_hits_zeros(const std::shared_ptr<const EreProgram>& program);

// find_hit_marks for an extended expression: its matches that start in
// [from, until), as grep colours them.
void find_ere_marks(const SearchPlan& plan, const char* line, int length,
                    int from, int until, HitMarks* marks);

// The sequences that colour a match and a file name, and the one that ends
// either, as grep writes them.
extern const char kMatchColor[];
extern const char kFileNameColor[];
extern const char kColorEnd[];

// Appends to |out| the text written for the hit line |line| (|length|
// bytes, NUL-terminated): its control bytes but the last become '.' (in
// |line| itself, at least in the part shown), the line number when
// |line_numbers| is set, then the
// whole line when it is shorter than 80 bytes, else the 78 characters
// from |shown_from| that shown_window gives, padded with blanks; and a
// line feed; under |layout|.full the whole line however wide. With
// |marks|, the
// marked bytes that are shown are put between kMatchColor and kColorEnd;
// the sequences take no place in the 78 characters.
// How format_hit_line lays a line out.
struct LineLayout {
  // Shown whole however wide it is (--full-lines), not as a window.
  bool full = false;
  // A line of context: its number is followed by '-' where a hit line's
  // is followed by ':'.
  bool context = false;
};

void format_hit_line(char* line, int length, int shown_from, int line_numbers,
                     int64_t line_number, std::string* out,
                     const HitMarks* marks = nullptr,
                     const LineLayout& layout = LineLayout());

// The line written between two groups of lines that do not touch.
extern const char kGroupSeparator[];

}  // namespace jex

#endif  // JEX_TEXT_LINE_SEARCH_H_
