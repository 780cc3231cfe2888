#ifndef JEX_TEXT_TEXT_SEARCH_H_
#define JEX_TEXT_TEXT_SEARCH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/read_file.h"

namespace jex {

class OutStream;

// The run-wide record of the text search. Owned by the run; created before
// the first search and never reset during the run. The implementation keeps
// its working state (phrases, compiled pattern, line buffers, counters)
// behind |impl|.
struct TextSearchState {
  TextSearchState();
  ~TextSearchState();

  // Opens a file named by a path of the listing ("C:\DIR\NAME") for
  // reading; nullptr when it names no readable regular file. Set by the run.
  std::function<std::unique_ptr<ReadFile>(const char* path)> open_file;
  // Standard output, where the regular-expression compiler echoes the
  // pattern. Set by the run; not owned.
  OutStream* std_out = nullptr;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Searches the file |path| for the search text and writes the hits to
// |out|; with |path| null writes the run summary instead. Returns 0 when
// the file was searched or the summary written, 1 when the pattern did not
// compile or the file did not open.
int search_file_text(TextSearchState& state, int page_length, int hits_only,
                     int line_numbers, int case_sensitive, int pause,
                     int regexp, OutStream& out, const char* search_text,
                     const char* path);

}  // namespace jex

#endif  // JEX_TEXT_TEXT_SEARCH_H_
