/*
 * Turns one member of an open archive into a file that another format's reader can list.
 * open_nested_archive has the outer format decode the member, then picks the wrapper by what the
 * inner format needs. A front-to-back reader gets the live stream inside a RewindableHead, so
 * decoding happens as it reads; a reader that must move about gets a SpilledFile over a copy that
 * spill_whole has drained to its end first. Failures before a file is returned come back as null,
 * later ones through read() and error().
 */
#include "archive/nested_archive.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <utility>

#include "platform/spill_file.h"

namespace jex {
namespace {

// One reader of a temporary copy, with its own position.
class SpilledFile : public ReadFile {
 public:
  SpilledFile(std::shared_ptr<const SpillFile> spill, int64_t size)
      : spill_(std::move(spill)), size_(size) {}

  int64_t read(void* buffer, size_t n) override {
    // A seek past the end is allowed, so the difference can be negative; clamped to 0, it makes
    // such a read report the end of the file.
    const int64_t left = std::max<int64_t>(size_ - position_, 0);
    n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(n)));
    if (n == 0) return 0;
    // The offset goes with the call, so readers sharing one copy don't disturb each other. A
    // failed read leaves the position where it was.
    if (!spill_->read_at(position_, buffer, n)) {
      error_ = EIO;
      return -1;
    }
    position_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
  }
  int error() const override { return error_; }
  bool seek(int64_t offset, int whence) override {
    if (whence == SEEK_CUR) offset += position_;
    if (whence == SEEK_END) offset += size_;
    if (offset < 0) return false;
    position_ = offset;
    return true;
  }
  int64_t tell() const override { return position_; }
  int64_t size() const override { return size_; }
  // The new reader starts at offset 0 with no error, wherever this one stands; both hold the copy
  // alive.
  std::unique_ptr<ReadFile> share() const override {
    return std::make_unique<SpilledFile>(spill_, size_);
  }

 private:
  std::shared_ptr<const SpillFile> spill_;
  int64_t size_;
  int64_t position_ = 0;
  int error_ = 0;
};

// The bytes of a stream's start that are kept, so that a reader can look
// at them and go back (a gzip signature, a format's first header).
constexpr size_t kKeptHead = 64 * 1024;

// A stream that cannot move, made to go back anywhere within the bytes
// read so far while they are no more than kKeptHead.
class RewindableHead : public ReadFile {
 public:
  explicit RewindableHead(std::unique_ptr<ReadFile> stream)
      : stream_(std::move(stream)) {}

  int64_t read(void* buffer, size_t n) override {
    const int64_t kept = static_cast<int64_t>(head_.size());
    // A read that starts in the head ends with it and may be short: with 100 bytes kept and the
    // position at 90, asking for 50 gives 10. The next read then continues from the stream, which
    // stands exactly at the head's end.
    if (position_ < kept) {
      n = static_cast<size_t>(
          std::min<int64_t>(kept - position_, static_cast<int64_t>(n)));
      memcpy(buffer, head_.data() + position_, n);
      position_ += static_cast<int64_t>(n);
      return static_cast<int64_t>(n);
    }
    const int64_t got = stream_->read(buffer, n);
    if (got <= 0) return got;
    // The head is kept while it is all that was read; a read that goes
    // past its end leaves it behind for good.
    if (head_.size() == static_cast<size_t>(read_)) {
      // With 60,000 bytes kept, a read of 10,000 adds 5,536 and fills the head, while read_
      // becomes 70,000. The sizes now differ, so nothing more is appended and going back is
      // refused.
      const size_t room = kKeptHead - head_.size();
      head_.append(static_cast<const char*>(buffer),
                   std::min(room, static_cast<size_t>(got)));
    }
    read_ += got;
    position_ += got;
    return got;
  }
  int error() const override { return stream_->error(); }
  bool seek(int64_t offset, int whence) override {
    if (whence == SEEK_CUR) offset += position_;
    if (whence != SEEK_SET && whence != SEEK_CUR) return false;
    const bool whole_head = head_.size() == static_cast<size_t>(read_);
    // Staying in place succeeds even after the head is outgrown. Skipping ahead of read_ is
    // refused, since those bytes have not been decoded.
    if (offset != position_ && (!whole_head || offset < 0 || offset > read_)) {
      return false;
    }
    position_ = offset;
    return true;
  }
  int64_t tell() const override { return position_; }
  int64_t size() const override { return stream_->size(); }

 private:
  std::unique_ptr<ReadFile> stream_;
  std::string head_;
  int64_t read_ = 0;  // bytes taken from |stream_|
  int64_t position_ = 0;
};

// Whole multiples of 1 GiB are shortened: 1073741824 gives "1 GiB", 4096 gives "4096 bytes".
std::string size_text(uint64_t bytes) {
  if (bytes % (uint64_t{1} << 30) == 0) {
    return std::to_string(bytes >> 30) + " GiB";
  }
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::unique_ptr<ReadFile> rewindable_head(std::unique_ptr<ReadFile> stream) {
  return std::make_unique<RewindableHead>(std::move(stream));
}

std::unique_ptr<ReadFile> spill_whole(ReadFile* content, uint64_t most,
                                      std::string* err) {
  std::shared_ptr<SpillFile> spill = SpillFile::create(err);
  if (spill == nullptr) return nullptr;
  char block[64 * 1024];
  uint64_t size = 0;
  int64_t got;
  while ((got = content->read(block, sizeof block)) > 0) {
    // Checked before the write, so the copy never exceeds the bound; content of exactly |most|
    // bytes passes.
    if (size + static_cast<uint64_t>(got) > most) {
      *err = "Nested archive larger than " + size_text(most);
      return nullptr;
    }
    if (!spill->write_at(static_cast<int64_t>(size), block,
                         static_cast<size_t>(got))) {
      *err = std::string("Cannot keep the nested archive: ") + strerror(ENOSPC);
      return nullptr;
    }
    size += static_cast<uint64_t>(got);
  }
  // The loop also ends on a failed read, and a partial copy must not pass for a whole one.
  // Returning drops the last owner of the copy.
  if (got < 0) {
    *err = strerror(content->error() != 0 ? content->error() : EIO);
    return nullptr;
  }
  return std::make_unique<SpilledFile>(std::move(spill),
                                       static_cast<int64_t>(size));
}

std::unique_ptr<ReadFile> open_nested_archive(const ArchiveFormat& format,
                                              const ReadFile* archive,
                                              const FileEntry& member,
                                              const ArchiveFormat& inner,
                                              std::string* err,
                                              uint64_t most_spilled) {
  std::unique_ptr<ReadFile> source;
  // Other formats get a null source and must find the content through |member| itself.
  if (format.opens_members_at_their_place()) {
    if (archive != nullptr) source = archive->share();
    if (source == nullptr) {
      *err = "The archive is not open";
      return nullptr;
    }
  }
  std::unique_ptr<ReadFile> content =
      format.open_member(std::move(source), member, err);
  if (content == nullptr) return nullptr;
  if (!inner.needs_random_access()) {
    return rewindable_head(std::move(content));
  }
  return spill_whole(content.get(), most_spilled, err);
}

}  // namespace jex
