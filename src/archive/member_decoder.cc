#include "archive/member_decoder.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <stdio.h>
#include <zlib.h>

#include <algorithm>

#include "archive/coding.h"
#include "archive/decoded_stream.h"
#include "archive/libarchive_source.h"

namespace jex {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

enum ZipMethod : uint16_t {
  kStored = 0,
  kDeflated = 8,
  kBzip2 = 12,
  kLzma = 14,
  kZstd = 93,
  kXz = 95,
  kPpmd = 98,
};

// What the local header of a ZIP member says.
struct LocalHeader {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t data_start = 0;  // offset of the member's data in the archive
};

// Replaces sizes marked 0xFFFFFFFF by those of the ZIP64 extra block, which
// holds the uncompressed size first, then the compressed size.
void apply_zip64_extra(const std::string& extra, uint32_t compressed32,
                       uint32_t uncompressed32, LocalHeader* h) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = decode_fixed16(p + at);
    const size_t len = decode_fixed16(p + at + 2);
    const size_t body = at + 4;
    if (body + len > extra.size()) break;
    if (id == kZip64ExtraId) {
      size_t field = body;
      if (uncompressed32 == kZip64Marker) field += 8;
      if (compressed32 == kZip64Marker && field + 8 <= body + len) {
        h->compressed_size = decode_fixed64(p + field);
      }
      return;
    }
    at = body + len;
  }
}

bool read_local_header(ReadFile* file, uint64_t offset, LocalHeader* h,
                       std::string* err) {
  unsigned char b[kLocalHeaderSize];
  if (!file->seek(static_cast<int64_t>(offset), SEEK_SET) ||
      read_fully(file, b, sizeof b) != sizeof b ||
      decode_fixed32(b) != kLocalHeaderSignature) {
    *err = "No local header at the member's offset";
    return false;
  }
  h->flags = decode_fixed16(b + 6);
  h->method = decode_fixed16(b + 8);
  h->crc = decode_fixed32(b + 14);
  const uint32_t compressed32 = decode_fixed32(b + 18);
  const uint32_t uncompressed32 = decode_fixed32(b + 22);
  h->compressed_size = compressed32;
  const uint16_t name_length = decode_fixed16(b + 26);
  const uint16_t extra_length = decode_fixed16(b + 28);
  std::string extra(extra_length, '\0');
  if (!file->seek(name_length, SEEK_CUR) ||
      read_fully(file, extra.data(), extra.size()) != extra.size()) {
    *err = "Truncated local header";
    return false;
  }
  apply_zip64_extra(extra, compressed32, uncompressed32, h);
  h->data_start = offset + kLocalHeaderSize + name_length + extra_length;
  return true;
}

// Compressed bytes of a member, read from the archive in bounded blocks
// from the member's data on, never past |length| (when known) nor the end
// of the file.
class CompressedInput {
 public:
  CompressedInput(std::unique_ptr<ReadFile> archive, uint64_t start,
                  uint64_t length)
      : archive_(std::move(archive)), next_(start), left_(length) {}

  // Reads the next block. Returns its size, 0 at the end, -1 on an error.
  int64_t fill(unsigned char* buffer, size_t n) {
    n = static_cast<size_t>(std::min<uint64_t>(n, left_));
    if (n == 0) return 0;
    if (!archive_->seek(static_cast<int64_t>(next_), SEEK_SET)) return -1;
    const int64_t got = archive_->read(buffer, n);
    if (got > 0) {
      next_ += static_cast<uint64_t>(got);
      if (left_ != kUnknownSize) left_ -= static_cast<uint64_t>(got);
    }
    return got;
  }

  // The CRC-32 of the data descriptor at offset |at| of the archive, with
  // or without its signature. False when it cannot be read.
  bool descriptor_crc(uint64_t at, uint32_t* crc) {
    unsigned char b[8];
    if (!archive_->seek(static_cast<int64_t>(at), SEEK_SET) ||
        read_fully(archive_.get(), b, sizeof b) != sizeof b) {
      return false;
    }
    *crc = decode_fixed32(b) == kDescriptorSignature ? decode_fixed32(b + 4)
                                                     : decode_fixed32(b);
    return true;
  }

 private:
  std::unique_ptr<ReadFile> archive_;
  uint64_t next_;
  uint64_t left_;
};

constexpr size_t kInputBlock = 64 * 1024;

// Checks the CRC-32 of the decoded bytes at the end of a member against the
// local header's, or, with a data descriptor, the descriptor's.
class CrcCheck {
 public:
  explicit CrcCheck(const LocalHeader& h) : header_(h) {}
  void add(const void* data, size_t n) {
    crc_ = crc32_z(crc_, static_cast<const Bytef*>(data), n);
  }
  bool matches(CompressedInput* input, uint64_t data_end) const {
    uint32_t expected = header_.crc;
    if ((header_.flags & kFlagDescriptor) != 0 &&
        !input->descriptor_crc(data_end, &expected)) {
      return false;
    }
    return expected == crc_;
  }

 private:
  const LocalHeader header_;
  uLong crc_ = crc32(0, nullptr, 0);
};

// A stored member: its bytes as they are.
class StoredStream : public DecodedStream {
 public:
  StoredStream(std::unique_ptr<ReadFile> archive, const LocalHeader& h,
               uint64_t length, uint64_t declared)
      : DecodedStream(declared),
        input_(std::move(archive), h.data_start, length),
        crc_(h),
        data_end_(h.data_start + length) {}

 protected:
  int64_t decode(void* buffer, size_t n, int* err) override {
    const int64_t got = input_.fill(static_cast<unsigned char*>(buffer), n);
    if (got < 0) {
      *err = EIO;
      return -1;
    }
    read_ += static_cast<uint64_t>(got);
    crc_.add(buffer, static_cast<size_t>(got));
    if (got == 0 && !ended_) {
      ended_ = true;
      if (!crc_.matches(&input_, data_end_)) {
        *err = EIO;
        return -1;
      }
    }
    return got;
  }
  uint64_t compressed_read() const override { return read_; }

 private:
  CompressedInput input_;
  CrcCheck crc_;
  uint64_t data_end_;
  uint64_t read_ = 0;
  bool ended_ = false;
};

// A deflated member, inflated by zlib as a raw stream.
class InflateStream : public DecodedStream {
 public:
  InflateStream(std::unique_ptr<ReadFile> archive, const LocalHeader& h,
                uint64_t length, uint64_t declared)
      : DecodedStream(declared),
        input_(std::move(archive), h.data_start, length),
        crc_(h),
        data_start_(h.data_start),
        buffer_(new unsigned char[kInputBlock]) {
    ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
  }
  ~InflateStream() override {
    if (ok_) inflateEnd(&z_);
  }

 protected:
  int64_t decode(void* buffer, size_t n, int* err) override;
  uint64_t compressed_read() const override { return z_.total_in; }

 private:
  CompressedInput input_;
  CrcCheck crc_;
  uint64_t data_start_;
  std::unique_ptr<unsigned char[]> buffer_;
  z_stream z_{};
  bool ok_ = false;
  bool input_done_ = false;
  bool ended_ = false;
};

int64_t InflateStream::decode(void* buffer, size_t n, int* err) {
  *err = EIO;
  if (!ok_) {
    *err = ENOMEM;
    return -1;
  }
  if (ended_) return 0;
  const uInt room = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
  z_.next_out = static_cast<Bytef*>(buffer);
  z_.avail_out = room;
  while (z_.avail_out == room) {
    if (z_.avail_in == 0 && !input_done_) {
      const int64_t got = input_.fill(buffer_.get(), kInputBlock);
      if (got < 0) return -1;
      input_done_ = got == 0;
      z_.next_in = buffer_.get();
      z_.avail_in = static_cast<uInt>(got);
    }
    // Called once more after the input ends: zlib may still hold output.
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) {
      ended_ = true;
      break;
    }
    if (r != Z_OK && r != Z_BUF_ERROR) return -1;  // corrupt, or no memory
    if (z_.avail_out == room && input_done_) return -1;  // data cut short
  }
  const size_t got =
      static_cast<size_t>(z_.next_out - static_cast<Bytef*>(buffer));
  crc_.add(buffer, got);
  if (ended_ && !crc_.matches(&input_, data_start_ + z_.total_in)) {
    return -1;
  }
  return static_cast<int64_t>(got);
}

// A member of a method that libarchive decodes, read by its streaming ZIP
// reader from the local header on.
std::unique_ptr<ReadFile> open_by_libarchive(std::unique_ptr<ReadFile> archive,
                                             uint64_t offset, uint64_t declared,
                                             int (*enable)(struct archive*),
                                             std::string* err) {
  // A member opened on its own is bounded on its own, as the members that
  // zlib inflates are.
  auto source = std::make_unique<LibarchiveSource>(archive.get(), offset,
                                                   kRatioFreeBytes);
  struct archive_entry* entry = nullptr;
  if (source->get() == nullptr || enable(source->get()) != ARCHIVE_OK ||
      !source->open(err)) {
    if (err->empty()) *err = source->error_text("Cannot decode the member");
    return nullptr;
  }
  if (source->next_header(&entry) < ARCHIVE_WARN) {
    const char* message = archive_error_string(source->get());
    *err = message != nullptr ? message : "Unreadable member header";
    return nullptr;
  }
  if (entry_is_encrypted(entry)) {
    *err = "Encrypted member";
    return nullptr;
  }
  return std::make_unique<OwningEntryStream>(std::move(archive),
                                             std::move(source), declared, 0);
}

}  // namespace

std::unique_ptr<ReadFile> open_zip_member(std::unique_ptr<ReadFile> archive,
                                          uint64_t offset,
                                          uint64_t declared_size,
                                          std::string* err) {
  LocalHeader h;
  if (!read_local_header(archive.get(), offset, &h, err)) return nullptr;
  if ((h.flags & kFlagEncrypted) != 0) {
    *err = "Encrypted member";
    return nullptr;
  }
  // With a data descriptor the local sizes may be 0: the data then runs
  // as far as the stream says (deflate) or the directory declares (stored).
  const bool sized = (h.flags & kFlagDescriptor) == 0 || h.compressed_size != 0;
  switch (h.method) {
    case kStored:
      return std::make_unique<StoredStream>(
          std::move(archive), h, sized ? h.compressed_size : declared_size,
          declared_size);
    case kDeflated:
      return std::make_unique<InflateStream>(
          std::move(archive), h, sized ? h.compressed_size : kUnknownSize,
          declared_size);
    case kBzip2:
    case kLzma:
    case kZstd:
    case kXz:
    case kPpmd:
      return open_by_libarchive(std::move(archive), offset, declared_size,
                                archive_read_support_format_zip_streamable,
                                err);
    default:
      *err = "Unsupported compression method " + std::to_string(h.method);
      return nullptr;
  }
}

std::unique_ptr<ReadFile> open_lzh_member(std::unique_ptr<ReadFile> archive,
                                          uint64_t offset,
                                          uint64_t declared_size,
                                          std::string* err) {
  return open_by_libarchive(std::move(archive), offset, declared_size,
                            archive_read_support_format_lha, err);
}

}  // namespace jex
