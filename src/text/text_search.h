#ifndef JEX_TEXT_TEXT_SEARCH_H_
#define JEX_TEXT_TEXT_SEARCH_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/search_settings.h"
#include "platform/descriptor_budget.h"
#include "platform/dir_calls.h"
#include "platform/read_file.h"

namespace jex {

class OutStream;

// What the search of one file gave, in a mode that tells of whole files.
struct FileVerdict {
  // The file opened and was read (to its end, to its first hit where the
  // mode needs no more, or to a read error).
  bool searched = false;
  // Its hit lines: all of them under --count, at most 1 otherwise.
  int64_t hits = 0;
};

// Whether the listing line of a file with |verdict| is written in |mode|
// (--files-with-matches and --files-without-match).
bool verdict_lists(GrepMode mode, const FileVerdict& verdict);

// The run-wide record of the text search. Owned by the run; created before
// the first search and never reset during the run. The implementation keeps
// its working state (phrases, compiled pattern, line buffers, counters)
// behind |impl|.
struct TextSearchState {
  TextSearchState();
  ~TextSearchState();

  // Opens a file named by a path of the listing ("C:\DIR\NAME") for
  // reading; nullptr when it names no readable regular file. Used only
  // when |open_later| is unset.
  std::function<std::unique_ptr<ReadFile>(const char* path)> open_file;
  // The content of an entry of the listing, as the walk knows it: |name| in
  // the directory whose descriptor |dir| holds, or, without |dir|, |name|
  // is a native path; or the file is already open in |file|. Whichever way
  // it is opened, |decode|, when set, turns the opened file into the
  // content to search (a decompressing stream), or fills its |err| and
  // gives null. It is opened either at once or later, on another thread
  // (a worker that searches ahead opens it itself).
  struct LaterFile {
    std::shared_ptr<const int> dir;
    std::string name;
    std::unique_ptr<ReadFile> file;
    std::function<std::unique_ptr<ReadFile>(std::unique_ptr<ReadFile>,
                                            std::string* err)>
        decode;
    // The content can be read only now, before the call that hands it in
    // returns (a member of an archive read front to back).
    bool now = false;
    // Why the entry has no content, when it names a file that could not be
    // opened; empty for an entry that names no file (a directory, a
    // device), whose open failure is no error of the run.
    std::string error;
  };
  // Fills |later| (whose fields may hold an earlier file's) for a path of
  // the listing; false when the path names no file it could open (with
  // |later->error| saying why, if it is an error). With |now| set, the file
  // is searched before the call returns, and may be opened at once.
  // Unset: every file is opened through |open_file| when it is handed in.
  std::function<bool(const char* path, bool now, LaterFile* later)> open_later;
  // Standard output, where the regular-expression compiler echoes the
  // pattern. Set by the run; not owned.
  OutStream* std_out = nullptr;
  // Bytes of output the files searched ahead may keep together; a file
  // whose output finds no room is searched again when its turn to be
  // written out comes.
  int64_t output_room = int64_t{2} << 20;
  // Threads that search, the calling one included: 1 searches each file
  // when it is handed in, more search files ahead of the output; 0 or less
  // takes one per CPU. Set by the run before the first search.
  int threads = 1;
  // The calls through which a worker opens a file handed in unopened (null:
  // the system's). Set by the run; not owned.
  DirCalls* dir_calls = nullptr;
  // A file handed in by its name is opened through a final symbolic link
  // (--follow); otherwise a link is never opened.
  bool follow_links = false;
  // The run's budget of descriptors: a file searched ahead takes a unit
  // while it waits. Null: none is kept. Set by the run; not owned.
  DescriptorBudget* budget = nullptr;
  // Counters the run keeps of the entries it handed on (set by the run;
  // none by default). When a write of the output fails as a file searched
  // ahead is written out, they are put back to their values when that file
  // was handed in: the run then counts what a one-thread search, which
  // stops at that file, counts.
  std::vector<int64_t*> counters;
  // Set when a searched file could not be opened or read to its end, or
  // the expression did not compile (a console line said so): the run ends
  // with an error status.
  bool read_failed = false;
  // Device and inode of the run's own output files (the listing file,
  // standard output when it is a file): never searched. Set by the run.
  std::vector<std::pair<uint64_t, uint64_t>> own_outputs;
  // Hits and file-name headings written to |std_out| are coloured: the
  // matched text and the file name, as grep colours them. Never in any
  // other stream. Set by the run.
  bool color = false;
  // The listing goes to a terminal: the names that headings and open
  // failures show have their control characters written as '?'. Set by
  // the run.
  bool names_on_terminal = false;
  // When set, the name that the heading, the open failure and the skip
  // line show for the file of the next search_file_text call, as it is;
  // else they show the call's path, upper-cased. Set by the caller around
  // one call.
  const std::string* shown_name = nullptr;
  // What the search writes. In the modes other than |lines| no heading,
  // hit line, announcement, summary or "Unable to open" line is written
  // (the console still tells of errors); --count writes "NAME:N" with
  // NAME as the heading shows it. Set by the run before the first search.
  GrepMode mode = GrepMode::lines;
  // In those modes: when set, called with the verdict of the file of the
  // next search_file_text call when that file is written out, in the order
  // the files were handed in, on the calling thread; only for a file that
  // opened or failed to open (not for one skipped). Set by the caller
  // around one call; the call takes it.
  std::function<void(const FileVerdict&)> on_verdict;
  // grep's line modes. Set by the run before the first search.
  LineModes line_modes;
  // --patterns-from: when set, the search looks for |patterns| (phrases,
  // or expressions in expression mode), any of them a hit, instead of
  // the search text handed in. Set by the run before the first search.
  bool patterns_listed = false;
  std::vector<std::string> patterns;
  // In those modes: some file written out had a hit (under
  // --files-without-match too, as grep's status tells). Under --quiet the
  // first such file ends the search: later calls search nothing.
  bool found = false;

  // How hit lines are written: under --vimgrep and --json no heading,
  // announcement, summary line or "Unable to open" line is written (--json
  // ends with its summary message), the true line numbers are shown, and
  // what the expression compiler says goes to the console. Set
  // by the run before the first search; the modes that tell of whole files
  // go before it.
  TextOutput output = TextOutput::headings;
  // What is done with a file whose first read holds a zero byte: under
  // skip it is left out (no line, no verdict), under notice its first hit
  // is written as "NAME: binary file matches" in place of its hit lines
  // and ends its search. Set by the run before the first search.
  BinaryFiles binary = BinaryFiles::text;

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Searches the file |path| for the search text and writes the hits to
// |out|; with |path| null writes the run summary instead. Returns 0 when
// the file was searched or the summary written, 1 when the pattern did not
// compile, the file did not open or is one of the run's own outputs (then
// a console line says it is skipped). A read that fails ends the file's
// search as its end would, after a console line "Error reading PATH:
// REASON".
//
// With more than one thread a file that opens may be searched later, on a
// worker, while the next files are handed in; what it writes (and the page
// pauses) still comes out in the order the files were handed in, before
// the output of any later call. Anything else that writes to |out| or the
// console while a text search runs must call drain_text_search first. When
// |out| fails as such a file is written out, the files handed in after it
// are dropped unsearched and later calls search nothing more.
int search_file_text(TextSearchState& state, int page_length, int hits_only,
                     int line_numbers, int case_sensitive, int pause,
                     int regexp, OutStream& out, const char* search_text,
                     const char* path);

// Writes out, in order, what the files handed in so far give, waiting for
// those still being searched. Cheap when nothing is pending.
void drain_text_search(TextSearchState& state);

// Stops the threads that search ahead, giving up the files they hold, for
// a run that ends early (memory ran out): nothing more is written, and no
// thread touches the state afterwards. Never allocates.
void stop_text_search(TextSearchState& state);

}  // namespace jex

#endif  // JEX_TEXT_TEXT_SEARCH_H_
