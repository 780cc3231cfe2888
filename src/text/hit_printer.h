#ifndef JEX_TEXT_HIT_PRINTER_H_
#define JEX_TEXT_HIT_PRINTER_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "base/search_settings.h"
#include "text/json_printer.h"
#include "text/line_search.h"

namespace jex {

// Writes the hit lines of a text search as --vimgrep ("path:line:column:
// text", one line per match) or --json (ripgrep's messages) write them:
// never coloured, no headings, the path as it is given. One object serves
// the files of a run in the order they are written out; each call appends
// to |out| what it writes.
class HitPrinter {
 public:
  explicit HitPrinter(TextOutput form);

  // The file written next, shown as |path|.
  void start_file(const std::string& path);

  // A hit line of the file at hand: |line| (|length| bytes, as read,
  // NUL-terminated), the number of line feeds the search had read with it
  // (|line_feeds|), its place in the file, and where the search found its
  // hit (|shown_from|, the column written when no place of a match can be
  // told).
  void hit(const SearchPlan& plan, int case_sensitive, const char* line,
           int length, int64_t line_feeds, const LinePlace& place,
           int shown_from, std::string* out);

  // A line shown beside the hits for its context: a "context" message
  // under --json, nothing under --vimgrep.
  void context(const char* line, int length, int64_t line_feeds,
               const LinePlace& place, std::string* out);

  // The file at hand is binary (its first zero byte at |offset|) and has
  // a hit, which --binary=notice writes in place of its lines: under
  // --vimgrep "PATH: binary file matches", under --json its begin message
  // (its end tells the offset).
  void binary_notice(int64_t offset, std::string* out);

  // The file at hand is searched to its end (|bytes_searched| read): the
  // end message when it had a hit, under --json.
  void end_file(int64_t bytes_searched, std::string* out);

  // The run's last line: the summary message, under --json.
  void summary(std::string* out);

  // Whether the file at hand has had a hit (or a binary notice).
  bool file_has_hit() const { return begun_; }

  // What a printer knows of the file at hand, so that another printer
  // (the run's, writing out a file searched ahead by its own) goes on
  // from there.
  struct FileState {
    bool begun = false;
    int64_t binary_offset = -1;
    JsonStats stats;
    std::chrono::steady_clock::time_point start;
  };
  FileState file_state() const {
    return FileState{begun_, binary_offset_, file_, file_start_};
  }
  void adopt(const FileState& state) {
    begun_ = state.begun;
    binary_offset_ = state.binary_offset;
    file_ = state.stats;
    file_start_ = state.start;
  }

 private:
  // The line number counted from 1, from the line feeds read with it.
  static int64_t line_number(int64_t line_feeds, const LinePlace& place);
  // The line with its line end, as a --json message shows it.
  const std::string& line_text(const char* line, int length,
                               const LinePlace& place);
  void begin(std::string* out);

  using Clock = std::chrono::steady_clock;
  TextOutput form_;
  Clock::time_point run_start_;
  Clock::time_point file_start_;
  std::string path_;
  bool begun_ = false;
  int64_t binary_offset_ = -1;
  JsonStats file_;
  JsonStats run_;
  HitMarks places_;
  std::string text_;
};

}  // namespace jex

#endif  // JEX_TEXT_HIT_PRINTER_H_
