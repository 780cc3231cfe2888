#include "search/ignore_stack.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace jex {
namespace {

// A directory played from a table: its ignore files by name, and its .git.
struct FakeDir : IgnoreDir {
  GitMark mark = GitMark::none;
  std::map<std::string, std::string> files;
  std::vector<std::string> read_names;  // what the stack asked for

  GitMark git_mark() override { return mark; }
  void read(const char* name, IgnoreRules* rules) override {
    read_names.push_back(name);
    const auto it = files.find(name);
    if (it != files.end()) rules->add_lines(it->second);
  }
};

FakeDir dir(GitMark mark, std::map<std::string, std::string> files = {}) {
  FakeDir d;
  d.mark = mark;
  d.files = std::move(files);
  return d;
}

constexpr GitMark kNo = GitMark::none;
constexpr GitMark kRepo = GitMark::directory;

// Which files hold where, and which of them decides: the table walks a
// start directory "top" and its subdirectory "sub", then asks about one
// entry of "sub".
TEST(IgnoreStackTest, DecidesAsRipgrepAndGitDo) {
  const struct {
    const char* what;
    FakeDir top, sub;
    const char* global;  // git's global excludes
    const char* entry;   // in sub
    bool is_dir, ignored;
  } cases[] = {
      {"nothing to read", dir(kRepo), dir(kNo), "", "a.o", false, false},
      {".gitignore above", dir(kRepo, {{".gitignore", "*.o\n"}}), dir(kNo), "",
       "a.o", false, true},
      {"a deeper .gitignore wins", dir(kRepo, {{".gitignore", "*.o\n"}}),
       dir(kNo, {{".gitignore", "!a.o\n"}}), "", "a.o", false, false},
      {"a deeper negation does not reach other names",
       dir(kRepo, {{".gitignore", "*.o\n"}}),
       dir(kNo, {{".gitignore", "!a.o\n"}}), "", "b.o", false, true},
      {"a deeper exclusion wins over a negation above",
       dir(kRepo, {{".gitignore", "*.o\n!a.o\n"}}),
       dir(kNo, {{".gitignore", "a.o\n"}}), "", "a.o", false, true},
      {"an anchored line is anchored to its own file",
       dir(kRepo, {{".gitignore", "/a.o\n"}}), dir(kNo), "", "a.o", false,
       false},
      {"an anchored line below", dir(kRepo),
       dir(kNo, {{".gitignore", "/a.o\n"}}), "", "a.o", false, true},
      {"a path from above", dir(kRepo, {{".gitignore", "sub/a.o\n"}}), dir(kNo),
       "", "a.o", false, true},
      {".gitignore outside a work tree says nothing",
       dir(kNo, {{".gitignore", "*.o\n"}}), dir(kNo), "", "a.o", false, false},
      {".ignore holds outside a work tree", dir(kNo, {{".ignore", "*.o\n"}}),
       dir(kNo), "", "a.o", false, true},
      {".ignore wins over a deeper .gitignore",
       dir(kRepo, {{".ignore", "!a.o\n"}}), dir(kNo, {{".gitignore", "a.o\n"}}),
       "", "a.o", false, false},
      {"a deeper .ignore wins", dir(kRepo, {{".ignore", "*.o\n"}}),
       dir(kNo, {{".ignore", "!a.o\n"}}), "", "a.o", false, false},
      {"info/exclude", dir(kRepo, {{".git/info/exclude", "sub/a.o\n"}}),
       dir(kNo), "", "a.o", false, true},
      {".gitignore wins over info/exclude",
       dir(kRepo, {{".git/info/exclude", "*.o\n"}}),
       dir(kNo, {{".gitignore", "!a.o\n"}}), "", "a.o", false, false},
      {"global excludes from the root", dir(kRepo), dir(kNo), "/sub/a.o\n",
       "a.o", false, true},
      {"info/exclude wins over the global excludes",
       dir(kRepo, {{".git/info/exclude", "!a.o\n"}}), dir(kNo), "*.o\n", "a.o",
       false, false},
      {"global excludes only in a work tree", dir(kNo), dir(kNo), "*.o\n",
       "a.o", false, false},
      {"a nested work tree stops the .gitignore above",
       dir(kRepo, {{".gitignore", "*.o\n"}}), dir(kRepo), "", "a.o", false,
       false},
      {"a nested work tree keeps the .ignore above",
       dir(kRepo, {{".ignore", "*.o\n"}}), dir(kRepo), "", "a.o", false, true},
      {"global excludes from a nested root", dir(kRepo), dir(kRepo), "/a.o\n",
       "a.o", false, true},
      {"a directory-only line", dir(kRepo, {{".gitignore", "out/\n"}}),
       dir(kNo), "", "out", false, false},
      {"a directory-only line, a directory",
       dir(kRepo, {{".gitignore", "out/\n"}}), dir(kNo), "", "out", true, true},
      {".git itself", dir(kNo), dir(kNo), "", ".git", true, true},
      {".git itself, a file", dir(kNo), dir(kNo), "", ".git", false, true},
  };
  for (const auto& row : cases) {
    FakeDir top = row.top, sub = row.sub;
    IgnoreRules global;
    global.add_lines(row.global);
    IgnoreStack stack(&global);
    stack.enter(0, "top", top);
    stack.enter(1, "sub", sub);
    EXPECT_EQ(row.ignored, stack.ignored(1, row.entry, row.is_dir)) << row.what;
  }
}

// A .gitignore is read only within a work tree, info/exclude only from a
// repository directory.
TEST(IgnoreStackTest, ReadsOnlyTheFilesThatCanHold) {
  FakeDir plain = dir(kNo), repo = dir(kRepo), linked = dir(GitMark::other);
  IgnoreStack stack(nullptr);
  stack.enter(0, "", plain);
  EXPECT_EQ(std::vector<std::string>{".ignore"}, plain.read_names);
  stack.enter(1, "repo", repo);
  EXPECT_EQ(
      (std::vector<std::string>{".ignore", ".gitignore", ".git/info/exclude"}),
      repo.read_names);
  stack.enter(2, "linked", linked);
  EXPECT_EQ((std::vector<std::string>{".ignore", ".gitignore"}),
            linked.read_names);
}

// The directories above the start count with their paths, and a directory
// entered again at a depth replaces what was there with all below it.
TEST(IgnoreStackTest, DirectoriesAboveAndDirectoriesLeft) {
  FakeDir root = dir(kNo, {{".ignore", "/home/u/proj/a/x\n"}});
  FakeDir home = dir(kNo), user = dir(kRepo, {{".gitignore", "proj/b/\n"}});
  FakeDir proj = dir(kNo), a = dir(kNo, {{".gitignore", "y\n"}}), b = dir(kNo);
  IgnoreStack stack(nullptr);
  stack.enter_above("", root);
  stack.enter_above("home", home);
  stack.enter_above("u", user);
  stack.enter(0, "proj", proj);
  EXPECT_TRUE(stack.ignored(0, "b", true));
  EXPECT_FALSE(stack.ignored(0, "a", true));
  stack.enter(1, "a", a);
  EXPECT_TRUE(stack.ignored(1, "x", false));
  EXPECT_TRUE(stack.ignored(1, "y", false));
  // Back in proj, then into b (as if it had not been ignored): a's
  // .gitignore no longer holds.
  EXPECT_FALSE(stack.ignored(0, "y", false));
  stack.enter(1, "b", b);
  EXPECT_FALSE(stack.ignored(1, "y", false));
  EXPECT_FALSE(stack.ignored(1, "x", false));
  // A new walk forgets the directories above.
  stack.clear();
  stack.enter(0, "", proj);
  EXPECT_FALSE(stack.ignored(0, "b", true));
}

}  // namespace
}  // namespace jex
