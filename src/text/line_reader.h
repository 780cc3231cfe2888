#ifndef JEX_TEXT_LINE_READER_H_
#define JEX_TEXT_LINE_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/read_file.h"

namespace jex {

// Largest line handed out by the text search; longer lines come in pieces.
constexpr int kLineCapacity = 5001;

class LineEndScanner;  // finds where a long line ends (line_reader.cc)

// The number of line feeds in |length| bytes at |data|.
int64_t count_line_feeds(const char* data, size_t length);

// Cuts a byte stream into lines. A line ends at a line feed, a carriage
// return or a carriage return + line feed; carriage returns and zero bytes
// that follow a carriage return are skipped, and empty lines are never
// handed out. Only line feeds are counted. The stream is read in large
// blocks; the byte read after a line (pushed back) stays in the block.
//
// A line longer than the capacity comes in pieces that all carry the
// number the line would have if it were short: when a piece is cut off and
// the line goes on, the reader looks ahead to the byte that ends the line
// and, when that end includes a line feed, counts it at once (and not
// again when it is consumed). The look-ahead keeps what it reads in the
// block, which grows for it up to kLongestBlock bytes, so that nothing is
// read twice; only a line longer than that is followed on through the
// file, which is then sought back, once per line however many pieces it
// has. A stream that cannot seek back is not read ahead beyond the block:
// the number of such a line is not known before its end.
class LineReader {
 public:
  // The most the block grows to for the look-ahead of a long line.
  static constexpr size_t kLongestBlock = size_t{2} << 20;
  // What every read of the file asks for.
  static constexpr size_t kBlockSize = 256 * 1024;

  LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Starts reading |file| (not owned; must outlive the reading, or be
  // replaced). Buffered bytes and a pushed-back byte of the previous
  // stream are dropped. The end-of-stream flag is left as it is: only the
  // reset call clears it.
  void attach(ReadFile* file);

  // Stores the next non-empty line in |buffer| (which holds capacity + 1
  // bytes), NUL-terminated, and returns its length (1 to |capacity|);
  // returns -1 once the stream holds no further line. Every line feed
  // consumed adds 1 to |*line_number|, before the first piece of a line
  // longer than |capacity| when the line ends with one, so that all its
  // pieces show one number. With |capacity| 0 only clears the
  // end-of-stream flag and the look-ahead state, and returns 0. A read
  // error ends the stream. When the look-ahead cannot read or seek, the
  // earlier pieces of that line keep the number of the line before; when it
  // cannot seek back, the stream ends after the bytes already buffered.
  int read_text_line(char* buffer, int capacity, int64_t* line_number);

  // Where the line (or piece) last handed out stands in the stream,
  // counted from where the stream stood when it was attached: its first
  // byte, and the byte after the line end that followed it (after the
  // line itself when it goes on or the stream ended).
  int64_t line_offset() const { return line_offset_; }
  // Where the line starts that the line or piece last handed out is part
  // of (its own offset unless it is a later piece of a long line).
  int64_t line_begin_offset() const { return line_begin_offset_; }
  int64_t line_end_offset() const { return line_end_offset_; }
  // Whether the line last handed out ended with a line feed.
  bool line_ended_by_line_feed() const { return ended_by_line_feed_; }

  // The bytes of the stream's first read, reading it when nothing was
  // read yet: points |*data| at them and returns their number (0 at an
  // empty stream). Only right before the first line is read.
  size_t first_block(const char** data);

  // True after the end of the stream was met, until the reset call.
  bool at_end() const { return at_end_; }

  // Bytes read from the file and not yet handed out or passed over.
  size_t unread_bytes() const { return end_ - pos_; }

  // Where the line last handed out stands in the bytes last shown to a
  // skip's |first_candidate|, when it was copied from there whole and the
  // block serial has not changed since; else nullptr.
  const char* line_in_block() const {
    return line_serial_ == block_serial_ ? block_.get() + line_start_ : nullptr;
  }

  // Whether the pieces of a long line look ahead for its line number (on
  // at first). Without it every piece carries the number of the line
  // before, but the last, unless settle_line_number is called for it.
  void set_look_ahead(bool on) { look_ahead_ = on; }

  // For the piece last handed out, when it was cut off and the line goes
  // on: does the look-ahead now if it was not done for this line, so that
  // |*line_number| becomes the number the line would have if it were short.
  // A search that shows few pieces looks ahead only for those.
  void settle_line_number(int64_t* line_number);
  // Whether that was done for the line at hand.
  bool line_number_settled() const { return line_goes_on_; }
  // Whether it was done and told the number: false when the line goes on
  // beyond the block in a stream that cannot seek back, or a read failed.
  bool line_number_known() const { return line_goes_on_ && !line_end_unknown_; }
  // Whether it found that the line at hand ends with a line feed (already
  // counted in the number).
  bool line_feed_ahead() const { return line_feed_counted_; }

  // True when the line last handed out was cut off at the capacity and
  // goes on.
  bool line_goes_on() const { return piece_cut_; }

  // The bytes that follow the line last handed out, while that line goes
  // on: at most |want| bytes (reading on when the stream has them), up to
  // the carriage return or line feed that ends the line. Points |*data| at
  // them, inside the block (valid until the next call of the reader), and
  // returns their number; 0 when the line does not go on.
  size_t rest_of_line(size_t want, const char** data);

  // Changes whenever the bytes shown to a skip's |first_candidate| come from
  // a new block (a refill, more bytes read behind them, or another stream).
  // While it stays the same, the bytes shown only lose bytes at their front, so
  // a finder may remember what it found in them.
  uint64_t block_serial() const { return block_serial_; }

  // For quick scanning: skips whole lines without handing them out. The
  // unread bytes in the block are shown to |first_candidate|, which returns
  // the offset of the first byte where something of interest may start, or
  // |length| when there is none. Every line that ends at a line feed before
  // that offset is skipped, and its line feeds are counted, exactly as if
  // the lines had been read. Returns without effect at the end of the
  // stream. A line feed already counted for the pieces of a long line is
  // not counted again. With |line_number| null the line feeds are not
  // counted.
  template <typename Finder>
  void skip_lines_before(Finder first_candidate, int64_t* line_number) {
    if (at_end_ || !ensure_data()) return;
    size_t length = end_ - pos_;
    size_t cutoff = first_candidate(block_.get() + pos_, length);
    skip_through_last_line_feed(cutoff, line_number);
  }

 private:
  // Makes at least one unread byte available; false at the end of the
  // stream (or after a read error).
  bool ensure_data();
  // Keeps the unread bytes, moving them to the front of the block and
  // growing it up to kLongestBlock when it is full, and reads more behind
  // them. False when nothing could be added: the block is at its largest,
  // or the stream is done.
  bool read_more();
  // Returns the next byte, or -1 at the end of the stream.
  int next_byte();
  // Copies bytes up to a carriage return or line feed, or until |buffer|
  // holds |capacity| bytes. Returns the byte that ended the copy (consumed),
  // -1 at the end of the stream, or -2 when the buffer filled up.
  int copy_line(char* buffer, int capacity, int* stored);
  // After a carriage return: skips carriage returns and zero bytes up to a
  // line feed (consumed and counted), the end, or another byte (left).
  void skip_after_carriage_return(int64_t* line_number);
  // After a full buffer: handles the byte that follows it. Returns true
  // when the line goes on (that byte was pushed back).
  bool finish_full_line(int64_t* line_number);
  // Adds 1 to |*line_number| unless this line feed was counted ahead.
  void count_line_feed(int64_t* line_number);
  // Called when a cut-off line goes on: with the look-ahead on, unless done
  // already for this line, finds out whether the line ends with a line feed
  // and counts it ahead.
  void count_line_end_ahead(int64_t* line_number);
  // How the line that goes on from pos_, cut into pieces of |capacity|,
  // ends.
  enum class LineEnd { kLineFeed, kOther, kUnknown };
  LineEnd line_end_ahead(int capacity);
  // The part of that look-ahead beyond the block: reads on through the file
  // and seeks back.
  bool scan_beyond_block(LineEndScanner* scanner);
  void forget_line_end();
  void skip_through_last_line_feed(size_t cutoff, int64_t* line_number);
  // Offset in the block of the next |c| at or after pos_ (end_ when there
  // is none), remembered in |*cache| so that no byte is scanned twice.
  size_t next_in_block(char c, size_t* cache);
  // Offset of the next carriage return at or after pos_, or |bound| when
  // there is none before |bound|; what was scanned is remembered.
  size_t next_carriage_return_before(size_t bound);

  // Bytes read into the block since the stream was attached (what the
  // look-ahead reads beyond it is not counted: it seeks back).
  int64_t read_total_ = 0;
  int64_t offset_of(size_t pos) const {
    return read_total_ - static_cast<int64_t>(end_ - pos);
  }
  int64_t line_offset_ = 0;
  int64_t line_begin_offset_ = 0;
  int64_t line_end_offset_ = 0;
  bool next_starts_line_ = true;  // the next byte handed out starts a line
  bool ended_by_line_feed_ = false;

  ReadFile* file_ = nullptr;
  std::unique_ptr<char[]> block_;
  size_t capacity_ = kBlockSize;  // bytes block_ holds room for
  size_t pos_ = 0;                // next unread byte in block_
  size_t end_ = 0;                // bytes held in block_
  uint64_t block_serial_ = 0;
  // The last line handed out began at this offset of the block, when the
  // serial was line_serial_ (kept only while it held the whole line).
  size_t line_start_ = 0;
  uint64_t line_serial_ = static_cast<uint64_t>(-1);
  bool stream_done_ = false;  // the file gave its end or an error
  bool at_end_ = false;
  bool look_ahead_ = true;
  bool piece_cut_ = false;  // the line last handed out goes on
  int piece_capacity_ = 0;  // the capacity its pieces were cut at
  // The pieces of the current long line have been looked ahead of.
  bool line_goes_on_ = false;
  // The line feed that will end the current long line is already counted.
  bool line_feed_counted_ = false;
  // The look-ahead for the current long line could not tell how it ends.
  bool line_end_unknown_ = false;
  std::unique_ptr<char[]> ahead_;  // the look-ahead's reading block
  size_t next_line_feed_ = kUnknown;
  size_t next_carriage_return_ = kUnknown;
  size_t last_line_feed_ = kUnknown;  // in the block; end_ when there is none
  // The block holds no carriage return from pos_ up to this offset.
  size_t no_carriage_return_before_ = 0;
  static constexpr size_t kUnknown = static_cast<size_t>(-1);
};

}  // namespace jex

#endif  // JEX_TEXT_LINE_READER_H_
