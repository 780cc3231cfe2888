/*
 * Checks the mount table and the file-system naming against fixed inputs, plus one look at the
 * running system. The table tests parse the same sample text, then ask for mounts by path or by
 * device. The naming tests chain two steps, native type to name and name to class, since the class
 * is derived from the name alone.
 */
#include "platform/mounts.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

namespace jex {
namespace {

// Lines as the kernel writes them: optional fields before the " - ", a mount
// point with an escaped blank, and one line too short to use.
constexpr char kMountinfo[] =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "40 22 0:45 / /mnt/my\\040share rw shared:30 master:2 - cifs //srv/s rw\n"
    "41 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
    "garbage line\n"
    "42 22 0:50 / /mnt/my\\040share/deep rw - nfs4 srv:/x rw\n";

TEST(MountTableTest, ParsesMountinfo) {
  MountTable table;
  table.parse(kMountinfo);
  // Six lines go in and five come out, because the garbage line is skipped. The assertion stops
  // the test here on a wrong count, before the indexes below could run past the end.
  ASSERT_EQ(5u, table.mounts().size());
  const MountPoint& share = table.mounts()[2];
  // The octal escape \040 is 32, a blank, so the stored path is the real one and can be compared
  // with native paths.
  EXPECT_EQ("/mnt/my share", share.path);
  EXPECT_EQ("cifs", share.fs_type);
  EXPECT_EQ(makedev(0, 45), share.device);
  EXPECT_EQ(makedev(11, 0), table.mounts()[3].device);
}

TEST(MountTableTest, FindsDeepestMountOfPath) {
  MountTable table;
  table.parse(kMountinfo);
  struct Case {
    const char* path;
    const char* mount;
  } cases[] = {
      {"/", "/"},
      {"/home/me", "/"},
      {"/proc/self", "/proc"},
      {"/procfs", "/"},  // a prefix that is no whole component
      {"/mnt/my share", "/mnt/my share"},
      {"/mnt/my share/deep/x", "/mnt/my share/deep"},
  };
  // The path below /mnt/my share/deep lies under three mounts: the root, the share and deep. The
  // longest must win, although the root comes first in the table.
  for (const Case& c : cases) {
    const MountPoint* m = table.mount_of_path(c.path);
    // Ends the test on a null result, which the next line would otherwise dereference.
    ASSERT_NE(nullptr, m) << c.path;
    EXPECT_EQ(c.mount, m->path) << c.path;
  }
}

TEST(MountTableTest, ClassOfDevice) {
  MountTable table;
  table.parse(kMountinfo);
  EXPECT_EQ(FsClass::local, table.class_of_device(makedev(8, 2)));
  // A known mount can be of class other too: 0:21 is proc. The class alone thus does not tell it
  // from the unknown 99:99; only the null from mount_of_device does.
  EXPECT_EQ(FsClass::other, table.class_of_device(makedev(0, 21)));
  EXPECT_EQ(FsClass::network, table.class_of_device(makedev(0, 45)));
  EXPECT_EQ(FsClass::cdrom, table.class_of_device(makedev(11, 0)));
  EXPECT_EQ(FsClass::other, table.class_of_device(makedev(99, 99)));
  EXPECT_EQ(nullptr, table.mount_of_device(makedev(99, 99)));
}

TEST(MountTableTest, LoadsTheRunningSystem) {
  MountTable table;
  table.load();
  // Any Linux system has its root in the table.
  ASSERT_NE(nullptr, table.mount_of_path("/"));
}

TEST(FsNameTest, NamesAndClasses) {
  struct Case {
    const char* type;
    const char* name;
    FsClass fs_class;
  } cases[] = {
      {"vfat", "FAT", FsClass::local},
      {"exfat", "FAT", FsClass::local},
      {"ext4", "HPFS", FsClass::local},
      {"btrfs", "HPFS", FsClass::local},
      {"tmpfs", "HPFS", FsClass::local},
      {"overlay", "HPFS", FsClass::local},
      {"fuseblk", "HPFS", FsClass::local},
      {"nfs4", "LAN", FsClass::network},
      {"cifs", "LAN", FsClass::network},
      {"9p", "LAN", FsClass::network},
      {"fuse.sshfs", "LAN", FsClass::network},
      {"iso9660", "CDFS", FsClass::cdrom},
      {"udf", "CDFS", FsClass::cdrom},
      {"proc", "proc", FsClass::other},
      {"sysfs", "sysfs", FsClass::other},
      {"cgroup2", "cgroup2", FsClass::other},
      {"squashfs", "squashfs", FsClass::other},
      {"EXT4", "HPFS", FsClass::local},
      {"Fuse.X", "fuse.x", FsClass::other},
  };
  // The type is matched without regard to case, so EXT4 gives HPFS, while an unrecognised Fuse.X
  // only becomes fuse.x.
  for (const Case& c : cases) {
    std::string name = fs_name_for_type(c.type);
    EXPECT_EQ(c.name, name) << c.type;
    EXPECT_EQ(c.fs_class, fs_class_for_name(name)) << c.type;
  }
}

// Case matters here: unrecognised types keep lower-case names, so cgroup2 is not taken for a CD
// although CDFS starts with the same letter.
TEST(FsNameTest, ClassIsByExactFirstLetter) {
  struct Case {
    const char* name;
    FsClass fs_class;
  } cases[] = {
      {"FAT", FsClass::local},   {"HPFS", FsClass::local},
      {"LAN", FsClass::network}, {"CDFS", FsClass::cdrom},
      {"JFS", FsClass::other},   {"hpfs", FsClass::other},
      {"", FsClass::other},      {"NDFS", FsClass::other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fs_class, fs_class_for_name(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace jex
