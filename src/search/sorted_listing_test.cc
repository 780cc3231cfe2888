/*
 * Checks the order, the early stop and the paged flag of the held listing. One fixed set of lines
 * is sorted under different keys and directions, and the texts that come out are compared with the
 * expected sequence. Two further tests build their own keys, for byte order and for a write that
 * fails.
 */
#include "search/sorted_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jex {
namespace {

// The directories in the table all have the form "C:\X\", five characters, hence a name_at of 5
// throughout.
struct Line {
  const char* path;
  size_t name_at;
  uint64_t size;
  uint16_t date;
  const char* text;
};

// In the order a walk finds them; the last two share their path, as an
// entry named twice by an item does.
const Line kWalked[] = {
    {"C:\\B\\zeta", 5, 10, 2, "zeta"},
    {"C:\\A\\beta", 5, 30, 1, "beta 1"},
    {"C:\\C\\alpha", 5, 10, 3, "C alpha"},
    {"C:\\A\\alpha", 5, 20, 1, "A alpha"},
    {"C:\\A\\beta", 5, 30, 1, "beta 2"},
};

using Lines = std::vector<std::string>;

// The lines |sorted| writes, in their order.
Lines written(SortedListing& sorted) {
  Lines out;
  sorted.write_out([&out](std::string_view line, bool) {
    out.emplace_back(line);
    return true;
  });
  return out;
}

Lines sorted_by(SortKey key, bool reverse) {
  SortedListing sorted(key, reverse);
  for (const Line& l : kWalked) {
    SortedListing::Key k;
    k.path = l.path;
    k.name_at = l.name_at;
    k.name_length = k.path.size() - l.name_at;
    // Dates differ by day alone: with time 0, date 2 becomes 2 << 16 = 131072.
    k.number = key == SortKey::date ? date_number(l.date, 0) : l.size;
    sorted.add(k, l.text);
  }
  return written(sorted);
}

// The table is full of ties. By size, zeta and C alpha both have 10, and C:\B\zeta precedes
// C:\C\alpha by path. The two beta lines agree in path as well, so only the order of adding
// separates them, and reversing swaps them.
TEST(SortedListingTest, OrdersByEachKeyThenByPath) {
  const struct {
    SortKey key;
    bool reverse;
    Lines expected;
  } cases[] = {
      {SortKey::none,
       false,
       {"zeta", "beta 1", "C alpha", "A alpha", "beta 2"}},
      {SortKey::none, true, {"beta 2", "A alpha", "C alpha", "beta 1", "zeta"}},
      {SortKey::name,
       false,
       {"A alpha", "C alpha", "beta 1", "beta 2", "zeta"}},
      {SortKey::path,
       false,
       {"A alpha", "beta 1", "beta 2", "zeta", "C alpha"}},
      {SortKey::path, true, {"C alpha", "zeta", "beta 2", "beta 1", "A alpha"}},
      {SortKey::size,
       false,
       {"zeta", "C alpha", "A alpha", "beta 1", "beta 2"}},
      {SortKey::size, true, {"beta 2", "beta 1", "A alpha", "C alpha", "zeta"}},
      {SortKey::date,
       false,
       {"A alpha", "beta 1", "beta 2", "zeta", "C alpha"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, sorted_by(c.key, c.reverse))
        << static_cast<int>(c.key) << (c.reverse ? " reversed" : "");
  }
}

// Byte order, not a locale's: upper case before lower, a name's bytes
// beyond ASCII last.
TEST(SortedListingTest, NamesCompareByteForByte) {
  SortedListing sorted(SortKey::name, false);
  for (const char* name : {"\xc3\xa9t\xc3\xa9", "b", "B", "a"}) {
    SortedListing::Key k;
    // This string dies at the end of each round, so the test also relies on add() copying the
    // path.
    const std::string path = std::string("C:\\D\\") + name;
    k.path = path;
    k.name_at = 5;
    k.name_length = path.size() - 5;
    sorted.add(k, name);
  }
  // Bytes compare as unsigned: 0x42, 0x61, 0x62, then 0xc3, which as a signed char would come
  // first.
  EXPECT_EQ((Lines{"B", "a", "b", "\xc3\xa9t\xc3\xa9"}), written(sorted));
}

// A failed output ends the writing; what is left is dropped.
TEST(SortedListingTest, StopsWhenTheWriteFails) {
  SortedListing sorted(SortKey::path, false);
  for (const char* path : {"C:\\C", "C:\\A", "C:\\B"}) {
    SortedListing::Key k;
    k.path = path;
    // Index 3 is the letter after "C:\", so just the B line is unpaged.
    k.paged = path[3] != 'B';
    sorted.add(k, path);
  }
  Lines out;
  std::vector<bool> paged;
  sorted.write_out([&](std::string_view line, bool page) {
    out.emplace_back(line);
    paged.push_back(page);
    // False comes back with the second line, which has been taken by then; C:\C is never handed
    // over.
    return out.size() < 2;
  });
  EXPECT_EQ((Lines{"C:\\A", "C:\\B"}), out);
  EXPECT_EQ((std::vector<bool>{true, false}), paged);
  EXPECT_EQ(0u, sorted.size());
}

}  // namespace
}  // namespace jex
