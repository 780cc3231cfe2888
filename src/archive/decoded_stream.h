#ifndef JEX_ARCHIVE_DECODED_STREAM_H_
#define JEX_ARCHIVE_DECODED_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/read_file.h"

namespace jex {

class NestAllowance;

// The bounds on what one decoded stream (an archive member, a compressed
// file) hands out, so that data that decodes to far more than it claims
// (a "bomb") fills neither memory nor the disk, nor keeps a search busy:
//
//   - never more than the member's declared size, when the archive declares
//     one;
//   - never more than kMaxDecodedBytes (4 GiB) in all;
//   - past the first kRatioFreeBytes (1 MiB), never more than kMaxRatio
//     (1000) decoded bytes per compressed byte read for the stream so far
//     (for a member of an archive read front to back: per byte of the
//     archive read so far).
//
// The read that would pass a bound fails with EFBIG. Deflate cannot pass
// a ratio of about 1030, which only data of one repeated byte reaches;
// bzip2, xz and zstd can, and such a member stops at the bound too.
constexpr uint64_t kMaxDecodedBytes = uint64_t{4} << 30;
constexpr uint64_t kRatioFreeBytes = uint64_t{1} << 20;
constexpr uint64_t kMaxRatio = 1000;

// What an archive read front to back, or a compressed file, may decode in
// all, over all its members: the first kArchiveFreeBytes (1 GiB) freely,
// which spares honest members of repeated lines whatever their ratio; past
// them, at most kMaxRatio decoded bytes per byte read from the archive.
constexpr uint64_t kArchiveFreeBytes = uint64_t{1} << 30;

// The decoding work of one archive, shared by the streams of its members.
class ArchiveBudget {
 public:
  explicit ArchiveBudget(uint64_t free_bytes) : free_(free_bytes) {}
  // Counts |decoded| more bytes, with |compressed| bytes read from the
  // archive so far. False once the total passes the bound.
  bool spend(uint64_t decoded, uint64_t compressed) {
    decoded_ += decoded;
    return decoded_ <= free_ || decoded_ / kMaxRatio <= compressed;
  }

 private:
  uint64_t free_;
  uint64_t decoded_ = 0;
};

// The size of a stream whose archive declares none.
constexpr uint64_t kUnknownSize = UINT64_MAX;

// A stream of decoded bytes under the bounds above. A read that fails
// (broken data: EIO; a bound: EFBIG; an encrypted member: EACCES) fails
// every later read as well. A stream made inside a NestScope spends its
// bytes from that scope's allowance too, and fails (EFBIG) when the
// allowance runs out. The stream cannot move: seek succeeds only
// before the first read, and only to the start.
class DecodedStream : public ReadFile {
 public:
  // |declared| is the decoded size the archive states, kUnknownSize when
  // it states none. A stream that ends short of a stated size fails its
  // last read with EIO.
  explicit DecodedStream(uint64_t declared);

  int64_t read(void* buffer, size_t n) final;
  int error() const final { return error_; }
  bool seek(int64_t offset, int whence) final;
  int64_t tell() const final { return static_cast<int64_t>(handed_); }
  // The declared size, -1 when none is.
  int64_t size() const final;

 protected:
  // Decodes up to |n| (> 0) bytes into |buffer|. Returns the count, 0 at
  // the end of the data, or -1 with |*err| set to an errno value.
  virtual int64_t decode(void* buffer, size_t n, int* err) = 0;
  // The compressed bytes read for this stream so far.
  virtual uint64_t compressed_read() const = 0;
  // Whether the stream, having just handed out |got| more bytes (|handed|
  // in all), is still within the ratio bound. By default the bound is the
  // stream's own: the first kRatioFreeBytes freely, then kMaxRatio decoded
  // bytes per compressed byte.
  virtual bool within_ratio(uint64_t got, uint64_t handed);

 private:
  int64_t fail(int err);

  uint64_t declared_;
  uint64_t limit_;
  uint64_t handed_ = 0;
  int error_ = 0;
  std::shared_ptr<NestAllowance> nest_;
};

}  // namespace jex

#endif  // JEX_ARCHIVE_DECODED_STREAM_H_
