#include "archive/nested_archive.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/decoded_stream.h"
#include "archive/decoder_test_util.h"
#include "archive/nest_allowance.h"
#include "platform/read_file.h"

namespace jex {
namespace {

// One member of an inner archive: its path and its content, read while it
// was handed on.
struct Inner {
  std::string path;
  std::string content;
  bool operator==(const Inner&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Inner& m) {
  return os << "{" << m.path << ", " << m.content.size() << " bytes}";
}

// What listing an outer archive and, inside its sink, every member as an
// archive of |inner_name|'s format gave.
struct NestListing {
  int status = -1;
  std::vector<std::string> outer;   // paths of the outer members
  std::vector<Inner> inner;         // members of the nested archives
  std::vector<std::string> errors;  // why a nested archive did not open
  bool shared = true;  // every nested archive that opened could be shared
};

NestListing list_nest(const char* outer_name, const std::string& outer_bytes,
                      const char* inner_name,
                      uint64_t most_spilled = kMostSpilledBytes) {
  const ArchiveFormat* outer = archive_format_for(outer_name);
  const ArchiveFormat* inner = archive_format_for(inner_name);
  NestListing out;
  if (outer == nullptr || inner == nullptr) {
    ADD_FAILURE() << "no format";
    return out;
  }
  auto file = memory_read_file(outer_bytes.data(), outer_bytes.size());
  FileEntry entry;
  std::string err;
  out.status = outer->list(
      file.get(), outer_name, entry,
      [&](const char*, FileEntry& member) {
        out.outer.push_back(member.member_path);
        std::string why;
        std::unique_ptr<ReadFile> nested = open_nested_archive(
            *outer, file.get(), member, *inner, &why, most_spilled);
        if (nested == nullptr) {
          out.errors.push_back(why);
          return;
        }
        if (inner->needs_random_access()) {
          out.shared = out.shared && nested->share() != nullptr;
        }
        FileEntry inner_entry;
        std::string inner_err;
        inner->list(
            nested.get(), "nested", inner_entry,
            [&](const char*, FileEntry& m) {
              if ((m.attributes & kAttrDirectory) != 0) return;
              std::string opened;
              std::unique_ptr<ReadFile> content =
                  inner->open_member(nested->share(), m, &opened);
              out.inner.push_back(
                  {m.member_path, content ? drain(content.get()).bytes : ""});
            },
            &inner_err);
        if (!inner_err.empty()) out.errors.push_back(inner_err);
      },
      &err);
  return out;
}

std::string tar_of(
    const std::vector<std::string>& contents,
    int (*filter)(struct archive*) = archive_write_add_filter_none) {
  return libarchive_write(archive_write_set_format_pax_restricted, filter,
                          contents);
}

std::string zip_of(const std::vector<std::string>& contents) {
  return libarchive_write(archive_write_set_format_zip,
                          archive_write_add_filter_none, contents);
}

// A tar.gz inside a tar is read as it decodes, its members' contents
// while they are handed on; the outer listing goes on after it.
TEST(NestedArchiveTest, TarGzInsideATarStreams) {
  const std::string inner = tar_of({"alpha\n", std::string(200000, 'b')},
                                   archive_write_add_filter_gzip);
  const NestListing got = list_nest("o.tar", tar_of({inner}), "i.tar.gz");
  EXPECT_EQ(0, got.status);
  EXPECT_EQ((std::vector<std::string>{"m0"}), got.outer);
  EXPECT_EQ(
      (std::vector<Inner>{{"m0", "alpha\n"}, {"m1", std::string(200000, 'b')}}),
      got.inner);
  EXPECT_TRUE(got.errors.empty());
}

// A ZIP inside a tar or inside a ZIP (its directory at its end) is read
// from a copy that can be shared; the members are found at their place.
TEST(NestedArchiveTest, ZipInsideTarOrZipIsReadFromACopy) {
  const std::string inner = zip_of({"one\n", std::string(70000, 'z')});
  const std::vector<Inner> expected = {{"m0", "one\n"},
                                       {"m1", std::string(70000, 'z')}};
  for (const auto& [name, bytes] :
       {std::pair<const char*, std::string>{"o.tar", tar_of({inner})},
        std::pair<const char*, std::string>{"o.zip", zip_of({inner})}}) {
    const NestListing got = list_nest(name, bytes, "i.zip");
    EXPECT_EQ(0, got.status) << name;
    EXPECT_EQ(expected, got.inner) << name;
    EXPECT_TRUE(got.shared) << name;
    EXPECT_TRUE(got.errors.empty()) << name;
  }
}

// The copy has a bound: a larger nested archive is not listed, and the
// reason says the bound.
TEST(NestedArchiveTest, CopyPastItsBoundIsRefused) {
  std::string noise;
  for (uint32_t x = 1; noise.size() < 5000; x = x * 1103515245 + 12345) {
    noise.push_back(static_cast<char>(x >> 24));
  }
  const std::string inner = zip_of({noise});
  const NestListing got = list_nest("o.tar", tar_of({inner}), "i.zip", 4096);
  EXPECT_EQ(0, got.status);
  EXPECT_TRUE(got.inner.empty());
  EXPECT_EQ((std::vector<std::string>{"Nested archive larger than 4096 bytes"}),
            got.errors);
}

// Hands out |text| and cannot move, as a decoding stream.
class ForwardOnly : public ReadFile {
 public:
  explicit ForwardOnly(std::string text) : text_(std::move(text)) {}
  int64_t read(void* buffer, size_t n) override {
    n = std::min(n, text_.size() - position_);
    memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return static_cast<int64_t>(n);
  }
  bool seek(int64_t offset, int whence) override {
    return whence != SEEK_END && offset == (whence == SEEK_SET ? tell() : 0);
  }
  int64_t tell() const override { return static_cast<int64_t>(position_); }

 private:
  std::string text_;
  size_t position_ = 0;
};

std::string read_n(ReadFile* file, size_t n) {
  std::string out(n, '\0');
  out.resize(read_fully(file, out.data(), n));
  return out;
}

// A stream that cannot move can go back anywhere within what it has
// handed out while that is within its first 64 KiB, and nowhere behind
// once it has gone past.
TEST(NestedArchiveTest, RewindableHeadGoesBackWithinItsHead) {
  std::string text;
  for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + ",";
  auto stream = rewindable_head(std::make_unique<ForwardOnly>(text));
  EXPECT_EQ(text.substr(0, 3), read_n(stream.get(), 3));
  ASSERT_TRUE(stream->seek(0, SEEK_SET));
  EXPECT_EQ(text.substr(0, 50000), read_n(stream.get(), 50000));
  ASSERT_TRUE(stream->seek(-10, SEEK_CUR));
  EXPECT_EQ(49990, stream->tell());
  EXPECT_EQ(text.substr(49990, 100000), read_n(stream.get(), 100000));
  EXPECT_FALSE(stream->seek(0, SEEK_SET));
  EXPECT_FALSE(stream->seek(200000, SEEK_SET));
  EXPECT_TRUE(stream->seek(149990, SEEK_SET));
  EXPECT_EQ(text.substr(149990), read_n(stream.get(), text.size()));
}

// Decodes |length| bytes, one compressed byte for each: within every
// bound of its own.
class EvenStream : public DecodedStream {
 public:
  explicit EvenStream(uint64_t length)
      : DecodedStream(kUnknownSize), left_(length) {}

 protected:
  int64_t decode(void*, size_t n, int*) override {
    const uint64_t got = std::min<uint64_t>(n, left_);
    left_ -= got;
    done_ += got;
    return static_cast<int64_t>(got);
  }
  uint64_t compressed_read() const override { return done_; }

 private:
  uint64_t left_;
  uint64_t done_ = 0;
};

// The allowance of a nest is spent by every stream made while its scope
// lives, even when read after it, and by none made outside; past it a
// stream fails as past its own bound.
TEST(NestAllowanceTest, StreamsMadeInTheScopeSpendTogether) {
  auto allowance = std::make_shared<NestAllowance>(0, 3000);
  EvenStream outside(5000);
  std::unique_ptr<EvenStream> first, second;
  {
    NestScope scope(allowance);
    first = std::make_unique<EvenStream>(2000);
    {
      NestScope again(allowance);
      second = std::make_unique<EvenStream>(2000);
    }
  }
  EvenStream after(5000);
  EXPECT_EQ(nullptr, current_nest_allowance());
  const Drained a = drain(first.get(), 100);
  EXPECT_EQ(2000u, a.bytes.size());
  EXPECT_EQ(0, a.last);
  const Drained b = drain(second.get(), 100);
  EXPECT_EQ(-1, b.last);
  EXPECT_EQ(EFBIG, b.error);
  EXPECT_EQ(1000u, b.bytes.size());  // the read past it hands out nothing
  EXPECT_EQ(5000u, drain(&outside, 100).bytes.size());
  EXPECT_EQ(5000u, drain(&after, 100).bytes.size());
}

// The allowance is the first free bytes, or 1,000 bytes per byte of the
// outermost archive when that is more.
TEST(NestAllowanceTest, FreeBytesOrTheRatioOfTheOutermostArchive) {
  EXPECT_EQ(kArchiveFreeBytes, NestAllowance(1000).limit());
  EXPECT_EQ(3000000000u, NestAllowance(3000000).limit());
  EXPECT_EQ(UINT64_MAX, NestAllowance(UINT64_MAX / 10).limit());
  NestAllowance small(2, 100);
  EXPECT_EQ(2000u, small.limit());
  EXPECT_TRUE(small.spend(2000));
  EXPECT_FALSE(small.spend(1));
}

}  // namespace
}  // namespace jex
