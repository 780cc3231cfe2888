// The find-like options from outside: depth and kinds of entry agree with
// find on random trees; pruned directories, repeated /! masks, values that
// cannot be read, and the brief console; each with archives, the text
// search and native names, one thread or four.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// Builds small trees on disk, runs the program over them through the harness and checks what it
// prints. On random trees the listing must hold the same names as find gives, compared as sets
// relative to the tree, so columns and order do not count there. Where find has no counterpart,
// one thread is compared with four byte for byte, or a fixed tree with a literal listing. Each
// test makes its own Fixture, fills it before the first run and only reads the results after that.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A random tree of plain names (no blanks, no dots in front, which find
// would list and the walk passes over): directories up to six deep, files,
// links to files and to directories, and FIFOs.
void build_plain_tree(Fixture& fx, unsigned seed) {
  // The engine's sequence is fixed by the standard and the remainder is taken by hand, so a seed
  // in a failure message rebuilds the same tree with any standard library.
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  // "" stands for the tree itself. It also keeps the list from being empty, since pick(0) would
  // divide by zero.
  std::vector<std::string> dirs = {""};
  auto below = [&](const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  };
  for (int i = 0; i < 25; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    // Five slashes are six names, as in d0/d1/d2/d3/d4/d5, so a child would be seven deep. The
    // number is then skipped, and a tree may hold fewer than 25 directories.
    if (std::count(parent.begin(), parent.end(), '/') >= 5) continue;
    const std::string dir = below(parent, "d" + std::to_string(i));
    fx.dir(dir);
    // Added only once it exists, so a parent picked later is always on disk.
    dirs.push_back(dir);
  }
  for (int i = 0; i < 80; ++i) {
    const std::string rel =
        below(dirs[pick(dirs.size())], "f" + std::to_string(i) + ".txt");
    // One entry in eight is a link to f0.txt, one a link to "..", one a FIFO; the other five in
    // eight are regular files.
    switch (pick(8)) {
      case 0:
        fx.symlink(rel, "f0.txt");
        break;
      case 1:
        // Points above the link's own directory, so a walk that went through it would come back to
        // entries it has already seen.
        fx.symlink(rel, "..");
        break;
      case 2:
        // ASSERT leaves this helper only: the rest of the tree stays unbuilt, while the calling
        // test goes on and is marked as failed.
        ASSERT_EQ(0, mkfifo(fx.path(rel).c_str(), 0644)) << rel;
        break;
      default:
        fx.file(rel, pick(2) == 0 ? "needle\n" : "hay\n");
        break;
    }
  }
}

// The names of a --native listing in the default layout (size, date, time
// and attributes come first), relative to the tree.
std::set<std::string> listed_names(const Fixture& fx, const std::string& out) {
  std::set<std::string> names;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // The tree's path marks where the name starts, whatever the width of the columns before it.
    // Lines without it, such as headings and totals, are dropped.
    const size_t at = line.find(fx.tree() + "/");
    if (at != std::string::npos) {
      names.insert(line.substr(at + fx.tree().size() + 1));
    }
  }
  return names;
}

// The names find gives for |predicates|, relative to the tree.
std::set<std::string> found_names(const Fixture& fx,
                                  const std::string& predicates) {
  // The shell creates this file before find starts, so it has to lie outside the tree or find
  // would list it too.
  const std::string list = fx.root() + "/found.txt";
  // Rows that prune say where to print.
  const std::string print =
      has(predicates, "-printf") ? "" : " -printf '%P\\n'";
  // set -f stops the shell from expanding masks such as d1* before find sees them. -mindepth 1
  // leaves out the tree itself, and a later -mindepth in the row overrides it. %P prints the path
  // without the starting point, the form listed_names returns.
  EXPECT_EQ(0, shell(fx, "set -f; find '" + fx.tree() + "' -mindepth 1 " +
                             predicates + print + " >'" + list + "'"));
  std::set<std::string> names;
  std::istringstream in(Fixture::read(list));
  for (std::string line; std::getline(in, line);) names.insert(line);
  return names;
}

TEST(FindModesE2E, DepthAndTypesAgreeWithFind) {
  struct Row {
    Args jex;
    std::string find;
  };
  // Without /+D or a type, directories are not listed, hence "! -type d" in the first row. Depths
  // 5 to 2 contradict each other, so both sides must be empty. The masks D1* and d? ignore case
  // and together take out d0 to d19, with all that lies below them.
  const Row rows[] = {
      {{"--max-depth=1"}, "-maxdepth 1 ! -type d"},
      {{"--max-depth=3", "/+D"}, "-maxdepth 3"},
      {{"--min-depth=3", "/+D"}, "-mindepth 3"},
      {{"--min-depth=2", "--max-depth=4", "/+D"}, "-mindepth 2 -maxdepth 4"},
      {{"--min-depth=5", "--max-depth=2", "/+D"}, "-mindepth 5 -maxdepth 2"},
      {{"--type=f"}, "-type f"},
      {{"--type=d"}, "-type d"},
      {{"--type=l", "--max-depth=2"}, "-maxdepth 2 -type l"},
      {{"--type=s", "--min-depth=2"}, "-mindepth 2 -type p"},
      {{"--type=f", "--type=d", "--max-depth=3"},
       "-maxdepth 3 ( -type f -o -type d )"},
      {{"--type=d", "/DO", "--min-depth=2"}, "-mindepth 2 -type d"},
      // Pruned directories: neither listed nor walked.
      {{"--exclude-dir=D1*", "--exclude-dir=d?", "/+D"},
       "-type d ( -iname d1* -o -iname d? ) -prune -o -printf '%P\\n'"},
      {{"--exclude-dir=*3", "--max-depth=3", "--type=f"},
       "-maxdepth 3 -type d -name *3 -prune -o -type f -printf '%P\\n'"},
  };
  for (unsigned seed : {1u, 2u, 3u}) {
    Fixture fx;
    build_plain_tree(fx, seed);
    for (const Row& row : rows) {
      Args args = row.jex;
      args.insert(args.end(), {"--native", "--brief", "C:\\"});
      const RunResult r = run_ok(fx, args);
      std::string predicates;
      // Parentheses reach find only when escaped from the shell. The rows need them because the
      // appended -printf binds tighter than -o: without them "-type f -o -type d" would print
      // directories alone.
      for (char c : row.find) {
        predicates +=
            (c == '(' || c == ')') ? std::string("\\") + c : std::string(1, c);
      }
      // /DO writes bare names, one to a line.
      const std::set<std::string> got =
          has(label_of(args), "/DO") ? [&] {
            std::set<std::string> names;
            std::istringstream in(r.out);
            for (std::string line; std::getline(in, line);) {
              // Each line starts with the tree's path here, so the name is cut at a fixed place
              // without a search.
              names.insert(line.substr(fx.tree().size() + 1));
            }
            return names;
          }()
                                     : listed_names(fx, r.out);
      EXPECT_EQ(got, found_names(fx, predicates))
          << label_of(args) << " seed " << seed;
    }
  }
}

// The new options with archives, the text search and native names: one
// thread writes what four write.
TEST(FindModesE2E, ThreadsAgreeWithArchivesAndTextSearch) {
  const std::string zip =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip");
  Fixture fx;
  build_plain_tree(fx, 7);
  // d0 always exists at the top: when it is made, the tree itself is the only parent to pick.
  fx.file("d0/pack.zip", zip);
  fx.file("node_modules/lib/pack.zip", zip);
  fx.file("node_modules/lib/x.txt", "needle\n");
  const Args rows[] = {
      {"--max-depth=2", "/IC", "/+D", "C:\\"},
      {"--min-depth=3", "/IC", "--type=d", "C:\\"},
      {"--exclude-dir=node*", "--exclude-dir=D1?", "/IC", "C:\\"},
      {"--type=f", "--min-depth=2", "/TEXT=needle", "/LINE#", "/IC", "C:\\"},
      {"--max-depth=2", "--native", "/TEXT=needle", "C:\\"},
      {"--brief", "--type=l", "--native", "/TOTALS", "C:\\"},
  };
  for (const Args& args : rows) {
    const RunResult a = run_ok(fx, args, with_threads(1));
    const RunResult b = run_ok(fx, args, with_threads(4));
    // The output is compared unsorted, so four threads must also keep the order of one.
    EXPECT_EQ(a.out, b.out) << label_of(args);
    // Two empty outputs would be equal as well, so each row must list something.
    EXPECT_FALSE(a.out.empty()) << label_of(args);
  }
}

TEST(FindModesE2E, PrunedDirectoriesAndMembersOneBelowTheArchive) {
  const std::string zip =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip");
  Fixture fx;
  fx.file("src/main.c", "needle\n");
  fx.file("src/.git/config", "needle\n");
  fx.file("node_modules/pkg/index.c", "needle\n");
  fx.file("Build/out.c", "needle\n");
  fx.file("pack.zip", zip);
  struct Row {
    Args args;
    std::string out;
  };
  const Row rows[] = {
      {{"--exclude-dir=NODE_MODULES", "--exclude-dir=b*", "/OF$P$F", "C:\\*.C"},
       "C:\\src\\main.c\n"},
      {{"--exclude-dir=src", "/DO", "/ZH", "C:\\"},
       "C:\\Build\\ \nC:\\node_modules\\ \nC:\\node_modules\\pkg\\ \n"},
      // Folders inside an archive are directories too.
      {{"--exclude-dir=*", "/+D", "/OF$P$F", "/IC", "C:\\"},
       "C:\\pack.zip\nC:\\pack.zip\\\\top.c\n"},
      // Folders inside an archive are pruned as well.
      {{"--exclude-dir=S?B", "--exclude-dir=src", "--exclude-dir=node*",
        "--exclude-dir=build", "/+D", "/OF$P$F", "/IC", "C:\\"},
       "C:\\pack.zip\nC:\\pack.zip\\\\top.c\nC:\\pack.zip\\\\docs\n"
       "C:\\pack.zip\\\\ReadMe.Txt\n"},
      {{"--exclude-dir=docs", "--max-depth=2", "--min-depth=2", "/OF$P$F",
        "/IC", "C:\\"},
       "C:\\Build\\out.c\nC:\\pack.zip\\\\top.c\nC:\\src\\main.c\n"},
      {{"--min-depth=2", "--max-depth=2", "--type=f", "/OF$P$F", "/IC", "C:\\"},
       "C:\\Build\\out.c\nC:\\pack.zip\\\\top.c\nC:\\pack.zip\\\\"
       "ReadMe.Txt\nC:\\pack.zip\\\\data.bin\nC:\\src\\main.c\n"},
      {{"--max-depth=1", "--type=f", "/OF$P$F", "/IC", "C:\\"},
       "C:\\pack.zip\n"},
      // A repeated /! adds its mask; a bare /! clears them.
      {{"/!*.c", "/!*.zip", "/OF$P$F", "/ZHA", "C:\\"},
       "C:\\src\\.git\\config\n"},
      {{"/!*.c", "/!", "/!*.zip", "/!config", "/OF$P$F", "C:\\"},
       "C:\\Build\\out.c\nC:\\node_modules\\pkg\\index.c\nC:\\src\\main.c\n"},
  };
  for (const Row& row : rows) {
    const RunResult r = run_ok(fx, row.args);
    // Sorted on both sides: these rows fix which names appear, not their order.
    EXPECT_EQ(sorted_lines(row.out), sorted_lines(r.out)) << label_of(row.args);
  }
  // The text search searches only what is listed.
  const RunResult r = run_ok(fx, {"--exclude-dir=node_modules", "--min-depth=2",
                                  "/TEXT=needle", "C:\\"});
  EXPECT_TRUE(has(r.out, "MAIN.C")) << r.out;
  EXPECT_TRUE(has(r.out, "OUT.C")) << r.out;
  EXPECT_FALSE(has(r.out, "INDEX.C")) << r.out;
  // src/.git/config holds the word too, but it is not listed without a /ZH option. The hits are
  // one each from main.c and out.c.
  EXPECT_TRUE(has(r.out, "2 hits found in 2 files.")) << r.out;
}

TEST(FindModesE2E, ValuesThatCannotBeReadAreSaid) {
  Fixture fx;
  // The file is at depth 2, so a bad --max-depth read as 0 would empty the listing instead of
  // leaving it unchanged.
  fx.file("a/b.txt", "b");
  struct Row {
    std::string typed;
    std::string line;
  };
  // A value is taken whole or not at all: 2k is not read as 2, -1 fails on its sign, and fd is not
  // read as two types.
  const Row rows[] = {
      {"--max-depth=x", "--max-depth=x: no depth (digits): it is ignored.\r\n"},
      {"--min-depth=-1",
       "--min-depth=-1: no depth (digits): it is ignored.\r\n"},
      {"--max-depth=", "--max-depth=: no depth (digits): it is ignored.\r\n"},
      {"--max-depth=2k",
       "--max-depth=2k: no depth (digits): it is ignored.\r\n"},
      {"--type=x", "--type=x: no type (f, d, l or s): it is ignored.\r\n"},
      {"--exclude-dir=", "--exclude-dir=: no mask: it is ignored.\r\n"},
      {"--type=fd", "--type=fd: no type (f, d, l or s): it is ignored.\r\n"},
  };
  for (const Row& row : rows) {
    const RunResult r = run_jex(fx, {"--brief", row.typed, "/OF$P$F", "C:\\"});
    EXPECT_EQ(2, r.status) << row.typed;
    // Exactly once, so a message repeated by a second pass over the arguments would fail.
    EXPECT_EQ(1u, count_of(r.err, row.line)) << r.err;
    // The option is ignored: the walk lists as without it.
    EXPECT_EQ("C:\\a\\b.txt\n", r.out) << row.typed;
  }
  // Without '=' the option is unknown.
  const RunResult r = run_jex(fx, {"--max-depth", "1", "C:\\"});
  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(has(r.err, "--max-depth")) << r.err;
}

TEST(FindModesE2E, BriefKeepsErrorsTotalsAndStatistics) {
  Fixture fx;
  fx.file("a/b.txt", "b");
  // Fragments rather than full lines, so a match does not hang on drive names or counts.
  const char* const announcements[] = {"Drives Found=",
                                       "drive(s) will",
                                       "Compressed files will",
                                       "will be searched",
                                       "Searching drive",
                                       "Totals will be produced",
                                       "Directory will also be listed",
                                       "Look for files with sizes",
                                       "is no option"};
  struct Way {
    Args args;
    std::string profile;
  };
  const Way ways[] = {
      {{"--brief"}, ""},
      {{}, "[defaults]\nbrief=yes\n"},
  };
  for (const Way& way : ways) {
    // Rewritten on each pass, so brief comes from the switch alone or from the profile alone.
    fx.write_profile(way.profile);
    Args args = way.args;
    // The options give the announcements a cause, while /Q? and C:\nowhere supply two errors that
    // brief must still report. Those errors are why status 2 is expected although b.txt is listed.
    args.insert(args.end(), {"/TOTALS", "/STATS", "/+D", "/SL1K", "/Q?",
                             fx.path("a") + "/*", "C:\\nowhere\\*"});
    const RunResult r = run_jex(fx, args);
    EXPECT_EQ(2, r.status) << r.err;
    for (const char* line : announcements) {
      EXPECT_FALSE(has(r.err, line)) << line << "\n" << r.err;
    }
    EXPECT_TRUE(has(r.err, "/Q?")) << r.err;  // the unknown option
    EXPECT_TRUE(has(r.err, "does not exist")) << r.err;
    // Both streams are joined, so the test does not settle which of them carries the listing or
    // the totals.
    EXPECT_TRUE(has(r.out + r.err, "b.txt")) << r.out;
    EXPECT_TRUE(has(r.out + r.err, "Total")) << r.out << r.err;
  }
  // Without it, the same run announces.
  fx.write_profile("");
  const RunResult r = run_jex(fx, {"/TOTALS", "C:\\"});
  // The counterpart to the loop above: it shows that these texts do appear in a run without brief,
  // so their absence there means something.
  EXPECT_TRUE(has(r.err, "Local  Drives Found=")) << r.err;
  EXPECT_TRUE(has(r.err, "Searching drive C:")) << r.err;
}

}  // namespace
}  // namespace jex_test
