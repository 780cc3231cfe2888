#include "text/text_search.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "base/search_settings.h"
#include "console/console.h"
#include "platform/out_stream.h"
#include "platform/worker_pool.h"
#include "text/line_search.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {

namespace {
// Files handed to the workers and not yet written out. Each holds an open
// descriptor until its search ends.
constexpr size_t kWindowFiles = 64;
// Output a worker keeps for one file; a file that gives more is searched
// again on the main thread when its turn comes, so memory stays bounded.
constexpr size_t kFileOutputMax = 64 * 1024;
// Small files go to the workers in groups, so that waking a thread does
// not cost more than searching a file; a group is sent once it holds this
// many files or bytes.
constexpr size_t kGroupFiles = 16;
constexpr int64_t kGroupBytes = 256 * 1024;
// What a file handed in unopened counts for in a group.
constexpr int64_t kUnopenedBytes = 4096;

// A file searched ahead of the output.
struct PendingFile {
  std::string path;  // upper-cased, as the output shows it
  bool opened = false;
  std::unique_ptr<ReadFile> file;  // kept only while needed
  // How the worker opens the file, when it was handed in unopened.
  TextSearchState::FileOpener opener;
  // The file turned out to be the run's own output: skipped.
  bool own_output = false;
  // The worker ran out of descriptors opening it (the files ahead of it
  // hold theirs): it is opened again when its turn comes.
  bool open_again = false;
  int case_sensitive = 0;
  int line_numbers = 0;
  // The written text of the hit lines, one after the other, and where each
  // ends.
  std::string lines;
  std::vector<size_t> line_ends;
  bool overflow = false;  // gave more than kFileOutputMax: search again
  // Guarded by Impl::mutex: a thread has taken the file to search it; the
  // search is over.
  bool claimed = false;
  bool done = false;
};

// Collects the hit lines of a file on a worker.
class PendingSink : public LineSink {
 public:
  explicit PendingSink(PendingFile& file) : file_(file) {}
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override {
    if (!hit) return true;
    format_hit_line(line, length, shown_from, file_.line_numbers, line_number,
                    &file_.lines);
    file_.line_ends.push_back(file_.lines.size());
    if (file_.lines.size() <= kFileOutputMax) return true;
    file_.overflow = true;
    file_.lines.clear();
    file_.line_ends.clear();
    return false;
  }

 private:
  PendingFile& file_;
};

}  // namespace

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

  // Run-wide.
  // 64 bits: a long run cannot overflow them.
  int64_t page_counter = 1;
  int64_t hit_count = 0;
  int64_t file_count = 0;
  std::string last_hit_path;

  // The main thread's searcher and the text of one hit line.
  FileSearcher searcher;
  std::string shown;

  // Files searched ahead, in the order they were handed in, and where
  // their output goes.
  std::deque<std::shared_ptr<PendingFile>> pending;
  OutStream* pending_out = nullptr;
  // Files of the window not yet sent to the workers, and their bytes. A
  // group holds its files, which may be written out and dropped from the
  // window before a worker comes to them.
  std::vector<std::shared_ptr<PendingFile>> group;
  int64_t group_bytes = 0;
  std::mutex mutex;
  std::condition_variable file_done;
  // The file the main thread waits for; guarded by mutex.
  const PendingFile* awaited = nullptr;
  // The record this belongs to, for the workers; set once, before any.
  const TextSearchState* state = nullptr;
  // Last, so that its threads stop before anything they use goes.
  std::unique_ptr<WorkerPool> pool;
};

TextSearchState::TextSearchState() : impl(std::make_unique<Impl>()) {
  impl->state = this;
}
TextSearchState::~TextSearchState() = default;

namespace {

using Impl = TextSearchState::Impl;

void write_summary(const Impl& s, OutStream& out) {
  if (s.hit_count > 0) {
    out.printf("%" PRId64 " hits found in %" PRId64 " files.\n", s.hit_count,
               s.file_count);
  } else {
    out.printf("No matches were found in this run.\n");
  }
}

void announce(const Impl& s, OutStream& out) {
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
  if (s.regexp) {
    p.phrase_1 = search_text;
    if (!s.case_sensitive) upper_ascii(p.phrase_1);
    OutStream& echo = state.std_out ? *state.std_out : out;
    if (compile_pattern(p.phrase_1.c_str(), p.pattern, echo) != 0) {
      s.pattern_failed = true;
      out.printf("Error compiling pattern.\n");
      return false;
    }
    p.required = required_text(p.pattern);
  } else {
    split_phrases(search_text, &p.phrase_1, &p.phrase_2, &p.and_mode,
                  &p.or_mode);
    decode_phrase(&p.phrase_1);
    decode_phrase(&p.phrase_2);
  }
  announce(s, out);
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

void write_file_name_line(Impl& s, OutStream& out) {
  if (!s.name_pending) return;
  s.name_pending = false;
  out.printf("***FILE-NAME: ");
  out.write(s.current_path.data(), s.current_path.size());
  out.put('\n');
  count_page_line(s, out);
}

void count_hit(Impl& s) {
  ++s.hit_count;
  if (s.current_path != s.last_hit_path) {
    s.last_hit_path = s.current_path;
    ++s.file_count;
  }
}

// Writes the lines of a file as they are found.
class DirectSink : public LineSink {
 public:
  DirectSink(Impl& s, OutStream& out, int line_numbers)
      : s_(s), out_(out), line_numbers_(line_numbers) {}
  bool wants_misses() const override {
    return !s_.hits_only && s_.name_pending;
  }
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override {
    if (hit) count_hit(s_);
    if (!s_.hits_only || hit) write_file_name_line(s_, out_);
    if (hit) {
      s_.shown.clear();
      format_hit_line(line, length, shown_from, line_numbers_, line_number,
                      &s_.shown);
      out_.write(s_.shown.data(), s_.shown.size());
      count_page_line(s_, out_);
    }
    return true;
  }

 private:
  Impl& s_;
  OutStream& out_;
  int line_numbers_;
};

void write_open_failure(const Impl& s, OutStream& out) {
  out.printf("Unable to open ");
  out.write(s.current_path.data(), s.current_path.size());
  out.printf(" - KESTO bypassing\n");
}

bool is_own_output(const TextSearchState& state, const ReadFile& file);

// Opens a file that was handed in unopened. A failure for want of
// descriptors (the files ahead of it hold theirs) leaves the opener for
// another try when the file's turn comes.
void open_pending(const Impl& s, PendingFile& f) {
  errno = 0;
  f.file = f.opener();
  f.opened = f.file != nullptr;
  f.open_again = !f.opened && (errno == EMFILE || errno == ENFILE);
  if (!f.open_again) f.opener = nullptr;
  if (f.opened && is_own_output(*s.state, *f.file)) {
    f.own_output = true;
    f.file.reset();
  }
}

// Writes out a file searched ahead, as if it were searched now.
void commit(Impl& s, PendingFile& f, OutStream& out) {
  // Everything before it is written out and has let go of its files.
  if (f.open_again) open_pending(s, f);
  if (f.own_output) {
    console_print("Skipping %s: it is this run's output\r\n", f.path.c_str());
    return;
  }
  s.current_path = f.path;
  s.name_pending = true;
  if (!f.opened) {
    write_open_failure(s, out);
    return;
  }
  // Opened only now, or with more hits than the window holds: searched
  // here, from its start.
  const bool search_here = f.file != nullptr && (f.open_again || f.overflow);
  if (search_here && f.file->seek(0, SEEK_SET)) {
    DirectSink sink(s, out, f.line_numbers);
    s.searcher.search(f.file.get(), s.plan, f.case_sensitive, f.line_numbers,
                      sink);
    f.file.reset();
    return;
  }
  size_t begin = 0;
  for (size_t end : f.line_ends) {
    count_hit(s);
    write_file_name_line(s, out);
    out.write(f.lines.data() + begin, end - begin);
    count_page_line(s, out);
    begin = end;
  }
}

void mark_done(Impl& s, PendingFile& f) {
  std::lock_guard<std::mutex> lock(s.mutex);
  f.done = true;
  if (s.awaited == &f) s.file_done.notify_all();
}

void search_on_worker(Impl& s, PendingFile& f) {
  if (f.opener) {
    open_pending(s, f);
    if (!f.opened || f.own_output) {
      mark_done(s, f);
      return;
    }
  }
  thread_local std::unique_ptr<FileSearcher> searcher;
  if (!searcher) searcher = std::make_unique<FileSearcher>();
  PendingSink sink(f);
  searcher->search(f.file.get(), s.plan, f.case_sensitive, f.line_numbers,
                   sink);
  if (!f.overflow) f.file.reset();  // closed here, off the main thread
  mark_done(s, f);
}

// Takes |f| for the calling thread; false when another thread has it.
bool claim(Impl& s, PendingFile& f) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (f.claimed) return false;
  f.claimed = true;
  return true;
}

// Sends the files gathered so far to the workers, as one job.
void send_group(Impl& s) {
  if (s.group.empty()) return;
  Impl* impl = &s;
  s.pool->submit([impl, files = std::move(s.group)] {
    for (const std::shared_ptr<PendingFile>& f : files) {
      if (claim(*impl, *f)) search_on_worker(*impl, *f);
    }
  });
  s.group.clear();
  s.group_bytes = 0;
}

// Makes sure the front file of the window is done: searches it here when
// no worker has taken it yet, else waits for it. While a worker has it,
// this thread searches files further back that nobody has taken yet,
// rather than sleep: the hand-over of a sleeping thread costs more than
// the search of a small file.
void finish_front(Impl& s, PendingFile& front) {
  if (claim(s, front)) {
    search_on_worker(s, front);
    return;
  }
  send_group(s);  // the files behind it must not wait for this thread
  for (const std::shared_ptr<PendingFile>& f : s.pending) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (front.done) return;
    }
    if (f.get() != &front && claim(s, *f)) search_on_worker(s, *f);
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  s.awaited = &front;
  s.file_done.wait(lock, [&front] { return front.done; });
  s.awaited = nullptr;
}

// Writes out the files at the front of the window: all of them when
// |wait_all| is set, else as many as are done, and with |keep| files at
// most left waiting.
void commit_pending(Impl& s, bool wait_all, size_t keep) {
  while (!s.pending.empty()) {
    PendingFile& front = *s.pending.front();
    bool done;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      done = front.done;
    }
    if (!done) {
      if (!wait_all && s.pending.size() <= keep) return;
      finish_front(s, front);
    }
    commit(s, front, *s.pending_out);
    s.pending.pop_front();
  }
}

// Hands an opened file (or one that did not open) to the window.
void search_ahead(TextSearchState& state, OutStream& out, std::string path,
                  std::unique_ptr<ReadFile> file,
                  TextSearchState::FileOpener opener = nullptr) {
  Impl& s = *state.impl;
  if (s.pending_out != &out) drain_text_search(state);
  s.pending_out = &out;
  auto f = std::make_shared<PendingFile>();
  f->path = std::move(path);
  // A file to be opened by the worker counts as opened until it fails.
  f->opened = file != nullptr || opener != nullptr;
  f->file = std::move(file);
  f->opener = std::move(opener);
  f->case_sensitive = s.case_sensitive;
  f->line_numbers = s.line_numbers;
  PendingFile* job = f.get();
  if (!job->opened) job->claimed = job->done = true;
  s.pending.push_back(f);
  if (job->opened) {
    if (!s.pool) {
      s.pool =
          std::make_unique<WorkerPool>(WorkerPool::threads_for(state.threads));
    }
    s.group.push_back(std::move(f));
    // The size of a file not yet opened is not known: count a small one.
    s.group_bytes +=
        job->file ? std::max<int64_t>(job->file->size(), 0) : kUnopenedBytes;
    if (s.group.size() >= kGroupFiles || s.group_bytes >= kGroupBytes) {
      send_group(s);
    }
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

void drain_text_search(TextSearchState& state) {
  Impl& s = *state.impl;
  if (!s.pending.empty()) commit_pending(s, true, 0);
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
  if (s.pattern_failed) return 1;
  if (!s.prepared && !prepare_search(state, out, search_text)) return 1;

  std::string upper = path;
  upper_ascii(upper);
  // Lines without hits may write a file-name line: such a search is not
  // done ahead.
  const bool ahead = state.threads != 1 && hits_only;
  if (ahead && state.open_later) {
    // Opened, checked and searched on a worker; written out in order.
    search_ahead(state, out, std::move(upper), nullptr, state.open_later(path));
    return 0;
  }
  std::unique_ptr<ReadFile> file;
  if (state.open_file) file = state.open_file(path);
  if (file != nullptr && is_own_output(state, *file)) {
    drain_text_search(state);
    console_print("Skipping %s: it is this run's output\r\n", upper.c_str());
    return 1;
  }
  if (ahead) {
    const bool opened = file != nullptr;
    search_ahead(state, out, std::move(upper), std::move(file));
    return opened ? 0 : 1;
  }
  drain_text_search(state);
  s.current_path = std::move(upper);
  s.name_pending = true;
  if (file == nullptr) {
    write_open_failure(s, out);
    return 1;
  }
  DirectSink sink(s, out, line_numbers);
  s.searcher.search(file.get(), s.plan, case_sensitive, line_numbers, sink);
  return 0;
}

}  // namespace jex
