#include "text/context_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jex {
namespace {

// Writes what it is handed as grep -n would: "N:text", "N-text", "--".
class Recorder : public LineSink {
 public:
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char* line, int length, int64_t number, int) override {
    EXPECT_TRUE(hit);
    shown.push_back(std::to_string(number) + ":" + std::string(line, length));
    return true;
  }
  bool on_context(char* line, int length, int64_t number) override {
    shown.push_back(std::to_string(number) + "-" + std::string(line, length));
    return true;
  }
  bool on_separator() override {
    shown.push_back("--");
    return true;
  }
  std::vector<std::string> shown;
};

// Hands |lines| (a line is a hit when it starts with 'm') to a ContextSink
// until it says stop, as the search does; a line "~" stands for lines
// passed over unread. Returns what reached the recorder and how many lines
// were handed in.
std::vector<std::string> run(const LineModes& modes,
                             const std::vector<std::string>& lines,
                             size_t* handed = nullptr) {
  Recorder recorder;
  ContextSink sink(modes, recorder);
  size_t n = 0;
  for (const std::string& line : lines) {
    std::string copy = line;
    ++n;
    if (line == "~") {
      EXPECT_FALSE(sink.wants_misses());
      sink.on_lines_passed();
      continue;
    }
    const bool hit = !line.empty() && line[0] == 'm';
    if (!hit && !sink.wants_misses() && sink.lines_before_hit() < 0) continue;
    if (!sink.on_line(hit, copy.data(), static_cast<int>(copy.size()),
                      static_cast<int64_t>(n), 0)) {
      break;
    }
  }
  if (handed != nullptr) *handed = n;
  return recorder.shown;
}

LineModes modes(int64_t before, int64_t after, int64_t max_count = -1) {
  LineModes m;
  m.before = before;
  m.after = after;
  m.max_count = max_count;
  return m;
}

// The same layout as grep -n -B -A -m on these lines.
TEST(ContextSink, GrepsLayout) {
  const std::vector<std::string> lines = {"a", "m1", "b",  "c", "d",
                                          "e", "m2", "m3", "f", "g"};
  using V = std::vector<std::string>;
  const struct {
    LineModes modes;
    V shown;
  } rows[] = {
      {modes(0, 0), {"2:m1", "7:m2", "8:m3"}},
      {modes(1, 1), {"1-a", "2:m1", "3-b", "--", "6-e", "7:m2", "8:m3", "9-f"}},
      // Groups that touch are one: no separator.
      {modes(2, 2),
       {"1-a", "2:m1", "3-b", "4-c", "5-d", "6-e", "7:m2", "8:m3", "9-f",
        "10-g"}},
      {modes(0, 1), {"2:m1", "3-b", "--", "7:m2", "8:m3", "9-f"}},
      {modes(3, 0), {"1-a", "2:m1", "--", "4-c", "5-d", "6-e", "7:m2", "8:m3"}},
      // After the last hit allowed, its context follows, hits or not.
      {modes(0, 0, 1), {"2:m1"}},
      {modes(0, 6, 1), {"2:m1", "3-b", "4-c", "5-d", "6-e", "7-m2", "8-m3"}},
      {modes(1, 0, 2), {"1-a", "2:m1", "--", "6-e", "7:m2"}},
      {modes(0, 0, 0), {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, run(row.modes, lines))
        << "before " << row.modes.before << " after " << row.modes.after
        << " max " << row.modes.max_count;
  }
}

// Lines passed over part the groups and drop the lines kept before them.
TEST(ContextSink, LinesPassedOverEndAGroup) {
  using V = std::vector<std::string>;
  const struct {
    LineModes modes;
    V lines;
    V shown;
  } rows[] = {
      {modes(1, 0), {"m1", "~", "x", "m2"}, {"1:m1", "--", "3-x", "4:m2"}},
      {modes(2, 0), {"a", "b", "~", "c", "m1"}, {"4-c", "5:m1"}},
      {modes(0, 1), {"m1", "y", "~", "m2"}, {"1:m1", "2-y", "--", "4:m2"}},
      {modes(0, 0), {"m1", "~", "m2"}, {"1:m1", "3:m2"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.shown, run(row.modes, row.lines))
        << "before " << row.modes.before << " after " << row.modes.after;
  }
}

TEST(ContextSink, StopsReadingAtTheBound) {
  const std::vector<std::string> lines = {"m1", "a", "m2", "b", "c", "d"};
  size_t handed = 0;
  run(modes(0, 0, 1), lines, &handed);
  EXPECT_EQ(1u, handed);
  run(modes(0, 2, 2), lines, &handed);
  EXPECT_EQ(5u, handed);  // m2 and the two lines after it
}

}  // namespace
}  // namespace jex
