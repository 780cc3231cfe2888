#include "platform/read_ahead_dir_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/descriptor_budget.h"
#include "platform/faulty_dir_calls.h"
#include "platform/scoped_tmpdir_test_util.h"

namespace jex {
namespace {

// A depth-first walk through |calls| in listing order, as the program's
// walk goes: each directory's path and its names, in the order given.
class ListingWalk {
 public:
  // |skip_dots|: directories whose name starts with a dot are listed but
  // not entered.
  ListingWalk(DirCalls& calls, ReadAheadDirCalls* ahead, bool skip_dots = false)
      : calls_(calls), ahead_(ahead), skip_dots_(skip_dots) {}

  std::vector<std::string> from(const std::string& root) {
    lines_.clear();
    const int fd = calls_.open_directory(AT_FDCWD, root.c_str(), true);
    EXPECT_GE(fd, 0) << root;
    if (fd >= 0) walk(fd, ".");
    return lines_;
  }

 private:
  void walk(int fd, const std::string& path) {
    std::vector<std::string> subdirs;
    // A small buffer: listings come in several reads.
    char buffer[512];
    for (;;) {
      const long n = calls_.read_listing(fd, buffer, sizeof buffer);
      ASSERT_GE(n, 0) << path;
      if (n == 0) break;
      for (long at = 0; at < n;) {
        const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
        lines_.push_back(path + "/" + d->d_name);
        if (d->d_type == DT_DIR && strcmp(d->d_name, ".") != 0 &&
            strcmp(d->d_name, "..") != 0 &&
            !(skip_dots_ && d->d_name[0] == '.')) {
          subdirs.push_back(d->d_name);
        }
        at += d->d_reclen;
      }
    }
    // The walk is at work with this directory while the next are read.
    if (ahead_ != nullptr) ahead_->settle();
    for (const std::string& name : subdirs) {
      const int child = calls_.open_directory(fd, name.c_str(), true);
      ASSERT_GE(child, 0) << name;
      // The status is that of the directory the descriptor holds.
      struct stat given, real;
      ASSERT_EQ(0, calls_.stat_at(child, nullptr, &given, false));
      ASSERT_EQ(0, fstat(child, &real));
      EXPECT_EQ(real.st_ino, given.st_ino) << path << "/" << name;
      EXPECT_EQ(real.st_dev, given.st_dev);
      walk(child, path + "/" + name);
    }
    calls_.close_descriptor(fd);
  }

  DirCalls& calls_;
  ReadAheadDirCalls* ahead_;
  const bool skip_dots_;
  std::vector<std::string> lines_;
};

// A random tree of |dirs| directories, some wide and some deep, with
// files among them and a few names long enough to fill a record.
void make_tree(const std::string& root, int dirs, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> all = {root};
  for (int i = 0; i < dirs; ++i) {
    const std::string& parent = all[rng() % all.size()];
    std::string name = "d" + std::to_string(i);
    if (rng() % 5 == 0) name += std::string(100 + rng() % 150, 'n');
    all.push_back(parent + "/" + name);
    ASSERT_EQ(0, mkdir(all.back().c_str(), 0755));
  }
  for (int i = 0; i < dirs * 3; ++i) {
    std::ofstream(all[rng() % all.size()] + "/f" + std::to_string(i)) << i;
  }
}

// Listings read ahead are those the system gives, for every directory
// and in the same order, under any window, and most come from memory.
TEST(ReadAheadDirCallsTest, WalkSeesTheListingsOfThePlainCalls) {
  ScopedTmpdir tmp;
  const std::string root = tmp.path() + "/tree";
  ASSERT_EQ(0, mkdir(root.c_str(), 0755));
  make_tree(root, 60, 28);
  const std::vector<std::string> plain =
      ListingWalk(posix_dir_calls(), nullptr).from(root);
  ASSERT_GT(plain.size(), 240u);
  for (size_t window : {1, 3, 16}) {
    ReadAheadDirCalls ahead(posix_dir_calls(), nullptr, 4, window);
    EXPECT_EQ(plain, ListingWalk(ahead, &ahead).from(root)) << window;
    // Every directory but the start is read ahead once the walk settles
    // on its parent's listing, whatever the window.
    EXPECT_EQ(60u, ahead.served()) << window;
  }
  std::filesystem::remove_all(root);
}

// Subdirectories the walk does not enter (here: dot names) are not read
// ahead, and one passed over does not hold the window.
TEST(ReadAheadDirCallsTest, OnlyWalkedDirectoriesAreReadAhead) {
  ScopedTmpdir tmp;
  const std::string root = tmp.path() + "/tree";
  for (const char* d :
       {"", "/.git", "/.git/objects", "/a", "/a/b", "/a/.c", "/c", "/c/d"}) {
    ASSERT_EQ(0, mkdir((root + d).c_str(), 0755)) << d;
  }
  const std::vector<std::string> plain =
      ListingWalk(posix_dir_calls(), nullptr, true).from(root);
  ASSERT_EQ(16u, plain.size());  // with each directory's . and ..
  FaultyDirCalls counted;
  ReadAheadDirCalls ahead(counted, nullptr, 2, 1,
                          [](const char* name) { return name[0] != '.'; });
  EXPECT_EQ(plain, ListingWalk(ahead, &ahead, true).from(root));
  EXPECT_EQ(4u, ahead.reads());  // a, a/b, c, c/d
  EXPECT_EQ(4u, ahead.served());
  EXPECT_EQ(0, counted.open_now());
  std::filesystem::remove_all(root);
}

// A directory read ahead by its path that is renamed, and another put (or
// a link to another made) in its place before the walk opens it, is not
// handed to the walk: the walk gets what the name in its parent holds
// now, as the plain calls give it, and nothing stays open.
TEST(ReadAheadDirCallsTest, ADirectoryReplacedSinceItWasReadIsNotHandedOn) {
  ScopedTmpdir tmp;
  const std::string root = tmp.path() + "/tree";
  for (const char* d :
       {"", "/a", "/a/b", "/a/b/old", "/elsewhere", "/elsewhere/other"}) {
    ASSERT_EQ(0, mkdir((root + d).c_str(), 0755)) << d;
  }
  for (const bool by_link : {false, true}) {
    FaultyDirCalls counted;
    auto owned = std::make_unique<ReadAheadDirCalls>(counted, nullptr, 2, 4);
    ReadAheadDirCalls& ahead = *owned;
    const int top = ahead.open_directory(AT_FDCWD, root.c_str(), true);
    ASSERT_GE(top, 0);
    char buffer[4096];
    while (ahead.read_listing(top, buffer, sizeof buffer) > 0) {
    }
    ahead.settle();  // a is read ahead now, and handed on
    const int a = ahead.open_directory(top, "a", true);
    ASSERT_GE(a, 0);
    while (ahead.read_listing(a, buffer, sizeof buffer) > 0) {
    }
    ahead.settle();  // a/b is read ahead now
    const std::string b = root + "/a/b";
    ASSERT_EQ(0, rename(b.c_str(), (root + "/a/moved").c_str()));
    if (by_link) {
      ASSERT_EQ(0, symlink("../elsewhere", b.c_str()));
    } else {
      ASSERT_EQ(0, mkdir(b.c_str(), 0755));
      ASSERT_EQ(0, mkdir((b + "/new").c_str(), 0755));
    }
    const int opened = ahead.open_directory(a, "b", true);
    if (by_link) {
      // Not followed, as the plain call does not follow it.
      EXPECT_LT(opened, 0);
    } else {
      ASSERT_GE(opened, 0);
      std::vector<std::string> names;
      for (long n;
           (n = ahead.read_listing(opened, buffer, sizeof buffer)) > 0;) {
        for (long at = 0; at < n;) {
          const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
          names.push_back(d->d_name);
          at += d->d_reclen;
        }
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ((std::vector<std::string>{".", "..", "new"}), names);
      ahead.close_descriptor(opened);
    }
    EXPECT_EQ(1u, ahead.served());  // a, not b
    ahead.close_descriptor(a);
    ahead.close_descriptor(top);
    owned.reset();  // closes what it read ahead since
    EXPECT_EQ(0, counted.open_now()) << by_link;
    std::filesystem::remove_all(b);
    ASSERT_EQ(0, rename((root + "/a/moved").c_str(), b.c_str()));
  }
  std::filesystem::remove_all(root);
}

// Under a budget with few descriptors left nothing is read ahead and the
// walk reads every listing itself, with the same result.
TEST(ReadAheadDirCallsTest, NoReadAheadWhenTheBudgetRunsLow) {
  ScopedTmpdir tmp;
  const std::string root = tmp.path() + "/tree";
  ASSERT_EQ(0, mkdir(root.c_str(), 0755));
  make_tree(root, 20, 7);
  const std::vector<std::string> plain =
      ListingWalk(posix_dir_calls(), nullptr).from(root);
  DescriptorBudget budget(4);
  ReadAheadDirCalls ahead(posix_dir_calls(), &budget, 4, 8);
  EXPECT_EQ(plain, ListingWalk(ahead, &ahead).from(root));
  EXPECT_EQ(0u, ahead.served());
  EXPECT_EQ(4, budget.left());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace jex
