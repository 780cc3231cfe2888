#ifndef JEX_TEXT_CONTEXT_SINK_H_
#define JEX_TEXT_CONTEXT_SINK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/search_settings.h"
#include "text/line_search.h"

namespace jex {

// Applies --max-count and the context lines of --before and --after to the
// lines of one file's search on their way to |inner|, as grep does: the
// hit lines go on as hits, up to the bound; the lines just before and
// after them go on as context, each once; a separator goes between two
// groups of lines that do not touch; after the last hit the bound allows,
// its lines of context still follow (as context, hits or not), then the
// search ends. One object serves one file.
class ContextSink : public LineSink {
 public:
  ContextSink(const LineModes& modes, LineSink& inner)
      : modes_(modes), inner_(inner) {}

  // Lines without a hit are wanted one by one only while the lines after
  // a hit are due; the others go through lines_before_hit.
  bool wants_misses() const override;
  int lines_before_hit() const override;
  void on_lines_passed() override;
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override;
  // A binary file is the inner sink's to judge.
  bool checks_binary() const override { return inner_.checks_binary(); }
  bool on_binary(int64_t offset) override { return inner_.on_binary(offset); }

 private:
  struct Kept {
    std::string text;
    int64_t number = 0;
  };
  // Hands |line| on as context, remembered as the latest line shown.
  bool show_context(char* line, int length, int64_t line_number);
  // Hands on a hit with the lines kept before it, after a separator when
  // they do not touch the lines shown before.
  bool show_hit(char* line, int length, int64_t line_number, int shown_from);

  // Keeps a line that is not shown, for the next hit, dropping the oldest
  // beyond --before.
  void keep(const char* line, int length, int64_t line_number);

  const LineModes& modes_;
  LineSink& inner_;
  // The latest lines not shown: a ring of at most --before lines, whose
  // oldest is at |oldest_|; the texts are written over in place.
  std::vector<Kept> before_;
  size_t oldest_ = 0;
  size_t kept_ = 0;
  int64_t handed_in_ = 0;   // lines handed in, this one included
  int64_t last_shown_ = 0;  // which of them was shown last; 0 none
  int64_t after_left_ = 0;  // lines of context still due after a hit
  int64_t hits_ = 0;
};

}  // namespace jex

#endif  // JEX_TEXT_CONTEXT_SINK_H_
