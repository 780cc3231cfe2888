#include "platform/drive_class.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>

namespace jex {
namespace {

// Network types are found by their magic; local ones, and numbers close
// to a network one, are not.
TEST(DriveClassTest, NetworkTypesByTheirMagic) {
  struct Case {
    uint32_t magic;
    const char* name;  // null: no network file system
  } const cases[] = {
      {0x6969, "nfs"},       {0xFF534D42, "cifs"}, {0xFE534D42, "smb2"},
      {0x517B, "smbfs"},     {0x65735546, "fuse"}, {0x01021997, "9p"},
      {0x6B414653, "kafs"},  {0x00C36400, "ceph"}, {0xEF53, nullptr},  // ext4
      {0x01021994, nullptr},                                           // tmpfs
      {0x58465342, nullptr},                                           // xfs
      {0x9123683E, nullptr},                                           // btrfs
      {0x9FA0, nullptr},                                               // proc
      {0x6968, nullptr},     {0, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = network_fs_name(c.magic);
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, name) << std::hex << c.magic;
    } else {
      ASSERT_NE(nullptr, name) << std::hex << c.magic;
      EXPECT_STREQ(c.name, name);
    }
  }
}

// FUSE over a block device of its own is a local disk; FUSE on an
// anonymous device (sshfs) and NFS on any device wait on the network.
TEST(DriveClassTest, FuseIsNetworkOnlyWithoutABlockDevice) {
  const uint32_t fuse = 0x65735546, nfs = 0x6969, ext4 = 0xEF53;
  EXPECT_TRUE(is_network_fs(fuse, makedev(0, 53)));
  EXPECT_FALSE(is_network_fs(fuse, makedev(8, 1)));
  EXPECT_TRUE(is_network_fs(nfs, makedev(0, 60)));
  EXPECT_TRUE(is_network_fs(nfs, makedev(8, 1)));
  EXPECT_FALSE(is_network_fs(ext4, makedev(0, 60)));
}

// What this machine surely has: /proc is local, and a path that does not
// exist is no network drive.
TEST(DriveClassTest, LocalAndMissingPathsAreNoNetworkDrive) {
  EXPECT_FALSE(on_network_drive("/proc"));
  EXPECT_FALSE(on_network_drive("/proc/self"));
  EXPECT_FALSE(on_network_drive("/proc/no/such/directory"));
  EXPECT_FALSE(on_network_drive(""));
}

}  // namespace
}  // namespace jex
