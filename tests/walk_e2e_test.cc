// The walk seen from outside: a run with helper threads writes exactly what
// the sequential program writes (JEX_THREADS=1), byte for byte, on random
// trees; hidden entries under /Z; and a tree deeper than the open-file
// limit walked to its bottom.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

std::string archive_bytes(const std::string& name) {
  return Fixture::read(std::string(JEX_TESTDATA) + "/archives/" + name);
}

// A random tree: nested and hidden directories, long names, files of
// random sizes and dates (some holding a word the text search finds, some
// with long lines), archives under their own and other names, links, and
// one directory nobody but root may read, and one of hundreds of files.
void build_random_tree(Fixture& fx, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  auto word = [&](size_t most) {
    std::string w;
    const size_t length = 1 + pick(most);
    for (size_t i = 0; i < length; ++i) w += "abcXYZ_-0189.k"[pick(14)];
    return w;
  };
  const char* const endings[] = {".c", ".C", ".txt", ".zip", ".LZH", "", ".h"};
  const char* const archives[] = {"dirs.zip", "comment.zip", "level0.lzh",
                                  "level1.lzh", "level2.lzh"};
  std::vector<std::string> dirs = {""};
  for (int i = 0; i < 30; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    std::string name = "D" + std::to_string(i) + word(6);
    if (pick(5) == 0) name = "." + name;
    if (pick(8) == 0) name += std::string(150, 'L');
    const std::string dir = parent.empty() ? name : parent + "/" + name;
    fx.dir(dir);
    dirs.push_back(dir);
  }
  for (int i = 0; i < 250; ++i) {
    const std::string& parent = dirs[pick(dirs.size())];
    std::string name = word(10) + std::to_string(i);
    if (pick(6) == 0) name = "." + name;
    if (pick(20) == 0) name += std::string(200, 'n');
    name += endings[pick(std::size(endings))];
    const std::string rel = parent.empty() ? name : parent + "/" + name;
    const time_t when = utc_time(
        1985 + static_cast<int>(pick(40)), 1 + static_cast<int>(pick(12)),
        1 + static_cast<int>(pick(28)), static_cast<int>(pick(24)));
    std::string content;
    if (pick(6) == 0) {
      content = archive_bytes(archives[pick(std::size(archives))]);
    } else {
      const size_t lines = pick(8);
      for (size_t l = 0; l < lines; ++l) {
        content += pick(3) == 0 ? "a needle here" : word(12);
        if (pick(10) == 0) content += std::string(3000, 'w');
        content += "\n";
      }
    }
    fx.file(rel, content, when, pick(7) == 0 ? 0444 : 0644);
  }
  // One directory big enough that helper threads fetch its facts.
  for (int i = 0; i < 300; ++i) {
    std::string name = (pick(8) == 0 ? "." : "") + word(20) + "m" +
                       std::to_string(i) + endings[pick(std::size(endings))];
    fx.file("MANY/" + name, word(30),
            utc_time(1990 + static_cast<int>(pick(30)), 6, 15,
                     static_cast<int>(pick(24))),
            pick(5) == 0 ? 0444 : 0644);
  }
  fx.symlink("link.c", "D0");
  fx.dir("LOCKED");
  fx.file("LOCKED/inside.c", "needle");
  chmod(fx.path("LOCKED").c_str(), 0);
}

// Standard error without the lines that tell times, which no two runs share.
std::string without_times(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.find("Execution time") != std::string::npos ||
        line.find("Approximately") != std::string::npos ||
        line.find("per second") != std::string::npos) {
      continue;
    }
    kept += line + "\n";
  }
  return kept;
}

TEST(WalkE2E, ThreadedRunWritesWhatTheSequentialRunWrites) {
  const Args rows[] = {
      {"C:\\"},
      {"C:\\*.C"},
      {"/+D", "C:\\"},
      {"/DO", "C:\\"},
      {"/DO", "/+D", "/ZH", "C:\\"},
      {"/IC", "C:\\"},
      {"/IC", "/ZHA", "/+D", "/TOTALS", "C:\\"},
      {"/ZH", "C:\\*.*"},
      {"/TOTALS", "/SG100", "C:\\"},
      {"/G01-01-00", "C:\\[*.C,*.TXT]"},
      {"/OF$P$F", "/ZHA", "C:\\"},
      {"/OF$S $D $P$F", "/IC", "C:\\*.*"},
      {"/TEXT=needle", "/LINE#", "/IC", "C:\\"},
      {"/FILElist.out", "/TOTALS", "/IC", "C:\\"},
      {"--max-depth=2", "--min-depth=2", "/IC", "/+D", "/TOTALS", "C:\\"},
      {"--exclude-dir=D1*", "--type=d", "--type=l", "/ZH", "/IC", "C:\\"},
      {"--brief", "--min-depth=3", "--type=f", "/TEXT=needle", "/IC", "C:\\"},
  };
  for (unsigned seed : {1u, 2u, 3u}) {
    Fixture fx;
    build_random_tree(fx, seed);
    for (const Args& args : rows) {
      RunOptions one, many;
      one.cwd = many.cwd = fx.root();
      one.env = {"JEX_THREADS=1"};
      many.env = {"JEX_THREADS=4"};
      // Files named like archives that are none fail the run under /IC:
      // with the same status and lines whatever the threads.
      RunResult a = run_jex(fx, args, one);
      const std::string listing_a = Fixture::read(fx.root() + "/list.out");
      RunResult b = run_jex(fx, args, many);
      const std::string listing_b = Fixture::read(fx.root() + "/list.out");
      const std::string label =
          label_of(args) + " seed " + std::to_string(seed);
      EXPECT_EQ(a.status, b.status) << label;
      EXPECT_TRUE(a.status == 0 || a.status == 2) << label << a.err;
      EXPECT_EQ(a.out, b.out) << label;
      EXPECT_EQ(without_times(a.err), without_times(b.err)) << label;
      EXPECT_EQ(listing_a, listing_b) << label;
      if (args[0] == "C:\\") {
        EXPECT_GT(count_of(a.out, "\n"), 20u) << label;  // the tree is there
      }
    }
  }
}

// Under a low open-file limit, with or without descriptors inherited from
// the parent, a chain of 600 directories is walked to its bottom, each
// level's file listed (and searched, on worker threads) once, as without
// the limit.
TEST(WalkE2E, TreeDeeperThanTheOpenFileLimit) {
  Fixture fx;
  std::string rel;
  for (int i = 0; i < 600; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("d");
    fx.file(rel + "/f.c", "x");
  }
  RunOptions options;
  options.cwd = fx.root();
  options.env = {"JEX_THREADS=4"};
  // The listing, and a text search that opens every file on worker
  // threads ahead of the output.
  const Args runs[] = {{"/OF$P$F", "C:\\"}, {"/TEXT=x", "/LINE#", "C:\\"}};
  struct Limit {
    rlim_t files;
    int inherited;  // descriptors left open for the program
  } const limits[] = {{40, 0}, {40, 20}, {256, 80}, {256, 200}, {128, 100}};
  for (const Args& args : runs) {
    RunOptions one_thread = options;
    one_thread.env = {"JEX_THREADS=1"};
    const RunResult free_run = run_ok(fx, args, one_thread);
    EXPECT_EQ(600u,
              count_of(free_run.out, "f.c\n") + count_of(free_run.out, "F.C\n"))
        << label_of(args);
    for (const Limit& limit : limits) {
      // A child of this test lowers both limits, leaves descriptors open
      // for the program to inherit, and runs it under them.
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        struct rlimit lowered = {limit.files, limit.files};
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) _exit(2);
        for (int i = 0; i < limit.inherited; ++i) {
          if (dup(STDERR_FILENO) < 0) _exit(3);
        }
        const RunResult limited = run_jex(fx, args, options);
        _exit(limited.status == 0 && limited.out == free_run.out ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(0, WEXITSTATUS(status))
          << label_of(args) << " limit " << limit.files << ", inherited "
          << limit.inherited;
    }
  }
}

}  // namespace
}  // namespace jex_test
