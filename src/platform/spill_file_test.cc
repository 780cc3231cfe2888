/*
 * Writes a spill file in two adjacent pieces, reads it back and clears it, then checks the message
 * of a failed create(), which reads TMPDIR at each call.
 */
#include "platform/spill_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/scoped_tmpdir_test_util.h"

namespace jex {
namespace {

TEST(SpillFileTest, GivesBackWhatWasWrittenAndLeavesNoName) {
  const ScopedTmpdir tmp;
  std::string err;
  std::unique_ptr<SpillFile> spill = SpillFile::create(&err);
  ASSERT_NE(spill, nullptr) << err;
  const std::string big(300000, 'q');
  ASSERT_TRUE(spill->write_at(0, "head", 4));
  ASSERT_TRUE(spill->write_at(4, big.data(), big.size()));
  char head[5] = {};
  ASSERT_TRUE(spill->read_at(0, head, 4));
  EXPECT_STREQ("head", head);
  std::string back(big.size(), '\0');
  ASSERT_TRUE(spill->read_at(4, back.data(), back.size()));
  EXPECT_EQ(big, back);
  char past[2];
  // Starts at offset 300003 of 300004 bytes: one byte is moved, then pread gives 0 and read_at
  // fails.
  EXPECT_FALSE(spill->read_at(4 + static_cast<int64_t>(big.size()) - 1, past,
                              2));  // only one byte is there
  spill->clear();
  EXPECT_FALSE(spill->read_at(0, head, 1));
  // Counted while the spill file is still open, so its name must be gone before it is closed.
  EXPECT_EQ(0u, tmp.names());
}

TEST(SpillFileTest, MissingDirectoryIsSaid) {
  const ScopedTmpdir tmp;
  setenv("TMPDIR", (tmp.path() + "/missing").c_str(), 1);
  std::string err;
  EXPECT_EQ(nullptr, SpillFile::create(&err));
  EXPECT_NE(std::string::npos, err.find(tmp.path() + "/missing: ")) << err;
}

}  // namespace
}  // namespace jex
