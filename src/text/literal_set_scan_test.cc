#include "text/literal_set_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace jex {
namespace {

bool same_text(const std::string& data, size_t at, const std::string& text,
               bool nocase) {
  if (at + text.size() > data.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(data[at + i]);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (nocase ? tolower(a) != tolower(b) : a != b) return false;
  }
  return true;
}

// The occurrences of the texts in |data|: [start, end) of each.
std::vector<std::pair<size_t, size_t>> occurrences(
    const std::string& data, const std::vector<std::string>& texts,
    bool nocase) {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t at = 0; at < data.size(); ++at) {
    for (const std::string& text : texts) {
      if (same_text(data, at, text, nocase)) {
        out.emplace_back(at, at + text.size());
      }
    }
  }
  return out;
}

TEST(LiteralSetScanTest, FindsTheLeftmostOccurrence) {
  std::mt19937 random(4711);
  auto pick = [&random](size_t n) { return random() % n; };
  const std::string alphabet = "abcABC-\n\x80z";
  for (int round = 0; round < 4000; ++round) {
    const bool nocase = round % 2 == 1;
    std::vector<std::string> texts(1 + pick(16));
    for (std::string& text : texts) {
      text.resize(1 + pick(5));
      for (char& c : text) c = "abcAB-z"[pick(7)];
    }
    std::string data(pick(120), ' ');
    for (char& c : data) c = alphabet[pick(alphabet.size())];
    LiteralSetScan scan;
    scan.reset(texts, nocase);
    const size_t found = scan.find(data.data(), data.size());
    const auto all = occurrences(data, texts, nocase);
    SCOPED_TRACE("[" + data + "] round " + std::to_string(round));
    if (all.empty()) {
      ASSERT_EQ(found, data.size());
      continue;
    }
    size_t first = data.size();
    for (const auto& occurrence : all) {
      first = std::min(first, occurrence.first);
    }
    ASSERT_EQ(found, first);
  }
}

TEST(LiteralSetScanTest, ProbesPastTheSixteenByteBlocks) {
  // Every offset of the text against the block edges and the data's end.
  for (size_t at = 0; at + 5 <= 40; ++at) {
    std::string data(40, 'x');
    data.replace(at, 5, "ERROR");
    LiteralSetScan scan;
    scan.reset({"WARN", "error"}, true);
    EXPECT_EQ(scan.find(data.data(), data.size()), at);
    EXPECT_EQ(scan.find(data.data(), at + 4), at + 4) << "cut off";
  }
}

}  // namespace
}  // namespace jex
