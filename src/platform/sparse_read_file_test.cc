#include "platform/sparse_read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace jex {
namespace {

// Bytes in memory with holes where a table says, and seeks that may be
// refused.
class HoleyFile : public ReadFile {
 public:
  HoleyFile(std::string bytes, std::vector<std::pair<int64_t, int64_t>> holes)
      : bytes_(std::move(bytes)), holes_(std::move(holes)) {}
  int64_t read(void* buffer, size_t n) override {
    const int64_t size = static_cast<int64_t>(bytes_.size());
    const size_t count = std::min<size_t>(
        n, static_cast<size_t>(std::max<int64_t>(0, size - position_)));
    memcpy(buffer, bytes_.data() + position_, count);
    position_ += static_cast<int64_t>(count);
    read_ += count;
    return static_cast<int64_t>(count);
  }
  bool seek(int64_t offset, int whence) override {
    if (whence != SEEK_SET || refuse_seeks_) return false;
    position_ = offset;
    return true;
  }
  int64_t tell() const override { return position_; }
  bool find_hole(int64_t from, int64_t* start, int64_t* end) override {
    for (const auto& [first, last] : holes_) {
      if (last > from) {
        *start = std::max(first, from);
        *end = last;
        return true;
      }
    }
    return false;
  }
  size_t read_ = 0;
  bool refuse_seeks_ = false;

 private:
  std::string bytes_;
  std::vector<std::pair<int64_t, int64_t>> holes_;
  int64_t position_ = 0;
};

std::string read_all(ReadFile* file, size_t block = 7) {
  std::string all, buffer(block, '\0');
  int64_t got;
  while ((got = file->read(buffer.data(), block)) > 0)
    all.append(buffer, 0, got);
  return all;
}

constexpr int64_t kPeriod = 10;

// Text, then |zeros| zero bytes (a hole), then text.
std::string holey(int64_t zeros) {
  return "ab\ncd" + std::string(zeros, '\0') + "ef\ngh";
}

// The zero bytes each hole keeps: one period at each end and the rest of
// its length modulo the period; a hole shorter than three periods stays.
TEST(SparseReadFile, KeepsAPeriodAtEachEndAndTheRestModuloThePeriod) {
  struct Case {
    int64_t hole;
    int64_t kept;
  };
  for (const Case c :
       {Case{0, 0}, Case{5, 5}, Case{29, 29}, Case{30, 20}, Case{31, 21},
        Case{39, 29}, Case{40, 20}, Case{1000003, 23}}) {
    HoleyFile file(holey(c.hole), {{5, 5 + c.hole}});
    SparseReadFile sparse(&file, kPeriod);
    EXPECT_EQ(holey(c.kept), read_all(&sparse)) << c.hole;
    EXPECT_EQ(holey(c.kept).size(), file.read_) << c.hole;
  }
}

// Several holes, one at the end; positions read can be gone back to, and
// each tells its offset in the file beneath.
TEST(SparseReadFile, GoesBackToAnyPositionReadAndTellsItsOffset) {
  const std::string zeros(100, '\0');
  const std::string bytes =
      "x" + zeros + "y" + zeros.substr(0, 25) + "z" + zeros;
  HoleyFile file(bytes, {{1, 101}, {102, 127}, {128, 228}});
  SparseReadFile sparse(&file, kPeriod);
  const std::string kept = "x" + zeros.substr(0, 20) + "y" +
                           zeros.substr(0, 25) + "z" + zeros.substr(0, 20);
  const std::string all = read_all(&sparse, 3);
  ASSERT_EQ(kept, all);
  for (int64_t at : {0, 5, 11, 20, 21, 22, 40, 47, 48, 60, 67}) {
    ASSERT_TRUE(sparse.seek(at, SEEK_SET)) << at;
    EXPECT_EQ(kept.substr(at), read_all(&sparse, 4)) << at;
    const int64_t offset = sparse.file_offset(at);
    EXPECT_EQ(bytes.substr(offset, 1), kept.substr(at, 1)) << at;
  }
  EXPECT_EQ(21 + 80, sparse.file_offset(21));   // after the first cut
  EXPECT_EQ(48 + 80, sparse.file_offset(48));   // a short hole: no cut
  EXPECT_EQ(60 + 160, sparse.file_offset(60));  // after the last cut
}

// A file that cannot seek over a hole has it read whole.
TEST(SparseReadFile, ReadsTheZerosWhenTheFileCannotSeek) {
  HoleyFile file(holey(1000), {{5, 1005}});
  file.refuse_seeks_ = true;
  SparseReadFile sparse(&file, kPeriod);
  EXPECT_EQ(holey(1000), read_all(&sparse, 64));
}

}  // namespace
}  // namespace jex
