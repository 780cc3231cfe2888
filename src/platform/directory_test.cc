#include "platform/directory.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace jex {
namespace {

class DirectorySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/jex_dir_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    mounts_.load();
  }
  void TearDown() override {
    chmod((dir_ + "/locked").c_str(), 0755);
    std::filesystem::remove_all(dir_);
  }
  void file(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name) << text;
  }
  // Every entry of |search| by name, facts loaded.
  std::map<std::string, FileEntry> list(DirectorySearch& search) {
    std::map<std::string, FileEntry> entries;
    FileEntry e;
    while (search.next(&e) == 0) {
      e.ensure_facts();
      entries[e.name] = e;
    }
    return entries;
  }
  std::string dir_;
  MountTable mounts_;
};

TEST_F(DirectorySearchTest, ListsEveryEntryWithItsAttributes) {
  file("plain.txt", "12345");
  file(".hidden", "");
  file("readonly", "x");
  chmod((dir_ + "/readonly").c_str(), 0444);
  mkdir((dir_ + "/.dotdir").c_str(), 0755);
  mkdir((dir_ + "/sub").c_str(), 0755);
  ASSERT_EQ(0, symlink("sub", (dir_ + "/link").c_str()));
  ASSERT_EQ(0, mkfifo((dir_ + "/fifo").c_str(), 0644));

  DirectorySearch search;
  ASSERT_EQ(0, search.open_path(dir_, mounts_, FsClass::local));
  auto entries = list(search);
  struct Case {
    const char* name;
    uint32_t attributes;
  } cases[] = {
      {"plain.txt", kAttrArchive},
      {".hidden", kAttrHidden | kAttrArchive},
      {"readonly", kAttrArchive | kAttrReadOnly},
      {".dotdir", kAttrHidden | kAttrDirectory},
      {"sub", kAttrDirectory},
      {"link", 0},  // never followed, never a directory
      {"fifo", kAttrSystem},
  };
  EXPECT_EQ(std::size(cases), entries.size());
  for (const Case& c : cases) {
    ASSERT_TRUE(entries.count(c.name)) << c.name;
    EXPECT_EQ(c.attributes, entries[c.name].attributes) << c.name;
  }
  EXPECT_EQ(5u, entries["plain.txt"].size);
  EXPECT_EQ(0u, entries["sub"].size);
  EXPECT_EQ(3u, entries["link"].size);  // the link's own length
}

TEST_F(DirectorySearchTest, FactsAreLoadedOnlyOnDemand) {
  file("f", "abc");
  DirectorySearch search;
  ASSERT_EQ(0, search.open_path(dir_, mounts_, FsClass::local));
  FileEntry e;
  while (search.next(&e) == 0 && std::string(e.name) != "f") {
  }
  ASSERT_EQ("f", e.name);
  if (e.loader == nullptr) GTEST_SKIP() << "file system without d_type";
  EXPECT_EQ(0u, e.size);
  // A file changed between listing and loading shows its state at loading.
  file("f", "abcdef");
  e.ensure_facts();
  EXPECT_EQ(nullptr, e.loader);
  EXPECT_EQ(6u, e.size);
  EXPECT_EQ(kAttrArchive, e.attributes);
}

TEST_F(DirectorySearchTest, ChildDirectoriesAndTheirFiles) {
  mkdir((dir_ + "/sub").c_str(), 0755);
  file("sub/inner.zip", "PK");
  ASSERT_EQ(0, symlink("sub", (dir_ + "/link").c_str()));
  DirectorySearch parent, child, through_link;
  ASSERT_EQ(0, parent.open_path(dir_, mounts_, FsClass::local));
  ASSERT_EQ(0, child.open_child(parent, "sub"));
  EXPECT_EQ(1u, list(child).count("inner.zip"));
  EXPECT_NE(nullptr, child.open_file("inner.zip"));
  int through = through_link.open_child(parent, "link");
  EXPECT_TRUE(through == ELOOP || through == ENOTDIR) << through;
  EXPECT_EQ(ENOENT, through_link.open_child(parent, "missing"));
}

// An entry's status by its name, links not followed; none without a
// descriptor.
TEST_F(DirectorySearchTest, StatusOfAnEntryByName) {
  mkdir((dir_ + "/.git").c_str(), 0755);
  ASSERT_EQ(0, symlink(".git", (dir_ + "/link").c_str()));
  DirectorySearch search;
  struct stat st;
  EXPECT_EQ(EBADF, search.stat_entry(".git", &st));
  ASSERT_EQ(0, search.open_path(dir_, mounts_, FsClass::local));
  ASSERT_EQ(0, search.stat_entry(".git", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(0, search.stat_entry("link", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ENOENT, search.stat_entry("missing", &st));
}

// A parked search hands out the rest of its listing from memory, each entry
// once, and takes its descriptor back from a child's "..", but only while
// that child still lies in it.
TEST_F(DirectorySearchTest, ParkedSearchGoesOnAndComesBack) {
  mkdir((dir_ + "/p").c_str(), 0755);
  mkdir((dir_ + "/p/sub").c_str(), 0755);
  // More than one batch of the listing, so that parking reads on.
  for (int i = 0; i < 3000; ++i) file("p/f" + std::to_string(i), "abc");
  DirectorySearch parent, child;
  ASSERT_EQ(0, parent.open_path(dir_ + "/p", mounts_, FsClass::local));
  std::map<std::string, int> seen;
  FileEntry e;
  ASSERT_EQ(0, parent.next(&e));
  ++seen[e.name];
  ASSERT_EQ(0, child.open_child(parent, "sub"));
  parent.park();
  EXPECT_FALSE(parent.has_descriptor());
  ASSERT_EQ(0, parent.unpark(child));
  EXPECT_TRUE(parent.has_descriptor());
  while (parent.next(&e) == 0) {
    ++seen[e.name];
    e.ensure_facts();
    if (e.name != "sub") {
      EXPECT_EQ(3u, e.size) << e.name;
    }
  }
  EXPECT_EQ(3001u, seen.size());
  for (const auto& [name, count] : seen) EXPECT_EQ(1, count) << name;

  // The child moved elsewhere: its ".." is no longer the parked directory.
  ASSERT_EQ(0, parent.open_path(dir_ + "/p", mounts_, FsClass::local));
  ASSERT_EQ(0, child.open_child(parent, "sub"));
  parent.park();
  ASSERT_EQ(0, rename((dir_ + "/p/sub").c_str(), (dir_ + "/moved").c_str()));
  EXPECT_EQ(ESTALE, parent.unpark(child));
  EXPECT_FALSE(parent.has_descriptor());
}

TEST_F(DirectorySearchTest, UnreadableDirectoryGivesAnError) {
  mkdir((dir_ + "/locked").c_str(), 0);
  chmod(dir_.c_str(), 0755);
  // Root reads every directory: the checks run in a child without rights.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    DirectorySearch parent, child;
    if (parent.open_path(dir_, mounts_, FsClass::local) != 0) _exit(3);
    if (child.open_child(parent, "locked") != EACCES) _exit(4);
    if (child.open_path(dir_ + "/locked", mounts_, FsClass::local) != EACCES)
      _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(DirectorySearchTest, MissingStartGivesAnError) {
  DirectorySearch search;
  EXPECT_EQ(ENOENT, search.open_path(dir_ + "/none", mounts_, FsClass::local));
  file("f", "");
  EXPECT_EQ(ENOTDIR, search.open_path(dir_ + "/f", mounts_, FsClass::local));
  FileEntry e;
  EXPECT_NE(0, search.next(&e));
}

// The root of the system must not lead into /proc: another class of file
// system than the walk's.
TEST_F(DirectorySearchTest, DoesNotCrossIntoAnotherClass) {
  const MountPoint* proc = mounts_.mount_of_path("/proc");
  const MountPoint* root = mounts_.mount_of_path("/");
  if (proc == nullptr || proc->path != "/proc" || root == nullptr ||
      fs_class_for_name(fs_name_for_type(root->fs_type)) == FsClass::other) {
    GTEST_SKIP() << "no /proc mount or no classified root here";
  }
  DirectorySearch parent, child;
  ASSERT_EQ(0, parent.open_path("/", mounts_, FsClass::local));
  EXPECT_EQ(EXDEV, child.open_child(parent, "proc"));
  // As a start directory any file system is searched.
  EXPECT_EQ(0, child.open_path("/proc", mounts_, FsClass::local));
}

// A walk that starts in /dev (no class) does not go on into /dev/pts (no
// class either): a file system that fits no class is never entered.
TEST_F(DirectorySearchTest, NeverEntersAFileSystemOfNoClass) {
  struct stat dev, pts;
  if (stat("/dev", &dev) != 0 || stat("/dev/pts", &pts) != 0 ||
      dev.st_dev == pts.st_dev) {
    GTEST_SKIP() << "no /dev/pts file system here";
  }
  DirectorySearch parent, child;
  ASSERT_EQ(0, parent.open_path("/dev", mounts_, FsClass::other));
  EXPECT_EQ(EXDEV, child.open_child(parent, "pts"));
}

// A hand-made table decides the crossing from / into /proc: a device that
// the table does not know is taken as the parent's class.
TEST_F(DirectorySearchTest, CrossingFollowsTheClassOfTheTable) {
  struct stat root, proc;
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 ||
      root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "no /proc file system here";
  }
  struct Case {
    FsClass drive_root;     // class of the drive's root
    const char* root_type;  // type of "/", where the walk starts
    const char* proc_type;  // nullptr: /proc's device is not in the table
    int result;
  } cases[] = {
      {FsClass::local, "ext4", nullptr, 0},
      {FsClass::local, "ext4", "ext4", 0},
      {FsClass::local, "ext4", "xfs", 0},
      {FsClass::local, "ext4", "nfs4", EXDEV},
      {FsClass::local, "ext4", "proc", EXDEV},
      // The drive's root decides, not the start directory.
      {FsClass::network, "ext4", "nfs4", 0},
      {FsClass::network, "ext4", nullptr, EXDEV},
      {FsClass::local, "nfs4", "ext4", 0},
      // A file system of no class is never entered from another one, even
      // from one of no class, nor is an unknown device below one.
      {FsClass::other, "devtmpfs", "devpts", EXDEV},
      {FsClass::other, "devtmpfs", nullptr, EXDEV},
      {FsClass::local, "devtmpfs", nullptr, EXDEV},
  };
  for (const Case& c : cases) {
    std::string label = std::string(c.root_type) + " -> " +
                        (c.proc_type ? c.proc_type : "(unknown)") +
                        " drive class " +
                        std::to_string(static_cast<int>(c.drive_root));
    std::vector<MountPoint> lines = {{"/", c.root_type, root.st_dev}};
    if (c.proc_type) lines.push_back({"/proc", c.proc_type, proc.st_dev});
    MountTable table;
    table.set(lines);
    DirectorySearch parent, child;
    ASSERT_EQ(0, parent.open_path("/", table, c.drive_root)) << label;
    EXPECT_EQ(c.result, child.open_child(parent, "proc")) << label;
  }
}

class PackTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(PackTimeTest, EqualsLocaltimeInSeveralZones) {
  const char* zones[] = {"UTC0", "America/New_York", "Europe/Berlin",
                         "Asia/Kolkata", "Australia/Lord_Howe"};
  // Instants around the 2021 changes of summer time and across the years.
  const time_t times[] = {315532800,  1616288400, 1616302800, 1616893200,
                          1616896799, 1616896800, 1636246800, 1636250400,
                          4102444799, 946684799,  1234567890, 1700000000};
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    for (time_t t : times) {
      uint16_t date = 0, time = 0;
      pack_local_time(t, &date, &time);
      tzset();
      struct tm tm;
      ASSERT_NE(nullptr, localtime_r(&t, &tm));
      if (tm.tm_year + 1900 < 1980) continue;
      EXPECT_EQ(pack_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), date)
          << zone << " " << t;
      EXPECT_EQ(pack_time(tm.tm_hour, tm.tm_min, tm.tm_sec), time)
          << zone << " " << t;
    }
  }
}

TEST_F(PackTimeTest, ClampsToTheRangeOfPackedDates) {
  setenv("TZ", "UTC0", 1);
  struct Case {
    time_t t;
    uint16_t date, time;
  } cases[] = {
      {0, pack_date(1980, 1, 1), 0},
      {-86400LL * 365 * 200, pack_date(1980, 1, 1), 0},
      {315532799, pack_date(1980, 1, 1), 0},
      {315532800, pack_date(1980, 1, 1), 0},
      {315532861, pack_date(1980, 1, 1), pack_time(0, 1, 1)},
      {4354819199, pack_date(2107, 12, 31), pack_time(23, 59, 58)},
      {4354819200, pack_date(2107, 12, 31), pack_time(23, 59, 58)},
      {INT64_MAX / 2, pack_date(2107, 12, 31), pack_time(23, 59, 58)},
  };
  for (const Case& c : cases) {
    uint16_t date = 1, time = 1;
    pack_local_time(c.t, &date, &time);
    EXPECT_EQ(c.date, date) << c.t;
    EXPECT_EQ(c.time, time) << c.t;
  }
  // A zone east of UTC moves the last moment of 1979 (UTC) into 1980.
  setenv("TZ", "XST-2", 1);
  uint16_t date = 0, time = 0;
  pack_local_time(315532799, &date, &time);
  EXPECT_EQ(pack_date(1980, 1, 1), date);
  EXPECT_EQ(pack_time(1, 59, 59), time);
}

}  // namespace
}  // namespace jex
