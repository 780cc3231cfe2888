// Commands per hit from outside: --exec and --exec-batch hand find's names
// to their commands on random trees of hostile names, one thread writes
// what four write, the text search decides the hits, archive members are
// left out, and a failing command ends the run with status 2.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Names that a shell, a careless split or an option parser would take
// apart: blanks, quotes, a newline, a leading '-', a backslash, glob and
// brace characters, a placeholder of its own, UTF-8.
const char* const kHostileNames[] = {
    "plain.txt",  "two words.txt", "-n",          "--help",  "it's",
    "say \"hi\"", "line\nbreak",   "back\\slash", "*",       "[ab]?",
    "{}",         "{.}x.c",        "$(id)",       "; rm x",  "tab\tin",
    "ünï.cödé",   "x.tar.gz",      "trail ",      "a&b|c>d",
};

// A random tree of hostile names: directories up to four deep, files
// (some holding "needle"), links and FIFOs.
void build_hostile_tree(Fixture& fx, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  // The suffix keeps names apart: "_d3" for a directory, "_3" for a file.
  auto name = [&](const std::string& suffix) {
    return std::string(kHostileNames[pick(std::size(kHostileNames))]) + "_" +
           suffix;
  };
  std::vector<std::string> dirs = {""};
  for (int i = 0; i < 12; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    if (std::count(parent.begin(), parent.end(), '/') >= 3) continue;
    const std::string dir =
        (parent.empty() ? "" : parent + "/") + name("d" + std::to_string(i));
    fx.dir(dir);
    dirs.push_back(dir);
  }
  for (int i = 0; i < 40; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    const std::string rel =
        (parent.empty() ? "" : parent + "/") + name(std::to_string(i));
    switch (pick(10)) {
      case 0:
        fx.symlink(rel, "nowhere");
        break;
      case 1:
        ASSERT_EQ(0, mkfifo(fx.path(rel).c_str(), 0644))
            << rel << strerror(errno);
        break;
      default:
        fx.file(rel, pick(3) == 0 ? "hay\nneedle\n" : "hay\n");
        break;
    }
  }
}

// The NUL-ended names of |text| as a set.
std::multiset<std::string> names_of(const std::string& text) {
  const Lines lines = split_nul(text);
  return std::multiset<std::string>(lines.begin(), lines.end());
}

// What the bash command line |command| writes, run from a script file so
// that its quotes reach bash as written.
std::string shell_output(const Fixture& fx, const std::string& command) {
  const std::string script = fx.root() + "/command.sh";
  const std::string out = fx.root() + "/shell.out";
  {
    std::ofstream file(script, std::ios::binary);
    file << command << " >'" << out << "'\n";
  }
  EXPECT_EQ(0, shell(fx, "bash '" + script + "'")) << command;
  return Fixture::read(out);
}

TEST(ExecE2E, CommandsGetFindsNamesAndOneThreadWritesWhatFourWrite) {
  struct Row {
    Args jex;
    std::string find;
  };
  const Row rows[] = {
      {{"--exec-batch", "printf", "%s\\0", ";"},
       "! -type d -exec printf '%s\\0' {} +"},
      {{"--exec", "printf", "%s\\0", ";"},
       "! -type d -exec printf '%s\\0' {} \\;"},
      // The placeholder inside a word, and words after it.
      {{"--exec", "printf", "%s\\0", "<{/}>", ";", "/+D"},
       "-exec sh -c 'printf \"%s\\0\" \"<${1##*/}>\"' sh {} \\;"},
      {{"/DO", "--exec-batch", "printf", "%s\\0", "{}", ";"},
       "-type d -exec printf '%s\\0' {} +"},
      {{"--exec-batch", "printf", "%s\\0", "{//}", ";", "--type=l"},
       "-type l -exec sh -c 'for p; do printf \"%s\\0\" \"${p%/*}\"; done' "
       "sh {} +"},
  };
  for (unsigned seed : {1u, 2u}) {
    Fixture fx;
    build_hostile_tree(fx, seed);
    for (const Row& row : rows) {
      Args args = row.jex;
      args.insert(args.end(), {"--brief", "C:\\"});
      RunOptions one, four;
      one.env = {"JEX_THREADS=1"};
      four.env = {"JEX_THREADS=4"};
      const RunResult a = run_ok(fx, args, one);
      const RunResult b = run_ok(fx, args, four);
      EXPECT_EQ(a.out, b.out) << label_of(args) << " seed " << seed;
      EXPECT_EQ("", a.err) << label_of(args);
      const std::string found = shell_output(
          fx, "set -f; find '" + fx.tree() + "' -mindepth 1 " + row.find);
      EXPECT_EQ(names_of(found), names_of(a.out))
          << label_of(args) << " seed " << seed;
    }
  }
}

// Each command's output comes out whole and in the order of the hits,
// standard error too, however many run side by side.
TEST(ExecE2E, OutputOfEachCommandComesWholeInHitOrder) {
  Fixture fx;
  build_hostile_tree(fx, 3);
  const Args args = {"--brief",
                     "C:\\",
                     "--exec",
                     "sh",
                     "-c",
                     "printf 'a %s\\0' \"$1\"; printf 'e %s\\0' \"$1\" >&2; "
                     "printf 'b %s\\0' \"$1\"",
                     "sh",
                     ";"};
  RunOptions one, four;
  one.env = {"JEX_THREADS=1"};
  four.env = {"JEX_THREADS=4"};
  const RunResult a = run_ok(fx, args, one);
  const RunResult b = run_ok(fx, args, four);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  // a, then b, for every hit in turn.
  const Lines lines = split_nul(b.out);
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(0u, lines.size() % 2);
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ("a", lines[i].substr(0, 1));
    EXPECT_EQ("b" + lines[i].substr(1), lines[i + 1]);
  }
  EXPECT_EQ(lines.size() / 2, names_of(b.err).size());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Held output takes two descriptors a command: with few to spare, fewer
  // commands are held at once, and nothing changes but the time.
  for (int free : {3, 6}) {
    RunOptions few = four;
    few.descriptor_limit = 64;
    few.free_descriptors = free;
    const RunResult c = run_ok(fx, args, few);
    EXPECT_EQ(a.out, c.out) << free << " free";
    EXPECT_EQ(a.err, c.err) << free << " free";
  }
#endif
}

// With a text search a hit is a file with a text hit: the files grep -l
// finds. Members of archives have no file to hand on: they are counted on
// the console instead.
TEST(ExecE2E, TextHitsGoToTheCommandAndMembersAreLeftOut) {
  const std::string zip =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip");
  Fixture fx;
  build_hostile_tree(fx, 4);
  fx.file("pack.zip", zip);
  const std::string grep =
      shell_output(fx, "grep -rlZ --devices=skip needle '" + fx.tree() + "'");
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
    RunOptions options;
    options.env = {threads};
    const RunResult r = run_ok(fx,
                               {"--brief", "/TEXT=needle", "C:\\",
                                "--exec-batch", "printf", "%s\\0", ";"},
                               options);
    EXPECT_EQ(names_of(grep), names_of(r.out)) << threads;
    EXPECT_FALSE(has(r.out, "***FILE-NAME")) << threads;
  }
  // Every member of the archive under /IC: none reaches the command.
  const RunResult members = run_ok(
      fx, {"--brief", "/IC", "C:\\PACK.ZIP", "--exec", "printf", "%s\\0", ";"});
  EXPECT_EQ(std::multiset<std::string>{fx.path("pack.zip")},
            names_of(members.out));
  EXPECT_TRUE(has(members.err,
                  " archive members were not handed to the "
                  "command: they have no file of their own."))
      << members.err;
}

TEST(ExecE2E, FailuresEndTheRunWithStatus2AndTotalsStay) {
  Fixture fx;
  fx.file("a.txt", "x\n");
  fx.file("b.txt", "x\n");
  struct Row {
    Args command;
    int status;
    const char* said;
  };
  const Row rows[] = {
      {{"--exec", "true", ";"}, 0, nullptr},
      {{"--exec-batch", "false", ";"}, 2, "Command failed: false "},
      {{"--exec", "sh", "-c", "exit 7", ";"}, 2, ": exit status 7\r\n"},
      {{"--exec", "jex-no-such-program", ";"},
       2,
       "Command failed: jex-no-such-program "},
      {{"--exec", "sh", "-c", "kill -KILL $$", ";"}, 2, ": ended by signal 9"},
  };
  for (const Row& row : rows) {
    Args args = {"/TOTALS", "C:\\*.TXT"};
    args.insert(args.end(), row.command.begin(), row.command.end());
    const RunResult r = run_jex(fx, args);
    EXPECT_EQ(row.status, r.status) << label_of(args) << r.err;
    EXPECT_EQ("", r.out) << label_of(args);
    EXPECT_TRUE(has(r.err, "Total Files Found = 2 ")) << r.err;
    if (row.said != nullptr) {
      EXPECT_TRUE(has(r.err, row.said)) << label_of(args) << r.err;
      EXPECT_EQ(1u, count_of(r.err, "Command failed")) << r.err;
    }
  }
}

}  // namespace
}  // namespace jex_test
