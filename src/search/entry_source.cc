#include "search/entry_source.h"

#include <fcntl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "archive/archive_format.h"
#include "archive/compressed_file.h"
#include "archive/nested_archive.h"
#include "platform/descriptor_budget.h"
#include "platform/dir_calls.h"
#include "platform/directory.h"
#include "platform/drive_table.h"
#include "platform/read_file.h"

namespace jex {
namespace {

// Content decoded from a file that can be read again: a member of an
// archive that opens its members at their place, or a compressed file.
// Going back decodes anew from another reader of the same file and reads
// up to the place asked for, so the content can be read twice and a
// search can go on from any line.
class RedecodedFile : public ReadFile {
 public:
  using Decode = std::function<std::unique_ptr<ReadFile>(
      std::unique_ptr<ReadFile>, std::string* err)>;

  RedecodedFile(std::unique_ptr<ReadFile> source, Decode decode)
      : source_(std::move(source)), decode_(std::move(decode)) {}

  // Starts decoding from the start; false, with |err| filled, when the
  // content cannot be decoded.
  bool start(std::string* err) {
    position_ = 0;
    stream_.reset();
    std::unique_ptr<ReadFile> reader = source_->share();
    if (reader == nullptr) {
      *err = "The file cannot be read again";
      return false;
    }
    stream_ = decode_(std::move(reader), err);
    return stream_ != nullptr;
  }

  int64_t read(void* buffer, size_t n) override {
    if (stream_ == nullptr) return -1;
    const int64_t got = stream_->read(buffer, n);
    if (got > 0) position_ += got;
    return got;
  }
  int error() const override {
    return stream_ != nullptr ? stream_->error() : EIO;
  }
  bool seek(int64_t offset, int whence) override {
    if (whence == SEEK_CUR) {
      offset += position_;
    } else if (whence != SEEK_SET) {
      return false;
    }
    if (offset < 0) return false;
    if (offset == position_ && stream_ != nullptr) return true;
    if (offset < position_ || stream_ == nullptr) {
      std::string err;
      if (!start(&err)) return false;
    }
    return skip_to(offset);
  }
  int64_t tell() const override { return position_; }
  int64_t size() const override {
    return stream_ != nullptr ? stream_->size() : -1;
  }

 private:
  // Reads on to |offset|; false when the content ends or fails before it.
  bool skip_to(int64_t offset) {
    char buffer[16 * 1024];
    while (position_ < offset) {
      const size_t n = static_cast<size_t>(
          std::min<int64_t>(offset - position_, sizeof buffer));
      if (read(buffer, n) <= 0) return false;
    }
    return true;
  }

  std::unique_ptr<ReadFile> source_;  // shared again for each decoding
  Decode decode_;
  std::unique_ptr<ReadFile> stream_;
  int64_t position_ = 0;
};

// Decodes |source| with |decode| in a form that can go back.
std::unique_ptr<ReadFile> redecoded(std::unique_ptr<ReadFile> source,
                                    RedecodedFile::Decode decode,
                                    std::string* err) {
  auto file =
      std::make_unique<RedecodedFile>(std::move(source), std::move(decode));
  if (!file->start(err)) return nullptr;
  return file;
}

// The member facts a decoder needs, without what belongs to the walk.
FileEntry member_facts(const FileEntry& member) {
  FileEntry facts;
  facts.name = member.name;
  facts.size = member.size;
  facts.member_path = member.member_path;
  facts.member_place = member.member_place;
  return facts;
}

std::unique_ptr<ReadFile> decompressed(std::unique_ptr<ReadFile> file,
                                       std::string* err) {
  return redecoded(std::move(file), open_decompressed, err);
}

// The decompressed content of a member's stream, which cannot move but
// is looked at from its start first.
std::unique_ptr<ReadFile> member_decompressed(std::unique_ptr<ReadFile> member,
                                              std::string* err) {
  return open_decompressed(rewindable_head(std::move(member)), err);
}

void clear_later(TextSearchState::LaterFile* later) {
  later->dir.reset();
  later->name.clear();
  later->file.reset();
  later->decode = nullptr;
  later->now = false;
  later->error.clear();
}

}  // namespace

bool EntrySource::member_content(const FileEntry& member,
                                 TextSearchState::LaterFile* later) const {
  // A directory member names no text, as a directory does not.
  if ((member.attributes & kAttrDirectory) != 0) return false;
  const ArchiveFormat* format = ctx_.open_format;
  // A compressed member is searched decompressed while the nest may go one
  // level deeper, as a compressed file is.
  const bool decompress = ctx_.archive_level < ctx_.settings->archive_depth &&
                          is_compressed_file_name(member.name.c_str());
  if (!format->opens_members_at_their_place()) {
    if (member.member_content == nullptr) {
      later->error = member.member_refusal != nullptr
                         ? member.member_refusal
                         : "The member cannot be decoded";
      return false;
    }
    later->file = std::make_unique<ForwardingReadFile>(member.member_content);
    if (decompress) later->decode = member_decompressed;
    later->now = true;
    return true;
  }
  if (ctx_.open_archive != nullptr) later->file = ctx_.open_archive->share();
  if (later->file == nullptr) {
    later->error = "The archive is not open";
    return false;
  }
  later->decode = [format, facts = member_facts(member), decompress](
                      std::unique_ptr<ReadFile> archive, std::string* err) {
    return redecoded(
        std::move(archive),
        [format, facts, decompress](std::unique_ptr<ReadFile> reader,
                                    std::string* e) {
          std::unique_ptr<ReadFile> content =
              format->open_member(std::move(reader), facts, e);
          if (content == nullptr || !decompress) return content;
          return member_decompressed(std::move(content), e);
        },
        err);
  };
  // Inside a nest the member is decoded now, where what it decodes counts
  // against the outermost archive's allowance.
  later->now = ctx_.archive_level > 1;
  return true;
}

bool EntrySource::open_later(const char* path, bool now,
                             TextSearchState::LaterFile* later,
                             const std::function<void()>& drain) {
  clear_later(later);
  if (ctx_.open_member != nullptr) {
    return member_content(*ctx_.open_member, later);
  }
  if (!is_open_entry(ctx_, path)) {
    // The drive table serves this thread only: translated now.
    return path != nullptr && ctx_.drives->translate(path, &later->name);
  }
  if (ctx_.open_entry_no_file) return false;
  const char* name = ctx_.open_entry_name;
  if (ctx_.settings->compressed_search && is_compressed_file_name(name)) {
    later->decode = decompressed;
  }
  later->name = name;
  if (!now) {
    later->dir = directory_copy();
    if (later->dir == nullptr) {
      // Out of descriptors: the files waiting to be searched hold copies
      // of theirs; once they are written out, try again.
      drain();
      later->dir = directory_copy();
    }
    if (later->dir != nullptr) return true;
    // Still none: searched now, while the directory is open.
    later->now = true;
  }
  later->dir = directory_here();
  if (later->dir == nullptr && ctx_.native_path != nullptr) {
    // The directory gave up its descriptor: the file goes by its path.
    later->name = *ctx_.native_path + "/" + name;
  }
  return true;
}

std::shared_ptr<const int> EntrySource::directory_here() {
  const int fd = ctx_.open_dir->fd();
  if (fd < 0) return nullptr;
  if (here_ == nullptr) here_ = std::make_shared<int>(-1);
  *here_ = fd;
  return here_;
}

std::shared_ptr<const int> EntrySource::directory_copy() {
  const DirectorySearch& dir = *ctx_.open_dir;
  if (copy_ != nullptr && copy_opening_ == dir.opening()) return copy_;
  copy_.reset();
  DescriptorBudget* budget = ctx_.budget;
  if (budget != nullptr && !budget->acquire()) return nullptr;
  const int fd = dir.copy_descriptor();
  if (fd < 0) {
    if (budget != nullptr) budget->release();
    return nullptr;
  }
  copy_opening_ = dir.opening();
  DirCalls* calls =
      ctx_.dir_calls != nullptr ? ctx_.dir_calls : &posix_dir_calls();
  copy_ =
      std::shared_ptr<const int>(new int(fd), [budget, calls](const int* fd) {
        calls->close_descriptor(*fd);
        if (budget != nullptr) budget->release();
        delete fd;
      });
  return copy_;
}

}  // namespace jex
