#include "platform/drive_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace jex {
namespace {

class DriveTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jex_drives_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = std::filesystem::canonical(tmpl).string();
    // Data/Sub, and two names that differ only in case, of which "Mix"
    // sorts first in byte order.
    for (const char* d :
         {"Data", "Data/Sub", "mix", "Mix", "deep", "deep/er"}) {
      std::filesystem::create_directory(dir_ + "/" + d);
    }
    std::ofstream(dir_ + "/Data/Sub/File.Txt") << "x";
    ASSERT_TRUE(table_.add('E', dir_, mounts_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string translate(const std::string& dos) {
    std::string native;
    EXPECT_TRUE(table_.translate(dos, &native)) << dos;
    return native;
  }
  std::string dir_;
  MountTable mounts_;
  DriveTable table_;
};

TEST_F(DriveTableTest, TranslatesFromTheRoot) {
  struct Case {
    const char* dos;
    const char* native;  // below the drive root
  } cases[] = {
      {"E:", ""},
      {"E:\\", ""},
      {"E:\\DATA", "/Data"},
      {"E:\\data\\sub\\FILE.TXT", "/Data/Sub/File.Txt"},
      {"E:\\MIX", "/Mix"},  // "Mix" < "mix" in byte order
      {"E:\\mix", "/mix"},  // the exact name wins
      {"E:\\mIx", "/Mix"},
      {"E:\\Data\\.\\Sub\\..\\SUB", "/Data/Sub"},
      {"E:\\..\\..\\DATA", "/Data"},  // held at the root
      {"E:\\Data\\..\\..\\..", ""},
      {"E:\\nothing\\HERE", "/nothing/HERE"},  // kept as typed
      {"E:\\Data\\\\Sub\\", "/Data/Sub"},
      {"e:\\data", "/Data"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dir_ + c.native, translate(c.dos)) << c.dos;
  }
}

TEST_F(DriveTableTest, RelativePathsStartAtTheCurrentDirectory) {
  table_.set_working_directory(dir_ + "/deep/er");
  EXPECT_EQ("deep/er", table_.find('E')->current);
  struct Case {
    const char* dos;
    const char* native;
  } cases[] = {
      {"E:", ""},  // the walk's "E:" is the root
      {"E:.", "/deep/er"},
      {"E:X", "/deep/er/X"},
      {"E:..\\..\\..\\DATA", "/Data"},
      {"E:\\deep", "/deep"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dir_ + c.native, translate(c.dos)) << c.dos;
  }
  // Outside the drive the current directory is the root.
  table_.set_working_directory("/");
  EXPECT_EQ(dir_ + "/X", translate("E:X"));
}

// The remembered directory must serve only the same directory text.
TEST_F(DriveTableTest, RememberedDirectoryIsNotReusedElsewhere) {
  EXPECT_EQ(dir_ + "/Data/Sub/File.Txt", translate("E:\\DATA\\SUB\\FILE.TXT"));
  EXPECT_EQ(dir_ + "/Data/Sub/a", translate("E:\\DATA\\SUB\\a"));
  EXPECT_EQ(dir_ + "/Mix/x", translate("E:\\MIX\\x"));
  EXPECT_EQ(dir_ + "/Data/Sub", translate("E:\\data\\SUB"));
  EXPECT_EQ(dir_ + "/Data", translate("E:\\data\\SUB\\.."));
  ASSERT_TRUE(table_.add('F', dir_ + "/Data", mounts_));
  EXPECT_EQ(dir_ + "/Data/Sub/File.Txt", translate("F:\\SUB\\FILE.TXT"));
  EXPECT_EQ(dir_ + "/SUB/FILE.TXT", translate("E:\\SUB\\FILE.TXT"));
}

TEST_F(DriveTableTest, RejectsPathsWithoutAKnownDrive) {
  std::string native = "unchanged";
  for (const char* dos : {"", "E", "\\DATA", "Q:\\DATA", "1:"}) {
    EXPECT_FALSE(table_.translate(dos, &native)) << dos;
  }
  EXPECT_EQ("unchanged", native);
}

TEST_F(DriveTableTest, AddKeepsOnlyDirectories) {
  EXPECT_FALSE(table_.add('G', dir_ + "/Data/Sub/File.Txt", mounts_));
  EXPECT_FALSE(table_.add('G', dir_ + "/missing", mounts_));
  EXPECT_TRUE(table_.add('g', dir_ + "/Data/", mounts_));
  ASSERT_NE(nullptr, table_.find('G'));
  EXPECT_EQ(dir_ + "/Data", table_.find('g')->root);
  EXPECT_EQ((1u << ('E' - 'A')) | (1u << ('G' - 'A')), table_.drive_map());
}

TEST_F(DriveTableTest, DeepestRootHoldsTheWorkingDirectory) {
  ASSERT_TRUE(table_.add('C', "/", mounts_));
  ASSERT_TRUE(table_.add('F', dir_ + "/Data", mounts_));
  table_.set_working_directory(dir_ + "/Data/Sub");
  EXPECT_EQ("", table_.find('C')->current);
  EXPECT_EQ("", table_.find('E')->current);
  EXPECT_EQ("Sub", table_.find('F')->current);
}

TEST_F(DriveTableTest, BuildsFromTheProfile) {
  std::string profile = dir_ + "/jex.ini";
  std::ofstream(profile) << "[other]\nD=/\n[Drives]\nd=" << dir_
                         << "/Data\nn=~/\nZ=" << dir_ << "/missing\n";
  setenv("HOME", (dir_ + "/mix").c_str(), 1);
  table_.build(profile, mounts_, dir_ + "/Data/Sub");
  EXPECT_EQ((1u << 3) | (1u << 13), table_.drive_map());
  EXPECT_EQ(dir_ + "/Data", table_.find('D')->root);
  EXPECT_EQ(dir_ + "/mix", table_.find('N')->root);
  EXPECT_EQ("Sub", table_.find('D')->current);
}

TEST_F(DriveTableTest, BuildsTheAutomaticTable) {
  for (const char* d : {"net", "cd", "zzz"}) {
    std::filesystem::create_directory(dir_ + "/" + d);
  }
  MountTable mounts;
  mounts.set({{"/", "ext4", 1},
              {dir_ + "/zzz", "nfs4", 2},
              {dir_ + "/gone", "cifs", 3},  // no directory: no drive
              {dir_ + "/cd", "iso9660", 4},
              {dir_ + "/net", "tmpfs", 5},  // local: part of C
              {"/proc", "proc", 6}});
  table_.build(dir_ + "/no-profile.ini", mounts, "/");
  EXPECT_EQ((1u << 2) | (1u << 3) | (1u << 4), table_.drive_map());
  EXPECT_EQ("/", table_.find('C')->root);
  EXPECT_EQ("HPFS", table_.find('C')->fs_name);
  EXPECT_EQ(dir_ + "/cd", table_.find('D')->root);
  EXPECT_EQ("CDFS", table_.find('D')->fs_name);
  EXPECT_EQ(dir_ + "/zzz", table_.find('E')->root);
  EXPECT_EQ("LAN", table_.find('E')->fs_name);
  EXPECT_EQ(FsClass::network, table_.find('E')->fs_class);
}

}  // namespace
}  // namespace jex
