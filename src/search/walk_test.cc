#include "search/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/file_entry.h"
#include "console/console.h"
#include "platform/descriptor_budget.h"
#include "platform/drive_table.h"
#include "platform/faulty_dir_calls.h"
#include "platform/mounts.h"
#include "platform/out_stream.h"
#include "text/text_search.h"

namespace jex {
namespace {

// Removes the tree |name| below the directory |parent_fd| through
// descriptors, so that trees deeper than any path limit go as well.
void remove_tree_at(int parent_fd, const char* name) {
  int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) {
    fchmod(fd, 0700);
    DIR* dir = fdopendir(fd);
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) {
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..")) {
        names.push_back(d->d_name);
      }
    }
    for (const std::string& n : names) remove_tree_at(dirfd(dir), n.c_str());
    closedir(dir);
    unlinkat(parent_fd, name, AT_REMOVEDIR);
  } else {
    unlinkat(parent_fd, name, 0);
  }
}

// A ZIP archive with one stored member |member| of |size| bytes: only the
// central directory and the end record, which is all a listing reads.
std::string tiny_zip(const std::string& member, uint32_t size) {
  auto put16 = [](std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
  };
  auto put32 = [&](std::string& s, uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
  };
  std::string z;
  put32(z, 0x02014B50);
  put16(z, 20);                         // made by
  put16(z, 20);                         // needed
  put16(z, 0);                          // flags
  put16(z, 0);                          // stored
  put16(z, 0x6000);                     // 12:00:00
  put16(z, (15 << 9) | (6 << 5) | 15);  // 1995-06-15
  put32(z, 0);                          // crc
  put32(z, size);
  put32(z, size);
  put16(z, static_cast<uint32_t>(member.size()));
  put16(z, 0);  // extra
  put16(z, 0);  // comment
  put16(z, 0);  // disk
  put16(z, 0);  // internal attributes
  put32(z, 0);  // external attributes
  put32(z, 0);  // local header offset
  z += member;
  const uint32_t central_size = static_cast<uint32_t>(z.size());
  put32(z, 0x06054B50);
  put16(z, 0);
  put16(z, 0);
  put16(z, 1);
  put16(z, 1);
  put32(z, central_size);
  put32(z, 0);  // central directory offset
  put16(z, 0);
  return z;
}

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/jex_walk_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    mounts_.load();
    ASSERT_TRUE(drives_.add('C', root_, mounts_));
    fresh_settings();
    ctx_.settings = &s_;
    ctx_.drives = &drives_;
    ctx_.mounts = &mounts_;
  }
  void TearDown() override {
    int fd = open("/", O_RDONLY | O_DIRECTORY);
    remove_tree_at(fd, root_.c_str());
    close(fd);
  }

  // Settings as a run without options has them, listing "$P$F" lines.
  void fresh_settings() {
    s_ = SearchSettings{};
    s_.list_out = &out_;
    s_.format_state = 2;
    s_.out_format = "$P$F";
  }

  void make_dir(const std::string& rel) {
    ASSERT_EQ(mkdir((root_ + "/" + rel).c_str(), 0755), 0) << rel;
  }
  void make_file(const std::string& rel, const std::string& data = "x") {
    int fd = open((root_ + "/" + rel).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(write(fd, data.data(), data.size()),
              static_cast<ssize_t>(data.size()));
    close(fd);
  }
  // A chain of |levels| directories "d", each beside the files "a" and "z".
  void make_chain(int levels) {
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
      for (const char* f : {"a", "z"}) {
        int file = openat(fd, f, O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        close(file);
      }
      ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << i;
      int child = openat(fd, "d", O_RDONLY | O_DIRECTORY);
      close(fd);
      ASSERT_GE(child, 0) << i;
      fd = child;
    }
    close(fd);
  }
  // The lines written by a walk from |search_path|.
  std::vector<std::string> walk(const std::string& search_path) {
    sink_.clear();
    do_dir(ctx_, search_path);
    out_.flush();
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = sink_.find('\n', at)) != std::string::npos;
         at = nl + 1) {
      lines.push_back(sink_.substr(at, nl - at));
    }
    EXPECT_EQ(at, sink_.size()) << "unterminated line";
    return lines;
  }

  std::string root_;
  MountTable mounts_;
  DriveTable drives_;
  std::string sink_;
  OutStream out_{&sink_};
  SearchSettings s_;
  SearchContext ctx_;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// True when every line that lies below a directory line ("...\") follows
// that line, with its whole subtree in one unbroken run after it.
bool is_pre_order(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& dir = lines[i];
    if (dir.empty() || dir.back() != '\\') continue;
    size_t below = 0;
    for (size_t j = 0; j < lines.size(); ++j) {
      if (j != i && lines[j].compare(0, dir.size(), dir) == 0) {
        if (j < i) return false;
        ++below;
      }
    }
    for (size_t j = i + 1; j <= i + below; ++j) {
      if (j >= lines.size() || lines[j].compare(0, dir.size(), dir) != 0) {
        return false;
      }
    }
  }
  return true;
}

class WalkTreeTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    make_file("top.txt");
    make_file(".profile");
    make_dir("A");
    make_file("A/a1.txt");
    make_file("A/a2.txt");
    make_dir("A/B");
    make_file("A/B/b1.txt");
    make_dir("C");
    make_file("C/c1.txt");
    make_dir(".cache");
    make_file(".cache/inside.txt");
  }
};

TEST_F(WalkTreeTest, EveryEntryOnceWithSubdirectoriesInPreOrder) {
  s_.include_dirs = 1;
  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(sorted(lines),
            (std::vector<std::string>{
                "C:\\A\\", "C:\\A\\B\\", "C:\\A\\B\\b1.txt", "C:\\A\\a1.txt",
                "C:\\A\\a2.txt", "C:\\C\\", "C:\\C\\c1.txt", "C:\\top.txt"}));
  EXPECT_TRUE(is_pre_order(lines)) << sink_;
  // The dot directory is neither walked nor counted, the start directory
  // is not counted; dot names are dropped before they are counted.
  EXPECT_EQ(s_.dirs_processed, 3);
  EXPECT_EQ(s_.files_processed, 8);
  EXPECT_EQ(s_.files_listed, 8);
}

TEST_F(WalkTreeTest, WithoutIncludeDirsOnlyFilesAreListed) {
  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(sorted(lines),
            (std::vector<std::string>{"C:\\A\\B\\b1.txt", "C:\\A\\a1.txt",
                                      "C:\\A\\a2.txt", "C:\\C\\c1.txt",
                                      "C:\\top.txt"}));
  EXPECT_EQ(s_.dirs_processed, 3);
}

TEST_F(WalkTreeTest, DirsOnlyWritesBareDirectoryLines) {
  s_.dirs_only = 1;
  s_.do_pattern = 1;  // patterns do not decide the bare lines
  s_.pattern_count = 1;
  s_.pattern_list[0] = "NOTHING";
  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(sorted(lines),
            (std::vector<std::string>{"C:\\A\\ ", "C:\\A\\B\\ ", "C:\\C\\ "}));
  EXPECT_EQ(s_.files_processed, 0);  // no file reaches the processing
  EXPECT_EQ(s_.dirs_processed, 3);
}

TEST_F(WalkTreeTest, DirsOnlyWithIncludeDirsListsEachDirectoryFirst) {
  s_.dirs_only = 1;
  s_.include_dirs = 1;
  std::vector<std::string> lines = walk("C:");
  ASSERT_EQ(lines.size(), 6u) << sink_;
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i + 1], lines[i] + " ") << sink_;
  }
  EXPECT_EQ(s_.files_processed, 3);
}

TEST_F(WalkTreeTest, StartsBelowTheRootAndSkipsMissingDirectories) {
  std::vector<std::string> lines = walk("C:\\A");
  EXPECT_EQ(sorted(lines),
            (std::vector<std::string>{"C:\\A\\B\\b1.txt", "C:\\A\\a1.txt",
                                      "C:\\A\\a2.txt"}));
  EXPECT_EQ(s_.dirs_processed, 1);
  EXPECT_EQ(s_.start_missing, 0);
  const struct {
    const char* start;
    const char* console;
  } missing[] = {
      {"C:\\NOPE", "Start directory C:\\NOPE does not exist.\r\n"},
      {"C:\\top.txt", "Start directory C:\\top.txt does not exist.\r\n"},
      {"Q:", "Start directory Q: does not exist.\r\n"},  // no such drive
  };
  for (const auto& m : missing) {
    s_.start_missing = 0;
    std::string console;
    console_capture(&console);
    EXPECT_TRUE(walk(m.start).empty()) << m.start;
    console_capture(nullptr);
    EXPECT_EQ(m.console, console) << m.start;
    EXPECT_EQ(s_.start_missing, 1) << m.start;
  }
  EXPECT_EQ(s_.dirs_processed, 1);
}

TEST_F(WalkTreeTest, DebugTraceLines) {
  s_.debug = 1;
  std::string console;
  console_capture(&console);
  walk("C:\\A\\B");
  walk("C:\\NOPE");
  console_capture(nullptr);
  // B holds b1.txt alone ("." and ".." are no entries): one, then the end.
  const std::string first = "In do_dir Search-path=C:\\A\\B\r\n";
  ASSERT_EQ(console.compare(0, first.size(), first), 0) << console;
  size_t at = first.size();
  EXPECT_EQ(console.compare(at, 20, "rc from findfirst=0\n"), 0) << console;
  at += 20;
  EXPECT_EQ(console.compare(at, 17, "rc from findnext="), 0) << console;
  EXPECT_NE(console[at + 17], '0') << console;
  const std::string missing = "In do_dir Search-path=C:\\NOPE\r\n";
  at = console.find(missing);
  ASSERT_NE(at, std::string::npos) << console;
  at += missing.size();
  EXPECT_EQ(console.compare(at, 18, "rc from findfirst="), 0) << console;
  EXPECT_NE(console[at + 18], '0') << console;
}

// Hidden names take part only when the attribute filter names H; then
// dot directories are walked as well and every entry faces the filter.
TEST_F(WalkTreeTest, HiddenEntriesOnlyWhenTheFilterNamesThem) {
  const struct {
    uint32_t mask;
    int include_dirs;
    std::vector<std::string> lines;
    int64_t processed, dirs;
  } cases[] = {
      {0,
       0,
       {"C:\\A\\B\\b1.txt", "C:\\A\\a1.txt", "C:\\A\\a2.txt", "C:\\C\\c1.txt",
        "C:\\top.txt"},
       5,
       3},
      {kAttrHidden, 0, {"C:\\.profile"}, 7, 4},
      {kAttrHidden, 1, {"C:\\.cache\\", "C:\\.profile"}, 11, 4},
      {kAttrHidden | kAttrArchive,
       0,
       {"C:\\.cache\\inside.txt", "C:\\.profile", "C:\\A\\B\\b1.txt",
        "C:\\A\\a1.txt", "C:\\A\\a2.txt", "C:\\C\\c1.txt", "C:\\top.txt"},
       7,
       4},
  };
  for (const auto& c : cases) {
    fresh_settings();
    s_.attr_mask = c.mask;
    s_.include_dirs = c.include_dirs;
    EXPECT_EQ(sorted(walk("C:")), c.lines) << c.mask << " " << c.include_dirs;
    EXPECT_EQ(s_.files_processed, c.processed) << c.mask;
    EXPECT_EQ(s_.dirs_processed, c.dirs) << c.mask;
  }
}

// Archive members follow the same rule; they carry no attribute bits, so a
// hidden member is counted when H is named but never passes /ZH.
TEST_F(WalkTest, HiddenArchiveMembersAreCountedOnlyWhenHIsNamed) {
  make_file("data.zip", tiny_zip(".secret", 5));
  s_.compressed_search = 1;
  EXPECT_EQ(walk("C:"), (std::vector<std::string>{"C:\\data.zip"}));
  EXPECT_EQ(s_.files_processed, 1);
  s_.files_processed = 0;
  s_.attr_mask = kAttrHidden;
  EXPECT_TRUE(walk("C:").empty());
  EXPECT_EQ(s_.files_processed, 2);
}

TEST_F(WalkTreeTest, StopsWhenOutputHasFailed) {
  s_.output_failed = 1;
  EXPECT_TRUE(walk("C:").empty());
  EXPECT_EQ(s_.files_processed, 0);
  EXPECT_EQ(s_.dirs_processed, 0);
}

// Facts are fetched only when something uses them; a layout without size,
// date, time or attributes must give the same lines as one that forces
// them to be fetched (a read-only filter that every entry passes is not
// possible, so compare with the default layout's name column instead).
TEST_F(WalkTreeTest, LayoutWithoutFactsListsTheSameEntries) {
  std::vector<std::string> names = walk("C:");
  s_.format_state = 0;
  std::vector<std::string> full = walk("C:");
  ASSERT_EQ(names.size(), full.size());
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_GT(full[i].size(), 32u);
    EXPECT_EQ(full[i].substr(32), names[i]);
  }
}

TEST_F(WalkTest, LinkToADirectoryIsNotWalked) {
  make_dir("real");
  make_file("real/inside.txt");
  ASSERT_EQ(symlink("real", (root_ + "/link").c_str()), 0);
  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(sorted(lines),
            (std::vector<std::string>{"C:\\link", "C:\\real\\inside.txt"}));
  EXPECT_EQ(s_.dirs_processed, 1);
}

// A tree with every kind of link, all inside the test's directory:
//   file.txt (5 bytes), real/ (inside.txt, 3 bytes)
//   to_dir -> real, again -> real     two links to one directory
//   to_file -> file.txt, dangling -> missing, self -> self
//   real/here -> .                    a loop to the directory itself
//   real/sub/up -> ../..              a loop to an ancestor (the start)
class WalkFollowTest : public WalkTest {
 protected:
  void SetUp() override {
    WalkTest::SetUp();
    make_file("file.txt", "12345");
    make_dir("real");
    make_file("real/inside.txt", "abc");
    make_dir("real/sub");
    link("real", "to_dir");
    link("real", "again");
    link("file.txt", "to_file");
    link("missing", "dangling");
    link("self", "self");
    link(".", "real/here");
    link("../..", "real/sub/up");
    s_.out_format = "$P$F $S$A";
  }
  void link(const char* target, const std::string& rel) {
    ASSERT_EQ(symlink(target, (root_ + "/" + rel).c_str()), 0) << rel;
  }
};

TEST_F(WalkFollowTest, LinksAreTheirTargetsAndLoopsAreNotWalkedAgain) {
  struct Row {
    const char* line;
    bool plain;     // listed without --follow
    bool followed;  // listed with it
  } rows[] = {
      {"C:\\file.txt        5---A", true, true},
      {"C:\\real\\inside.txt        3---A", true, true},
      // Through a link to a directory, and through two of them.
      {"C:\\to_dir\\inside.txt        3---A", false, true},
      {"C:\\again\\inside.txt        3---A", false, true},
      {"C:\\to_dir\\sub\\        0----", false, true},
      // Without --follow a link is an entry with its own facts.
      {"C:\\to_dir        4----", true, false},
      {"C:\\to_dir\\        0----", false, true},
      // A link to a file has the file's size and bits.
      {"C:\\to_file        8----", true, false},
      {"C:\\to_file        5---A", false, true},
      // Links that lead nowhere stay themselves.
      {"C:\\dangling        7----", true, true},
      {"C:\\self        4----", true, true},
      // A loop is listed once, as the directory it is, not walked.
      {"C:\\real\\here        1----", true, false},
      {"C:\\real\\here\\        0----", false, true},
      {"C:\\real\\here\\inside.txt        3---A", false, false},
      {"C:\\real\\sub\\up\\        0----", false, true},
      {"C:\\real\\sub\\up\\file.txt        5---A", false, false},
      {"C:\\to_dir\\sub\\up\\        0----", false, true},
  };
  for (const bool follow : {false, true}) {
    fresh_settings();
    s_.out_format = "$P$F $S$A";
    s_.include_dirs = 1;
    s_.follow_links = follow;
    std::string console;
    console_capture(&console);
    const std::vector<std::string> lines = walk("C:");
    console_capture(nullptr);
    for (const Row& row : rows) {
      const bool listed =
          std::find(lines.begin(), lines.end(), row.line) != lines.end();
      EXPECT_EQ(listed, follow ? row.followed : row.plain)
          << row.line << (follow ? " with" : " without") << " --follow\n"
          << sink_;
    }
    // Each loop is said where it is met, once for each way that reaches
    // it.
    std::vector<std::string> said;
    for (size_t at = 0, end;
         (end = console.find("\r\n", at)) != std::string::npos; at = end + 2) {
      said.push_back(console.substr(at, end - at));
    }
    const std::vector<std::string> loops = {
        "Loop: C:\\again\\here leads back to C:\\again: it is not walked "
        "again.",
        "Loop: C:\\again\\sub\\up leads back to C:\\: it is not walked again.",
        "Loop: C:\\real\\here leads back to C:\\real: it is not walked again.",
        "Loop: C:\\real\\sub\\up leads back to C:\\: it is not walked again.",
        "Loop: C:\\to_dir\\here leads back to C:\\to_dir: it is not walked "
        "again.",
        "Loop: C:\\to_dir\\sub\\up leads back to C:\\: it is not walked "
        "again.",
    };
    EXPECT_EQ(sorted(said), follow ? loops : std::vector<std::string>{})
        << console;
    // Each directory is walked once per way in, and never more.
    EXPECT_EQ(s_.dirs_processed, follow ? 3 * 4 : 2);
    EXPECT_EQ(s_.dirs_unreadable, 0);
  }
}

// Under --follow only a link that leads nowhere is still a link; a linked
// archive is an archive.
TEST_F(WalkFollowTest, TypeLinkAndArchivesBehindALink) {
  make_file("pack.zip", tiny_zip("member.txt", 4));
  link("pack.zip", "linked.zip");
  struct Row {
    bool follow;
    uint32_t type_mask;
    std::vector<std::string> expected;
  } rows[] = {
      {false,
       kTypeLink,
       {"C:\\again", "C:\\dangling", "C:\\linked.zip", "C:\\real\\here",
        "C:\\real\\sub\\up", "C:\\self", "C:\\to_dir", "C:\\to_file"}},
      {true, kTypeLink, {"C:\\dangling", "C:\\self"}},
      {false,
       kTypeFile,
       {"C:\\file.txt", "C:\\pack.zip", "C:\\pack.zip\\\\member.txt",
        "C:\\real\\inside.txt"}},
      {true,
       kTypeFile,
       {"C:\\again\\inside.txt", "C:\\file.txt", "C:\\linked.zip",
        "C:\\linked.zip\\\\member.txt", "C:\\pack.zip",
        "C:\\pack.zip\\\\member.txt", "C:\\real\\inside.txt",
        "C:\\to_dir\\inside.txt", "C:\\to_file"}},
  };
  for (const Row& row : rows) {
    fresh_settings();
    s_.follow_links = row.follow;
    s_.type_mask = row.type_mask;
    s_.compressed_search = row.type_mask == kTypeFile;
    std::string console;
    console_capture(&console);
    EXPECT_EQ(sorted(walk("C:")), row.expected)
        << row.follow << " " << row.type_mask;
    console_capture(nullptr);
    EXPECT_EQ(s_.archive_failed, 0) << console;
  }
}

// A chain of directories each entered through a link, far deeper than the
// descriptors allowed: a parked parent cannot be taken back through "..",
// which is the target's parent, and is opened again by its path.
TEST_F(WalkTest, LinkedChainUnderABudget) {
  const int kLevels = 60;
  make_dir(".store");
  for (int i = 0; i < kLevels; ++i) {
    const std::string dir = ".store/r" + std::to_string(i);
    make_dir(dir);
    make_file(dir + "/a");
    const std::string next = "../r" + std::to_string(i + 1);
    ASSERT_EQ(symlink(next.c_str(), (root_ + "/" + dir + "/next").c_str()), 0);
  }
  ASSERT_EQ(symlink(".store/r0", (root_ + "/start").c_str()), 0);
  s_.follow_links = 1;
  FaultyDirCalls calls;
  calls.limit_descriptors(6);
  DescriptorBudget budget(6);
  ctx_.dir_calls = &calls;
  ctx_.budget = &budget;
  const std::vector<std::string> lines = walk("C:");
  ctx_.dir_calls = nullptr;
  ctx_.budget = nullptr;
  std::vector<std::string> expected;
  std::string dir = "C:\\start";
  for (int i = 0; i < kLevels; ++i, dir += "\\next") {
    expected.push_back(dir + "\\a");
  }
  expected.push_back(dir);  // the last link leads nowhere
  EXPECT_EQ(sorted(lines), sorted(expected));
  EXPECT_EQ(s_.dirs_unreadable, 0);
  EXPECT_LE(calls.most_open(), 6);
  EXPECT_EQ(calls.open_now(), 0);
  EXPECT_EQ(budget.left(), 6);
}

// A walk on a network drive hands the text search the io-threads while
// the run's thread count is automatic; a count the run was given, and the
// one thread of the trace, stay.
TEST_F(WalkTreeTest, NetworkDriveGivesTheTextSearchTheIoThreads) {
  const struct {
    int32_t threads;  // the run's setting: 0 automatic
    bool network, debug;
    int expected;  // the text search's threads after the walk started
  } cases[] = {
      {0, true, false, 24}, {0, false, false, 0}, {3, true, false, 3},
      {3, false, false, 3}, {0, true, true, 1},
  };
  const std::vector<std::string> plain = walk("C:");
  for (const auto& c : cases) {
    FaultyDirCalls calls;
    if (c.network) calls.claim_network();
    std::string echo;
    OutStream echo_stream(&echo);
    TextSearchState text;
    text.std_out = &echo_stream;
    text.threads = c.debug ? 1 : c.threads;  // as the run sets it
    s_.threads = c.threads;
    s_.io_threads = 24;
    s_.debug = c.debug;
    ctx_.dir_calls = &calls;
    ctx_.text = &text;
    if (c.debug) console_capture(&echo);  // the trace's lines
    const std::vector<std::string> lines = walk("C:");
    if (c.debug) console_capture(nullptr);
    ctx_.text = nullptr;
    ctx_.dir_calls = nullptr;
    EXPECT_EQ(c.expected, text.threads)
        << c.threads << " " << c.network << " " << c.debug;
    EXPECT_EQ(plain, lines);
  }
}

// The facts fetched by many helpers on a network drive are those of the
// plain walk, line for line.
TEST_F(WalkTest, NetworkDriveListsTheSameFactsWithMoreHelpers) {
  make_dir("many");
  for (int i = 0; i < 300; ++i) {
    make_file("many/f" + std::to_string(i), std::string(i, 'x'));
  }
  s_.out_format = "$P$F $S";
  const std::vector<std::string> plain = walk("C:");
  ASSERT_EQ(300u, plain.size());
  FaultyDirCalls calls;
  calls.claim_network();
  s_.io_threads = 16;
  ctx_.dir_calls = &calls;
  const std::vector<std::string> network = walk("C:");
  ctx_.dir_calls = nullptr;
  EXPECT_EQ(plain, network);
  EXPECT_EQ(calls.open_now(), 0);
}

// On a network drive the next directories are read ahead: the listing of
// a random tree (hidden and excluded directories among them, several
// reads to a large directory) is the plain walk's, with facts and
// without, and with a budget of few descriptors.
TEST_F(WalkTest, NetworkDriveReadAheadListsAsThePlainWalk) {
  std::mt19937 rng(4);
  std::vector<std::string> dirs = {""};
  for (int i = 0; i < 80; ++i) {
    const std::string parent = dirs[rng() % dirs.size()];
    const char* kind[] = {"d", ".h", "skip"};
    std::string name = kind[rng() % 3] + std::to_string(i);
    dirs.push_back(parent + (parent.empty() ? "" : "/") + name);
    make_dir(dirs.back());
  }
  for (int i = 0; i < 400; ++i) {
    const std::string& dir = dirs[rng() % dirs.size()];
    make_file((dir.empty() ? "" : dir + "/") + "f" + std::to_string(i) +
              std::string(rng() % 60, 'x') + ".txt");
  }
  s_.exclude_dirs.push_back("SKIP*");
  s_.include_dirs = 1;
  for (const char* format : {"$P$F", "$P$F $S"}) {
    for (int64_t units : {0, 12}) {
      s_.out_format = format;
      std::unique_ptr<DescriptorBudget> budget;
      if (units > 0) budget = std::make_unique<DescriptorBudget>(units);
      ctx_.budget = budget.get();
      const std::vector<std::string> plain = walk("C:");
      FaultyDirCalls calls;
      calls.claim_network();
      ctx_.dir_calls = &calls;
      s_.io_threads = 8;
      const std::vector<std::string> ahead = walk("C:");
      ctx_.dir_calls = nullptr;
      ctx_.budget = nullptr;
      EXPECT_EQ(plain, ahead) << format << " " << units;
      EXPECT_EQ(0, calls.open_now());
      if (budget != nullptr) {
        EXPECT_EQ(units, budget->left());
      }
    }
  }
}

TEST_F(WalkTest, UnreadableDirectoryIsSkipped) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  make_dir("locked");
  make_file("locked/secret.txt");
  make_file("open.txt");
  ASSERT_EQ(chmod((root_ + "/locked").c_str(), 0), 0);
  std::string console;
  console_capture(&console);
  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\open.txt"}));
  EXPECT_EQ(console, "");  // counted, not said one by one
  EXPECT_EQ(s_.dirs_unreadable, 1);
  EXPECT_EQ(s_.start_missing, 0);
  // Started there, it is a mistake of the item: said, with status 2.
  walk("C:\\locked");
  console_capture(nullptr);
  EXPECT_EQ(console,
            "Start directory C:\\locked cannot be opened: Permission "
            "denied.\r\n");
  EXPECT_EQ(s_.start_missing, 1);
}

TEST_F(WalkTest, DeepTreeWalksToTheBottom) {
  // 300 levels give display and native paths far beyond 4096 bytes.
  const std::string name = "a_rather_long_directory_name";
  const int kLevels = 300;
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string expected = "C:";
  for (int i = 0; i < kLevels; ++i) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << i;
    int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(child, 0) << i;
    fd = child;
    expected += "\\" + name;
  }
  int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  expected += "\\bottom.txt";
  ASSERT_GT(expected.size(), 8000u);

  std::vector<std::string> lines = walk("C:");
  EXPECT_EQ(lines, (std::vector<std::string>{expected}));
  EXPECT_EQ(s_.dirs_processed, kLevels);
}

// A chain of directories far deeper than the open-file limit, with files
// beside each subdirectory (some listed after it), is walked to the bottom
// under a low limit with the very lines, in the very order, of a walk
// without one: no entry lost, none repeated.
TEST_F(WalkTest, DeepTreeUnderALowDescriptorLimit) {
  const int kLevels = 2000;
  make_chain(kLevels);
  s_.include_dirs = 1;
  const std::vector<std::string> unlimited = walk("C:");
  ASSERT_EQ(unlimited.size(), 3u * kLevels);
  const int64_t dirs = s_.dirs_processed;
  ASSERT_EQ(dirs, kLevels);

  // In a child process: 64 descriptors at most, and in the second run
  // nearly all of them taken, so that opening fails with EMFILE.
  for (bool starve : {false, true}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct rlimit limit = {64, 64};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
      if (starve) {
        while (dup(0) >= 0) {
        }
        for (int i = 0; i < 5; ++i) close(63 - i);
      }
      s_.dirs_processed = 0;
      std::vector<std::string> limited = walk("C:");
      if (limited != unlimited) _exit(3);
      if (s_.dirs_processed != dirs) _exit(4);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "starve " << starve;
  }
}

TEST_F(WalkTest, DirectoryEntryCarriesItsFacts) {
  // The facts are read by name, so they must be in before the name of a
  // directory entry is emptied.
  make_dir("DOCS");
  struct tm when = {};
  when.tm_year = 95;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  const timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/DOCS").c_str(), times, 0), 0);
  s_.include_dirs = 1;
  s_.out_format = "$P$F $D";
  EXPECT_EQ(walk("C:"), (std::vector<std::string>{"C:\\DOCS\\ 06/15/95"}));
}

TEST_F(WalkTest, ArchiveMembersAreListedWhateverTheArchiveItself) {
  const std::string zip = tiny_zip("inner.txt", 5);
  make_file("data.zip", zip);      // either case counts
  make_file("DATA.ZIP.BAK", zip);  // named like no archive
  make_dir("fake.zip");            // a directory cannot be read as one
  s_.compressed_search = 1;
  s_.do_pattern = 1;
  s_.pattern_count = 1;
  s_.pattern_list[0] = "INNER.*";  // the archive's own name fails
  EXPECT_EQ(walk("C:"),
            (std::vector<std::string>{"C:\\data.zip\\\\inner.txt"}));

  s_.compressed_search = 0;
  EXPECT_TRUE(walk("C:").empty());
}

// The find-like bounds on the tree top.txt, A/ (a1.txt, a2.txt, B/
// (b1.txt)), C/ (c1.txt), with a link and an archive beside them: depth,
// pruned directories and kinds of entry, each with and without /+D and
// /DO, and archive members one below their archive.
TEST_F(WalkTreeTest, DepthPruningAndTypesDecideWhatIsListedAndWalked) {
  make_file("A/B/deep.zip", tiny_zip("member.txt", 5));
  ASSERT_EQ(symlink("top.txt", (root_ + "/A/link").c_str()), 0);
  struct Row {
    const char* label;
    int32_t min_depth, max_depth;
    std::vector<std::string> exclude_dirs;
    uint32_t type_mask;
    int32_t include_dirs, dirs_only, compressed;
    std::vector<std::string> expected;
    int64_t dirs_walked;
  };
  const std::string zip = "C:\\A\\B\\deep.zip";
  const Row rows[] = {
      {"max 1", 0, 1, {}, 0, 1, 0, 0, {"C:\\A\\", "C:\\C\\", "C:\\top.txt"}, 2},
      {"max 2 without dirs",
       0,
       2,
       {},
       0,
       0,
       0,
       0,
       {"C:\\A\\a1.txt", "C:\\A\\a2.txt", "C:\\A\\link", "C:\\C\\c1.txt",
        "C:\\top.txt"},
       3},
      {"min 3", 3, -1, {}, 0, 1, 0, 0, {"C:\\A\\B\\b1.txt", zip}, 3},
      {"min above max", 3, 2, {}, 0, 1, 0, 0, {}, 3},
      {"max 0", 0, 0, {}, 0, 1, 0, 0, {}, 2},
      {"members one below", 4, 4, {}, 0, 0, 0, 1, {zip + "\\\\member.txt"}, 3},
      {"members too deep",
       0,
       3,
       {},
       0,
       0,
       0,
       1,
       {"C:\\A\\B\\b1.txt", zip, "C:\\A\\a1.txt", "C:\\A\\a2.txt",
        "C:\\A\\link", "C:\\C\\c1.txt", "C:\\top.txt"},
       3},
      {"/DO within max", 0, 1, {}, 0, 0, 1, 0, {"C:\\A\\ ", "C:\\C\\ "}, 2},
      {"pruned by mask",
       0,
       -1,
       {"a", "X*"},
       0,
       1,
       0,
       0,
       {"C:\\C\\", "C:\\C\\c1.txt", "C:\\top.txt"},
       1},
      {"pruned with wildcards", 0, -1, {"?"}, 0, 0, 0, 0, {"C:\\top.txt"}, 0},
      {"a file named like the mask stays",
       0,
       -1,
       {"TOP.TXT"},
       kTypeFile,
       0,
       0,
       0,
       {"C:\\A\\B\\b1.txt", zip, "C:\\A\\a1.txt", "C:\\A\\a2.txt",
        "C:\\C\\c1.txt", "C:\\top.txt"},
       3},
      {"type d lists directories without /+D",
       0,
       -1,
       {},
       kTypeDirectory,
       0,
       0,
       0,
       {"C:\\A\\", "C:\\A\\B\\", "C:\\C\\"},
       3},
      {"type l", 0, -1, {}, kTypeLink, 1, 0, 0, {"C:\\A\\link"}, 3},
      {"type f under /+D",
       0,
       2,
       {},
       kTypeFile,
       1,
       0,
       0,
       {"C:\\A\\a1.txt", "C:\\A\\a2.txt", "C:\\C\\c1.txt", "C:\\top.txt"},
       3},
      {"type f under /DO lists nothing", 0, -1, {}, kTypeFile, 0, 1, 0, {}, 3},
      {"type d with members",
       0,
       -1,
       {},
       kTypeDirectory,
       0,
       0,
       1,
       {"C:\\A\\", "C:\\A\\B\\", "C:\\C\\"},
       3},
      {"type f with members",
       4,
       -1,
       {},
       kTypeFile,
       0,
       0,
       1,
       {zip + "\\\\member.txt"},
       3},
  };
  for (const Row& row : rows) {
    fresh_settings();
    s_.min_depth = row.min_depth;
    s_.max_depth = row.max_depth;
    s_.exclude_dirs = row.exclude_dirs;
    s_.type_mask = row.type_mask;
    s_.include_dirs = row.include_dirs;
    s_.dirs_only = row.dirs_only;
    s_.compressed_search = row.compressed;
    EXPECT_EQ(sorted(walk("C:")), sorted(row.expected)) << row.label;
    EXPECT_EQ(s_.dirs_processed, row.dirs_walked) << row.label;
  }
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// The walk over directory calls that fail as each row says. The tree:
// top.txt, A/ (a1.txt, B/ (b1.txt)), C/ (c1.txt).
class WalkFaultTest : public WalkTreeTest {
 protected:
  void SetUp() override {
    WalkTreeTest::SetUp();
    ctx_.dir_calls = &calls_;
    s_.include_dirs = 1;
  }
  FaultyDirCalls calls_;
};

TEST_F(WalkFaultTest, EachFaultCostsOnlyWhatItHits) {
  using Call = FaultyDirCalls::Call;
  const std::vector<std::string> all = {
      "C:\\A\\",       "C:\\A\\B\\", "C:\\A\\B\\b1.txt", "C:\\A\\a1.txt",
      "C:\\A\\a2.txt", "C:\\C\\",    "C:\\C\\c1.txt",    "C:\\top.txt"};
  const std::vector<std::string> a_tree = {"C:\\A\\B\\", "C:\\A\\B\\b1.txt",
                                           "C:\\A\\a1.txt", "C:\\A\\a2.txt"};
  struct Row {
    const char* what;
    FaultyDirCalls::Fault fault;
    std::vector<std::string> gone;  // lines the fault costs
    int64_t unreadable;             // directories counted as unreadable
    // The console with --show-errors (without it, a directory below the
    // start has no line of its own).
    std::string console;
  } rows[] = {
      {"a subdirectory that cannot be opened yields nothing",
       {Call::open_directory, "A", 0, -1, EACCES},
       a_tree,
       1,
       "Directory C:\\A could not be read: Permission denied\r\n"},
      {"the start directory cannot be opened",
       {Call::open_directory, "", 0, -1, EACCES},
       all,
       0,
       "Start directory C: cannot be opened: Permission denied.\r\n"},
      {"the start directory cannot be read",
       {Call::read_listing, "", 0, 1, EIO},
       all,
       0,
       "Start directory C: cannot be read: Input/output error.\r\n"},
      {"a listing that fails yields nothing of that directory",
       {Call::read_listing, "", 1, 1, EIO},  // the second read: A's
       a_tree,
       1,
       "Directory C:\\A could not be read: Input/output error\r\n"},
      {"another file system is no failure",
       {Call::open_directory, "A", 0, -1, EXDEV},
       a_tree,
       0,
       ""},
      {"an entry that vanishes before its facts is still listed",
       {Call::stat_at, "a1.txt", 0, -1, ENOENT},
       {},
       0,
       ""},
      {"descriptor copies failing do not touch the walk",
       {Call::copy, "", 0, -1, EMFILE},
       {},
       0,
       ""},
  };
  for (const Row& row : rows) {
    for (const int show : {0, 1}) {
      FaultyDirCalls calls;
      calls.add(row.fault);
      ctx_.dir_calls = &calls;
      s_.out_format = "$P$F";
      s_.show_errors = show;
      s_.dirs_unreadable = 0;
      s_.start_missing = 0;
      std::string console;
      console_capture(&console);
      std::vector<std::string> lines = sorted(walk("C:"));
      console_capture(nullptr);
      std::vector<std::string> expected;
      std::set_difference(all.begin(), all.end(), row.gone.begin(),
                          row.gone.end(), std::back_inserter(expected));
      EXPECT_EQ(lines, expected) << row.what;
      EXPECT_EQ(calls.open_now(), 0) << row.what << ": descriptors left open";
      EXPECT_EQ(s_.dirs_unreadable, row.unreadable) << row.what;
      const bool start = row.console.compare(0, 6, "Start ") == 0;
      EXPECT_EQ(s_.start_missing, start ? 1 : 0) << row.what;
      EXPECT_EQ(console, show || start ? row.console : "") << row.what;
    }
  }
}

// With --native the line names the directory as the file system does.
TEST_F(WalkFaultTest, UnreadableDirectoryNamedNatively) {
  calls_.add({FaultyDirCalls::Call::open_directory, "B", 0, -1, EIO});
  s_.show_errors = 1;
  s_.native_paths = 1;
  std::string console;
  console_capture(&console);
  walk("C:");
  console_capture(nullptr);
  EXPECT_EQ(console, "Directory " + root_ +
                         "/A/B could not be read: Input/output "
                         "error\r\n");
  EXPECT_EQ(s_.dirs_unreadable, 1);
}

// An entry whose facts cannot be fetched (it vanished after the listing
// named it) cannot be judged by the filters: it is said and left out, and
// the run ends with status 2; the others are listed as ever.
TEST_F(WalkFaultTest, AnEntryWhoseFactsCannotBeFetchedIsSaidAndLeftOut) {
  calls_.add({FaultyDirCalls::Call::stat_at, "a1.txt", 0, -1, ENOENT});
  s_.out_format = "$S $F";
  std::string console;
  console_capture(&console);
  std::vector<std::string> lines = walk("C:\\A");
  console_capture(nullptr);
  auto has = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](std::string l) {
      l.erase(0, l.find_first_not_of(' '));  // sizes are right-aligned
      return l.compare(0, start.size(), start) == 0;
    });
  };
  EXPECT_FALSE(has("0 a1.txt")) << sink_;
  EXPECT_TRUE(has("1 a2.txt")) << sink_;
  EXPECT_EQ(console,
            "Error reading C:\\A\\a1.txt: No such file or directory\r\n");
  EXPECT_EQ(s_.entry_failed, 1);
}

TEST_F(WalkFaultTest, UnknownEntryTypesGiveTheSameWalk) {
  s_.out_format = "$P$F $S";
  const std::vector<std::string> typed = walk("C:");
  FaultyDirCalls untyped;
  untyped.hide_types();
  ctx_.dir_calls = &untyped;
  EXPECT_EQ(walk("C:"), typed);
  EXPECT_EQ(s_.dirs_processed, 2 * 3);  // A, A\B and C, twice
}

// A chain far deeper than the descriptors allowed: the walk parks upper
// levels, and a parent that cannot be taken back at the first try for want
// of descriptors is retried, never lost.
TEST_F(WalkFaultTest, DeepChainUnderABudgetAndRefusedReopens) {
  const int kLevels = 200;
  make_chain(kLevels);
  ctx_.dir_calls = nullptr;
  const std::vector<std::string> plain = walk("C:");

  for (int refusals : {0, 1, 1000}) {
    FaultyDirCalls calls;
    calls.limit_descriptors(6);
    // Taking back a parked parent through ".." fails for want of
    // descriptors |refusals| times.
    calls.add(
        {FaultyDirCalls::Call::open_directory, "..", 0, refusals, EMFILE});
    DescriptorBudget budget(6);
    ctx_.dir_calls = &calls;
    ctx_.budget = &budget;
    EXPECT_EQ(walk("C:"), plain) << refusals;
    EXPECT_LE(calls.most_open(), 6) << refusals;
    EXPECT_EQ(calls.open_now(), 0) << refusals;
    EXPECT_EQ(budget.left(), 6) << refusals;
  }
  ctx_.budget = nullptr;
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Under /IC an archive that cannot be opened, or read as one, gets one
// console line with its reason and fails the run; the walk goes on. A
// directory named like an archive is no archive.
TEST_F(WalkFaultTest, AnArchiveThatCannotBeReadGetsOneLine) {
  make_file("locked.zip", "PK");
  make_file("junk.zip", "no archive at all");
  make_dir("dir.zip");
  calls_.add({FaultyDirCalls::Call::open_file_at, "locked.zip", 0, -1, EACCES});
  s_.compressed_search = 1;
  std::string console;
  console_capture(&console);
  const std::vector<std::string> lines = walk("C:");
  console_capture(nullptr);
  EXPECT_EQ(1u, count_of(console,
                         "Error reading C:\\locked.zip: "
                         "Permission denied\r\n"))
      << console;
  EXPECT_EQ(1u, count_of(console, "Error reading C:\\junk.zip: Damaged"))
      << console;
  EXPECT_EQ(2u, count_of(console, "Error reading")) << console;
  EXPECT_EQ(1, s_.archive_failed);
  EXPECT_FALSE(lines.empty());
}

}  // namespace
}  // namespace jex
