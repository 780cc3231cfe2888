#include "search/entry_source.h"

#include <fcntl.h>

#include <string>
#include <utility>

#include "archive/archive_format.h"
#include "archive/compressed_file.h"
#include "platform/descriptor_budget.h"
#include "platform/dir_calls.h"
#include "platform/directory.h"
#include "platform/drive_table.h"
#include "platform/read_file.h"

namespace jex {
namespace {

// The decoded content of a member of an archive that opens its members at
// their place. Going back to the start decodes the member anew from a new
// opening of the archive, so the content can be read twice.
class MemberFile : public ReadFile {
 public:
  MemberFile(const ArchiveFormat* format, FileEntry member,
             std::shared_ptr<const int> dir, std::string archive_name)
      : format_(format),
        member_(std::move(member)),
        dir_(std::move(dir)),
        archive_name_(std::move(archive_name)) {}

  // Starts on |archive|, just opened; false when the member cannot be
  // decoded.
  bool start(std::unique_ptr<ReadFile> archive) {
    std::string err;
    stream_ = format_->open_member(std::move(archive), member_, &err);
    position_ = 0;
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
    if (offset == 0 && whence == SEEK_SET) {
      if (position_ == 0 && stream_ != nullptr) return true;
      if (dir_ == nullptr) return false;  // the archive cannot be reopened
      return start(
          open_read_file_at(dir_ ? *dir_ : AT_FDCWD, archive_name_.c_str()));
    }
    return stream_ != nullptr && stream_->seek(offset, whence);
  }
  int64_t tell() const override { return position_; }

 private:
  const ArchiveFormat* format_;
  FileEntry member_;
  std::shared_ptr<const int> dir_;  // null: the member is read once
  std::string archive_name_;
  std::unique_ptr<ReadFile> stream_;
  int64_t position_ = 0;
};

// The member facts a decoder needs, without what belongs to the walk.
FileEntry member_facts(const FileEntry& member) {
  FileEntry facts;
  facts.name = member.name;
  facts.size = member.size;
  facts.member_path = member.member_path;
  facts.member_place = member.member_place;
  return facts;
}

std::unique_ptr<ReadFile> decompressed(std::unique_ptr<ReadFile> file) {
  std::string err;
  return open_decompressed(std::move(file), &err);
}

}  // namespace

bool EntrySource::must_search_now(const char*) const {
  return ctx_.open_member != nullptr &&
         !ctx_.open_format->opens_members_at_their_place();
}

std::unique_ptr<ReadFile> EntrySource::open(const char* path) {
  if (ctx_.open_member != nullptr) {
    const FileEntry& member = *ctx_.open_member;
    // A directory member names no text, as a directory does not.
    if ((member.attributes & kAttrDirectory) != 0) return nullptr;
    if (!ctx_.open_format->opens_members_at_their_place()) {
      if (member.member_content == nullptr) return nullptr;
      return std::make_unique<ForwardingReadFile>(member.member_content);
    }
    // Searched here and now, from start to end: read once.
    auto file =
        std::make_unique<MemberFile>(ctx_.open_format, member_facts(member),
                                     nullptr, ctx_.open_archive_name);
    if (!file->start(ctx_.open_dir->open_file(ctx_.open_archive_name))) {
      return nullptr;
    }
    return file;
  }
  if (is_open_entry(ctx_, path)) {
    if (ctx_.open_entry_no_file) return nullptr;
    std::unique_ptr<ReadFile> file =
        ctx_.open_dir->open_file(ctx_.open_entry_name);
    if (file != nullptr && ctx_.settings->compressed_search &&
        is_compressed_file_name(ctx_.open_entry_name)) {
      return decompressed(std::move(file));
    }
    return file;
  }
  std::string native;
  if (path == nullptr || !ctx_.drives->translate(path, &native)) {
    return nullptr;
  }
  return open_read_file_at(AT_FDCWD, native.c_str());
}

bool EntrySource::open_later(const char* path,
                             TextSearchState::LaterFile* later,
                             const std::function<void()>& drain) {
  later->decode = nullptr;
  const bool member = ctx_.open_member != nullptr;
  if (!member && !is_open_entry(ctx_, path)) {
    // The drive table serves this thread only: translated now.
    later->dir.reset();
    return path != nullptr && ctx_.drives->translate(path, &later->name);
  }
  if (member && ((ctx_.open_member->attributes & kAttrDirectory) != 0 ||
                 !ctx_.open_format->opens_members_at_their_place())) {
    return false;  // a directory, or searched now, never later
  }
  if (!member && ctx_.open_entry_no_file) return false;
  const char* name = member ? ctx_.open_archive_name : ctx_.open_entry_name;
  std::shared_ptr<const int> dir = directory_copy();
  if (dir == nullptr) {
    // Out of descriptors: the files waiting to be searched hold copies of
    // theirs; once they are written out, try again.
    drain();
    dir = directory_copy();
  }
  later->dir = dir;
  later->name = name;
  if (dir == nullptr) {
    // Still none: the file is opened now, while the directory is open.
    later->file = ctx_.open_dir->open_file(name);
    if (later->file == nullptr) return false;
  }
  if (member) {
    const ArchiveFormat* format = ctx_.open_format;
    later->decode = [format, facts = member_facts(*ctx_.open_member), dir,
                     archive =
                         std::string(name)](std::unique_ptr<ReadFile> file) {
      auto content = std::make_unique<MemberFile>(format, facts, dir, archive);
      if (!content->start(std::move(file))) return std::unique_ptr<ReadFile>();
      return std::unique_ptr<ReadFile>(std::move(content));
    };
  } else if (ctx_.settings->compressed_search &&
             is_compressed_file_name(name)) {
    later->decode = decompressed;
  }
  return true;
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
