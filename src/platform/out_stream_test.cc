#include "platform/out_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace jex {
namespace {

TEST(OutStreamTest, TextModeWritesCarriageReturns) {
  std::string sink;
  {
    OutStream out(&sink, true);
    out.write("a\nb");
    out.put('\n');
    out.printf("%d\n", 7);
  }
  EXPECT_EQ("a\r\nb\r\n7\r\n", sink);
}

TEST(OutStreamTest, BinaryModeKeepsBytes) {
  std::string sink;
  OutStream out(&sink);
  out.write("a\nb\r\n");
  out.flush();
  EXPECT_EQ("a\nb\r\n", sink);
}

// Writes far larger than the buffer, with line ends falling on the buffer's
// last bytes, must lose nothing and translate every line end.
TEST(OutStreamTest, LongTextAcrossTheBuffer) {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += (i % 7 == 0) ? "\n" : "xy";
  std::string expected;
  for (char c : text) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  std::string sink;
  {
    OutStream out(&sink, true);
    out.write(text);
    std::string big(3000, 'z');
    out.printf("%s\n", big.c_str());  // longer than printf's stack buffer
    expected += big + "\r\n";
  }
  EXPECT_EQ(expected, sink);
}

TEST(OutStreamTest, OpenFileFailsOnAMissingDirectory) {
  std::string err;
  EXPECT_EQ(nullptr, OutStream::open_file("/nonexistent-dir/x.txt", &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// A stream that shares the terminal with the console must never hold
// anything back, single characters included.
TEST(OutStreamTest, WriteThroughLeavesNothingBuffered) {
  std::string sink;
  OutStream out(&sink);
  out.set_write_through(true);
  out.put('a');
  EXPECT_EQ(sink, "a");
  out.write("bc", 2);
  out.printf("%d", 7);
  EXPECT_EQ(sink, "abc7");
}

// A stream whose writes are refused fails only when something reaches
// its descriptor, once, with the refusal's reason; nothing gets through.
TEST(OutStreamTest, RefusedWritesFailOnlyWhenThereIsOutput) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const struct {
    std::string text;
    bool write_through;
    std::vector<int> failures;
  } cases[] = {
      {"", false, {}},
      {"line\n", false, {EBADF}},
      {"x", true, {EBADF}},
  };
  for (const auto& c : cases) {
    OutStream out(fds[1], false, false);
    out.refuse_writes(EBADF);
    out.set_write_through(c.write_through);
    std::vector<int> failures;
    out.on_failure([&failures](int err) { failures.push_back(err); });
    out.write(c.text);
    out.write(c.text);
    EXPECT_EQ(c.failures.empty(), out.close()) << c.text;
    EXPECT_EQ(c.failures, failures) << c.text;
  }
  close(fds[1]);
  char byte;
  EXPECT_EQ(0, read(fds[0], &byte, 1));  // nothing reached the pipe
  close(fds[0]);
}

}  // namespace
}  // namespace jex
