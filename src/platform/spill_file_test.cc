#include "platform/spill_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace jex {
namespace {

// Runs |body| with TMPDIR naming a fresh directory of the test's own, and
// returns how many names that directory held afterwards.
template <typename Body>
size_t entries_after(Body body) {
  const char* tmp = getenv("TMPDIR");
  const std::string saved = tmp != nullptr ? tmp : "";
  std::string dir =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/jex_spill_test_XXXXXX";
  EXPECT_NE(mkdtemp(dir.data()), nullptr);
  setenv("TMPDIR", dir.c_str(), 1);
  body(dir);
  size_t names = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) names += e->d_name[0] != '.';
    closedir(d);
  }
  if (saved.empty()) {
    unsetenv("TMPDIR");
  } else {
    setenv("TMPDIR", saved.c_str(), 1);
  }
  rmdir(dir.c_str());
  return names;
}

TEST(SpillFileTest, GivesBackWhatWasWrittenAndLeavesNoName) {
  const size_t names = entries_after([](const std::string&) {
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
    EXPECT_FALSE(spill->read_at(4 + static_cast<int64_t>(big.size()) - 1, past,
                                2));  // only one byte is there
    spill->clear();
    EXPECT_FALSE(spill->read_at(0, head, 1));
  });
  EXPECT_EQ(0u, names);
}

TEST(SpillFileTest, MissingDirectoryIsSaid) {
  entries_after([](const std::string& dir) {
    setenv("TMPDIR", (dir + "/missing").c_str(), 1);
    std::string err;
    EXPECT_EQ(nullptr, SpillFile::create(&err));
    EXPECT_NE(std::string::npos, err.find(dir + "/missing: ")) << err;
  });
}

}  // namespace
}  // namespace jex
