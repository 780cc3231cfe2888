// The lines passed over unread under --context, --before, --after and
// --invert: the search that passes them over hands on the same lines as
// the one that reads every line.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/read_file.h"
#include "text/context_sink.h"
#include "text/line_search.h"
#include "text/phrases.h"

namespace jex {
namespace {

// Writes down what reaches it: "N:text" for a hit, "N-text" for context,
// "--" between groups. Wanting the lines without a hit keeps the search
// from passing over any line.
class Recorder : public LineSink {
 public:
  explicit Recorder(bool every_line) : every_line_(every_line) {}
  bool wants_misses() const override { return every_line_; }
  bool on_line(bool hit, char* line, int length, int64_t number,
               int shown_from) override {
    if (hit) {
      shown.push_back(std::to_string(number) + ":" +
                      std::to_string(shown_from) + ":" +
                      std::string(line, static_cast<size_t>(length)));
    }
    return true;
  }
  bool on_context(char* line, int length, int64_t number) override {
    shown.push_back(std::to_string(number) + "-" +
                    std::string(line, static_cast<size_t>(length)));
    return true;
  }
  bool on_separator() override {
    shown.push_back("--");
    return true;
  }
  std::vector<std::string> shown;

 private:
  bool every_line_;
};

std::vector<std::string> shown_lines(const std::string& data,
                                     const SearchPlan& plan, int case_sensitive,
                                     int line_numbers, bool every_line) {
  FileSearcher searcher;
  Recorder recorder(every_line);
  ContextSink sink(plan.modes, recorder);
  auto file = memory_read_file(data.data(), data.size());
  searcher.search(file.get(), plan, case_sensitive, line_numbers, sink);
  if (!line_numbers) {
    // The numbers are right only when they are shown.
    for (std::string& line : recorder.shown) {
      line.erase(0, line.find_first_of(":-"));
    }
  }
  return recorder.shown;
}

// Random files of short, long and empty lines with every line end, zero
// bytes and stray carriage returns, the phrase often at the start or end
// of a line or of the file.
std::string random_text(std::mt19937& random) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* const words[] = {"mine",    "MINE",   "min",
                               "e",       " ",      "x",
                               "ab",      "m\rine", "" /* a zero byte */,
                               "\xC5\xBF"};
  const std::string zero(1, '\0');
  const char* const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\r\n", "\r"};
  std::string data;
  for (unsigned l = pick(60); l > 0; --l) {
    const unsigned kind = pick(12);
    if (kind == 0) {  // a long line, the phrase near a piece's end
      const size_t length = kLineCapacity * (1 + pick(2)) - 4 + pick(8);
      std::string line(length, 'y');
      line.replace(pick(static_cast<unsigned>(length - 4)), 4, "mine");
      data += line;
    } else if (kind == 1) {
      data += zero + "mine" + zero;
    } else {
      for (unsigned w = pick(6); w > 0; --w) {
        const unsigned word = pick(std::size(words));
        data += word == 8 ? zero : std::string(words[word]);
      }
    }
    data += ends[pick(std::size(ends))];
  }
  if (pick(3) == 0 && !data.empty()) data.pop_back();  // no line end at last
  return data;
}

TEST(LineSkips, PassingOverLinesChangesNoLineHandedOn) {
  std::mt19937 random(2417);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  // Phrases with a line end in them are in no line.
  const char* const phrases[] = {"mine",    "MINE", "e",
                                 "min$0Ae", "e$0D", "\xC5\xBF"};
  for (int round = 0; round < 400; ++round) {
    const std::string data = random_text(random);
    for (int k = 0; k < 4; ++k) {
      SearchPlan plan;
      split_phrases(phrases[pick(std::size(phrases))], &plan.phrase_1,
                    &plan.phrase_2, &plan.and_mode, &plan.or_mode);
      decode_phrase(&plan.phrase_1);
      LineModes& modes = plan.modes;
      modes.invert = pick(3) == 0;
      modes.before = pick(3) == 0 ? 0 : pick(4);
      modes.after = pick(3) == 0 ? 0 : pick(4);
      modes.max_count = pick(4) == 0 ? static_cast<int64_t>(pick(4)) : -1;
      const int case_sensitive = static_cast<int>(pick(2));
      for (const int numbers : {0, 1}) {
        EXPECT_EQ(shown_lines(data, plan, case_sensitive, numbers, true),
                  shown_lines(data, plan, case_sensitive, numbers, false))
            << "round " << round << " phrase " << plan.phrase_1 << " invert "
            << modes.invert << " -B " << modes.before << " -A " << modes.after
            << " -m " << modes.max_count << " case " << case_sensitive
            << " numbers " << numbers;
        if (HasFailure()) return;
      }
    }
  }
}

// Hits in the first and last lines, groups that overlap and groups far
// apart, in a file large enough for several blocks.
TEST(LineSkips, GroupsAcrossBlocksAsWhenEveryLineIsRead) {
  std::string data = "mine first\n";
  for (int i = 0; i < 200000; ++i) {
    data += i % 5000 == 0 || i % 5000 == 3 ? "a mine line\r\n" : "plain\n";
  }
  data += "mine last";
  SearchPlan plan;
  plan.phrase_1 = "mine";
  for (const int before : {0, 1, 2, 5}) {
    for (const int after : {0, 2}) {
      plan.modes.before = before;
      plan.modes.after = after;
      for (const bool invert : {false, true}) {
        plan.modes.invert = invert;
        const std::vector<std::string> want =
            shown_lines(data, plan, 1, 1, true);
        EXPECT_EQ(want, shown_lines(data, plan, 1, 1, false))
            << before << " " << after << " " << invert;
      }
    }
  }
}

}  // namespace
}  // namespace jex
