/*
 * Checks how the path of git's global excludes is worked out and how its lines reach an
 * IgnoreRules. A table feeds configuration text straight to the parser, without files. The other
 * tests write real files below a temporary directory and hand its home and xdg paths in as
 * arguments. Files written early in a test stay for its later checks, so the order of steps
 * matters.
 */
#include "search/git_excludes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace jex {
namespace {

TEST(GitExcludesTest, ReadsCoreExcludesFile) {
  // A null value means the call must return false: an unclosed quote, a key without '=' and a
  // subsection such as [core "sub"] all count as no setting.
  const struct {
    const char* config;
    const char* value;  // null: none set
  } cases[] = {
      {"[core]\n\texcludesFile = ~/.gitignore_global\n", "~/.gitignore_global"},
      {"[CORE]\nEXCLUDESFILE=x\n", "x"},
      {"[core] excludesfile = x\n", "x"},
      {"[core]\nexcludesfile = a\nexcludesfile = b\n", "b"},
      {"[core]\nautocrlf = true\n[user]\nname = u\n[core]\nexcludesfile = z",
       "z"},
      {"[core]\nexcludesfile = \"a b\" # c\n", "a b"},
      {"[core]\nexcludesfile = a ; c\n", "a"},
      {"[core]\nexcludesfile = a  b  \r\n", "a  b"},
      {"[core]\nexcludesfile = a\\\nb\n", "ab"},
      {"[core]\nexcludesfile = \"a\\\"b\\\\c\"\n", "a\"b\\c"},
      {"[core]\nexcludesfile = \"a;b#c\"\n", "a;b#c"},
      {"[core \"sub\"]\nexcludesfile = x\n", nullptr},
      {"[core.sub]\nexcludesfile = x\n", nullptr},
      {"[user]\nexcludesfile = x\n", nullptr},
      {"excludesfile = x\n", nullptr},
      {"[core]\nexcludesfile\n", nullptr},
      {"[core]\n# excludesfile = x\n", nullptr},
      {"[core]\nexcludesfile = \"open\n", nullptr},
      {"[core]\nexcludes = x\n", nullptr},
  };
  for (const auto& c : cases) {
    std::string value;
    const bool found = config_excludes_file(c.config, &value);
    EXPECT_EQ(c.value != nullptr, found) << c.config;
    // The comparison needs both: a null expected value cannot be compared with a string, and a
    // missed setting is already reported above.
    if (c.value != nullptr && found) {
      EXPECT_EQ(c.value, value) << c.config;
    }
  }
}

class GitExcludesFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so root_ is copied from the buffer only after the call.
    std::string templ = "/tmp/jex_git_excludes_XXXXXX";
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    home_ = root_ + "/home";
    xdg_ = root_ + "/xdg";
  }
  void TearDown() override {
    ASSERT_EQ(0, system(("rm -rf '" + root_ + "'").c_str()));
  }
  // Writes |text| to |path| below the root, making its directories.
  void write(const std::string& path, const std::string& text) {
    ASSERT_EQ(0, system(("mkdir -p \"$(dirname '" + path + "')\"").c_str()));
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the code under test reads it.
    std::ofstream(path) << text;
  }

  // home_ and xdg_ are only names at first: no directory exists there until write() puts a file
  // below it, so each test starts without any configuration.
  std::string root_, home_, xdg_;
};

// Where the global excludes are: the configuration's word, the later file
// winning, else the default below XDG_CONFIG_HOME or the home directory.
TEST_F(GitExcludesFiles, FindsTheFileAsGitDoes) {
  std::string err;
  EXPECT_EQ(xdg_ + "/git/ignore", git_excludes_path(home_, xdg_, &err));
  EXPECT_EQ(home_ + "/.config/git/ignore", git_excludes_path(home_, "", &err));
  EXPECT_EQ("", git_excludes_path("", "", &err));
  write(xdg_ + "/git/config", "[core]\nexcludesfile = /from/xdg\n");
  EXPECT_EQ("/from/xdg", git_excludes_path(home_, xdg_, &err));
  // With xdg empty, the file just written below xdg_ must not count, so the default under home_
  // comes back.
  EXPECT_EQ(home_ + "/.config/git/ignore", git_excludes_path(home_, "", &err));
  write(home_ + "/.config/git/config", "[core]\nexcludesfile = ~/x\n");
  EXPECT_EQ(home_ + "/x", git_excludes_path(home_, "", &err));
  write(home_ + "/.gitconfig", "[core]\nexcludesfile = ~/.global\n");
  // Both configurations now set a value; /from/xdg loses to ~/.gitconfig.
  EXPECT_EQ(home_ + "/.global", git_excludes_path(home_, xdg_, &err));
  // All calls share err, so this also shows that absent configuration files are not reported as
  // errors.
  EXPECT_EQ("", err);
}

TEST_F(GitExcludesFiles, LoadsTheLines) {
  IgnoreRules rules;
  std::string err;
  // No file: nothing, and no failure.
  EXPECT_TRUE(load_git_excludes(home_, xdg_, &rules, &err)) << err;
  EXPECT_TRUE(rules.empty());
  write(xdg_ + "/git/ignore", "*.o\n");
  EXPECT_TRUE(load_git_excludes(home_, xdg_, &rules, &err)) << err;
  EXPECT_EQ(IgnoreVerdict::ignored, rules.match("d/a.o", false));
  // A file that is there but cannot be read is said, with its path.
  write(home_ + "/.gitconfig", "[core]\nexcludesfile = " + root_ + "\n");
  // The configured path is the root directory itself: it exists, but reading it as a file fails,
  // even for a superuser whom permission bits would not stop.
  IgnoreRules none;
  EXPECT_FALSE(load_git_excludes(home_, xdg_, &none, &err));
  EXPECT_NE(std::string::npos, err.find(root_)) << err;
  EXPECT_NE(std::string::npos, err.find("could not be read")) << err;
}

}  // namespace
}  // namespace jex
