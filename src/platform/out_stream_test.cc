#include "platform/out_stream.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace jex
