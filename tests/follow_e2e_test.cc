// --follow from outside: the same entries as find -L on random trees with
// links to files, to directories, to nothing and back up the tree (every
// link relative and inside the test's own directory); the same loops; one
// thread as four; the text search and archives through links.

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

// The relative target that leads from a link in |from_dir| to |to| (both
// relative to the tree, "" for the tree itself).
std::string relative_target(const std::string& from_dir,
                            const std::string& to) {
  std::string up;
  if (!from_dir.empty()) {
    up = "../";
    for (char c : from_dir) {
      if (c == '/') up += "../";
    }
  }
  const std::string target = up + to;
  return target.empty() ? "." : target;
}

// A random tree of plain names: directories up to five deep, files, and
// links to files, to directories anywhere in it (its ancestors too), and
// to names that do not exist.
void build_linked_tree(Fixture& fx, unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<std::string> dirs = {""};
  std::vector<std::string> files;
  auto below = [](const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
  };
  for (int i = 0; i < 14; ++i) {
    const std::string parent = dirs[pick(dirs.size())];
    if (std::count(parent.begin(), parent.end(), '/') >= 4) continue;
    dirs.push_back(below(parent, "d" + std::to_string(i)));
    fx.dir(dirs.back());
  }
  for (int i = 0; i < 30; ++i) {
    files.push_back(below(dirs[pick(dirs.size())], "f" + std::to_string(i)));
    fx.file(files.back(), pick(2) == 0 ? "needle\n" : "hay\n");
  }
  for (int i = 0; i < 12; ++i) {
    const std::string from = dirs[pick(dirs.size())];
    const std::string link = below(from, "l" + std::to_string(i));
    switch (pick(4)) {
      case 0:
        fx.symlink(link, relative_target(from, files[pick(files.size())]));
        break;
      case 1:
        fx.symlink(link, relative_target(from, "missing"));
        break;
      default:
        // Any directory, the link's own ancestors included: loops.
        fx.symlink(link, relative_target(from, dirs[pick(dirs.size())]));
        break;
    }
  }
}

// The names after "prefix" up to "suffix" on each line of |text| that
// holds them, relative to the tree.
std::set<std::string> names_between(const Fixture& fx, const std::string& text,
                                    const std::string& prefix,
                                    const std::string& suffix) {
  std::set<std::string> names;
  std::istringstream in(text);
  const std::string start = prefix + fx.tree() + "/";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(start);
    if (at == std::string::npos) continue;
    const size_t from = at + start.size();
    const size_t end = suffix.empty() ? line.size() : line.find(suffix, from);
    if (end != std::string::npos) names.insert(line.substr(from, end - from));
  }
  return names;
}

struct Found {
  std::set<std::string> names;
  std::set<std::string> loops;  // the loops find warned of
};

Found find_follow(const Fixture& fx, const std::string& predicates) {
  const std::string list = fx.root() + "/found.txt";
  const std::string warnings = fx.root() + "/warnings.txt";
  // find -L ends with status 1 for a loop: only what it lists counts.
  shell(fx, "LC_ALL=C find -L '" + fx.tree() + "' -mindepth 1 " + predicates +
                " -printf '%P\\n' >'" + list + "' 2>'" + warnings + "'");
  Found found;
  std::istringstream in(Fixture::read(list));
  for (std::string line; std::getline(in, line);) found.names.insert(line);
  found.loops = names_between(fx, Fixture::read(warnings), "loop detected; '",
                              "' is part");
  return found;
}

TEST(FollowE2E, SameEntriesAndLoopsAsFindL) {
  struct Row {
    Args jex;
    std::string find;
  };
  const Row rows[] = {
      {{"/+D"}, ""},
      {{"--type=f"}, "-type f"},
      {{"--type=d"}, "-type d"},
      // Only the links that lead nowhere are links still.
      {{"--type=l"}, "-type l"},
      {{"--max-depth=3", "/+D"}, "-maxdepth 3"},
  };
  size_t loops_met = 0;  // the trees do hold loops
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Fixture fx;
    build_linked_tree(fx, seed);
    for (const Row& row : rows) {
      Args args = {"--follow", "--native", "--brief"};
      args.insert(args.end(), row.jex.begin(), row.jex.end());
      args.push_back("C:\\");
      RunOptions one, four;
      one.env = {"JEX_THREADS=1"};
      four.env = {"JEX_THREADS=4"};
      const RunResult r = run_ok(fx, args, one);
      const std::set<std::string> loops =
          names_between(fx, r.err, "Loop: ", " leads back to ");
      const Found found = find_follow(fx, row.find);
      // find -L leaves out the loops it warns of (at the depth bound too,
      // where the walk goes no deeper and has nothing to say); the walk
      // lists them.
      std::set<std::string> names;
      for (const std::string& name : names_between(fx, r.out, "", "")) {
        if (loops.count(name) == 0 && found.loops.count(name) == 0) {
          names.insert(name);
        }
      }
      const std::string label =
          label_of(args) + " seed " + std::to_string(seed);
      EXPECT_EQ(names, found.names) << label << "\n" << r.err;
      if (row.find.empty()) {
        EXPECT_EQ(loops, found.loops) << label;
        loops_met += loops.size();
      }
      const RunResult many = run_ok(fx, args, four);
      EXPECT_EQ(r.out, many.out) << label;
      EXPECT_EQ(sorted_lines(r.err), sorted_lines(many.err)) << label;
    }
  }
  EXPECT_GT(loops_met, 0u);
}

// Through a link the text search reads the target, archives are listed
// and searched; without --follow a link is passed over as ever.
TEST(FollowE2E, TextSearchAndArchivesThroughLinks) {
  const std::string zip =
      Fixture::read(std::string(JEX_TESTDATA) + "/archives/dirs.zip");
  Fixture fx;
  fx.file("store/notes.txt", "a needle here\n");
  fx.file("store/pack.zip", zip);
  fx.dir("work");
  fx.symlink("work/notes.txt", "../store/notes.txt");
  fx.symlink("work/pack.zip", "../store/pack.zip");
  fx.symlink("work/gone.txt", "../store/gone.txt");
  fx.symlink("work/store", "../store");
  struct Row {
    Args args;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Row rows[] = {
      {{"--follow", "/TEXT=needle", "C:\\work\\*.txt"},
       {"C:\\WORK\\NOTES.TXT", "C:\\WORK\\STORE\\NOTES.TXT",
        "2 hits found in 2 files."},
       {"gone.txt"}},
      {{"/TEXT=needle", "C:\\work\\*.txt"}, {}, {"NOTES.TXT"}},
      {{"--follow", "/IC", "/OF$P$F", "C:\\work\\*.c"},
       {"C:\\WORK\\pack.zip\\\\top.c", "C:\\WORK\\store\\pack.zip\\\\top.c"},
       {}},
      {{"/IC", "/OF$P$F", "C:\\work\\*.c"}, {}, {"top.c"}},
  };
  for (const Row& row : rows) {
    for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
      RunOptions options;
      options.env = {threads};
      Args args = row.args;
      args.insert(args.begin(), "--brief");
      const RunResult r = run_ok(fx, args, options);
      for (const std::string& part : row.present) {
        EXPECT_TRUE(has(r.out, part)) << label_of(args) << "\n" << r.out;
      }
      for (const std::string& part : row.absent) {
        EXPECT_FALSE(has(r.out, part)) << label_of(args) << "\n" << r.out;
      }
      EXPECT_EQ("", r.err) << label_of(args);
    }
  }
}

}  // namespace
}  // namespace jex_test
