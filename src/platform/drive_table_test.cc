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
    for (const char* d : {"Data", "Data/Sub", "mix", "Mix", "deep", "deep/er",
                          "Caf\xC3\xA9", "\xC3\x89t\xC3\xA9"}) {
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
      // UTF-8 names fold their accented letters as well.
      {"E:\\CAF\xC3\x89", "/Caf\xC3\xA9"},
      {"E:\\\xC3\xA9T\xC3\x89", "/\xC3\x89t\xC3\xA9"},
      {"E:\\CAFE", "/CAFE"},  // no accent, no match: kept as typed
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

// Paths that a walk builds below a typed directory go down and back up
// one level at a time; each must translate as it would on its own.
TEST_F(DriveTableTest, WalkOrderGivesTheSameAsSinglePaths) {
  table_.set_working_directory(dir_ + "/deep");
  const char* paths[] = {
      "E:\\DATA\\Sub\\File.Txt",
      "E:\\DATA\\Sub\\a",
      "E:\\DATA\\b",
      "E:\\DATA\\Sub\\..\\Sub\\c",
      "E:\\DATA\\Sub\\..\\d",
      "E:\\DATA\\.\\e",
      "E:\\Data\\Sub\\f",
      "E:DATA\\g",
      "E:er\\h",
      "E:er\\..\\i",
      "E:\\er\\j",
      "E:\\deep\\er\\k",
      "E:\\deep\\er\\..\\..\\mix\\l",
      "E:m",
      "E:\\n",
      "E:\\DATA\\Sub\\\\o",
      "E:\\DATA/Sub\\p",
      "E:\\..\\DATA\\Sub\\q",
      "e:\\data\\sub\\r",
  };
  for (const char* dos : paths) {
    DriveTable fresh;
    ASSERT_TRUE(fresh.add('E', dir_, mounts_));
    fresh.set_working_directory(dir_ + "/deep");
    std::string expected;
    ASSERT_TRUE(fresh.translate(dos, &expected)) << dos;
    EXPECT_EQ(expected, translate(dos)) << dos;
  }
}

// A typed directory is looked up once: the paths that the walk builds below
// it name the directory that the walk searched, even when a name that fits
// the typed text better appears during the run.
TEST_F(DriveTableTest, TypedDirectoryIsLookedUpOnce) {
  EXPECT_EQ(dir_ + "/Data/Sub/File.Txt", translate("E:\\DATA\\Sub\\File.Txt"));
  std::filesystem::create_directory(dir_ + "/DATA");
  EXPECT_EQ(dir_ + "/Data/Sub/x", translate("E:\\DATA\\Sub\\x"));
  EXPECT_EQ(dir_ + "/Data/y", translate("E:\\DATA\\y"));
  EXPECT_EQ(dir_ + "/Data/Two/z", translate("E:\\DATA\\Two\\z"));
  // Another drive's paths start afresh.
  ASSERT_TRUE(table_.add('F', dir_, mounts_));
  EXPECT_EQ(dir_ + "/DATA/w", translate("F:\\DATA\\w"));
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

TEST_F(DriveTableTest, DeepestRootHoldsANativePath) {
  ASSERT_TRUE(table_.add('C', "/", mounts_));
  ASSERT_TRUE(table_.add('F', dir_ + "/Data", mounts_));
  const struct {
    std::string native;
    char letter;
    const char* rest;
  } cases[] = {
      {"/", 'C', ""},
      {"/usr/include", 'C', "usr/include"},
      {dir_, 'E', ""},
      {dir_ + "/mix", 'E', "mix"},
      {dir_ + "/Data", 'F', ""},
      {dir_ + "/Data/Sub/x", 'F', "Sub/x"},
      {dir_ + "/DataX", 'E', "DataX"},  // a longer name is not inside Data
  };
  for (const auto& c : cases) {
    std::string rest = "?";
    const Drive* d = table_.drive_holding(c.native, &rest);
    ASSERT_NE(nullptr, d) << c.native;
    EXPECT_EQ(c.letter, d->letter) << c.native;
    EXPECT_EQ(c.rest, rest) << c.native;
  }
  DriveTable only_e;
  ASSERT_TRUE(only_e.add('E', dir_, mounts_));
  EXPECT_EQ(nullptr, only_e.drive_holding("/usr", nullptr));
  EXPECT_EQ(nullptr, only_e.drive_holding(dir_ + "x", nullptr));
}

TEST_F(DriveTableTest, BuildsFromTheConfiguredDrives) {
  setenv("HOME", (dir_ + "/mix").c_str(), 1);
  std::vector<DriveSetting> missing;
  table_.build(
      {{'D', "Data"}, {'n', "~/"}, {'Z', dir_ + "/missing"}, {'Y', "~/none"}},
      dir_, mounts_, dir_ + "/Data/Sub", &missing);
  EXPECT_EQ((1u << 3) | (1u << 13), table_.drive_map());
  EXPECT_EQ(dir_ + "/Data", table_.find('D')->root);
  EXPECT_EQ(dir_ + "/mix", table_.find('N')->root);
  EXPECT_EQ("Sub", table_.find('D')->current);
  ASSERT_EQ(2u, missing.size());
  EXPECT_EQ('Z', missing[0].letter);
  EXPECT_EQ(dir_ + "/missing", missing[0].path);
  EXPECT_EQ('Y', missing[1].letter);
  EXPECT_EQ(dir_ + "/mix/none", missing[1].path);
}

// Configured drives that all fail leave an empty table, never the
// automatic one.
TEST_F(DriveTableTest, AConfiguredTableIsTheWholeTable) {
  std::vector<DriveSetting> missing;
  table_.build({{'C', dir_ + "/nothing"}}, dir_, mounts_, "/", &missing);
  EXPECT_EQ(0u, table_.drive_map());
  EXPECT_EQ(nullptr, table_.find('C'));
  EXPECT_EQ(1u, missing.size());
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
  table_.build({}, "", mounts, "/");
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
