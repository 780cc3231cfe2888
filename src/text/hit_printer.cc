/*
 * Turns the hits of a text search into path:line:column lines or JSON messages, appended to a
 * string the caller owns. For each file the calls go start_file, then hit, context or
 * binary_notice as lines come up, then end_file; summary closes the run. The JSON begin message
 * waits for the first thing shown, so a file with nothing to show leaves no output. Counts gather
 * in file_ and join run_ at end_file, which is where summary gets them.
 */
#include "text/hit_printer.h"

#include <cinttypes>
#include <cstdio>

#include "text/hit_places.h"

namespace jex {

namespace {

int64_t nanoseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

void append_vimgrep_line(const std::string& path, int64_t line_number,
                         int64_t column, const char* line, int length,
                         std::string* out) {
  // Two 64-bit numbers of at most 20 characters, three colons and the closing zero take 44 bytes,
  // so nothing is cut.
  char numbers[48];
  snprintf(numbers, sizeof numbers, ":%" PRId64 ":%" PRId64 ":", line_number,
           column);
  out->append(path);
  out->append(numbers);
  out->append(line, static_cast<size_t>(length));
  out->push_back('\n');
}

}  // namespace

HitPrinter::HitPrinter(TextOutput form)
    : form_(form), run_start_(Clock::now()) {}

// Resets all that belongs to one file, while run_ and run_start_ live on. The -1 becomes null in
// the end message unless binary_notice sets an offset.
void HitPrinter::start_file(const std::string& path) {
  path_ = path;
  begun_ = false;
  binary_offset_ = -1;
  file_ = JsonStats{};
  file_start_ = Clock::now();
}

// In "x\r\n\r\nab" the last line has no line feed: 2 were read before it, so its number is 3.
int64_t HitPrinter::line_number(int64_t line_feeds, const LinePlace& place) {
  // The line feed that ends a line is counted with it, also for the
  // pieces of a long line when their line's end is known.
  return place.line_feed ? line_feeds : line_feeds + 1;
}

const std::string& HitPrinter::line_text(const char* line, int length,
                                         const LinePlace& place) {
  text_.assign(line, static_cast<size_t>(length));
  if (place.goes_on) return text_;
  // The line end as it stood: a carriage return or a line feed, or a
  // carriage return, what was passed over after it, and a line feed.
  int64_t end = place.end_offset - place.offset - length;
  // The last line of a file may have no line end, and then nothing is added.
  if (end <= 0) return text_;
  // For "ab\r\n" end is 2: one carriage return, then the line feed. For "ab\n" it is 1, and no
  // carriage return is added.
  if (place.line_feed) {
    text_.append(static_cast<size_t>(end - 1), '\r');
    text_.push_back('\n');
  } else {
    text_.append(static_cast<size_t>(end), '\r');
  }
  return text_;
}

void HitPrinter::begin(std::string* out) {
  if (begun_) return;
  begun_ = true;
  if (form_ != TextOutput::json) return;
  // The string may already hold earlier output, so only its growth is counted.
  const size_t before = out->size();
  json_begin(path_, out);
  file_.bytes_printed += static_cast<int64_t>(out->size() - before);
}

void HitPrinter::hit(const SearchPlan& plan, int case_sensitive,
                     const char* line, int length, int64_t line_feeds,
                     const LinePlace& place, int shown_from, std::string* out) {
  find_hit_places(plan, case_sensitive, line, length, &places_);
  const int64_t number = line_number(line_feeds, place);
  // A line counts once, its matches one by one: "ab ab" searched for "ab" adds 1 here and 2 below.
  ++file_.matched_lines;
  file_.matches += static_cast<int64_t>(places_.size());
  if (form_ == TextOutput::vimgrep) {
    begun_ = true;
    // Columns count from the line's start, also in a piece of a long line.
    const int64_t column = place.offset - place.line_start + 1;
    // The line must still appear once. A piece at offset 100 of a line starting at 90 has column
    // 11; with shown_from 3 it is written as 14.
    if (places_.empty()) {
      append_vimgrep_line(path_, number, column + shown_from, line, length,
                          out);
    }
    for (const auto& p : places_) {
      append_vimgrep_line(path_, number, column + p.first, line, length, out);
    }
    return;
  }
  // Must come before the size is taken, as begin counts its own bytes and they would otherwise be
  // counted twice.
  begin(out);
  const size_t before = out->size();
  json_line("match", path_, line_text(line, length, place), number,
            place.offset, places_, out);
  file_.bytes_printed += static_cast<int64_t>(out->size() - before);
}

void HitPrinter::context(const char* line, int length, int64_t line_feeds,
                         const LinePlace& place, std::string* out) {
  if (form_ != TextOutput::json) return;
  begin(out);
  const size_t before = out->size();
  // The marks of an earlier hit may still be in here, and a context message has no submatches.
  places_.clear();
  json_line("context", path_, line_text(line, length, place),
            line_number(line_feeds, place), place.offset, places_, out);
  file_.bytes_printed += static_cast<int64_t>(out->size() - before);
}

void HitPrinter::binary_notice(int64_t offset, std::string* out) {
  binary_offset_ = offset;
  if (form_ == TextOutput::vimgrep) {
    begun_ = true;
    out->append(path_);
    out->append(": binary file matches\n");
    return;
  }
  begin(out);
}

void HitPrinter::end_file(int64_t bytes_searched, std::string* out) {
  file_.searches = 1;
  file_.bytes_searched = bytes_searched;
  file_.elapsed_ns = nanoseconds(Clock::now() - file_start_);
  // ripgrep's summary counts the files with a match alone.
  if (begun_) {
    file_.searches_with_match = 1;
    // Added once the file's counts are complete. The end message below is not part of
    // bytes_printed.
    run_.add(file_);
  }
  if (form_ == TextOutput::json && begun_) {
    json_end(path_, binary_offset_, file_, out);
  }
  begun_ = false;
}

void HitPrinter::summary(std::string* out) {
  if (form_ != TextOutput::json) return;
  // The total is the time since the printer was made, not the sum of the files' times that run_
  // holds.
  json_summary(nanoseconds(Clock::now() - run_start_), run_, out);
}

}  // namespace jex
