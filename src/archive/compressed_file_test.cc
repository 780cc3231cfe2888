#include "archive/compressed_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "archive/decoded_stream.h"
#include "archive/decoder_test_util.h"
#include "platform/read_file.h"

namespace jex {
namespace {

std::unique_ptr<ReadFile> in_memory(const std::string& bytes) {
  return memory_read_file(bytes.data(), bytes.size());
}

TEST(CompressedFileTest, DecompressesEachCompressor) {
  for (const char* fixture :
       {"lines.txt.gz", "lines.txt.bz2", "lines.txt.xz", "lines.txt.zst",
        "lines.txt.lz", "lines.txt.lzma", "lines.txt.lz4"}) {
    SCOPED_TRACE(fixture);
    std::string err;
    auto stream = open_decompressed(in_memory(read_fixture(fixture)), &err);
    ASSERT_NE(nullptr, stream) << err;
    EXPECT_EQ(-1, stream->size());
    const Drained d = drain(stream.get());
    EXPECT_EQ(0, d.last);
    EXPECT_EQ(lines_text(), d.bytes);
  }
}

// A compressor's stream of nothing is an empty file, not a failure.
TEST(CompressedFileTest, EmptyStreamsAreEmptyFiles) {
  for (const char* fixture :
       {"empty.gz", "empty.xz", "empty.zst", "empty.bz2"}) {
    SCOPED_TRACE(fixture);
    std::string err;
    auto stream = open_decompressed(in_memory(read_fixture(fixture)), &err);
    ASSERT_NE(nullptr, stream) << err;
    const Drained d = drain(stream.get());
    EXPECT_EQ(0, d.last);
    EXPECT_EQ("", d.bytes);
  }
}

// A gzip file gives all that decodes before a cut, as zcat does, and then
// fails; members written one after another are one file.
TEST(CompressedFileTest, GzipHandsOutAllBeforeACut) {
  const std::string gz = read_fixture("lines.txt.gz");
  const std::string text = lines_text();
  const struct {
    const char* what;
    std::string bytes;
    size_t at_least;  // bytes of the text handed out
    int64_t last;
  } cases[] = {
      {"whole", gz, text.size(), 0},
      {"two members", gz + gz, 2 * text.size(), 0},
      {"cut in its trailer", gz.substr(0, gz.size() - 4), text.size(), -1},
      {"cut in the middle", gz.substr(0, gz.size() / 2), 1000, -1},
      {"cut in the second member", gz + gz.substr(0, gz.size() / 2),
       text.size() + 1000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    auto stream = open_decompressed(in_memory(c.bytes), &err);
    ASSERT_NE(nullptr, stream) << err;
    const Drained d = drain(stream.get(), 100);
    EXPECT_EQ(c.last, d.last);
    EXPECT_EQ(c.last == 0 ? 0 : EIO, d.error);
    EXPECT_GE(d.bytes.size(), c.at_least);
    EXPECT_TRUE((text + text).compare(0, d.bytes.size(), d.bytes) == 0);
  }
}

TEST(CompressedFileTest, DataThatIsNotCompressedIsRefused) {
  for (const std::string& bytes :
       {lines_text(), std::string(), std::string("\x1f\x8b", 2)}) {
    std::string err;
    EXPECT_EQ(nullptr, open_decompressed(in_memory(bytes), &err));
    EXPECT_FALSE(err.empty());
  }
}

TEST(CompressedFileTest, DamagedDataFailsTheRead) {
  const std::string gz = read_fixture("lines.txt.gz");
  const std::string xz = read_fixture("lines.txt.xz");
  // (The gzip reader does not check the CRC at the end: the damage is put
  // in the deflate data.)
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"gzip cut", gz.substr(0, gz.size() / 2)},
      {"gzip bytes changed",
       std::string(gz).replace(200, 4, "\xff\xff\xff\xff")},
      {"xz bytes changed", std::string(xz).replace(100, 4, "\0\0\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    auto stream = open_decompressed(in_memory(c.bytes), &err);
    if (stream == nullptr) continue;  // refused at once: as good
    const Drained d = drain(stream.get());
    EXPECT_EQ(-1, d.last);
    EXPECT_EQ(EIO, d.error);
  }
}

// 10 MiB of zeros in 49 bytes of bzip2: no declared size, so only the
// ratio bound stops it, soon after the free first MiB.
// 10 MiB of zeros in 49 bytes stay within the first GiB, which a
// compressed file decodes whatever its ratio.
TEST(CompressedFileTest, RepetitiveDataIsReadWholeWithinTheFreeGiB) {
  std::string err;
  auto stream =
      open_decompressed(in_memory(read_fixture("zeros.bin.bz2")), &err);
  ASSERT_NE(nullptr, stream) << err;
  const Drained d = drain(stream.get(), 4096);
  EXPECT_EQ(0, d.last);
  EXPECT_EQ(uint64_t{10} << 20, d.bytes.size());
}

TEST(CompressedFileTest, NamesOfSingleCompressedFiles) {
  const struct {
    const char* name;
    bool compressed;
  } cases[] = {
      {"a.gz", true},      {"A.TXT.GZ", true}, {"a.bz2", true},
      {"a.xz", true},      {"a.zst", true},    {"a.lzma", true},
      {"a.lz", true},      {"a.lz4", true},    {"a.tar.gz", false},
      {"a.tar.xz", false}, {"a.tgz", false},   {"a.tar.zst", false},
      {"a.zip", false},    {"a.txt", false},   {".gz", false},
      {"a.gzip", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.compressed, is_compressed_file_name(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace jex
