#include "platform/read_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace jex {
namespace {

class ReadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jex_read_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
  }
  std::string dir_;
};

TEST_F(ReadFileTest, ReadsAndSeeksARegularFile) {
  auto f = open_read_file(write("a.bin", "0123456789"));
  ASSERT_NE(nullptr, f);
  char buf[16];
  ASSERT_EQ(4, f->read(buf, 4));
  EXPECT_EQ("0123", std::string(buf, 4));
  EXPECT_EQ(4, f->tell());
  ASSERT_TRUE(f->seek(-3, SEEK_END));
  EXPECT_EQ(7, f->tell());
  EXPECT_EQ(3, f->read(buf, sizeof(buf)));
  EXPECT_EQ(0, f->read(buf, sizeof(buf)));
  EXPECT_FALSE(f->seek(-20, SEEK_CUR));
  EXPECT_EQ(10, f->tell());
  ASSERT_TRUE(f->seek(100, SEEK_SET));  // past the end is allowed
  EXPECT_EQ(0, f->read(buf, sizeof(buf)));
}

// The file is read to the size it had when it opened, and its identity is
// that of the path.
TEST_F(ReadFileTest, ReadsToTheSizeAtOpenAndKnowsItsIdentity) {
  const std::string path = write("grow.txt", "abc");
  auto f = open_read_file(path);
  ASSERT_NE(nullptr, f);
  FILE* more = fopen(path.c_str(), "ab");
  fputs("def", more);
  fclose(more);
  char buf[16];
  EXPECT_EQ(3, f->size());
  EXPECT_EQ(3, f->read(buf, sizeof(buf)));
  EXPECT_EQ(0, f->read(buf, sizeof(buf)));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  uint64_t device = 0, inode = 0;
  ASSERT_TRUE(f->identity(&device, &inode));
  EXPECT_EQ(device, static_cast<uint64_t>(st.st_dev));
  EXPECT_EQ(inode, static_cast<uint64_t>(st.st_ino));
  // An empty file is read until the system reports the end.
  auto empty = open_read_file(write("empty.txt", ""));
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0, empty->read(buf, sizeof(buf)));
}

TEST_F(ReadFileTest, OnlyRegularFilesOpen) {
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  // A FIFO without a writer would block a plain open forever.
  EXPECT_EQ(nullptr, open_read_file(fifo));
  EXPECT_EQ(nullptr, open_read_file(dir_));
  EXPECT_EQ(nullptr, open_read_file(dir_ + "/missing"));
  EXPECT_EQ(nullptr, open_read_file("/dev/null"));
}

// The checked open tells each refusal apart, and never opens what is no
// regular file: a FIFO without a writer would block, an unreadable file is
// refused by the open itself.
TEST_F(ReadFileTest, CheckedOpenSaysWhy) {
  const std::string fifo = dir_ + "/pipe", locked = write("locked.txt", "x");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  ASSERT_EQ(0, chmod(locked.c_str(), 0));
  const bool root = access(locked.c_str(), R_OK) == 0;
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {write("plain.txt", "abc"), 0},
      {dir_ + "/missing", ENOENT},
      {dir_ + "/plain.txt/below", ENOTDIR},
      {dir_, EISDIR},
      {fifo, kNotRegularFile},
      {"/dev/null", kNotRegularFile},
      {locked, root ? 0 : EACCES},
  };
  for (const auto& c : cases) {
    int error = 12345;
    auto f = open_checked_file(c.path, &error);
    EXPECT_EQ(c.error, error) << c.path;
    EXPECT_EQ(c.error == 0, f != nullptr) << c.path;
  }
}

TEST_F(ReadFileTest, OpenAtFollowsAFinalLinkOnlyWhenTold) {
  write("real.txt", "abc");
  ASSERT_EQ(0, symlink("real.txt", (dir_ + "/link.txt").c_str()));
  ASSERT_EQ(0, symlink("gone.txt", (dir_ + "/dangling.txt").c_str()));
  int dir_fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir_fd, 0);
  EXPECT_NE(nullptr, open_read_file_at(dir_fd, "real.txt", false));
  EXPECT_EQ(nullptr, open_read_file_at(dir_fd, "link.txt", false));
  std::unique_ptr<ReadFile> followed =
      open_read_file_at(dir_fd, "link.txt", true);
  ASSERT_NE(nullptr, followed);
  EXPECT_EQ(3, followed->size());
  EXPECT_EQ(nullptr, open_read_file_at(dir_fd, "dangling.txt", true));
  EXPECT_EQ(ENOENT, errno);
  EXPECT_NE(nullptr, open_read_file(dir_ + "/link.txt"));
  close(dir_fd);
}

// A shared reader reads the same open file from its own position, and
// keeps it open when the first reader is gone and its name is taken away:
// an archive whose members are searched later is never looked up again.
TEST_F(ReadFileTest, SharedReadersKeepTheirOwnPositionAndTheFile) {
  const std::string path = write("arc.bin", "0123456789");
  auto first = open_read_file(path);
  ASSERT_NE(nullptr, first);
  char buf[16];
  ASSERT_EQ(3, first->read(buf, 3));
  auto second = first->share();
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(0, second->tell());
  ASSERT_EQ(5, second->read(buf, 5));
  EXPECT_EQ("01234", std::string(buf, 5));
  ASSERT_EQ(2, first->read(buf, 2));
  EXPECT_EQ("34", std::string(buf, 2));
  uint64_t device = 0, inode = 0, device2 = 0, inode2 = 0;
  ASSERT_TRUE(first->identity(&device, &inode));
  ASSERT_TRUE(second->identity(&device2, &inode2));
  EXPECT_EQ(inode, inode2);

  first.reset();
  ASSERT_EQ(0, unlink(path.c_str()));
  EXPECT_EQ(10, second->size());
  ASSERT_EQ(5, second->read(buf, sizeof(buf)));
  EXPECT_EQ("56789", std::string(buf, 5));
  auto third = second->share();
  second.reset();
  ASSERT_NE(nullptr, third);
  ASSERT_EQ(10, third->read(buf, sizeof(buf)));
  EXPECT_EQ("0123456789", std::string(buf, 10));
}

TEST(MemoryReadFileTest, ReadsACopyAndHonoursSeekRules) {
  std::string data = "hello";
  auto f = memory_read_file(data.data(), data.size());
  data[0] = 'J';  // the file holds its own copy
  char buf[8];
  ASSERT_EQ(2, f->read(buf, 2));
  EXPECT_EQ("he", std::string(buf, 2));
  EXPECT_FALSE(f->seek(-3, SEEK_CUR));
  EXPECT_EQ(2, f->tell());
  EXPECT_FALSE(f->seek(INT64_MAX, SEEK_END));  // would overflow
  EXPECT_TRUE(f->seek(9, SEEK_SET));
  EXPECT_EQ(0, f->read(buf, sizeof(buf)));
  EXPECT_TRUE(f->seek(-1, SEEK_END));
  ASSERT_EQ(1, f->read(buf, sizeof(buf)));
  EXPECT_EQ('o', buf[0]);
}

// A file that showed size 0 (as /proc files do, some without end) is read
// as far as it goes, up to 1 MiB; a longer one fails with EFBIG after it.
TEST_F(ReadFileTest, AFileOfSizeZeroIsReadToOneMebibyteAtMost) {
  constexpr size_t kLimit = size_t{1} << 20;
  struct Case {
    size_t grown;  // bytes written after the open
    size_t read;   // bytes read before the end or the failure
    int error;
  };
  for (const Case c :
       {Case{0, 0, 0}, Case{1000, 1000, 0}, Case{kLimit, kLimit, 0},
        Case{kLimit + 1, kLimit, EFBIG}, Case{3 * kLimit, kLimit, EFBIG}}) {
    const std::string path = write("proc_like", "");
    auto f = open_read_file(path);
    ASSERT_NE(nullptr, f);
    write("proc_like", std::string(c.grown, 'x'));
    std::string buf(kLimit / 3, '\0');
    size_t total = 0;
    int64_t got;
    while ((got = f->read(buf.data(), buf.size())) > 0) total += got;
    EXPECT_EQ(c.read, total) << c.grown;
    EXPECT_EQ(c.error == 0 ? 0 : -1, got) << c.grown;
    EXPECT_EQ(c.error, f->error()) << c.grown;
    // The failure stays.
    if (c.error != 0) {
      EXPECT_EQ(-1, f->read(buf.data(), buf.size()));
    }
  }
}

// The holes of a sparse file are found from any offset, and finding them
// leaves the position where the reads go on.
TEST_F(ReadFileTest, FindsTheHolesOfASparseFile) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  const std::string path = dir_ + "/sparse.bin";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(4, pwrite(fd, "head", 4, 0));
  ASSERT_EQ(4, pwrite(fd, "body", 4, 4 * kMiB));
  ASSERT_EQ(0, ftruncate(fd, 8 * kMiB));  // ends with a hole
  close(fd);
  auto f = open_read_file(path);
  ASSERT_NE(nullptr, f);
  int64_t start = 0, end = 0;
  if (!f->find_hole(0, &start, &end)) GTEST_SKIP() << "no holes here";
  char buf[4];
  ASSERT_EQ(4, f->read(buf, 4));
  // Holes start and end on the file system's blocks.
  struct Case {
    int64_t from;
    int64_t start_at_most;  // the hole starts after |from|, at this or before
    int64_t end_at_least;
    int64_t end_at_most;
  };
  for (const Case c : {Case{0, kMiB, 4 * kMiB - kMiB, 4 * kMiB},
                       Case{2 * kMiB, 2 * kMiB, 4 * kMiB - kMiB, 4 * kMiB},
                       Case{4 * kMiB, 5 * kMiB, 8 * kMiB, 8 * kMiB},
                       Case{7 * kMiB, 7 * kMiB, 8 * kMiB, 8 * kMiB}}) {
    ASSERT_TRUE(f->find_hole(c.from, &start, &end)) << c.from;
    EXPECT_GE(start, c.from);
    EXPECT_LE(start, c.start_at_most) << c.from;
    EXPECT_GE(end, c.end_at_least) << c.from;
    EXPECT_LE(end, c.end_at_most) << c.from;
    EXPECT_EQ(4, f->tell());
  }
  EXPECT_FALSE(f->find_hole(8 * kMiB, &start, &end));
  ASSERT_EQ(4, f->read(buf, 4));
  EXPECT_EQ(0, buf[0]);
  // A file that is not sparse has none.
  auto dense = open_read_file(write("dense.bin", std::string(100000, 'd')));
  EXPECT_FALSE(dense->find_hole(0, &start, &end));
}

}  // namespace
}  // namespace jex
