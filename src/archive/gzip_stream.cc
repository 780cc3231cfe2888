#include "archive/gzip_stream.h"

#include <errno.h>
#include <stdio.h>
#include <zlib.h>

#include <algorithm>

#include "archive/decoded_stream.h"

namespace jex {
namespace {

constexpr size_t kInputBlock = 64 * 1024;

class GzipStream : public DecodedStream {
 public:
  // Reads |file|, which it owns when |owned| holds it.
  GzipStream(ReadFile* file, std::unique_ptr<ReadFile> owned)
      : DecodedStream(kUnknownSize),
        owned_(std::move(owned)),
        file_(file),
        budget_(kArchiveFreeBytes),
        input_(new unsigned char[kInputBlock]) {
    // 16 + MAX_WBITS: a gzip header and trailer, whose CRC zlib checks.
    ok_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
  }
  ~GzipStream() override {
    if (ok_) inflateEnd(&z_);
  }

 protected:
  int64_t decode(void* buffer, size_t n, int* err) override;
  uint64_t compressed_read() const override { return read_; }
  bool within_ratio(uint64_t got, uint64_t) override {
    return budget_.spend(got, read_);
  }

 private:
  // Takes more input; false on a read error. |input_done_| at the end.
  bool refill();

  std::unique_ptr<ReadFile> owned_;
  ReadFile* file_;
  ArchiveBudget budget_;
  std::unique_ptr<unsigned char[]> input_;
  z_stream z_{};
  uint64_t read_ = 0;
  bool ok_ = false;
  bool input_done_ = false;
  bool member_ended_ = false;  // the last member decoded had its trailer
};

bool GzipStream::refill() {
  // Another reader of the same file may have moved it.
  const int64_t at = static_cast<int64_t>(read_);
  if (file_->tell() != at && !file_->seek(at, SEEK_SET)) return false;
  const int64_t got = file_->read(input_.get(), kInputBlock);
  if (got < 0) return false;
  read_ += static_cast<uint64_t>(got);
  input_done_ = got == 0;
  z_.next_in = input_.get();
  z_.avail_in = static_cast<uInt>(got);
  return true;
}

int64_t GzipStream::decode(void* buffer, size_t n, int* err) {
  *err = ok_ ? EIO : ENOMEM;
  if (!ok_) return -1;
  const uInt room = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
  z_.next_out = static_cast<Bytef*>(buffer);
  z_.avail_out = room;
  // What decoded before a failure is handed out first; the failure comes
  // again at the next call (zlib keeps a damaged stream failing).
  const auto failed = [this, room]() -> int64_t {
    const uInt produced = room - z_.avail_out;
    return produced > 0 ? static_cast<int64_t>(produced) : -1;
  };
  while (z_.avail_out == room) {
    if (z_.avail_in == 0 && !input_done_ && !refill()) return failed();
    if (z_.avail_in == 0 && input_done_) {
      // The end of the file: well placed only after a member's trailer.
      if (member_ended_) break;
      return failed();
    }
    if (member_ended_) {
      // Another member follows.
      if (inflateReset(&z_) != Z_OK) return failed();
      member_ended_ = false;
    }
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      member_ended_ = true;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      return failed();  // damaged data, or no memory
    }
  }
  return static_cast<int64_t>(room - z_.avail_out);
}

}  // namespace

bool starts_as_gzip(ReadFile* file) {
  // The signature and the one method gzip knows, deflate.
  unsigned char magic[3];
  const bool gzip = file->seek(0, SEEK_SET) &&
                    read_fully(file, magic, 3) == 3 && magic[0] == 0x1f &&
                    magic[1] == 0x8b && magic[2] == 8;
  return file->seek(0, SEEK_SET) && gzip;
}

std::unique_ptr<ReadFile> open_gzip_stream(std::unique_ptr<ReadFile> file) {
  ReadFile* raw = file.get();
  return std::make_unique<GzipStream>(raw, std::move(file));
}

std::unique_ptr<ReadFile> gzip_stream_over(ReadFile* file) {
  return std::make_unique<GzipStream>(file, nullptr);
}

}  // namespace jex
