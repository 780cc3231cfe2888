#include "archive/libarchive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "archive/libarchive_loader.h"

namespace jex {
namespace {

// The most read from the file at once: a memory bound per open reader.
constexpr size_t kReadBlock = 64 * 1024;

// libarchive's status of a failed data read, as the errno value the stream
// reports: what it cannot name is broken data.
int data_error(struct archive* a) {
  const int e = archive_errno(a);
  return e == ENOMEM ? ENOMEM : EIO;
}

// Empty blocks in a row that a reader may hand out before its data counts
// as broken (some XAR readers hand them out for ever at a member's end).
constexpr int kMostEmptyBlocks = 64;

// A locale whose characters are UTF-8, made once; null where the system
// has none.
locale_t utf8_locale() {
  static const locale_t made = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      const locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t{});
      if (l != locale_t{}) return l;
    }
    return locale_t{};
  }();
  return made;
}

// Makes the calling thread convert names as UTF-8 while it lives: the
// archive readers convert each stored name (UTF-16 in 7z, UTF-8 in XAR) to
// the thread's character set and drop it when that is ASCII. Only this
// thread changes: the others may be reading archives of their own.
class Utf8Names {
 public:
  Utf8Names()
      : old_(utf8_locale() != locale_t{} ? uselocale(utf8_locale())
                                         : locale_t{}) {}
  ~Utf8Names() {
    if (old_ != locale_t{}) uselocale(old_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t old_;
};

}  // namespace

LibarchiveSource::LibarchiveSource(ReadFile* file, uint64_t start,
                                   uint64_t free_bytes)
    : archive_(load_libarchive(&load_error_) ? archive_read_new() : nullptr),
      file_(file),
      start_(start),
      budget_(free_bytes),
      buffer_(new char[kReadBlock]) {}

LibarchiveSource::~LibarchiveSource() {
  if (archive_ != nullptr) archive_read_free(archive_);
}

bool LibarchiveSource::open(std::string* err) {
  if (archive_ == nullptr) {
    *err = error_text("Out of memory");
    return false;
  }
  prepare_lha_reader();
  if (!file_->seek(static_cast<int64_t>(start_), SEEK_SET)) {
    *err = "Cannot seek in the archive";
    return false;
  }
  archive_read_set_callback_data(archive_, this);
  archive_read_set_read_callback(archive_, read_callback);
  archive_read_set_seek_callback(archive_, seek_callback);
  archive_read_set_skip_callback(archive_, skip_callback);
  Utf8Names utf8;
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    *err = error_text("Unrecognized archive format");
    return false;
  }
  return true;
}

int LibarchiveSource::next_header(struct archive_entry** entry) {
  Utf8Names utf8;
  const int r = archive_read_next_header(archive_, entry);
  if (r >= ARCHIVE_FAILED) {
    archive_entry_pathname(*entry);
    archive_entry_hardlink(*entry);
  }
  return r;
}

std::string LibarchiveSource::error_text(const char* fallback) const {
  if (archive_ == nullptr && !load_error_.empty()) return load_error_;
  const char* message =
      archive_ == nullptr ? nullptr : archive_error_string(archive_);
  return message != nullptr && *message != '\0' ? message : fallback;
}

long LibarchiveSource::read_callback(struct archive* a, void* self,
                                     const void** data) {
  auto* s = static_cast<LibarchiveSource*>(self);
  // Each read starts where this reader left off: a second reader may read
  // the same file in between.
  const int64_t at = static_cast<int64_t>(s->start_ + s->position_);
  if (s->file_->tell() != at && !s->file_->seek(at, SEEK_SET)) {
    archive_set_error(a, EIO, "Cannot seek in the archive");
    return -1;
  }
  const int64_t got = s->file_->read(s->buffer_.get(), kReadBlock);
  if (got < 0) {
    const int err = s->file_->error() != 0 ? s->file_->error() : EIO;
    archive_set_error(a, err, "%s", strerror(err));
    return -1;
  }
  s->bytes_read_ += static_cast<uint64_t>(got);
  s->position_ += static_cast<uint64_t>(got);
  *data = s->buffer_.get();
  return static_cast<long>(got);
}

int64_t LibarchiveSource::seek_callback(struct archive*, void* self,
                                        int64_t offset, int whence) {
  auto* s = static_cast<LibarchiveSource*>(self);
  const int64_t start = static_cast<int64_t>(s->start_);
  bool moved;
  if (whence == SEEK_SET) {
    moved = offset >= 0 && s->file_->seek(start + offset, SEEK_SET);
  } else if (whence == SEEK_CUR) {
    moved = s->file_->seek(start + static_cast<int64_t>(s->position_) + offset,
                           SEEK_SET);
  } else {
    moved = s->file_->seek(offset, whence);
  }
  if (!moved || s->file_->tell() < start) return ARCHIVE_FATAL;
  s->position_ = static_cast<uint64_t>(s->file_->tell() - start);
  return static_cast<int64_t>(s->position_);
}

int64_t LibarchiveSource::skip_callback(struct archive*, void* self,
                                        int64_t request) {
  auto* s = static_cast<LibarchiveSource*>(self);
  const int64_t here = static_cast<int64_t>(s->start_ + s->position_);
  const int64_t size = s->file_->size();
  // A file of unknown size is skipped by reading; libarchive then reads.
  if (size < 0 || request <= 0) return 0;
  const int64_t step = std::min(request, std::max<int64_t>(size - here, 0));
  s->position_ += static_cast<uint64_t>(step);
  return step;
}

LibarchiveEntryStream::LibarchiveEntryStream(LibarchiveSource* source,
                                             uint64_t declared, int refusal)
    : DecodedStream(declared),
      source_(source),
      declared_(declared),
      refusal_(refusal) {}

int64_t LibarchiveEntryStream::decode(void* buffer, size_t n, int* err) {
  if (refusal_ != 0) {
    *err = refusal_;
    return -1;
  }
  while (block_left_ == 0 && output_ >= block_offset_) {
    if (ended_) return 0;
    if (!next_block(err)) return -1;
  }
  return static_cast<int64_t>(hand_out(buffer, n));
}

bool LibarchiveEntryStream::next_block(int* err) {
  struct archive* a = source_->get();
  for (int empty = 0;;) {
    const void* data = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(a, &data, &size, &offset);
    if (r == ARCHIVE_EOF) {
      // A hole may end the data; the offset some readers give at the end
      // is no size, so it never reaches past the declared one.
      ended_ = true;
      if (declared_ != kUnknownSize && offset > 0) {
        block_offset_ = std::min<uint64_t>(offset, declared_);
      }
      return true;
    }
    if (r != ARCHIVE_OK || offset < 0 ||
        static_cast<uint64_t>(offset) < output_) {
      *err = data_error(a);
      return false;
    }
    if (size > 0) {
      block_ = static_cast<const char*>(data);
      block_left_ = size;
      block_offset_ = static_cast<uint64_t>(offset);
      return true;
    }
    if (declared_ != kUnknownSize && output_ >= declared_) {
      ended_ = true;
      return true;
    }
    if (++empty > kMostEmptyBlocks) {
      *err = EIO;
      return false;
    }
  }
}

size_t LibarchiveEntryStream::hand_out(void* buffer, size_t n) {
  if (output_ < block_offset_) {
    const size_t zeros =
        static_cast<size_t>(std::min<uint64_t>(n, block_offset_ - output_));
    memset(buffer, 0, zeros);
    output_ += zeros;
    return zeros;
  }
  const size_t got = std::min(n, block_left_);
  memcpy(buffer, block_, got);
  block_ += got;
  block_left_ -= got;
  block_offset_ += got;
  output_ += got;
  return got;
}

uint64_t LibarchiveEntryStream::compressed_read() const {
  return source_->bytes_read();
}

bool LibarchiveEntryStream::within_ratio(uint64_t got, uint64_t) {
  return source_->budget().spend(got, source_->bytes_read());
}

OwningEntryStream::OwningEntryStream(std::unique_ptr<ReadFile> file,
                                     std::unique_ptr<LibarchiveSource> source,
                                     uint64_t declared, int refusal)
    : LibarchiveEntryStream(source.get(), declared, refusal),
      file_(std::move(file)),
      source_(std::move(source)) {}

OwningEntryStream::~OwningEntryStream() { source_.reset(); }

int enable_filters(struct archive* a) {
  int (*const filters[])(struct archive*) = {
      archive_read_support_filter_gzip, archive_read_support_filter_bzip2,
      archive_read_support_filter_xz,   archive_read_support_filter_lzma,
      archive_read_support_filter_lzip, archive_read_support_filter_zstd,
      archive_read_support_filter_lz4,  archive_read_support_filter_compress,
      archive_read_support_filter_rpm,
  };
  for (auto enable : filters) {
    // ARCHIVE_WARN: the library would run an outside program; refused.
    if (enable(a) != ARCHIVE_OK) return ARCHIVE_FATAL;
  }
  return ARCHIVE_OK;
}

void prepare_lha_reader() {
  // libarchive builds its LHA CRC table on the first header it reads in
  // the process, and marks it built before filling it: a second thread
  // reading a header meanwhile checks against a half-filled table and
  // refuses a sound member. One header read here, once, before any thread
  // can race for it, fills the table for good.
  static std::once_flag once;
  std::call_once(once, [] {
    // A level-0 archive of one stored member, "top.c", holding "x".
    static const unsigned char kOneMember[] = {
        0x1b, 0xd6, 0x2d, 0x6c, 0x68, 0x30, 0x2d, 0x01, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x40, 0xcf, 0x3c, 0x20, 0x00, 0x05,
        0x74, 0x6f, 0x70, 0x2e, 0x63, 0x00, 0x22, 0x78, 0x00};
    struct archive* a = archive_read_new();
    if (a == nullptr) return;
    struct archive_entry* entry = nullptr;
    if (archive_read_support_format_lha(a) == ARCHIVE_OK &&
        archive_read_open_memory(a, kOneMember, sizeof kOneMember) ==
            ARCHIVE_OK) {
      archive_read_next_header(a, &entry);
    }
    archive_read_free(a);
  });
}

bool entry_is_encrypted(struct archive_entry* entry) {
  return archive_entry_is_encrypted(entry) != 0;
}

}  // namespace jex
