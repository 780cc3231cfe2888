/*
 * Checks the two string helpers on plain strings, and the sorting of drives on a real DriveTable.
 * For the latter each test binds letters to subdirectories of a fresh temporary directory and
 * gives each one a file-system type through a mount table, so the result does not depend on the
 * mounts of the machine.
 */
#include "drives/drive_discovery.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace jex {
namespace {

TEST(RemoveRepeatedLettersTest, KeepsFirstOccurrences) {
  // Covers an empty string, blanks alone, and "cC", which stays whole because letters are compared
  // with their case.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"CDEC", "CDE"}, {"ECE", "EC"}, {"C D", "CD"}, {"CDCDE", "CDE"},
      {"", ""},        {"  ", ""},    {"cC", "cC"},  {"ZZZ", "Z"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    remove_repeated_letters(s);
    EXPECT_EQ(c.out, s) << '"' << c.in << '"';
  }
}

TEST(RemoveCharTest, ClosesTheGaps) {
  std::string s = "xAxxBx";
  remove_char(s, 'x');
  EXPECT_EQ("AB", s);
  s = "xxx";
  remove_char(s, 'x');
  EXPECT_EQ("", s);
}

// Drives bound to one temporary directory, each on a file system of its
// own kind through a hand-made mount table.
class DiscoverDrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jex_discover_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = std::filesystem::canonical(tmpl).string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The mount table is set anew from all lines so far before the drive is added, since the drive
  // is looked up in it.
  void add(char letter, const char* fs_type) {
    std::string root = dir_ + "/" + letter;
    std::filesystem::create_directory(root);
    lines_.push_back({root, fs_type, 0});
    mounts_.set(lines_);
    ASSERT_TRUE(drives_.add(letter, root, mounts_)) << letter;
  }
  std::string dir_;
  std::vector<MountPoint> lines_;
  MountTable mounts_;
  DriveTable drives_;
};

TEST_F(DiscoverDrivesTest, SortsDrivesByFileSystem) {
  add('A', "vfat");  // never examined
  add('B', "ext4");  // never examined
  add('C', "ext4");
  add('D', "vfat");
  add('E', "iso9660");
  add('F', "nfs4");
  add('G', "proc");  // fits no class
  add('H', "cifs");
  add('J', "udf");
  add('Y', "tmpfs");
  add('Z', "ext4");  // never examined
  SearchSettings s;
  // A value left from before must be gone afterwards: discover_drives starts from empty strings.
  s.local_drives = "old";
  discover_drives(s, drives_);
  EXPECT_EQ("CDY", s.local_drives);
  EXPECT_EQ("FH", s.network_drives);
  EXPECT_EQ("EJ", s.cd_drives);
}

TEST_F(DiscoverDrivesTest, ClassifyAppendsOneDrive) {
  add('K', "nfs");
  SearchSettings s;
  // Unlike discover_drives, classify_drive keeps what the string holds and appends to it, hence
  // "FK".
  s.network_drives = "F";
  classify_drive(s, drives_, 'K' - 'A');
  classify_drive(s, drives_, 'Q' - 'A');  // no such drive
  classify_drive(s, drives_, 40);         // out of range
  EXPECT_EQ("FK", s.network_drives);
  EXPECT_EQ("", s.local_drives);
}

TEST(DiscoverDrivesEmptyTest, NoDrivesGiveEmptyLists) {
  DriveTable none;
  SearchSettings s;
  discover_drives(s, none);
  EXPECT_EQ("", s.local_drives);
  EXPECT_EQ("", s.network_drives);
  EXPECT_EQ("", s.cd_drives);
}

}  // namespace
}  // namespace jex
