#include "text/text_search.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/search_settings.h"
#include "base/shelf.h"
#include "base/visible_name.h"
#include "console/console.h"
#include "console/progress_line.h"
#include "platform/dir_calls.h"
#include "platform/out_stream.h"
#include "platform/worker_pool.h"
#include "text/context_sink.h"
#include "text/ere_program.h"
#include "text/hit_printer.h"
#include "text/line_search.h"
#include "text/phrase_list_filter.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {

namespace {
// Files handed to the workers and not yet written out. Each holds an open
// descriptor until its search ends.
constexpr size_t kWindowFiles = 64;
// The output of the files searched ahead is kept in blocks of this size,
// no more of them at once than TextSearchState::output_room holds; a file
// whose output finds no more room is searched on by the main thread when
// its turn comes, so memory stays bounded. Blocks written out are used
// again.
constexpr size_t kOutputBlock = 16 * 1024;
// Small files wake a worker in groups, so that waking a thread does not
// cost more than searching a file: a worker is woken once this many files
// or bytes came in since the last time. A worker that is awake takes the
// files as they come.
constexpr size_t kGroupFiles = 16;
constexpr int64_t kGroupBytes = 256 * 1024;
// What a file handed in unopened counts for in a group.
constexpr int64_t kUnopenedBytes = 4096;

// A place of the window: a file searched ahead of the output. The places
// are made once and used again, file after file.
struct PendingFile {
  std::string path;  // upper-cased, as the output shows it
  bool opened = false;
  std::unique_ptr<ReadFile> file;  // kept only while needed
  // How the worker opens the file, when it was handed in unopened.
  bool unopened = false;
  TextSearchState::LaterFile later;
  // The file turned out to be the run's own output: skipped.
  bool own_output = false;
  // The errno value of a read that failed and ended the search; 0 if none.
  int read_error = 0;
  // Why the file did not open, when that is an error of the run.
  std::string open_error;
  // The run's counters as they stood when the file was handed in.
  std::vector<int64_t> counts;
  // The worker ran out of descriptors opening it (the files ahead of it
  // hold theirs): it is opened again when its turn comes.
  bool open_again = false;
  int case_sensitive = 0;
  int line_numbers = 0;
  // Its hits go to standard output in colour.
  bool color = false;
  // The written text of the hit lines, one after the other in blocks of
  // kOutputBlock bytes, and where each ends.
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t output_size = 0;
  std::vector<size_t> line_ends;
  // For each of those lines: 1 for a hit line, 0 for a line of context or
  // a separator.
  std::vector<uint8_t> line_hits;
  // Its output found no room. The search stopped at the line
  // |resume_text| shows (numbered |resume_line|): when the next line starts
  // at |resume_offset| of the file, what is kept is written out and the
  // search goes on from there; else (-1) the file is searched again.
  bool overflow = false;
  std::string resume_text;
  int64_t resume_line = 0;
  int64_t resume_offset = -1;
  // Left to the main thread, to be searched as it is written out.
  bool direct = false;
  // The place holds a unit of the run's descriptor budget for its file.
  bool holds_descriptor = false;
  // In a mode that tells of whole files: its hit lines, and whom to tell.
  int64_t hits = 0;
  std::function<void(const FileVerdict&)> on_verdict;
  // Left out for a zero byte in its first read (--binary=skip).
  bool binary_skipped = false;
  // Under --vimgrep and --json: what its printer knows of it, and the
  // bytes its search read.
  HitPrinter::FileState printed;
  int64_t bytes_searched = 0;
};

// The blocks that hold the output of the files searched ahead: taken by
// any thread, kept for use again when given back.
class OutputBlocks {
 public:
  // A block, or null when |most| are in use.
  std::unique_ptr<char[]> take(int64_t most) LOCKS_EXCLUDED(mutex_) {
    MutexLock lock(&mutex_);
    if (in_use_ >= most) return nullptr;
    ++in_use_;
    if (free_.empty()) return std::unique_ptr<char[]>(new char[kOutputBlock]);
    std::unique_ptr<char[]> block = std::move(free_.back());
    free_.pop_back();
    return block;
  }

  void give_back(std::vector<std::unique_ptr<char[]>>* blocks)
      LOCKS_EXCLUDED(mutex_) {
    if (blocks->empty()) return;
    MutexLock lock(&mutex_);
    in_use_ -= static_cast<int64_t>(blocks->size());
    for (auto& block : *blocks) free_.push_back(std::move(block));
    blocks->clear();
  }

 private:
  Mutex mutex_;
  std::vector<std::unique_ptr<char[]>> free_ GUARDED_BY(mutex_);
  int64_t in_use_ GUARDED_BY(mutex_) = 0;
};

// Appends |text| to the output of |f|, taking blocks as needed, while
// no more than |most| are in use; false when there is no room for it.
bool append_output(PendingFile& f, const std::string& text, OutputBlocks& room,
                   int64_t most) {
  size_t done = 0;
  while (done < text.size()) {
    const size_t used = f.output_size % kOutputBlock;
    if (used == 0 && f.output_size / kOutputBlock == f.blocks.size()) {
      std::unique_ptr<char[]> block = room.take(most);
      if (block == nullptr) return false;
      f.blocks.push_back(std::move(block));
    }
    const size_t n = std::min(text.size() - done, kOutputBlock - used);
    memcpy(f.blocks.back().get() + used, text.data() + done, n);
    done += n;
    f.output_size += n;
  }
  return true;
}

// Writes bytes [begin, end) of the output of |f|.
void write_output(const PendingFile& f, size_t begin, size_t end,
                  OutStream& out) {
  while (begin < end) {
    const size_t used = begin % kOutputBlock;
    const size_t n = std::min(end - begin, kOutputBlock - used);
    out.write(f.blocks[begin / kOutputBlock].get() + used, n);
    begin += n;
  }
}

// The line --binary=notice writes for a binary file with a hit.
void binary_notice_line(const std::string& name, std::string* out) {
  out->append(name);
  out->append(": binary file matches\n");
}

// What a sink does with a binary file: under skip it ends the search
// before any line; under notice the first hit is written as the notice
// and ends it.
class BinaryCheck {
 public:
  explicit BinaryCheck(BinaryFiles binary) : binary_(binary) {}
  bool checks() const { return binary_ != BinaryFiles::text; }
  bool go_on(int64_t offset) {
    binary_offset_ = offset;
    skipped_ = binary_ == BinaryFiles::skip;
    return !skipped_;
  }
  bool skipped() const { return skipped_; }
  // A hit is written as the notice.
  bool notice() const { return binary_offset_ >= 0 && !skipped_; }
  int64_t offset() const { return binary_offset_; }

 private:
  BinaryFiles binary_;
  int64_t binary_offset_ = -1;
  bool skipped_ = false;
};

// Collects the hit lines of a file on a worker, until the output that
// would show them has failed (|cancelled|).
class PendingSink : public LineSink {
 public:
  PendingSink(PendingFile& file, const SearchPlan& plan,
              const std::atomic<bool>& cancelled, OutputBlocks& room,
              int64_t room_bytes, BinaryFiles binary,
              HitPrinter* printer = nullptr,
              const FileSearcher* searcher = nullptr)
      : file_(file),
        plan_(plan),
        cancelled_(cancelled),
        room_(room),
        most_blocks_(room_bytes / static_cast<int64_t>(kOutputBlock)),
        binary_(binary),
        printer_(printer),
        searcher_(searcher) {}
  bool wants_misses() const override { return false; }
  bool checks_binary() const override { return binary_.checks(); }
  bool on_binary(int64_t offset) override { return binary_.go_on(offset); }
  // The file is binary and its notice written (or due).
  bool noticed() const { return binary_.notice(); }
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override {
    if (!hit) return true;
    if (cancelled_.load(std::memory_order_relaxed)) return false;
    text_.clear();
    if (printer_ != nullptr && binary_.notice()) {
      printer_->binary_notice(binary_.offset(), &text_);
    } else if (printer_ != nullptr) {
      printer_->hit(plan_, file_.case_sensitive, line, length, line_number,
                    searcher_->line_place(), shown_from, &text_);
    } else if (binary_.notice()) {
      binary_notice_line(file_.path, &text_);
    } else {
      if (file_.color) {
        find_hit_marks(plan_, file_.case_sensitive, line, length, shown_from,
                       &marks_);
      }
      format_hit_line(line, length, shown_from, file_.line_numbers, line_number,
                      &text_, file_.color ? &marks_ : nullptr,
                      LineLayout{plan_.modes.full_lines, false});
    }
    // A binary file's notice ends its search.
    return keep(true, line_number) && !binary_.notice();
  }
  bool on_context(char* line, int length, int64_t line_number) override {
    if (cancelled_.load(std::memory_order_relaxed)) return false;
    text_.clear();
    if (printer_ != nullptr) {
      printer_->context(line, length, line_number, searcher_->line_place(),
                        &text_);
    } else {
      format_hit_line(line, length, 0, file_.line_numbers, line_number, &text_,
                      nullptr, LineLayout{plan_.modes.full_lines, true});
    }
    return keep(false, line_number);
  }
  bool on_separator() override {
    // The editor's and the script's forms mark no groups.
    if (printer_ != nullptr) return true;
    text_ = kGroupSeparator;
    return keep(false, 0);
  }

 private:
  PendingFile& file_;
  const SearchPlan& plan_;
  const std::atomic<bool>& cancelled_;
  OutputBlocks& room_;
  const int64_t most_blocks_;
  BinaryCheck binary_;
  // Under --vimgrep and --json: the file's own printer, and the searcher
  // that tells where its lines stand.
  HitPrinter* printer_;
  const FileSearcher* searcher_;
  HitMarks marks_;
  std::string text_;  // one formatted line

  // Keeps |text_|, a hit line when |hit| is set; false when there is no
  // room for it.
  bool keep(bool hit, int64_t line_number) {
    if (append_output(file_, text_, room_, most_blocks_)) {
      file_.line_ends.push_back(file_.output_size);
      file_.line_hits.push_back(hit ? 1 : 0);
      return true;
    }
    file_.overflow = true;
    file_.resume_text.swap(text_);
    file_.resume_line = line_number;
    return false;
  }
};

// Counts the hit lines of a file in a mode that tells of whole files: all
// of them under --count, else up to the first, where the search stops.
class VerdictSink : public LineSink {
 public:
  // --max-count bounds the hits counted by |most| (-1: no bound).
  VerdictSink(GrepMode mode, int64_t most, const std::atomic<bool>& cancelled,
              BinaryFiles binary)
      : all_(mode == GrepMode::count),
        most_(most),
        cancelled_(cancelled),
        skips_binary_(binary == BinaryFiles::skip) {}
  bool wants_misses() const override { return false; }
  bool wants_places() const override { return false; }
  // Only a file left out is told apart: the modes write no lines.
  bool checks_binary() const override { return skips_binary_; }
  bool on_binary(int64_t) override {
    skipped = true;
    return false;
  }
  bool on_line(bool hit, char*, int, int64_t, int) override {
    if (!hit) return true;
    if (most_ >= 0 && hits >= most_) return false;
    ++hits;
    if (most_ >= 0 && hits >= most_) return false;
    return all_ && !cancelled_.load(std::memory_order_relaxed);
  }
  int64_t hits = 0;
  bool skipped = false;

 private:
  const bool all_;
  const int64_t most_;
  const std::atomic<bool>& cancelled_;
  const bool skips_binary_;
};

}  // namespace

bool verdict_lists(GrepMode mode, const FileVerdict& verdict) {
  if (mode == GrepMode::files_with_matches) return verdict.hits > 0;
  if (mode == GrepMode::files_without_match) {
    return verdict.searched && verdict.hits == 0;
  }
  return false;
}

struct TextSearchState::Impl {
  // The numeric arguments of the latest call.
  int page_length = 0;
  int hits_only = 0;
  int line_numbers = 0;
  int case_sensitive = 0;
  int pause = 0;
  int regexp = 0;

  bool prepared = false;
  // The expression did not compile: nothing is searched for the rest of
  // the run, so no line is ever matched against a partial pattern.
  bool pattern_failed = false;
  SearchPlan plan;

  // Per file.
  std::string current_path;
  bool name_pending = false;
  // The file at hand has given a hit: it is counted.
  bool file_has_hit = false;

  // Run-wide.
  // 64 bits: a long run cannot overflow them.
  int64_t page_counter = 1;
  int64_t hit_count = 0;
  int64_t file_count = 0;
  // Out of descriptors was said on the console.
  bool said_out_of_descriptors = false;

  // Writes the hits under --vimgrep and --json; null otherwise.
  std::unique_ptr<HitPrinter> printer;

  // The main thread's searcher and the text of one hit line.
  FileSearcher searcher;
  std::string shown;
  // What names the file handed in by the latest call, and whom to tell of
  // its verdict.
  TextSearchState::LaterFile later;
  std::function<void(const FileVerdict&)> on_verdict;

  // The window: files searched ahead, numbered in the order they were
  // handed in; file n sits in place n % kWindowFiles. Files from |head| to
  // |tail| wait to be written out; those from |next_claim| on wait for a
  // thread to search them; done[n % kWindowFiles] tells that the search of
  // file n is over. |head| is the main thread's. A place belongs to the
  // thread that claimed its file until the file is done, then to the main
  // thread.
  Mutex mutex;
  std::vector<PendingFile> window;
  uint64_t head = 0;
  uint64_t handed_in = 0;  // the main thread's copy of |tail|
  uint64_t tail GUARDED_BY(mutex) = 0;
  uint64_t next_claim GUARDED_BY(mutex) = 0;
  std::array<bool, kWindowFiles> done GUARDED_BY(mutex) = {};
  // The output of the window failed: the files not yet written out were
  // dropped, and nothing more is searched.
  bool stopped = false;
  // Tells the threads that search to give up on their files.
  std::atomic<bool> cancelled{false};
  // A thread was refused memory: the workers stop taking files.
  std::atomic<bool> memory_short{false};
  OutputBlocks output_blocks;
  // Where the output of the files in the window goes.
  OutStream* pending_out = nullptr;
  // Files and bytes handed in since a worker was last woken.
  size_t group_files = 0;
  int64_t group_bytes = 0;
  // The threads that search: this one and the workers.
  int threads = 0;
  // Worker threads (set before any starts), and how many of them are
  // taking files.
  int workers = 0;
  int busy_workers GUARDED_BY(mutex) = 0;
  CondVar file_done;
  // The number of the file the main thread waits for.
  uint64_t awaited GUARDED_BY(mutex) = UINT64_MAX;
  // The record this belongs to, for the workers; set once, before any.
  TextSearchState* state = nullptr;
  // The workers' searchers: a thread takes one for the file it searches.
  Shelf<FileSearcher> searchers;
  // Last, so that its threads stop before anything they use goes.
  std::unique_ptr<WorkerPool> pool;
};

TextSearchState::TextSearchState() : impl(std::make_unique<Impl>()) {
  impl->state = this;
}
TextSearchState::~TextSearchState() = default;

namespace {

using Impl = TextSearchState::Impl;

// The printer of --vimgrep and --json, made when first needed.
HitPrinter* printer_of(Impl& s) {
  if (s.state->output == TextOutput::headings ||
      s.state->mode != GrepMode::lines) {
    return nullptr;
  }
  if (!s.printer) s.printer = std::make_unique<HitPrinter>(s.state->output);
  return s.printer.get();
}

void write_summary(Impl& s, OutStream& out) {
  // grep's modes write nothing but their lines.
  if (s.state->mode != GrepMode::lines) return;
  if (HitPrinter* printer = printer_of(s)) {
    s.shown.clear();
    printer->summary(&s.shown);
    out.write(s.shown.data(), s.shown.size());
    return;
  }
  if (s.hit_count > 0) {
    out.printf("%" PRId64 " hits found in %" PRId64 " files.\n", s.hit_count,
               s.file_count);
  } else {
    out.printf("No matches were found in this run.\n");
  }
}

// The phrases or expressions of a list, each in brackets, joined by OR.
void announce_list(const Impl& s, OutStream& out) {
  out.printf("Searching for ");
  const std::vector<std::string>& list = s.plan.list_phrases;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out.printf("OR ");
    out.put('[');
    out.write(list[i].data(), list[i].size());
    out.printf("] ");
  }
  out.printf("\n");
  if (s.regexp) out.printf("Regular Expresion search active.\n");
}

void announce(const Impl& s, OutStream& out) {
  if (s.plan.listed) {
    announce_list(s, out);
    return;
  }
  // Written as "%s" would: a phrase is text without zero bytes.
  out.printf("Searching for [");
  out.write(s.plan.phrase_1.data(), s.plan.phrase_1.size());
  out.printf("] ");
  if (s.plan.and_mode) out.printf("AND ");
  if (s.plan.or_mode) out.printf("OR ");
  if (!s.plan.phrase_2.empty()) {
    out.put('[');
    out.write(s.plan.phrase_2.data(), s.plan.phrase_2.size());
    out.put(']');
  }
  out.printf("\n");
  if (s.regexp) out.printf("Regular Expresion search active.\n");
}

// Compiles the expression of |p|, or each of its list, with the steps
// --word reads; non-zero when one does not compile.
int compile_expressions(SearchPlan& p, int case_sensitive, OutStream& echo) {
  if (!p.listed) {
    const int compiled = compile_pattern(p.phrase_1.c_str(), p.pattern, echo);
    if (compiled == 0 && p.modes.word) {
      p.steps.emplace_back();
      decode_steps(p.pattern, &p.steps.back());
    }
    return compiled;
  }
  p.phrase_1.clear();
  for (std::string& text : p.list_phrases) {
    if (!case_sensitive) upper_ascii(text);
    p.list_patterns.emplace_back();
    if (compile_pattern(text.c_str(), p.list_patterns.back(), echo) != 0) {
      return 1;
    }
    p.steps.emplace_back();
    if (p.modes.word) decode_steps(p.list_patterns.back(), &p.steps.back());
  }
  return 0;
}

// Says that the expression did not compile, where the mode writes it; no
// file is searched after.
void pattern_failed(TextSearchState& state, OutStream& out) {
  Impl& s = *state.impl;
  s.pattern_failed = true;
  state.read_failed = true;
  if (state.mode != GrepMode::lines) {
    console_print("Error compiling pattern.\r\n");
  } else {
    out.printf("Error compiling pattern.\n");
  }
}

// --regex: the text, as typed, is compiled as an extended expression, or
// with --patterns-from each line of the list is one; with --word each is
// taken only as a whole word. A mistake is said on the console with the
// reason and the expression it is in.
bool prepare_extended(TextSearchState& state, OutStream& out,
                      const char* search_text) {
  SearchPlan& p = state.impl->plan;
  if (!p.listed) p.phrase_1 = search_text;
  const std::vector<std::string> single = {p.phrase_1};
  const std::vector<std::string>& patterns = p.listed ? p.list_phrases : single;
  std::string err;
  size_t failed = 0;
  if (!compile_ere_list(patterns, !state.impl->case_sensitive, p.modes.word,
                        &p.ere, &err, &failed)) {
    if (failed < patterns.size()) {
      console_print("--regex=%s: %s\r\n",
                    console_name(patterns[failed]).c_str(), err.c_str());
    } else {
      console_print("--patterns-from: %s\r\n", err.c_str());
    }
    pattern_failed(state, out);
    return false;
  }
  p.required = p.ere->required;
  return true;
}

// The one-time preparation of the search text. False when the expression
// does not compile.
bool prepare_search(TextSearchState& state, OutStream& out,
                    const char* search_text) {
  Impl& s = *state.impl;
  SearchPlan& p = s.plan;
  s.prepared = true;
  p.regexp = s.regexp;
  p.phrase_1.clear();
  p.phrase_2.clear();
  p.modes = state.line_modes;
  p.listed = state.patterns_listed;
  if (p.listed) {
    p.list_phrases = state.patterns;
    if (!s.regexp) {
      for (std::string& phrase : p.list_phrases) decode_phrase(&phrase);
    }
  }
  p.ere.reset();
  p.list_filter =
      p.listed && !s.regexp
          ? phrase_list_filter(p.list_phrases, s.case_sensitive == 0,
                               &p.list_filter_exact)
          : nullptr;
  if (s.regexp == kExtendedRegex) {
    if (!prepare_extended(state, out, search_text)) return false;
  } else if (s.regexp) {
    if (!p.listed) p.phrase_1 = search_text;
    if (!s.case_sensitive) upper_ascii(p.phrase_1);
    // grep's modes keep standard output for their own lines: what the
    // compiler says goes to the console.
    std::string said;
    OutStream to_console(&said);
    const bool whole_files =
        state.mode != GrepMode::lines || state.output != TextOutput::headings;
    OutStream& echo = whole_files     ? to_console
                      : state.std_out ? *state.std_out
                                      : out;
    const int compiled = compile_expressions(p, s.case_sensitive, echo);
    to_console.flush();
    if (!said.empty()) console_print("%s", said.c_str());
    if (compiled != 0) {
      pattern_failed(state, out);
      return false;
    }
    if (!p.listed) p.required = required_text(p.pattern);
  } else if (!p.listed) {
    split_phrases(search_text, &p.phrase_1, &p.phrase_2, &p.and_mode,
                  &p.or_mode);
    decode_phrase(&p.phrase_1);
    decode_phrase(&p.phrase_2);
  }
  if (state.mode == GrepMode::lines && state.output == TextOutput::headings) {
    announce(s, out);
  }
  return true;
}

void page_pause(Impl& s, OutStream& out) {
  s.page_counter = 1;
  if (!s.pause) return;
  out.printf("Press any key to continue..");
  out.flush();
  console_wait_key();
  out.printf("\r%27s\r", "");
}

void count_page_line(Impl& s, OutStream& out) {
  if (++s.page_counter > s.page_length) page_pause(s, out);
}

// Whether what goes to |out| is coloured: hits on standard output only.
bool colored(const Impl& s, const OutStream& out) {
  return s.state->color && &out == s.state->std_out;
}

void write_file_name_line(Impl& s, OutStream& out) {
  if (!s.name_pending) return;
  s.name_pending = false;
  out.printf("***FILE-NAME: ");
  const bool color = colored(s, out);
  if (color) out.write(kFileNameColor, strlen(kFileNameColor));
  out.write(s.current_path.data(), s.current_path.size());
  if (color) out.write(kColorEnd, strlen(kColorEnd));
  out.put('\n');
  count_page_line(s, out);
}

// The name shown for the file |path| of this call: the caller's, or the
// path upper-cased.
void shown_name_of(const TextSearchState& state, const char* path,
                   std::string* out) {
  if (state.shown_name != nullptr) {
    *out = *state.shown_name;
  } else {
    *out = path;
    upper_ascii(*out);
  }
  // No name may drive the terminal the listing goes to.
  if (state.names_on_terminal && has_control_characters(*out)) {
    *out = visible_name(*out);
  }
}

// Counts a hit, and its file once, whatever name the file is shown by.
void count_hit(Impl& s) {
  ++s.hit_count;
  if (!s.file_has_hit) {
    s.file_has_hit = true;
    ++s.file_count;
  }
}

// Makes |path| the file at hand: its heading is written before its first
// line, and its first hit counts it.
void start_file(Impl& s, const std::string& path) {
  s.current_path = path;
  s.name_pending = true;
  s.file_has_hit = false;
  if (HitPrinter* printer = printer_of(s)) {
    s.name_pending = false;  // no heading
    printer->start_file(path);
  }
}

// Writes the lines of a file as they are found.
class DirectSink : public LineSink {
 public:
  DirectSink(Impl& s, OutStream& out, int line_numbers, int case_sensitive)
      : s_(s),
        out_(out),
        line_numbers_(line_numbers),
        case_sensitive_(case_sensitive),
        color_(colored(s, out)),
        binary_(s.state->binary) {}
  bool wants_misses() const override {
    return !s_.hits_only && s_.name_pending;
  }
  bool checks_binary() const override { return binary_.checks(); }
  bool on_binary(int64_t offset) override { return binary_.go_on(offset); }
  const BinaryCheck& binary() const { return binary_; }
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override {
    if (binary_.notice()) return write_binary_notice(hit);
    if (s_.printer) return print(hit, line, length, line_number, shown_from);
    if (hit) count_hit(s_);
    if (!s_.hits_only || hit) write_file_name_line(s_, out_);
    if (hit) {
      s_.shown.clear();
      if (color_) {
        find_hit_marks(s_.plan, case_sensitive_, line, length, shown_from,
                       &marks_);
      }
      format_hit_line(line, length, shown_from, line_numbers_, line_number,
                      &s_.shown, color_ ? &marks_ : nullptr,
                      LineLayout{s_.plan.modes.full_lines, false});
      out_.write(s_.shown.data(), s_.shown.size());
      count_page_line(s_, out_);
    }
    return true;
  }
  bool on_context(char* line, int length, int64_t line_number) override {
    if (s_.printer) return print(false, line, length, line_number, 0);
    write_file_name_line(s_, out_);
    s_.shown.clear();
    format_hit_line(line, length, 0, line_numbers_, line_number, &s_.shown,
                    nullptr, LineLayout{s_.plan.modes.full_lines, true});
    out_.write(s_.shown.data(), s_.shown.size());
    count_page_line(s_, out_);
    return true;
  }
  bool on_separator() override {
    // The editor's and the script's forms mark no groups.
    if (s_.printer) return true;
    out_.printf("%s", kGroupSeparator);
    count_page_line(s_, out_);
    return true;
  }

 private:
  // Writes the first hit of a binary file as the notice, which ends its
  // search.
  bool write_binary_notice(bool hit) {
    if (!hit) return true;
    count_hit(s_);
    s_.shown.clear();
    if (s_.printer) {
      s_.printer->binary_notice(binary_.offset(), &s_.shown);
    } else {
      write_file_name_line(s_, out_);
      binary_notice_line(s_.current_path, &s_.shown);
      count_page_line(s_, out_);
    }
    out_.write(s_.shown.data(), s_.shown.size());
    return false;
  }

  // Under --vimgrep and --json.
  bool print(bool hit, const char* line, int length, int64_t line_number,
             int shown_from) {
    s_.shown.clear();
    const LinePlace place = s_.searcher.line_place();
    if (hit) {
      count_hit(s_);
      s_.printer->hit(s_.plan, case_sensitive_, line, length, line_number,
                      place, shown_from, &s_.shown);
    } else {
      s_.printer->context(line, length, line_number, place, &s_.shown);
    }
    out_.write(s_.shown.data(), s_.shown.size());
    return true;
  }

  Impl& s_;
  OutStream& out_;
  int line_numbers_;
  int case_sensitive_;
  bool color_;
  BinaryCheck binary_;
  HitMarks marks_;
};

// Writes that the file at hand did not open, and its reason on the console
// when it is an error of the run (|reason| not empty).
void write_open_failure(Impl& s, OutStream& out, const std::string& reason) {
  if (s.state->mode == GrepMode::lines &&
      s.state->output == TextOutput::headings) {
    out.printf("Unable to open ");
    out.write(s.current_path.data(), s.current_path.size());
    out.printf(" - KESTO bypassing\n");
  }
  if (reason.empty()) return;
  s.state->read_failed = true;
  console_print("Error opening %s: %s\r\n",
                console_name(s.current_path).c_str(), reason.c_str());
}

// Says that the file at hand could not be read to its end; the run ends
// with an error status.
void report_read_error(Impl& s, int err) {
  console_print("Error reading %s: %s\r\n",
                console_name(s.current_path).c_str(), strerror(err));
  s.state->read_failed = true;
}

// Tells of the file at hand, written out now: the verdict goes to
// |on_verdict|, a count line to |out|, and a hit under --quiet ends the
// search.
void tell_verdict(Impl& s, OutStream& out, const FileVerdict& verdict,
                  const std::function<void(const FileVerdict&)>& on_verdict) {
  TextSearchState& state = *s.state;
  if (verdict.hits > 0) state.found = true;
  if (state.mode == GrepMode::count && verdict.hits > 0) {
    const bool color = colored(s, out);
    if (color) out.write(kFileNameColor, strlen(kFileNameColor));
    out.write(s.current_path.data(), s.current_path.size());
    if (color) out.write(kColorEnd, strlen(kColorEnd));
    out.printf(":%" PRId64 "\n", verdict.hits);
  }
  if (state.mode == GrepMode::quiet && verdict.hits > 0) s.stopped = true;
  if (on_verdict) on_verdict(verdict);
}

// Searches the file at hand on this thread in a mode that tells of whole
// files, from its start.
FileVerdict judge_here(Impl& s, ReadFile* file, int case_sensitive) {
  VerdictSink sink(s.state->mode, s.plan.modes.max_count, s.cancelled,
                   s.state->binary);
  s.searcher.search(file, s.plan, case_sensitive, 0, sink);
  if (file->error() != 0) report_read_error(s, file->error());
  return FileVerdict{!sink.skipped, sink.hits};
}

// Searches the file at hand on this thread, writing as it goes.
void search_here(Impl& s, ReadFile* file, int case_sensitive, int line_numbers,
                 OutStream& out, int64_t line_number = 0) {
  DirectSink direct(s, out, line_numbers, case_sensitive);
  ContextSink sink(s.plan.modes, direct);
  // The editor's and the script's forms show the true line numbers.
  s.searcher.search(file, s.plan, case_sensitive, s.printer ? 1 : line_numbers,
                    sink, line_number);
  if (file->error() != 0) report_read_error(s, file->error());
  if (s.printer && !direct.binary().skipped()) {
    s.shown.clear();
    s.printer->end_file(file->tell(), &s.shown);
    out.write(s.shown.data(), s.shown.size());
  }
}

bool is_own_output(const TextSearchState& state, const ReadFile& file);

bool out_of_descriptors(int err) { return err == EMFILE || err == ENFILE; }

// Opens the content that |later| names, on any thread. Null when it does
// not open: |err| then says why, and |open_errno| is the errno value of an
// open that failed (0 when the content could not be decoded).
std::unique_ptr<ReadFile> open_content(const TextSearchState& state,
                                       TextSearchState::LaterFile& later,
                                       std::string* err, int* open_errno) {
  *open_errno = 0;
  std::unique_ptr<ReadFile> file;
  if (later.file != nullptr) {
    // A reader of its own where one can be had: what names the content
    // stays whole for another try (after a refusal of memory).
    file = later.file->share();
    if (file == nullptr) file = std::move(later.file);
  } else {
    errno = 0;
    DirCalls& calls =
        state.dir_calls != nullptr ? *state.dir_calls : posix_dir_calls();
    file = calls.open_file_at(later.dir ? *later.dir : AT_FDCWD,
                              later.name.c_str(), state.follow_links);
    if (file == nullptr) {
      // errno 0: the name is no regular file, which is no error.
      *open_errno = errno;
      if (errno != 0) *err = strerror(errno);
      return nullptr;
    }
  }
  if (later.decode) {
    file = later.decode(std::move(file), err);
    if (file == nullptr && err->empty()) *err = "Cannot decode the content";
  }
  return file;
}

// Says once that no descriptor is left to open a file with; the run ends
// with an error status.
void say_out_of_descriptors(Impl& s) {
  s.state->read_failed = true;
  DescriptorBudget* budget = s.state->budget;
  const bool first =
      budget != nullptr ? budget->note_exhausted() : !s.said_out_of_descriptors;
  s.said_out_of_descriptors = true;
  if (first) console_print("%s", kOutOfDescriptorsLine);
}

// Opens the content |later| names on the main thread. Short of
// descriptors, it asks for them back (the files waiting in the window when
// |may_drain|, the walk's upper directories through the budget) and tries
// again.
std::unique_ptr<ReadFile> open_content_here(Impl& s,
                                            TextSearchState::LaterFile& later,
                                            bool may_drain, std::string* err) {
  int open_errno = 0;
  std::unique_ptr<ReadFile> file =
      open_content(*s.state, later, err, &open_errno);
  if (file != nullptr || !out_of_descriptors(open_errno)) return file;
  if (may_drain) drain_text_search(*s.state);
  if (s.state->budget != nullptr) s.state->budget->reclaim();
  err->clear();
  file = open_content(*s.state, later, err, &open_errno);
  if (file == nullptr && out_of_descriptors(open_errno)) {
    say_out_of_descriptors(s);
    err->clear();  // said once, for all the files it concerns
  }
  return file;
}

// Opens, on a worker, a file that was handed in unopened. A failure for
// want of descriptors (the files ahead of it hold theirs) leaves what
// names it for another try, on the main thread, when the file's turn
// comes.
void open_pending(const Impl& s, PendingFile& f) {
  int open_errno = 0;
  f.open_error.clear();
  f.file = open_content(*s.state, f.later, &f.open_error, &open_errno);
  f.opened = f.file != nullptr;
  f.open_again = !f.opened && out_of_descriptors(open_errno);
  if (!f.open_again) {
    f.unopened = false;
    f.later.dir.reset();  // the directory closes with its last file
  }
  if (f.opened && is_own_output(*s.state, *f.file)) {
    f.own_output = true;
    f.file.reset();
  }
}

// Opens, on the main thread, a file of the window whose worker ran out of
// descriptors: everything before it is written out by now.
void open_pending_again(Impl& s, PendingFile& f) {
  f.open_error.clear();
  f.file = open_content_here(s, f.later, false, &f.open_error);
  f.opened = f.file != nullptr;
  f.unopened = false;
  f.later.dir.reset();
  if (f.opened && is_own_output(*s.state, *f.file)) {
    f.own_output = true;
    f.file.reset();
  }
}

// Writes out, in a mode that tells of whole files, a file searched ahead
// whose search is over (its own output already skipped); one the workers
// could not search is searched now.
void commit_verdict(Impl& s, PendingFile& f, OutStream& out) {
  FileVerdict verdict;
  if (!f.opened) {
    write_open_failure(s, out, f.open_error);
  } else if (f.direct || f.open_again || f.overflow) {
    if (f.file != nullptr && f.file->seek(0, SEEK_SET)) {
      verdict = judge_here(s, f.file.get(), f.case_sensitive);
    }
  } else {
    verdict = FileVerdict{!f.binary_skipped, f.hits};
    if (f.read_error != 0) report_read_error(s, f.read_error);
  }
  tell_verdict(s, out, verdict, f.on_verdict);
}

// Writes out a file searched ahead, as if it were searched now.
void commit(Impl& s, PendingFile& f, OutStream& out) {
  // Everything before it is written out and has let go of its files.
  if (f.open_again) open_pending_again(s, f);
  if (f.own_output) {
    console_print("Skipping %s: it is this run's output\r\n",
                  console_name(f.path).c_str());
    return;
  }
  start_file(s, f.path);
  if (s.state->mode != GrepMode::lines) {
    commit_verdict(s, f, out);
    return;
  }
  if (!f.opened) {
    write_open_failure(s, out, f.open_error);
    return;
  }
  // Left to be searched now; or opened only now, or with more hits than
  // the window holds: searched here, from its start or from where the
  // search stopped.
  const bool again = f.file != nullptr && (f.open_again || f.overflow);
  if (f.direct && !again && f.file != nullptr) {
    search_here(s, f.file.get(), f.case_sensitive, f.line_numbers, out);
    return;
  }
  const bool resume = f.overflow && f.file != nullptr && f.resume_offset >= 0 &&
                      f.file->seek(f.resume_offset, SEEK_SET);
  if (again && !resume && f.file->seek(0, SEEK_SET)) {
    search_here(s, f.file.get(), f.case_sensitive, f.line_numbers, out);
    return;
  }
  // Each hit line kept is written as the search would have written it.
  auto write_hit = [&](auto write_text, bool hit = true) {
    if (hit) count_hit(s);
    write_file_name_line(s, out);
    write_text();
    count_page_line(s, out);
  };
  // The printer goes on from what the file's own printer wrote.
  if (s.printer) s.printer->adopt(f.printed);
  size_t begin = 0;
  for (size_t i = 0; i < f.line_ends.size(); ++i) {
    const size_t end = f.line_ends[i];
    write_hit([&] { write_output(f, begin, end, out); }, f.line_hits[i] != 0);
    begin = end;
  }
  if (resume) {
    write_hit([&] { out.write(f.resume_text.data(), f.resume_text.size()); });
    search_here(s, f.file.get(), f.case_sensitive, f.line_numbers, out,
                f.resume_line);
    return;
  }
  if (f.read_error != 0) report_read_error(s, f.read_error);
  if (s.printer && !f.binary_skipped) {
    s.shown.clear();
    s.printer->end_file(f.bytes_searched, &s.shown);
    out.write(s.shown.data(), s.shown.size());
  }
}

// Leaves the place of a written-out file ready for the next one.
void clear_place(const TextSearchState& state, PendingFile& f) {
  f.file.reset();
  if (f.holds_descriptor) state.budget->release();
  f.holds_descriptor = false;
  f.later.dir.reset();
  f.later.file.reset();
  f.later.decode = nullptr;
  f.own_output = f.open_again = f.overflow = f.direct = false;
  f.later.now = false;
  f.later.error.clear();
  f.open_error.clear();
  f.resume_offset = -1;
  f.read_error = 0;
  f.hits = 0;
  f.binary_skipped = false;
  f.on_verdict = nullptr;
  f.line_ends.clear();
  f.line_hits.clear();
  state.impl->output_blocks.give_back(&f.blocks);
  f.output_size = 0;
}

// Opens (when it came unopened) and searches a file of the window, on
// whichever thread claimed it.
void search_pending(Impl& s, PendingFile& f) {
  if (f.unopened) open_pending(s, f);
  if (!f.opened || f.own_output || f.open_again) return;
  Shelf<FileSearcher>::Taken searcher(s.searchers);
  if (s.state->mode != GrepMode::lines) {
    VerdictSink counter(s.state->mode, s.plan.modes.max_count, s.cancelled,
                        s.state->binary);
    searcher->search(f.file.get(), s.plan, f.case_sensitive, 0, counter);
    f.hits = counter.hits;
    f.binary_skipped = counter.skipped;
    f.read_error = f.file->error();
    f.file.reset();
    return;
  }
  std::unique_ptr<HitPrinter> printer;
  if (s.printer) {
    printer = std::make_unique<HitPrinter>(s.state->output);
    printer->start_file(f.path);
  }
  PendingSink pending(f, s.plan, s.cancelled, s.output_blocks,
                      s.state->output_room, s.state->binary, printer.get(),
                      &*searcher);
  ContextSink sink(s.plan.modes, pending);
  searcher->search(f.file.get(), s.plan, f.case_sensitive, f.line_numbers,
                   sink);
  f.read_error = f.file->error();
  if (printer) {
    f.printed = printer->file_state();
    f.bytes_searched = f.file->tell();
  }
  if (f.overflow) {
    // Where the search stopped, the count of hits and the lines around
    // them are not known to a search that goes on from there; a notice
    // that found no room is written by a search from the start: nothing
    // after it may be searched.
    const bool counts_lines =
        s.plan.modes.max_count >= 0 || s.plan.modes.context();
    f.resume_offset =
        counts_lines || pending.noticed() ? -1 : searcher->resume_offset();
    if (f.resume_offset < 0) {  // searched again from its start
      s.output_blocks.give_back(&f.blocks);
      f.output_size = 0;
      f.line_ends.clear();
      f.line_hits.clear();
    }
  }
  if (!f.overflow) f.file.reset();  // closed here, off the main thread
}

PendingFile& place(Impl& s, uint64_t number) {
  return s.window[number % kWindowFiles];
}

// Takes the next file nobody searches yet for the calling thread, if any.
bool claim_next(Impl& s, uint64_t* number) REQUIRES(s.mutex) {
  if (s.next_claim == s.tail) return false;
  *number = s.next_claim++;
  return true;
}

// Marks a file searched.
void mark_done(Impl& s, uint64_t number) REQUIRES(s.mutex) {
  s.done[number % kWindowFiles] = true;
  if (s.awaited == number) s.file_done.signal_all();
}

// Waits until the file |number| is searched.
void await_done(Impl& s, uint64_t number) REQUIRES(s.mutex) {
  s.awaited = number;
  // A long file on another thread keeps the progress line going.
  while (!s.done[number % kWindowFiles]) {
    s.file_done.wait_for(&s.mutex,
                         static_cast<int>(ProgressLine::kRedrawMillis));
    if (ProgressLine* progress = console_progress()) progress->look();
  }
  s.awaited = UINT64_MAX;
}

bool is_done(Impl& s, uint64_t number) LOCKS_EXCLUDED(s.mutex) {
  MutexLock lock(&s.mutex);
  return s.done[number % kWindowFiles];
}

// Searches a file of the window. Short of memory, it leaves the file to be
// searched from its start by the main thread as it is written out, and
// no more workers are woken: the search goes on with fewer threads.
void search_pending_safely(Impl& s, PendingFile& f) {
  try {
    search_pending(s, f);
  } catch (const std::bad_alloc&) {
    s.memory_short.store(true);
    s.output_blocks.give_back(&f.blocks);
    f.output_size = 0;
    f.line_ends.clear();
    f.line_hits.clear();
    if (f.file != nullptr) {
      f.overflow = true;
      f.resume_offset = -1;
    } else if (f.unopened) {
      f.open_again = true;
    }
  }
}

// Searches the file |number|, just claimed, and marks it done; the lock is
// let go meanwhile.
void search_claimed(Impl& s, uint64_t number) REQUIRES(s.mutex) {
  s.mutex.unlock();
  search_pending_safely(s, place(s, number));
  s.mutex.lock();
  mark_done(s, number);
}

// Leaves the file |number|, just claimed, to be searched as it is written
// out (its output then needs no room of its own, however much there is),
// and marks it done; the lock is let go meanwhile.
void leave_for_commit(Impl& s, uint64_t number) REQUIRES(s.mutex) {
  s.mutex.unlock();
  PendingFile& f = place(s, number);
  if (f.unopened) open_pending(s, f);
  f.direct = true;
  s.mutex.lock();
  mark_done(s, number);
}

// A worker's job: searches the files nobody has taken, in order, until
// there are none.
void take_files(Impl& s) LOCKS_EXCLUDED(s.mutex) {
  MutexLock lock(&s.mutex);
  uint64_t number;
  while (!s.memory_short.load() && claim_next(s, &number)) {
    search_claimed(s, number);
  }
  --s.busy_workers;
}

// Wakes a worker when files wait for one and not every worker is busy.
void wake_worker(Impl& s) LOCKS_EXCLUDED(s.mutex) {
  s.group_files = 0;
  s.group_bytes = 0;
  {
    MutexLock lock(&s.mutex);
    if (s.next_claim == s.tail || s.busy_workers >= s.workers ||
        s.memory_short.load()) {
      return;
    }
    ++s.busy_workers;
  }
  Impl* impl = &s;
  s.pool->submit([impl] { take_files(*impl); });
}

// Makes sure the front file of the window is done. Rather than sleep
// while a worker has it, this thread searches the files that nobody has
// taken yet (the front first, when it is one of them): the hand-over of a
// sleeping thread costs more than the search of a small file.
void finish_front(Impl& s) LOCKS_EXCLUDED(s.mutex) {
  const uint64_t front = s.head;
  wake_worker(s);  // the files behind this thread's must not wait for it
  MutexLock lock(&s.mutex);
  uint64_t number;
  while (!s.done[front % kWindowFiles] && claim_next(s, &number)) {
    if (number == front) {
      leave_for_commit(s, number);
    } else {
      search_claimed(s, number);
    }
  }
  await_done(s, front);
}

// Nothing more is searched: the files behind the front of the window are
// dropped unsearched (those being searched are given up and waited for).
void give_up_behind_front(Impl& s) LOCKS_EXCLUDED(s.mutex) {
  s.stopped = true;
  s.cancelled.store(true);
  MutexLock lock(&s.mutex);
  const uint64_t claimed = s.next_claim;
  s.next_claim = s.tail;
  for (uint64_t n = s.head + 1; n < claimed; ++n) await_done(s, n);
}

// Lets go of every file of the window, the front included.
void empty_window(Impl& s) {
  for (; s.head != s.handed_in; ++s.head)
    clear_place(*s.state, place(s, s.head));
}

// After the output failed while the file at the front was written out:
// the run stops where a one-thread search stops. The files behind it are
// dropped unsearched (those being searched are given up and waited for),
// and the run's counters go back to what they were when the failed file
// was handed in, as if the later files had never been reached.
void stop_at_front(Impl& s) LOCKS_EXCLUDED(s.mutex) {
  give_up_behind_front(s);
  const std::vector<int64_t>& counts = place(s, s.head).counts;
  const std::vector<int64_t*>& counters = s.state->counters;
  for (size_t i = 0; i < counters.size() && i < counts.size(); ++i) {
    *counters[i] = counts[i];
  }
  empty_window(s);
}

// Writes out the files at the front of the window: all of them when
// |wait_all| is set, else as many as are done, and with |keep| files at
// most left waiting.
void commit_pending(Impl& s, bool wait_all, size_t keep) {
  while (s.head != s.handed_in) {
    PendingFile& front = place(s, s.head);
    if (!is_done(s, s.head)) {
      if (!wait_all && s.handed_in - s.head <= keep) return;
      finish_front(s);
    }
    OutStream& out = *s.pending_out;
    const bool had_failed = out.failed();
    commit(s, front, out);
    if (!had_failed && out.failed()) {
      stop_at_front(s);
      return;
    }
    if (s.stopped) {  // --quiet found its hit
      give_up_behind_front(s);
      empty_window(s);
      return;
    }
    clear_place(*s.state, front);
    ++s.head;
  }
}

// Takes a unit of the descriptor budget for a file of the window; when
// none is left, the files waiting give theirs back first. False when there
// is no budget, or it is spent by others (the walk).
bool take_descriptor(TextSearchState& state) {
  if (state.budget == nullptr) return false;
  if (state.budget->acquire()) return true;
  drain_text_search(state);
  return state.budget->acquire();
}

// Starts the workers that search ahead, as many as the system gives of
// those wanted; with none, the search stays on this thread.
void start_workers(Impl& s) {
  s.window.resize(kWindowFiles);
  s.pool = std::make_unique<WorkerPool>(s.threads - 1);
  s.workers = s.pool->size();
  if (s.workers == 0) {
    s.pool.reset();
    s.threads = 1;
  }
}

// Hands a file to the window: opened in |file| (or null when it did not
// open, |open_error| saying why), or, with |later|, to be opened by the
// thread that searches it.
void search_ahead(TextSearchState& state, OutStream& out, const char* path,
                  bool holds_descriptor, std::unique_ptr<ReadFile> file,
                  TextSearchState::LaterFile* later = nullptr,
                  const std::string& open_error = std::string()) {
  Impl& s = *state.impl;
  if (s.pending_out != &out) drain_text_search(state);
  s.pending_out = &out;
  // The place of the file that leaves the window is taken by this one.
  if (s.handed_in - s.head >= kWindowFiles) {
    commit_pending(s, false, kWindowFiles - 1);
  }
  if (s.stopped) {
    if (holds_descriptor) state.budget->release();
    return;
  }
  PendingFile& f = place(s, s.handed_in);
  f.holds_descriptor = holds_descriptor;
  shown_name_of(state, path, &f.path);
  f.color = colored(s, out);
  f.unopened = later != nullptr;
  if (later != nullptr) {
    f.later.dir = std::move(later->dir);
    f.later.name.swap(later->name);
    f.later.file = std::move(later->file);
    f.later.decode = std::move(later->decode);
  }
  f.open_error = open_error;
  // A file to be opened by the worker counts as opened until it fails.
  f.opened = file != nullptr || f.unopened;
  // The size of a file not yet opened is not known: count a small one.
  s.group_bytes += file ? std::max<int64_t>(file->size(), 0) : kUnopenedBytes;
  f.file = std::move(file);
  f.case_sensitive = s.case_sensitive;
  // The editor's and the script's forms show the true line numbers.
  f.line_numbers = s.printer ? 1 : s.line_numbers;
  f.on_verdict = std::move(s.on_verdict);
  f.counts.clear();
  for (const int64_t* counter : state.counters) f.counts.push_back(*counter);
  {
    MutexLock lock(&s.mutex);
    s.done[s.handed_in % kWindowFiles] = false;
    s.tail = ++s.handed_in;
  }
  if (++s.group_files >= kGroupFiles || s.group_bytes >= kGroupBytes) {
    wake_worker(s);
  }
  commit_pending(s, false, kWindowFiles);
}

bool is_own_output(const TextSearchState& state, const ReadFile& file) {
  if (state.own_outputs.empty()) return false;
  uint64_t device = 0, inode = 0;
  if (!file.identity(&device, &inode)) return false;
  for (const auto& own : state.own_outputs) {
    if (own.first == device && own.second == inode) return true;
  }
  return false;
}

}  // namespace

void stop_text_search(TextSearchState& state) {
  Impl& s = *state.impl;
  s.stopped = true;
  s.cancelled.store(true);
  {
    MutexLock lock(&s.mutex);
    s.next_claim = s.tail;  // nothing more is claimed
  }
  s.pool.reset();  // waits for the files being searched
}

void drain_text_search(TextSearchState& state) {
  Impl& s = *state.impl;
  if (s.head != s.handed_in) commit_pending(s, true, 0);
}

int search_file_text(TextSearchState& state, int page_length, int hits_only,
                     int line_numbers, int case_sensitive, int pause,
                     int regexp, OutStream& out, const char* search_text,
                     const char* path) {
  Impl& s = *state.impl;
  // What is still pending was handed in with the earlier arguments.
  const bool same_arguments = s.page_length == page_length &&
                              s.hits_only == hits_only && s.pause == pause;
  if (!same_arguments || path == nullptr) drain_text_search(state);
  s.page_length = page_length;
  s.hits_only = hits_only;
  s.line_numbers = line_numbers;
  s.case_sensitive = case_sensitive;
  s.pause = pause;
  s.regexp = regexp;
  if (path == nullptr) {
    write_summary(s, out);
    return 0;
  }
  s.on_verdict = std::move(state.on_verdict);
  state.on_verdict = nullptr;
  if (s.pattern_failed) return 1;
  // The output failed while files searched ahead waited: the run stops.
  if (s.stopped) return 0;
  if (!s.prepared && !prepare_search(state, out, search_text)) return 1;

  // Lines without hits may write a file-name line: such a search is not
  // done ahead.
  if (s.threads == 0) s.threads = WorkerPool::threads_for(state.threads);
  if (s.threads > 1 && hits_only && s.window.empty()) start_workers(s);
  printer_of(s);  // made before any worker may look for it
  bool ahead = s.threads > 1 && hits_only;
  // A file searched ahead holds a descriptor of the budget while it waits;
  // with none to be had, it is searched now, as by one thread.
  bool holds_descriptor = false;
  if (ahead && state.budget != nullptr) {
    holds_descriptor = take_descriptor(state);
    ahead = holds_descriptor;
  }
  std::unique_ptr<ReadFile> file;
  std::string open_error;
  if (state.open_later) {
    TextSearchState::LaterFile& later = s.later;
    later.now = false;
    later.error.clear();
    later.decode = nullptr;
    later.file.reset();
    if (!state.open_later(path, !ahead, &later)) {
      open_error = later.error;
    } else if (ahead && !later.now) {
      // Opened, checked and searched on a worker; written out in order.
      search_ahead(state, out, path, holds_descriptor, nullptr, &later);
      return 0;
    } else {
      ahead = false;
      if (holds_descriptor) state.budget->release();
      holds_descriptor = false;
      file = open_content_here(s, later, true, &open_error);
    }
    // What named the file lets go of its directory and archive.
    later.dir.reset();
    later.file.reset();
    later.decode = nullptr;
  } else if (state.open_file) {
    file = state.open_file(path);
  }
  if (file != nullptr && is_own_output(state, *file)) {
    if (holds_descriptor) state.budget->release();
    drain_text_search(state);
    std::string shown;
    shown_name_of(state, path, &shown);
    console_print("Skipping %s: it is this run's output\r\n",
                  console_name(shown).c_str());
    return 1;
  }
  if (ahead) {
    const bool opened = file != nullptr;
    search_ahead(state, out, path, holds_descriptor, std::move(file), nullptr,
                 open_error);
    return opened ? 0 : 1;
  }
  drain_text_search(state);
  std::string shown;
  shown_name_of(state, path, &shown);
  start_file(s, shown);
  const bool whole_files = state.mode != GrepMode::lines;
  if (file == nullptr) {
    write_open_failure(s, out, open_error);
    if (whole_files) tell_verdict(s, out, FileVerdict{}, s.on_verdict);
    return 1;
  }
  if (whole_files) {
    tell_verdict(s, out, judge_here(s, file.get(), case_sensitive),
                 s.on_verdict);
    return 0;
  }
  search_here(s, file.get(), case_sensitive, line_numbers, out);
  return 0;
}

}  // namespace jex
