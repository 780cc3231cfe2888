#include "archive/member_decoder.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "archive/decoded_stream.h"
#include "archive/decoder_test_util.h"
#include "platform/read_file.h"

namespace jex {
namespace {

std::unique_ptr<ReadFile> in_memory(const std::string& bytes) {
  return memory_read_file(bytes.data(), bytes.size());
}

// The member stored as |path| in |zip|; fails the test when there is none.
ZipMember find_member(const std::string& zip, const std::string& path) {
  for (const ZipMember& m : zip_members(zip)) {
    if (m.path == path) return m;
  }
  ADD_FAILURE() << "no member " << path;
  return {path, 0, 0};
}

// Every member of archives of several writers and methods decodes to the
// file that went in: stored, deflated (also behind data descriptors, with
// and without ZIP64 sizes), bzip2, LZMA and PPMd.
TEST(ZipMemberTest, DecodesEveryMemberOfRealArchives) {
  for (const char* fixture :
       {"python_stored.zip", "python_deflated.zip", "dirs.zip", "bsdtar.zip",
        "zip_pipe.zip", "sevenzip.zip", "python_bzip2.zip", "python_lzma.zip",
        "sevenzip_bzip2.zip", "lines.zip", "ppmd.zip"}) {
    const std::string zip = read_fixture(fixture);
    const auto members = zip_members(zip);
    ASSERT_FALSE(members.empty()) << fixture;
    for (const ZipMember& m : members) {
      SCOPED_TRACE(std::string(fixture) + ": " + m.path);
      std::string err;
      auto stream = open_zip_member(in_memory(zip), m.offset, m.size, &err);
      ASSERT_NE(nullptr, stream) << err;
      const Drained d = drain(stream.get());
      EXPECT_EQ(0, d.last);
      EXPECT_EQ(0, d.error);
      EXPECT_EQ(original_content(m.path), d.bytes);
    }
  }
}

// No archiver of the system writes zstd (93) or xz (95) ZIP members: a
// member is put together here from the compressed stream, with a local
// header only (decoding needs no more).
TEST(ZipMemberTest, DecodesZstdAndXzMembers) {
  const std::string text = lines_text();
  const struct {
    uint16_t method;
    int (*add_filter)(struct archive*);
  } cases[] = {
      {93, archive_write_add_filter_zstd},
      {95, archive_write_add_filter_xz},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const std::string packed =
        libarchive_write(archive_write_set_format_raw, c.add_filter, {text});
    ASSERT_FALSE(packed.empty());
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    const std::string zip = le32(0x04034b50) + le16(20) + le16(0) +
                            le16(c.method) + le16(0) + le16(0x21) + le32(crc) +
                            le32(packed.size()) + le32(text.size()) + le16(9) +
                            le16(0) + "lines.txt" + packed;
    std::string err;
    auto stream = open_zip_member(in_memory(zip), 0, text.size(), &err);
    ASSERT_NE(nullptr, stream) << err;
    const Drained d = drain(stream.get());
    EXPECT_EQ(0, d.last);
    EXPECT_TRUE(text == d.bytes);
  }
}

TEST(ZipMemberTest, MembersThatCannotBeDecodedAreRefused) {
  const struct {
    const char* fixture;
    const char* path;
  } cases[] = {
      {"encrypted.zip", "docs/ReadMe.Txt"},    // zip -P
      {"deflate64.zip", "docs/sub/data.bin"},  // method 9
  };
  for (const auto& c : cases) {
    const std::string zip = read_fixture(c.fixture);
    const ZipMember m = find_member(zip, c.path);
    std::string err;
    EXPECT_EQ(nullptr, open_zip_member(in_memory(zip), m.offset, m.size, &err))
        << c.fixture;
    EXPECT_FALSE(err.empty()) << c.fixture;
  }
  // The stored neighbour of the Deflate64 member still opens.
  const std::string zip = read_fixture("deflate64.zip");
  const ZipMember m = find_member(zip, "docs/ReadMe.Txt");
  std::string err;
  auto stream = open_zip_member(in_memory(zip), m.offset, m.size, &err);
  ASSERT_NE(nullptr, stream) << err;
  EXPECT_EQ("Hello, archive.\n", drain(stream.get()).bytes);
}

TEST(ZipMemberTest, NoLocalHeaderAtTheOffsetIsRefused) {
  const std::string zip = read_fixture("lines.zip");
  for (uint64_t offset : {uint64_t{1}, uint64_t{100}, uint64_t{1} << 40}) {
    std::string err;
    EXPECT_EQ(nullptr, open_zip_member(in_memory(zip), offset, 10, &err));
    EXPECT_FALSE(err.empty());
  }
}

// Damaged data fails a read with EIO, once and for good, and never hangs:
// a corrupt deflate stream, a stream cut short, a wrong CRC, stored data
// that does not match its CRC.
TEST(ZipMemberTest, BrokenDataFailsTheRead) {
  const std::string lines = read_fixture("lines.zip");
  const ZipMember m = find_member(lines, "lines.txt");
  const size_t data = m.offset + 30 + 9;  // header, then "lines.txt"
  const std::string stored = read_fixture("python_stored.zip");
  const ZipMember s = find_member(stored, "docs/ReadMe.Txt");
  const size_t stored_data = s.offset + 30 + 15;
  const struct {
    const char* what;
    std::string archive;
    ZipMember member;
  } cases[] = {
      {"deflate bytes changed",
       std::string(lines).replace(data + 100, 4, "\xff\x00\xff\x00", 4), m},
      {"deflate stream cut", lines.substr(0, data + 200), m},
      {"deflate CRC wrong", std::string(lines).replace(m.offset + 14, 1, "?"),
       m},
      {"stored byte changed",
       std::string(stored).replace(stored_data + 3, 1, "?"), s},
      {"stored data cut", stored.substr(0, stored_data + 5), s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    auto stream = open_zip_member(in_memory(c.archive), c.member.offset,
                                  c.member.size, &err);
    ASSERT_NE(nullptr, stream) << err;
    const Drained d = drain(stream.get());
    EXPECT_EQ(-1, d.last);
    EXPECT_EQ(EIO, d.error);
    char byte;
    EXPECT_EQ(-1, stream->read(&byte, 1));
  }
}

// A member may not decode to more than the directory declares, nor to
// more than the bound allows; the failing read says EFBIG. One that ends
// short of its declared size is broken.
TEST(ZipMemberTest, DeclaredSizeBoundsTheMember) {
  const struct {
    const char* fixture;
    const char* path;
    uint64_t declared;
    size_t handed;  // bytes handed out before the read failed
    int error;
  } cases[] = {
      {"lines.zip", "lines.txt", 100, 100, EFBIG},  // deflate
      {"lines.zip", "lines.txt", 5000, 4090, EIO},  // short
      {"python_stored.zip", "docs/sub/data.bin", 999, 999, EFBIG},
      {"python_bzip2.zip", "docs/noise.bin", 2000, 2000, EFBIG},
      {"python_lzma.zip", "docs/noise.bin", 0, 0, EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " declared " +
                 std::to_string(c.declared));
    const std::string zip = read_fixture(c.fixture);
    const ZipMember m = find_member(zip, c.path);
    std::string err;
    auto stream = open_zip_member(in_memory(zip), m.offset, c.declared, &err);
    ASSERT_NE(nullptr, stream) << err;
    const Drained d = drain(stream.get(), 512);
    EXPECT_EQ(-1, d.last);
    EXPECT_EQ(c.error, d.error);
    EXPECT_EQ(c.handed, d.bytes.size());
    EXPECT_EQ(original_content(c.path).substr(0, c.handed), d.bytes);
  }
}

// 10 MiB of zeros deflate to 10 KB: a ratio past the bound, though the
// declared size is true. Decoding stops soon after the free first MiB.
TEST(ZipMemberTest, RatioBoundStopsAHugeMember) {
  const std::string zip = read_fixture("zeros.zip");
  const ZipMember m = find_member(zip, "zeros.bin");
  ASSERT_EQ(uint64_t{10} << 20, m.size);
  std::string err;
  auto stream = open_zip_member(in_memory(zip), m.offset, m.size, &err);
  ASSERT_NE(nullptr, stream) << err;
  expect_ratio_stop(drain(stream.get(), 4096));
}

TEST(LzhMemberTest, DecodesEveryMemberOfRealArchives) {
  const struct {
    const char* fixture;
    std::vector<std::string> contents;  // in the archive's order
  } cases[] = {
      {"lh5.lzh", {"Hello, archive.\n", lines_text(), std::string(1000, 'a')}},
      {"lh6.lzh", {"Hello, archive.\n", lines_text(), std::string(1000, 'a')}},
      {"lh7.lzh", {"Hello, archive.\n", lines_text(), std::string(1000, 'a')}},
      // top.c, docs/ (a -lhd- entry), ReadMe.Txt, docs/sub/, data.bin
      {"level0.lzh",
       {"x", "", "Hello, archive.\n", "", std::string(1000, 'a')}},
      {"level1.lzh",
       {"x", "", "Hello, archive.\n", "", std::string(1000, 'a')}},
      {"level2.lzh",
       {"x", "", "Hello, archive.\n", "", std::string(1000, 'a')}},
  };
  for (const auto& c : cases) {
    const std::string lzh = read_fixture(c.fixture);
    const auto members = lzh_members(lzh);
    ASSERT_EQ(c.contents.size(), members.size()) << c.fixture;
    for (size_t i = 0; i < members.size(); ++i) {
      SCOPED_TRACE(std::string(c.fixture) + " member " + std::to_string(i));
      std::string err;
      auto stream = open_lzh_member(in_memory(lzh), members[i].offset,
                                    members[i].size, &err);
      ASSERT_NE(nullptr, stream) << err;
      const Drained d = drain(stream.get());
      EXPECT_EQ(0, d.last);
      EXPECT_EQ(c.contents[i], d.bytes);
    }
  }
}

TEST(LzhMemberTest, BrokenOrOversizedMembersFailTheRead) {
  const std::string lzh = read_fixture("lh7.lzh");
  const ZipMember m = lzh_members(lzh)[1];  // lines.txt, -lh7-
  const size_t data = m.offset + lzh[m.offset] + 2 + 150;
  const struct {
    const char* what;
    std::string archive;
    uint64_t declared;
    int error;
  } cases[] = {
      {"bytes changed", std::string(lzh).replace(data, 3, "\xff\x00\xff", 3),
       m.size, EIO},
      {"cut", lzh.substr(0, data), m.size, EIO},
      {"declared too small", lzh, 1000, EFBIG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    auto stream =
        open_lzh_member(in_memory(c.archive), m.offset, c.declared, &err);
    if (stream == nullptr) {
      ADD_FAILURE() << err;
      continue;
    }
    const Drained d = drain(stream.get());
    EXPECT_EQ(-1, d.last);
    EXPECT_EQ(c.error, d.error);
  }
}

TEST(LzhMemberTest, NoHeaderAtTheOffsetIsRefused) {
  const std::string lzh = read_fixture("lh5.lzh");
  std::string err;
  EXPECT_EQ(nullptr, open_lzh_member(in_memory(lzh), 7, 16, &err));
  EXPECT_FALSE(err.empty());
}

// The first members a process decodes may be decoded on several threads at
// once (the search ahead): each must decode as it does alone. Every round
// is a fresh process, so whatever a decoder sets up on first use is set up
// under that race again.
TEST(LzhMemberTest, FirstDecodesOnManyThreadsAtOnceAgree) {
  // Level 2: the headers carry a CRC of their own.
  const std::string lzh = read_fixture("level2.lzh");
  const auto members = lzh_members(lzh);
  ASSERT_EQ(5u, members.size());
  const std::string expected[] = {"x", "", "Hello, archive.\n", "",
                                  std::string(1000, 'a')};
  constexpr int kRounds = 60;
  constexpr int kThreads = 8;
  int wrong_rounds = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      std::atomic<bool> go{false};
      std::atomic<int> wrong{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          while (!go.load()) {
          }
          const size_t i = static_cast<size_t>(t) % members.size();
          std::string err;
          auto stream = open_lzh_member(in_memory(lzh), members[i].offset,
                                        members[i].size, &err);
          if (stream == nullptr || drain(stream.get()).bytes != expected[i]) {
            ++wrong;
          }
        });
      }
      go.store(true);
      for (auto& thread : threads) thread.join();
      _exit(wrong.load() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++wrong_rounds;
  }
  EXPECT_EQ(0, wrong_rounds) << "rounds with a member lost, of " << kRounds;
}

}  // namespace
}  // namespace jex
