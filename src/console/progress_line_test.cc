#include "console/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace jex {
namespace {

// A terminal that keeps what was written, and a clock the test sets.
class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLineTest()
      : line_([this] { return now_; },
              [this](std::string_view bytes, bool shown) {
                written_ += bytes;
                shown_ = shown;
              },
              60) {
    line_.watch(&entries_, &directories_);
    line_.set_place(&place_);
  }

  // Lets the quiet second pass and has the line drawn.
  void draw_once() {
    now_ += ProgressLine::kQuietMillis;
    line_.look();
    take();
  }

  // What was written since the last call.
  std::string take() {
    std::string out;
    out.swap(written_);
    return out;
  }

  int64_t now_ = 5000;
  int64_t entries_ = 12;
  int64_t directories_ = 3;
  std::string place_ = "C:\\SRC";
  std::string written_;
  bool shown_ = false;
  ProgressLine line_;
};

TEST_F(ProgressLineTest, AppearsOnlyAfterAQuietSecond) {
  now_ += ProgressLine::kQuietMillis - 1;
  line_.look();
  EXPECT_EQ("", take());
  now_ += 1;
  line_.look();
  EXPECT_EQ("\r12 entries, 3 directories: C:\\SRC\x1b[K", take());
  EXPECT_TRUE(shown_);
}

TEST_F(ProgressLineTest, RedrawnInPlaceAtMostTenTimesASecond) {
  draw_once();
  entries_ = 40;
  place_ = "C:\\SRC\\LIB";
  now_ += ProgressLine::kRedrawMillis - 1;
  line_.look();
  EXPECT_EQ("", take());
  now_ += 1;
  line_.look();
  EXPECT_EQ("\r40 entries, 3 directories: C:\\SRC\\LIB\x1b[K", take());
  // The same text again is not written again.
  now_ += ProgressLine::kRedrawMillis;
  line_.look();
  EXPECT_EQ("", take());
}

// Output erases the line and starts the quiet second again; output while
// no line stands writes nothing.
TEST_F(ProgressLineTest, ClearErasesAndWaitsAgain) {
  line_.clear();
  EXPECT_EQ("", take());
  draw_once();
  line_.clear();
  EXPECT_EQ("\r\x1b[K", take());
  EXPECT_FALSE(shown_);
  now_ += ProgressLine::kQuietMillis - 1;
  line_.look();
  EXPECT_EQ("", take());
  now_ += 1;
  line_.look();
  EXPECT_NE("", take());
}

TEST_F(ProgressLineTest, FinishErasesForGood) {
  draw_once();
  line_.finish();
  EXPECT_EQ("\r\x1b[K", take());
  now_ += 10 * ProgressLine::kQuietMillis;
  line_.look();
  line_.clear();
  EXPECT_EQ("", take());
}

// The walk ticks per entry; the clock is read once in so many ticks.
TEST_F(ProgressLineTest, TickLooksEverySoManyEntries) {
  now_ += ProgressLine::kQuietMillis;
  for (int i = 1; i < ProgressLine::kTicksPerLook; ++i) line_.tick();
  EXPECT_EQ("", take());
  line_.tick();
  EXPECT_NE("", take());
}

// Only the thread that made the line draws it: the workers of the text
// search never write to the terminal.
TEST_F(ProgressLineTest, OtherThreadsNeverDraw) {
  now_ += ProgressLine::kQuietMillis;
  std::thread([this] { line_.look(); }).join();
  EXPECT_EQ("", take());
}

// Columns a text takes on the terminal, counting a character beyond ASCII
// as two.
int columns_of(const std::string& text) {
  int n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) n += c < 0x80 ? 1 : 2;
  }
  return n;
}

TEST(ProgressLineCompose, FitsTheTerminal) {
  const struct {
    std::string place;
    int columns;
    std::string expected;
  } cases[] = {
      {"C:\\A", 80, "7 entries, 2 directories: C:\\A"},
      {"", 80, "7 entries, 2 directories"},
      // Control characters of a name drive no terminal.
      {"C:\\A\x1b]0;x\a\nB", 80, "7 entries, 2 directories: C:\\A?]0;x??B"},
      // A long place keeps its end.
      {"C:\\VERY\\LONG\\PATH\\TO\\HERE", 40,
       "7 entries, 2 directories: ...TH\\TO\\HERE"},
      // Wide characters are cut whole.
      {"C:\\\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac", 38,
       "7 entries, 2 directories: "
       "...\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac"},
      // Too narrow for any place; narrower still, the counts are cut.
      {"C:\\A", 30, "7 entries, 2 directories"},
      {"C:\\A", 11, "7 entries,"},
  };
  for (const auto& c : cases) {
    const std::string line = ProgressLine::compose(7, 2, c.place, c.columns);
    EXPECT_EQ(c.expected, line) << c.place << " in " << c.columns;
    EXPECT_LT(columns_of(line), c.columns) << c.place << " in " << c.columns;
  }
}

}  // namespace
}  // namespace jex
