// --ignore-vcs from outside: on random trees with random .gitignore files,
// info/exclude and global excludes, the files listed are those git lists
// as untracked and not ignored, and the directories those that neither
// they nor a directory above them are ignored; .ignore files, .git, the
// start below a work tree's root, archives and unreadable ignore files by
// a table; one thread lists what four list.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string parent_of(const std::string& rel) {
  const size_t slash = rel.rfind('/');
  return slash == std::string::npos ? "" : rel.substr(0, slash);
}

std::string below(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// Names that the random lines below are made of, so that they often hit.
const char* const kNames[] = {"a",    "b",      "build",    "doc", "src",
                              "x.o",  "y.c",    "a.c",      "f1",  ".env",
                              ".hid", "f2.txt", "readme.md"};
const char* const kGlobs[] = {"*.o",  "*.c",   "x.*",    "?",  "a*",     "*",
                              "[ab]", "[!a]*", "f?.txt", "**", "*[0-9]*"};

// One random line of an ignore file: a comment, a blank, or a pattern of
// one to three names or globs, negated, anchored, or for directories only
// now and then.
std::string random_line(std::mt19937& random) {
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  switch (pick(12)) {
    case 0:
      return "# a comment";
    case 1:
      return "";
    default:
      break;
  }
  std::string line = pick(5) == 0 ? "!" : "";
  if (pick(5) == 0) line += "/";
  const size_t parts = 1 + pick(3);
  for (size_t i = 0; i < parts; ++i) {
    if (i > 0) line += "/";
    line += pick(2) == 0 ? kNames[pick(std::size(kNames))]
                         : kGlobs[pick(std::size(kGlobs))];
  }
  if (pick(5) == 0) line += "/";
  if (pick(8) == 0) line += "  ";
  return line;
}

std::string random_lines(std::mt19937& random, size_t most) {
  std::string text;
  const size_t n = static_cast<size_t>(random() % (most + 1));
  for (size_t i = 0; i < n; ++i) text += random_line(random) + "\n";
  return text;
}

// The commands of git, with a home and configuration of the fixture's
// own.
std::string git(const Fixture& fx) {
  return "HOME='" + fx.root() + "' XDG_CONFIG_HOME='" + fx.root() +
         "/xdg' GIT_CONFIG_NOSYSTEM=1 git ";
}

struct RandomTree {
  std::vector<std::string> dirs;  // relative to the tree, the tree itself ""
  size_t files = 0;               // made, ignore files included
};

// A work tree of random directories and files whose names repeat, with
// .gitignore files, info/exclude and global excludes of random lines.
RandomTree build_random_repo(Fixture& fx, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  RandomTree tree;
  tree.dirs.push_back("");
  std::set<std::string> taken;
  EXPECT_EQ(0, shell(fx, git(fx) + "init -q ."));
  for (int i = 0; i < 40; ++i) {
    const std::string parent = tree.dirs[pick(tree.dirs.size())];
    if (std::count(parent.begin(), parent.end(), '/') >= 3) continue;
    const std::string dir = below(parent, kNames[pick(std::size(kNames))]);
    if (!taken.insert(dir).second) continue;
    fx.dir(dir);
    tree.dirs.push_back(dir);
  }
  for (int i = 0; i < 120; ++i) {
    const std::string file = below(tree.dirs[pick(tree.dirs.size())],
                                   kNames[pick(std::size(kNames))]);
    if (!taken.insert(file).second) continue;
    fx.file(file, "needle\n");
    ++tree.files;
  }
  for (const std::string& dir : tree.dirs) {
    if (dir.empty() || pick(3) == 0) {
      fx.file(below(dir, ".gitignore"), random_lines(random, 5));
      ++tree.files;
    }
  }
  fx.file(".git/info/exclude", random_lines(random, 3));
  // The global excludes where git looks by default, or where the user's
  // configuration names them.
  if (seed % 2 == 0) {
    fx.file("../xdg/git/ignore", random_lines(random, 3));
  } else {
    fx.file("../.gitconfig", "[core]\n\texcludesFile = ~/global-ignore\n");
    fx.file("../global-ignore", random_lines(random, 3));
  }
  return tree;
}

std::set<std::string> split(const std::string& text, char end) {
  std::set<std::string> names;
  std::istringstream in(text);
  for (std::string name; std::getline(in, name, end);) names.insert(name);
  return names;
}

// The native paths of a listing, relative to the tree.
std::set<std::string> relative(const Fixture& fx,
                               const std::set<std::string>& paths) {
  std::set<std::string> out;
  for (const std::string& p : paths) {
    out.insert(p.compare(0, fx.tree().size() + 1, fx.tree() + "/") == 0
                   ? p.substr(fx.tree().size() + 1)
                   : "outside: " + p);
  }
  return out;
}

RunOptions with_xdg(const Fixture& fx, const char* threads = "1") {
  RunOptions options;
  options.env = {"XDG_CONFIG_HOME=" + fx.root() + "/xdg",
                 std::string("JEX_THREADS=") + threads};
  return options;
}

// The directories that git leaves out: ignored, or below one that is.
std::set<std::string> expected_dirs(Fixture& fx, const RandomTree& tree) {
  std::string list;
  for (const std::string& dir : tree.dirs) {
    if (!dir.empty()) list += dir + "\n";
  }
  fx.file("../dirs.txt", list);
  const std::string out = fx.root() + "/ignored.txt";
  // Status 1: none of them is ignored.
  EXPECT_GE(1, shell(fx, git(fx) + "check-ignore --stdin <'" + fx.root() +
                             "/dirs.txt' >'" + out + "'"));
  const std::set<std::string> ignored = split(Fixture::read(out), '\n');
  std::set<std::string> kept;
  for (const std::string& dir : tree.dirs) {
    bool left_out = false;
    for (std::string d = dir; !d.empty(); d = parent_of(d)) {
      left_out = left_out || ignored.count(d) != 0;
    }
    if (!dir.empty() && !left_out) kept.insert(dir);
  }
  return kept;
}

TEST(IgnoreVcsE2E, ListsWhatGitDoesNotIgnore) {
  size_t made = 0, listed = 0;
  for (unsigned seed = 1; seed <= 8; ++seed) {
    Fixture fx;
    const RandomTree tree = build_random_repo(fx, seed);
    const std::string untracked = fx.root() + "/untracked.txt";
    ASSERT_EQ(0, shell(fx, git(fx) +
                               "ls-files -z --others --exclude-standard"
                               " >'" +
                               untracked + "'"));
    const std::set<std::string> git_files =
        split(Fixture::read(untracked), '\0');
    const RunOptions options = with_xdg(fx);
    // Files, hidden ones included; and directories.
    const RunResult files = run_ok(fx,
                                   {"--ignore-vcs", "--brief", "/ZHA",
                                    "--type=f", "/NUL", "/OF$U", "C:\\"},
                                   options);
    EXPECT_EQ(git_files, relative(fx, split(files.out, '\0')))
        << "seed " << seed;
    made += tree.files;
    listed += git_files.size();
    const RunResult dirs = run_ok(
        fx, {"--ignore-vcs", "--brief", "--native", "/ZH", "/DO", "C:\\"},
        options);
    EXPECT_EQ(expected_dirs(fx, tree), relative(fx, split(dirs.out, '\n')))
        << "seed " << seed;
    // Four threads list and search what one does, in the same order.
    for (const Args& args :
         {Args{"--ignore-vcs", "/ZHA", "/+D", "C:\\"},
          Args{"--ignore-vcs", "/TEXT=needle", "/ZH", "C:\\"}}) {
      const RunResult one = run_ok(fx, args, with_xdg(fx, "1"));
      const RunResult four = run_ok(fx, args, with_xdg(fx, "4"));
      EXPECT_EQ(one.out, four.out) << label_of(args) << " seed " << seed;
    }
  }
  // The lines ignored some of the files, not all.
  EXPECT_LT(listed, made * 9 / 10);
  EXPECT_GT(listed, made / 10);
}

// .ignore files, which git does not know, and what the walk does around
// the ignore files.
TEST(IgnoreVcsE2E, IgnoreFilesAndTheWalk) {
  const std::string zip =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip");
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // "" a dir
    Args args;
    std::string out;
  };
  const Row rows[] = {
      {".ignore holds without git",
       {{".ignore", "*.log\n"}, {"a.log", ""}, {"d/b.log", ""}, {"c.txt", ""}},
       {"--ignore-vcs", "C:\\"},
       "C:\\c.txt\n"},
      {"a deeper .ignore wins",
       {{".ignore", "*.log\n"},
        {"d/.ignore", "!b.log\n"},
        {"d/b.log", "x"},
        {"a.log", ""}},
       {"--ignore-vcs", "C:\\"},
       "C:\\d\\b.log\n"},
      {".gitignore without git says nothing",
       {{".gitignore", "*.log\n"}, {"a.log", ""}},
       {"--ignore-vcs", "C:\\"},
       "C:\\a.log\n"},
      {".ignore wins over .gitignore",
       {{".git/HEAD", ""},
        {".gitignore", "*.tmp\n"},
        {".ignore", "!x.tmp\n"},
        {"x.tmp", ""},
        {"y.tmp", ""}},
       {"--ignore-vcs", "C:\\"},
       "C:\\x.tmp\n"},
      {"off by default",
       {{".git/HEAD", ""}, {".gitignore", "*.tmp\n"}, {"x.tmp", ""}},
       {"C:\\"},
       "C:\\x.tmp\n"},
      {".git is left out, dot names shown",
       {{".git/HEAD", ""},
        {".gitignore", "*.tmp\n"},
        {"x.tmp", ""},
        {".env", ""}},
       {"--ignore-vcs", "/ZHA", "/+D", "C:\\"},
       "C:\\.gitignore\nC:\\.env\n"},
      {"an ignored directory is neither listed nor walked",
       {{".git/HEAD", ""},
        {".gitignore", "out/\n!out/keep\n"},
        {"out/keep", ""},
        {"src/out", ""},
        {"src/a.c", ""}},
       {"--ignore-vcs", "/+D", "C:\\"},
       "C:\\src\\\nC:\\src\\out\nC:\\src\\a.c\n"},
      {"a start below the root keeps the root's lines",
       {{".git/HEAD", ""},
        {".gitignore", "/src/gen/\n*.o\n"},
        {"src/gen/g.c", ""},
        {"src/a.o", ""},
        {"src/a.c", ""}},
       {"--ignore-vcs", "C:\\src\\*"},
       "C:\\SRC\\a.c\n"},
      {"an ignored archive is not opened; members are not matched",
       {{".ignore", "skip.zip\n*.c\n"}, {"skip.zip", zip}, {"pack.zip", zip}},
       {"--ignore-vcs", "/IC", "/OF$P$F", "C:\\*.c"},
       "C:\\pack.zip\\\\top.c\n"},
      {"with the depth options",
       {{".ignore", "b\n"}, {"a/b/c", ""}, {"a/x", ""}},
       {"--ignore-vcs", "--min-depth=2", "C:\\"},
       "C:\\a\\x\n"},
  };
  for (const Row& row : rows) {
    Fixture fx;
    for (const auto& [path, content] : row.files) fx.file(path, content);
    Args args = row.args;
    args.insert(args.begin(), {"--brief", "/OF$P$F"});
    const RunResult r = run_ok(fx, args);
    EXPECT_EQ(sorted_lines(row.out), sorted_lines(r.out)) << row.what;
  }
}

TEST(IgnoreVcsE2E, ProfileKeyAndGlobalExcludes) {
  Fixture fx;
  fx.file(".git/HEAD", "");
  fx.file("a.o", "");
  fx.file("a.c", "");
  fx.file("../.config/git/ignore", "*.o\n");
  const RunResult off = run_ok(fx, {"--brief", "/OF$F", "C:\\"});
  EXPECT_EQ("a.c\na.o\n", sorted_lines(off.out));
  fx.write_profile("[defaults]\nignore-vcs=yes\n");
  const RunResult on = run_ok(fx, {"--brief", "/OF$F", "C:\\"});
  EXPECT_EQ("a.c\n", on.out);
}

// Each directory's ignore files are read however few descriptors are
// free: the walk parks the directories above to read them.
TEST(IgnoreVcsE2E, ReadsIgnoreFilesShortOfDescriptors) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need descriptors";
  Fixture fx;
  fx.file(".git/HEAD", "");
  std::string dir;
  for (int depth = 0; depth < 20; ++depth) {
    fx.file(below(dir, ".gitignore"), "x" + std::to_string(depth) + ".o\n");
    fx.file(below(dir, "x" + std::to_string(depth) + ".o"), "");
    fx.file(below(dir, "x" + std::to_string(depth + 1) + ".o"), "");
    dir = below(dir, "d");
  }
  const Args args = {"--brief", "--ignore-vcs", "/OF$P$F", "C:\\"};
  const RunResult whole = run_ok(fx, args);
  EXPECT_EQ(20u, count_of(whole.out, "\n")) << whole.out;
  EXPECT_FALSE(has(whole.out, "x0.o")) << whole.out;
  for (const int free : {2, 3, 5}) {
    RunOptions options;
    options.descriptor_limit = 64;
    options.free_descriptors = free;
    const RunResult r = run_jex(fx, args, options);
    EXPECT_EQ(0, r.status) << free << " free\n" << r.err;
    EXPECT_EQ(sorted_lines(whole.out), sorted_lines(r.out)) << free << " free";
  }
}

// An ignore file that is there but cannot be read (here a link, which the
// walk does not follow) is said, and the run ends with status 2.
TEST(IgnoreVcsE2E, AnIgnoreFileThatCannotBeReadIsSaid) {
  Fixture fx;
  fx.file(".git/HEAD", "");
  fx.file("lines", "*.o\n");
  fx.file("d/a.o", "");
  fx.symlink("d/.gitignore", "../lines");
  const RunResult r = run_jex(fx, {"--brief", "--ignore-vcs", "/OF$F", "C:\\"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err,
                         "Ignore file C:\\d\\.gitignore could not be "
                         "read: Too many levels of symbolic links\r\n"))
      << r.err;
  EXPECT_TRUE(has(r.out, "a.o")) << r.out;
  const RunResult native =
      run_jex(fx, {"--brief", "--native", "--ignore-vcs", "/OF$F", "C:\\"});
  EXPECT_TRUE(has(native.err, "Ignore file " + fx.path("d/.gitignore")))
      << native.err;
}

}  // namespace
}  // namespace jex_test
