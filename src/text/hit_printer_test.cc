/*
 * Runs a FileSearcher over bytes in memory and checks what comes out. The helper print sets up a
 * plan with one phrase, lets PrinterSink pass the hits to a HitPrinter between start_file and
 * end_file, and returns the text, which the first two tests compare. The last test leaves the
 * printer out and watches the searcher through BinarySink, which records zero byte offsets and
 * counts hits.
 */
#include "text/hit_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "text/phrases.h"

namespace jex {
namespace {

using std::string_literals::operator""s;

// Hands each line of a search to a printer, as the text search does.
class PrinterSink : public LineSink {
 public:
  PrinterSink(HitPrinter& printer, const FileSearcher& searcher,
              const SearchPlan& plan)
      : printer_(printer), searcher_(searcher), plan_(plan) {}
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char* line, int length, int64_t line_number,
               int shown_from) override {
    if (hit) {
      // What arrives as line_number is passed on as the count of line feeds read; the printer
      // makes the shown number from it. The place is asked for here, while the searcher is at this
      // line.
      printer_.hit(plan_, 1, line, length, line_number, searcher_.line_place(),
                   shown_from, &out);
    }
    return true;
  }
  std::string out;

 private:
  HitPrinter& printer_;
  const FileSearcher& searcher_;
  const SearchPlan& plan_;
};

std::string print(TextOutput form, const std::string& data,
                  const std::string& phrase) {
  SearchPlan plan;
  plan.phrase_1 = phrase;
  HitPrinter printer(form);
  FileSearcher searcher;
  // The sink keeps references to the printer, the searcher and the plan, so they are made first
  // and outlive it.
  PrinterSink sink(printer, searcher, plan);
  auto file = memory_read_file(data.data(), data.size());
  printer.start_file("f");
  searcher.search(file.get(), plan, 1, 1, sink);
  // The summary is not asked for, so JSON output here is begin, the matches and end.
  printer.end_file(static_cast<int64_t>(data.size()), &sink.out);
  return sink.out;
}

// Line numbers count from 1 whatever ends a line; columns and offsets are
// bytes.
TEST(HitPrinterTest, VimgrepPlaces) {
  // In the last case the accented letter takes two bytes and the space one, so "ab" starts at byte
  // 3, column 4; counted in characters it would be 3.
  const struct {
    std::string data;
    const char* out;
  } cases[] = {
      {"x\nab ab\n", "f:2:1:ab ab\nf:2:4:ab ab\n"},
      {"x\r\n\r\nab", "f:3:1:ab\n"},  // the last line without its line feed
      {"ab\n\n\nab\n", "f:1:1:ab\nf:4:1:ab\n"},
      {"\xc3\xa9 ab\n", "f:1:4:\xc3\xa9 ab\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, print(TextOutput::vimgrep, c.data, "ab")) << c.out;
  }
}

TEST(HitPrinterTest, JsonLinesKeepTheirLineEnds) {
  const struct {
    std::string data;
    std::vector<std::string> lines;  // each match message's "lines" and place
  } cases[] = {
      {"ab\n", {"\"ab\\n\"},\"line_number\":1,\"absolute_offset\":0"}},
      {"x\r\nab\r\n",
       {"\"ab\\r\\n\"},\"line_number\":2,\"absolute_offset\":3"}},
      {"\n\nab", {"\"ab\"},\"line_number\":3,\"absolute_offset\":2"}},
      {"ab\rab\n",
       {"\"ab\\r\"},\"line_number\":1,\"absolute_offset\":0",
        "\"ab\\n\"},\"line_number\":1,\"absolute_offset\":3"}},
  };
  for (const auto& c : cases) {
    const std::string out = print(TextOutput::json, c.data, "ab");
    size_t at = 0;
    for (const std::string& line : c.lines) {
      // Looking on from the last place found makes the order of the messages count.
      at = out.find("\"lines\":{\"text\":" + line, at);
      EXPECT_NE(std::string::npos, at) << line << "\n" << out;
    }
    // Each message is one line, so the count catches extra matches that the search above would
    // pass over.
    EXPECT_EQ(c.lines.size(),
              static_cast<size_t>(std::count(out.begin(), out.end(), '\n')) - 2)
        << out;  // begin and end
  }
}

// A sink that leaves binary files out, or lets them on.
class BinarySink : public LineSink {
 public:
  explicit BinarySink(bool go_on) : go_on_(go_on) {}
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char*, int, int64_t, int) override {
    hits += hit;
    return true;
  }
  bool checks_binary() const override { return true; }
  // The answer decides whether the file is searched: with false even the "ab" ahead of the zero
  // byte gives no hit, with true both do.
  bool on_binary(int64_t offset) override {
    offsets.push_back(offset);
    return go_on_;
  }
  std::vector<int64_t> offsets;
  int hits = 0;

 private:
  bool go_on_;
};

TEST(HitPrinterTest, ZeroByteOfTheFirstReadIsTold) {
  SearchPlan plan;
  plan.phrase_1 = "ab";
  // The s suffix keeps the bytes after a zero byte, where a plain literal would end. In "ab\nx\0y"
  // the zero byte stands at offset 4.
  const struct {
    std::string data;
    bool go_on;
    std::vector<int64_t> offsets;
    int hits;
  } cases[] = {
      {"ab\nx\0y\nab\n"s, false, {4}, 0},
      {"ab\nx\0y\nab\n"s, true, {4}, 2},
      {"ab\nab\n", false, {}, 2},
      // Beyond the first read a zero byte is text.
      {std::string(LineReader::kBlockSize, 'x') + "\0\nab\n"s, false, {}, 1},
  };
  for (const auto& c : cases) {
    FileSearcher searcher;
    BinarySink sink(c.go_on);
    auto file = memory_read_file(c.data.data(), c.data.size());
    searcher.search(file.get(), plan, 1, 0, sink);
    EXPECT_EQ(c.offsets, sink.offsets) << c.data.size();
    EXPECT_EQ(c.hits, sink.hits) << c.data.size();
  }
}

}  // namespace
}  // namespace jex
