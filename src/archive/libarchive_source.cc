#include "archive/libarchive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <errno.h>
#include <stdio.h>

#include <algorithm>
#include <mutex>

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

}  // namespace

LibarchiveSource::LibarchiveSource(ReadFile* file, uint64_t start)
    : archive_(archive_read_new()),
      file_(file),
      start_(start),
      buffer_(new char[kReadBlock]) {}

LibarchiveSource::~LibarchiveSource() { archive_read_free(archive_); }

bool LibarchiveSource::open(std::string* err) {
  prepare_lha_reader();
  if (archive_ == nullptr) {
    *err = "Out of memory";
    return false;
  }
  if (!file_->seek(static_cast<int64_t>(start_), SEEK_SET)) {
    *err = "Cannot seek in the archive";
    return false;
  }
  archive_read_set_callback_data(archive_, this);
  archive_read_set_read_callback(archive_, read_callback);
  archive_read_set_seek_callback(archive_, seek_callback);
  archive_read_set_skip_callback(archive_, skip_callback);
  if (archive_read_open1(archive_) != ARCHIVE_OK) {
    const char* message = archive_error_string(archive_);
    *err = message != nullptr ? message : "Unrecognized archive format";
    return false;
  }
  return true;
}

int LibarchiveSource::next_header(struct archive_entry** entry) {
  return archive_read_next_header(archive_, entry);
}

long LibarchiveSource::read_callback(struct archive* a, void* self,
                                     const void** data) {
  auto* s = static_cast<LibarchiveSource*>(self);
  const int64_t got = s->file_->read(s->buffer_.get(), kReadBlock);
  if (got < 0) {
    archive_set_error(a, s->file_->error(), "Read error");
    return -1;
  }
  s->bytes_read_ += static_cast<uint64_t>(got);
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
  } else {
    moved = s->file_->seek(offset, whence);
  }
  if (!moved || s->file_->tell() < start) return ARCHIVE_FATAL;
  return s->file_->tell() - start;
}

int64_t LibarchiveSource::skip_callback(struct archive*, void* self,
                                        int64_t request) {
  auto* s = static_cast<LibarchiveSource*>(self);
  const int64_t here = s->file_->tell();
  const int64_t size = s->file_->size();
  // A file of unknown size is skipped by reading; libarchive then reads.
  if (size < 0 || here < 0 || request <= 0) return 0;
  const int64_t step = std::min(request, std::max<int64_t>(size - here, 0));
  return s->file_->seek(here + step, SEEK_SET) ? step : 0;
}

LibarchiveEntryStream::LibarchiveEntryStream(LibarchiveSource* source,
                                             uint64_t declared, int refusal)
    : DecodedStream(declared), source_(source), refusal_(refusal) {}

int64_t LibarchiveEntryStream::decode(void* buffer, size_t n, int* err) {
  if (refusal_ != 0) {
    *err = refusal_;
    return -1;
  }
  const la_ssize_t got = archive_read_data(source_->get(), buffer, n);
  if (got < 0) {
    *err = data_error(source_->get());
    return -1;
  }
  return got;
}

uint64_t LibarchiveEntryStream::compressed_read() const {
  return source_->bytes_read();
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
