#include "text/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace jex {
namespace {

struct Line {
  std::string text;
  int64_t number;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l) {
  std::string shown;
  for (char c : l.text.substr(0, 24)) {
    shown += (static_cast<unsigned char>(c) < 32) ? '.' : c;
  }
  if (l.text.size() > 24) shown += "...";
  return os << "{\"" << shown << "\" (" << l.text.size() << "), " << l.number
            << "}";
}

// Hands out at most |chunk| bytes per read, so that every line end, carriage
// return run and push-back also falls on a boundary between reads.
class ChunkedFile : public ReadFile {
 public:
  ChunkedFile(const std::string& data, size_t chunk)
      : inner_(memory_read_file(data.data(), data.size())), chunk_(chunk) {}
  int64_t read(void* buffer, size_t n) override {
    return inner_->read(buffer, n < chunk_ ? n : chunk_);
  }
  bool seek(int64_t offset, int whence) override {
    return inner_->seek(offset, whence);
  }
  int64_t tell() const override { return inner_->tell(); }

 private:
  std::unique_ptr<ReadFile> inner_;
  size_t chunk_;
};

// Gives |good| bytes, then fails.
class FailingFile : public ReadFile {
 public:
  explicit FailingFile(std::string good) : good_(std::move(good)) {}
  int64_t read(void* buffer, size_t n) override {
    if (good_.empty()) return -1;
    size_t k = std::min(n, good_.size());
    memcpy(buffer, good_.data(), k);
    good_.erase(0, k);
    return static_cast<int64_t>(k);
  }
  bool seek(int64_t, int) override { return false; }
  int64_t tell() const override { return 0; }

 private:
  std::string good_;
};

// Counts the bytes read through it, and can refuse to seek, or refuse
// only after |seeks_allowed| seeks, or fail reads from |fail_at| on.
class WatchedFile : public ReadFile {
 public:
  explicit WatchedFile(const std::string& data)
      : inner_(memory_read_file(data.data(), data.size())) {}
  int64_t read(void* buffer, size_t n) override {
    if (inner_->tell() >= fail_at) return -1;
    int64_t got = inner_->read(buffer, n);
    if (got > 0) bytes_read += got;
    return got;
  }
  bool seek(int64_t offset, int whence) override {
    if (seeks_allowed == 0) return false;
    --seeks_allowed;
    return inner_->seek(offset, whence);
  }
  int64_t tell() const override { return inner_->tell(); }

  int64_t bytes_read = 0;
  int seeks_allowed = 1 << 30;
  int64_t fail_at = INT64_MAX;

 private:
  std::unique_ptr<ReadFile> inner_;
};

std::vector<Line> read_all(LineReader& reader, ReadFile* file,
                           int capacity = kLineCapacity) {
  std::vector<Line> lines;
  std::vector<char> buffer(capacity + 1);
  int64_t number = 0;
  reader.attach(file);
  for (;;) {
    int n = reader.read_text_line(buffer.data(), capacity, &number);
    if (n < 0) break;
    EXPECT_EQ(buffer[n], '\0');
    lines.push_back({std::string(buffer.data(), n), number});
  }
  reader.read_text_line(buffer.data(), 0, &number);
  return lines;
}

std::string bytes(const char* s, size_t n) { return std::string(s, n); }

TEST(LineReaderTest, CutsLinesAndCountsLineFeeds) {
  const std::string long_line(2 * 5001 + 10, 'x');
  const std::string piece(5001, 'x');
  const std::string tail(10, 'x');
  struct Case {
    const char* name;
    std::string input;
    std::vector<Line> expected;
  } cases[] = {
      {"empty file", "", {}},
      {"blank line counted, last line without LF",
       "a\r\n\r\nb",
       {{"a", 1}, {"b", 2}}},
      {"LF only", "one\ntwo\n", {{"one", 1}, {"two", 2}}},
      {"CR alone ends lines but counts nothing",
       "one\rtwo\rthree\r",
       {{"one", 0}, {"two", 0}, {"three", 0}}},
      {"runs of CR and NUL after a CR are skipped",
       bytes("a\r\r\0\r\0\nb\r\0c", 11),
       {{"a", 1}, {"b", 1}, {"c", 1}}},
      {"NUL bytes are line content",
       bytes("\0\0\n", 3),
       {{bytes("\0\0", 2), 1}}},
      {"NUL inside a line", bytes("a\0b\n", 4), {{bytes("a\0b", 3), 1}}},
      {"a line of CRs is no line", "\r\r\r\nz", {{"z", 1}}},
      {"LF CR is two ends", "a\n\rb", {{"a", 1}, {"b", 1}}},
      // The pieces of a long line share the number of the line's end.
      {"long line ended by LF",
       long_line + "\nt",
       {{piece, 1}, {piece, 1}, {tail, 1}, {"t", 1}}},
      {"long line ended by CR LF",
       long_line + "\r\nt",
       {{piece, 1}, {piece, 1}, {tail, 1}, {"t", 1}}},
      {"long line ended by CR, NULs and CRs, then LF",
       long_line + bytes("\r\0\r\nt", 5),
       {{piece, 1}, {piece, 1}, {tail, 1}, {"t", 1}}},
      {"long line ended by CR alone",
       long_line + "\rt\n",
       {{piece, 0}, {piece, 0}, {tail, 0}, {"t", 1}}},
      {"long line ended by the end of the file",
       long_line,
       {{piece, 0}, {piece, 0}, {tail, 0}}},
      {"long line as line 3",
       "s\nu\n" + long_line + "\nt",
       {{"s", 1}, {"u", 2}, {piece, 3}, {piece, 3}, {tail, 3}, {"t", 3}}},
      {"two long lines in a row",
       long_line + "\n" + long_line + "\n",
       {{piece, 1}, {piece, 1}, {tail, 1}, {piece, 2}, {piece, 2}, {tail, 2}}},
      {"exactly two pieces then LF",
       std::string(2 * 5001, 'x') + "\nt",
       {{piece, 1}, {piece, 1}, {"t", 1}}},
      // A NUL right where a piece fills up ends the line like a CR, so
      // the line feed after the next text is not this line's.
      {"NUL where the second piece fills up",
       std::string(2 * 5001, 'x') + bytes("\0yy\n", 4),
       {{piece, 0}, {piece, 0}, {"yy", 1}}},
      {"NUL inside a long line is content",
       std::string(5001 + 3, 'x') + bytes("\0y\n", 3),
       {{piece, 1}, {bytes("xxx\0y", 5), 1}}},
      {"exactly 5001 then LF",
       std::string(5001, 'y') + "\nz",
       {{std::string(5001, 'y'), 1}, {"z", 1}}},
      {"exactly 5001 then CR LF",
       std::string(5001, 'y') + "\r\nz",
       {{std::string(5001, 'y'), 1}, {"z", 1}}},
      {"full buffer then NUL: the NUL acts as a CR",
       std::string(5001, 'y') + bytes("\0\0\nz", 4),
       {{std::string(5001, 'y'), 1}, {"z", 1}}},
      {"exactly 5001 at the end",
       std::string(5001, 'y'),
       {{std::string(5001, 'y'), 0}}},
  };
  for (size_t chunk : {size_t{1} << 20, size_t{1}, size_t{3}}) {
    for (const Case& c : cases) {
      LineReader reader;
      ChunkedFile file(c.input, chunk);
      EXPECT_EQ(read_all(reader, &file), c.expected)
          << c.name << ", read size " << chunk;
    }
  }
}

TEST(LineReaderTest, LineEndsOnTheReadBlockBoundary) {
  // The reader takes a block at a time: put line ends just before, on and
  // after that boundary, and let a CR LF pair straddle it.
  const size_t block = LineReader::kBlockSize;
  for (size_t end : {block - 2, block - 1, block, block + 1}) {
    std::string input;
    int expected_lines = 0;
    while (input.size() + 1001 < end) {
      input += std::string(1000, 'a') + "\n";
      ++expected_lines;
    }
    input += std::string(end - input.size() - 1, 'b') + "\r\nlast\n";
    LineReader reader;
    auto file = memory_read_file(input.data(), input.size());
    std::vector<Line> lines = read_all(reader, file.get());
    ASSERT_EQ(lines.size(), static_cast<size_t>(expected_lines + 2)) << end;
    EXPECT_EQ(lines[expected_lines].number, expected_lines + 1) << end;
    EXPECT_EQ(lines.back(), (Line{"last", expected_lines + 2})) << end;
  }
}

TEST(LineReaderTest, EndStaysUntilResetAndResetAllowsTheNextFile) {
  LineReader reader;
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  auto first = memory_read_file("x\n", 2);
  reader.attach(first.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 1);
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), -1);
  EXPECT_TRUE(reader.at_end());

  // Without the reset a new stream gives nothing.
  auto second = memory_read_file("yz\n", 3);
  reader.attach(second.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), -1);

  EXPECT_EQ(reader.read_text_line(buffer, 0, &number), 0);
  EXPECT_FALSE(reader.at_end());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 2);
  EXPECT_STREQ(buffer, "yz");
}

TEST(LineReaderTest, PushedBackByteBelongsToItsStream) {
  // "a\rb": after the CR the b is pushed back; a new stream must not see it.
  LineReader reader;
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  auto first = memory_read_file("a\rb", 3);
  reader.attach(first.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 1);
  auto second = memory_read_file("c\n", 2);
  reader.attach(second.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 1);
  EXPECT_STREQ(buffer, "c");
}

TEST(LineReaderTest, SmallCapacitySplitsAndPushesBack) {
  LineReader reader;
  auto file = memory_read_file("abcdefg\n", 8);
  EXPECT_EQ(read_all(reader, file.get(), 3),
            (std::vector<Line>{{"abc", 1}, {"def", 1}, {"g", 1}}));
}

TEST(LineReaderTest, ReadErrorEndsTheStream) {
  LineReader reader;
  FailingFile file("one\ntw");
  EXPECT_EQ(read_all(reader, &file),
            (std::vector<Line>{{"one", 1}, {"tw", 1}}));
}

TEST(LineReaderTest, SkipCountsLineFeedsLikeReading) {
  // Skipping lines before a candidate gives the same numbers and the same
  // next line as reading them all.
  std::string input = "aa\r\nbb\rcc\n\ndd\nxx hit\nee\n";
  size_t hit = input.find("hit");
  LineReader reader;
  auto file = memory_read_file(input.data(), input.size());
  reader.attach(file.get());
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  reader.skip_lines_before(
      [&](const char* data, size_t length) {
        EXPECT_EQ(length, input.size());
        const char* at =
            static_cast<const char*>(memmem(data, length, "hit", 3));
        return static_cast<size_t>(at - data);
      },
      &number);
  EXPECT_EQ(number, 4);
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 6);
  EXPECT_STREQ(buffer, "xx hit");
  EXPECT_EQ(number, 5);
  EXPECT_LT(hit, input.size());

  // Nothing of interest: everything through the last line feed goes.
  reader.skip_lines_before([](const char*, size_t length) { return length; },
                           &number);
  EXPECT_EQ(number, 6);
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), -1);
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

TEST(LineReaderTest, LongLineBeyondTheBlockSharesItsNumber) {
  // 300,000 bytes span several 64 KiB read blocks, so the line's end lies
  // far beyond the block where its first piece is cut off.
  const std::string input = std::string(300000, 'q') + "\nx\n";
  for (size_t chunk : {size_t{1} << 20, size_t{1}, size_t{3}}) {
    LineReader reader;
    ChunkedFile file(input, chunk);
    std::vector<Line> lines = read_all(reader, &file);
    ASSERT_EQ(lines.size(), 61u) << "read size " << chunk;
    std::string joined;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      EXPECT_EQ(lines[i].number, 1) << "piece " << i << ", read size " << chunk;
      joined += lines[i].text;
    }
    EXPECT_EQ(joined, input.substr(0, 300000)) << "read size " << chunk;
    EXPECT_EQ(lines.back(), (Line{"x", 2})) << "read size " << chunk;
  }
}

TEST(LineReaderTest, LongLineIsReadAheadOnce) {
  // A 1 MB line of 200 pieces: one look-ahead, so the file is read about
  // twice, not once per piece.
  const std::string input = std::string(1000000, 'q') + "\nx\n";
  LineReader reader;
  WatchedFile file(input);
  std::vector<Line> lines = read_all(reader, &file);
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines.front().number, 1);
  EXPECT_EQ(lines.back(), (Line{"x", 2}));
  EXPECT_LE(file.bytes_read, 2 * static_cast<int64_t>(input.size()));
}

TEST(LineReaderTest, WithoutLookAheadPiecesKeepTheNumberBefore) {
  // Longer than the block may grow: the look-ahead has to go on through
  // the file and come back.
  const size_t length = LineReader::kLongestBlock + 200000;
  const std::string input = std::string(length, 'q') + "\nx\n";
  auto numbers_of = [](const std::vector<Line>& lines) {
    std::vector<int> numbers;
    for (const Line& l : lines) numbers.push_back(l.number);
    return numbers;
  };
  const size_t pieces = (length + kLineCapacity - 1) / kLineCapacity;
  std::vector<int> old_numbering(pieces - 1, 0);
  old_numbering.push_back(1);  // the last piece takes the line feed
  old_numbering.push_back(2);  // x
  struct Case {
    const char* name;
    int seeks_allowed;
    int64_t fail_at;
  } cases[] = {
      {"file cannot seek", 0, INT64_MAX},
      // The look-ahead meets the read error after two blocks; the reader
      // meets it too and ends the file there, the line feed unseen.
      {"read fails while looking ahead", 1 << 30,
       2 * static_cast<int64_t>(LineReader::kBlockSize)},
  };
  for (const Case& c : cases) {
    LineReader reader;
    WatchedFile file(input);
    file.seeks_allowed = c.seeks_allowed;
    file.fail_at = c.fail_at;
    std::vector<Line> lines = read_all(reader, &file);
    if (c.fail_at == INT64_MAX) {
      EXPECT_EQ(numbers_of(lines), old_numbering) << c.name;
    } else {
      EXPECT_EQ(numbers_of(lines), std::vector<int>(lines.size(), 0)) << c.name;
      size_t total = 0;
      for (const Line& l : lines) total += l.text.size();
      EXPECT_EQ(total, 2 * LineReader::kBlockSize) << c.name;
    }
  }
}

// The look-ahead says whether it found the number: a line that ends in the
// block is known in any stream; beyond the block only where the file can
// seek back.
TEST(LineReaderTest, LookAheadTellsWhetherTheNumberIsKnown) {
  const struct {
    size_t length;
    int seeks_allowed;
    bool known;
  } cases[] = {
      {1000000, 0, true},
      {LineReader::kLongestBlock + 200000, 1 << 30, true},
      {LineReader::kLongestBlock + 200000, 0, false},
  };
  for (const auto& c : cases) {
    const std::string input = std::string(c.length, 'q') + "\nx\n";
    LineReader reader;
    reader.set_look_ahead(false);
    WatchedFile file(input);
    file.seeks_allowed = c.seeks_allowed;
    reader.attach(&file);
    char buffer[kLineCapacity + 1];
    int64_t number = 0;
    ASSERT_EQ(kLineCapacity,
              reader.read_text_line(buffer, kLineCapacity, &number));
    EXPECT_FALSE(reader.line_number_settled());
    reader.settle_line_number(&number);
    EXPECT_TRUE(reader.line_number_settled());
    EXPECT_EQ(c.known, reader.line_number_known()) << c.length;
    EXPECT_EQ(c.known ? 1 : 0, number) << c.length;
    // What was read ahead is still read once, in order.
    std::string rest = buffer;
    for (int n;
         (n = reader.read_text_line(buffer, kLineCapacity, &number)) > 0;)
      rest += std::string(buffer, n);
    EXPECT_EQ(std::string(c.length, 'q') + "x", rest) << c.length;
    EXPECT_EQ(2, number) << c.length;
  }
}

TEST(LineReaderTest, FailedSeekBackEndsTheFileAfterTheBlock) {
  // The look-ahead cannot return to where it was: what was already read
  // into the block is still given, nothing is given twice or out of order.
  const std::string input =
      std::string(LineReader::kLongestBlock + 200000, 'q') + "\nx\n";
  LineReader reader;
  WatchedFile file(input);
  file.seeks_allowed = 1;  // the check before reading ahead passes
  std::vector<Line> lines = read_all(reader, &file);
  std::string joined;
  for (const Line& l : lines) joined += l.text;
  EXPECT_EQ(joined, input.substr(0, joined.size()));
  EXPECT_GT(joined.size(), LineReader::kLongestBlock / 2);
  EXPECT_LE(joined.size(), LineReader::kLongestBlock + kLineCapacity);
}

// A line that fits the grown block is read once, without a seek, and its
// pieces carry the number of its end.
TEST(LineReaderTest, LongLineWithinTheBlockIsReadOnceWithoutSeeking) {
  for (const std::string& end :
       {std::string("\n"), std::string("\r\0\n", 3), std::string("\r")}) {
    const std::string input = std::string(1000000, 'q') + end + "x\n";
    LineReader reader;
    WatchedFile file(input);
    file.seeks_allowed = 0;
    std::vector<Line> lines = read_all(reader, &file);
    ASSERT_EQ(lines.size(), 201u);
    const int64_t number = end == "\r" ? 0 : 1;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      ASSERT_EQ(lines[i].number, number) << "piece " << i;
    }
    EXPECT_EQ(lines.back(), (Line{"x", number + 1}));
    EXPECT_EQ(file.bytes_read, static_cast<int64_t>(input.size()));
  }
}

TEST(LineReaderTest, SkippingCountsALineFeedCountedAheadOnce) {
  // The first piece of the long line 2 counts its line feed ahead; a skip
  // over the rest of that line must not count it again.
  const std::string input = "a\n" + std::string(12000, 'q') + "\nb\nhit\n";
  LineReader reader;
  auto file = memory_read_file(input.data(), input.size());
  reader.attach(file.get());
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 1);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 5001);
  EXPECT_EQ(number, 2);
  reader.skip_lines_before(
      [](const char* data, size_t length) {
        return static_cast<size_t>(
            static_cast<const char*>(memmem(data, length, "hit", 3)) - data);
      },
      &number);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 3);
  EXPECT_STREQ(buffer, "hit");
  EXPECT_EQ(number, 4);

  // A skip that stops inside the long line leaves the count alone.
  LineReader again;
  file->seek(0, SEEK_SET);
  again.attach(file.get());
  number = 0;
  again.read_text_line(buffer, kLineCapacity, &number);
  again.read_text_line(buffer, kLineCapacity, &number);
  again.skip_lines_before([](const char*, size_t) { return size_t{100}; },
                          &number);
  EXPECT_EQ(again.read_text_line(buffer, kLineCapacity, &number), 5001);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(again.read_text_line(buffer, kLineCapacity, &number), 1998);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(again.read_text_line(buffer, kLineCapacity, &number), 1);
  EXPECT_EQ(number, 3);
}

TEST(LineReaderTest, ResetForgetsALineFeedCountedAhead) {
  // The search stops inside a long line (a file closed early); the next
  // file's first line feed must count.
  LineReader reader;
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  const std::string first = std::string(9000, 'q') + "\n";
  auto file = memory_read_file(first.data(), first.size());
  reader.attach(file.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 5001);
  EXPECT_EQ(number, 1);
  reader.attach(nullptr);
  reader.read_text_line(buffer, 0, &number);
  number = 0;
  auto second = memory_read_file("a\nb\n", 4);
  reader.attach(second.get());
  EXPECT_EQ(reader.read_text_line(buffer, kLineCapacity, &number), 1);
  EXPECT_EQ(number, 1);
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// Every byte value next to line feeds, at every alignment.
TEST(CountLineFeedsTest, AgreesWithAByteCount) {
  std::string data;
  for (int i = 0; i < 256; ++i) {
    data += static_cast<char>(i);
    if (i % 3 == 0) data += '\n';
    if (i % 7 == 0) data += "\n\n";
  }
  data += std::string(20, '\n');
  for (size_t from = 0; from < 9; ++from) {
    for (size_t length = 0; from + length <= data.size(); length += 5) {
      const int64_t expected =
          std::count(data.begin() + from, data.begin() + from + length, '\n');
      EXPECT_EQ(count_line_feeds(data.data() + from, length), expected)
          << from << " " << length;
    }
  }
}

}  // namespace
}  // namespace jex
