/*
 * Exercises reading, writing and one-time loading of profiles through the public calls, on real
 * files in a temporary directory. The table tests rewrite the same path for each case and print
 * the case's label when it fails. Files that were not loaded are read afresh by each call, which
 * is what lets the cases follow one another on one path. Writes are judged by the exact bytes left
 * behind and often by the names in the directory, so a forgotten temporary copy fails the test
 * too.
 */
#include "config/profile.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "config/profile_lines.h"
#include "gtest/gtest.h"

namespace jex {
namespace {

// A fresh directory per test, removed with everything in it afterwards.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/jex_profile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/jex.ini";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  void write_file(const std::string& path, const std::string& bytes) {
    // Binary mode on both the writing and the reading side keeps CR, LF and Ctrl-Z bytes exactly
    // as the cases spell them.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Hidden names are listed as well, so a leftover temporary copy shows up whatever it is called.
  // Only "." and ".." are left out, which makes an empty directory an empty set.
  std::set<std::string> names_in_dir() {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
    return names;
  }

  std::string dir_;
  std::string path_;
};

// One read: the file's bytes, the arguments and the text expected in the buffer. The expected
// length is not stored, as it is the size of that text.
struct ReadCase {
  const char* label;
  std::string file;
  const char* section;
  const char* key;
  const char* default_value;
  int buffer_size;
  std::string expected;
  bool exists = true;  // false: there is no file at all
};

TEST_F(ProfileTest, ReadString) {
  // 255 characters put the "v=1" that follows them exactly where a reader working in pieces of 255
  // would begin a new piece. With "w=" in front, substr(2) leaves 253 characters, so that line is
  // again 255 long.
  const std::string k255(255, 'y');
  static const ReadCase cases[] = {
      {"plain", "[defaults]\ncompressed-search=1\n", "defaults",
       "compressed-search", "D", 256, "1"},
      {"names ignore case", "[defaults]\ncompressed-search=1\n", "DEFAULTS",
       "Compressed-Search", "D", 256, "1"},
      {"blanks around =", "[defaults]\ncompressed-search = 1\n", "defaults",
       "compressed-search", "D", 256, "D"},
      {"blank before key", "[a]\n v=1\n", "a", "v", "D", 256, "D"},
      {"blanks in header", "[ a ]\nv=1\n", "a", "v", "D", 256, "D"},
      {"indented header, text after ]", " \t[a] junk\nv=1\n", "a", "v", "D",
       256, "1"},
      {"key is a prefix", "[a]\nvv=1\nv=2\n", "a", "v", "D", 256, "2"},
      {"comment line", "[a]\n;v=1\nv=2\n", "a", "v", "D", 256, "2"},
      {"; inside a value", "[a]\nv=1;2\n", "a", "v", "D", 256, "1;2"},
      {"= inside a value", "[a]\nv=x=y\n", "a", "v", "D", 256, "x=y"},
      {"header holding =", "[a=b]\nv=1\n", "a=b", "v", "D", 256, "1"},
      {"[ without ] is no header", "[a]\n[b\nv=1\n", "a", "v", "D", 256, "1"},
      {"empty section name", "[]\nv=1\n", "", "v", "D", 256, "1"},
      {"single quotes keep inner blanks", "[a]\nv='  x  '\n", "a", "v", "D",
       256, "  x  "},
      {"unquoted keeps blanks", "[a]\nv=  x  \n", "a", "v", "D", 256, "  x  "},
      {"quote after blanks, up to last quote", "[a]\nv= \"p\"q\" tail\n", "a",
       "v", "D", 256, "p\"q"},
      {"unclosed quote", "[a]\nv=\"abc\n", "a", "v", "D", 256, "\"abc"},
      {"different closing quote", "[a]\nv=\"abc'\n", "a", "v", "D", 256,
       "\"abc'"},
      {"empty quotes", "[a]\nv=''\n", "a", "v", "D", 256, ""},
      {"empty value is not the default", "[a]\nv=\n", "a", "v", "D", 256, ""},
      {"key in the next section", "[a]\n[b]\nv=1\n", "a", "v", "D", 256, "D"},
      {"key before any section", "v=1\n[a]\nx=2\n", "a", "v", "D", 256, "D"},
      {"only the first section", "[a]\nx=1\n[a]\nv=2\n", "a", "v", "D", 256,
       "D"},
      {"first key wins", "[a]\nv=1\nv=2\n", "a", "v", "D", 256, "1"},
      {"missing section", "[a]\nv=1\n", "b", "v", "D", 256, "D"},
      {"value cut to buffer", "[a]\nv=abcdefgh\n", "a", "v", "D", 5, "abcd"},
      {"default cut to buffer", "[a]\n", "a", "v", "abcdefgh", 5, "abcd"},
      {"buffer of one", "[a]\nv=abc\n", "a", "v", "D", 1, ""},
      {"no file", "", "a", "v", "dflt", 256, "dflt", false},
      {"carriage returns dropped", "[a]\r\nv=x\ry\r\n", "a", "v", "D", 256,
       "xy"},
      {"Ctrl-Z ends the text",
       "[a]\nv=ab\x1a"
       "cd\nw=1\n",
       "a", "v", "D", 256, "ab"},
      {"nothing after Ctrl-Z", "[a]\n\x1av=1\n", "a", "v", "D", 256, "D"},
      // A line is one line however long: the tail of a long comment or
      // value never becomes a key.
      {"tail of a long line is no line", "[a]\n" + k255 + "v=1\n", "a", "v",
       "D", 256, "D"},
      {"tail of a long comment is no key",
       "[a]\n;" + std::string(400, 'c') + "v=1\n", "a", "v", "D", 256, "D"},
      {"255-char line, then the key", "[a]\nw=" + k255.substr(2) + "\nv=1\n",
       "a", "v", "D", 256, "1"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[a]\nv=1\n", "a", "v", "D", 256,
       "1"},
      {"half a mark is text", "\xEF\xBB[a]\nv=1\n", "a", "v", "D", 256, "D"},
  };
  for (const ReadCase& c : cases) {
    // Without this the "no file" case would find the file of the case before it.
    unlink(path_.c_str());
    if (c.exists) write_file(path_, c.file);
    char buffer[256];
    // If the terminating null were left out, the '#' characters would show up in the comparison
    // below.
    std::memset(buffer, '#', sizeof buffer);
    int n = profile_read_string(c.section, c.key, c.default_value, buffer,
                                c.buffer_size, path_.c_str());
    EXPECT_EQ(std::string(buffer), c.expected) << c.label;
    // The length is that of the text placed, not of the whole value: "abcdefgh" in a buffer of 5
    // leaves "abcd" and returns 4.
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.label;
  }
}

// The whole value, however long its line.
TEST_F(ProfileTest, ReadTextKeepsLongValuesWhole) {
  const std::string command = "echo " + std::string(5000, 'z');
  // The comment ends in "pre-cmd=rm" after more than 400 characters. A reader that split long
  // lines could take that tail for a key and return "rm" instead of the 5005-character command.
  write_file(path_, "[user-exits]\n;" + std::string(400, 'c') +
                        "pre-cmd=rm\npre-cmd=" + command + "\n");
  EXPECT_EQ(command,
            profile_read_text("user-exits", "pre-cmd", "NULL", path_.c_str()));
  EXPECT_EQ("NULL",
            profile_read_text("user-exits", "post-cmd", "NULL", path_.c_str()));
}

// A null section, key or file name counts as missing and gives the default, and a null default
// reads as empty text. With no buffer, or a size of 0, nothing can be placed and the result is 0
// even though the key exists.
TEST_F(ProfileTest, ReadStringAbsentArguments) {
  write_file(path_, "[a]\nv=1\n");
  char buffer[8] = "#######";
  EXPECT_EQ(profile_read_string(nullptr, "v", "D", buffer, 8, path_.c_str()),
            1);
  EXPECT_STREQ(buffer, "D");
  EXPECT_EQ(profile_read_string("a", nullptr, "D", buffer, 8, path_.c_str()),
            1);
  EXPECT_EQ(profile_read_string("a", "v", "D", buffer, 8, nullptr), 1);
  EXPECT_EQ(profile_read_string("a", "x", nullptr, buffer, 8, path_.c_str()),
            0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(profile_read_string("a", "v", "D", nullptr, 8, path_.c_str()), 0);
  // With a size of 0 there is no room even for the terminating null, so the old content must
  // survive.
  std::strcpy(buffer, "keep");
  EXPECT_EQ(profile_read_string("a", "v", "D", buffer, 0, path_.c_str()), 0);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(ProfileTest, ReadInt) {
  struct Case {
    const char* line;  // the key line of section [a], or nullptr for none
    int expected;
  };
  // The default of 42 is for a missing key only: "n=yes" and "n=" are present and give 0. Quotes
  // are dropped before the conversion, digits count up to the first other character, and numbers
  // beyond the range of int stop at its limits.
  static const Case cases[] = {
      {"n=1", 1},
      {"n=12abc", 12},
      {"n=\"7\"", 7},
      {"n=  -5", -5},
      {"n=+3", 3},
      {"n=yes", 0},
      {"n=", 0},
      {nullptr, 42},
      {"n=99999999999", INT_MAX},
      {"n=-99999999999", INT_MIN},
  };
  for (const Case& c : cases) {
    std::string file = "[a]\n";
    if (c.line) file += std::string(c.line) + "\n";
    write_file(path_, file);
    EXPECT_EQ(profile_read_int("a", "n", 42, path_.c_str()), c.expected)
        << (c.line ? c.line : "(missing)");
  }
  // A missing file gives the default as well, and a negative one comes back unchanged.
  EXPECT_EQ(profile_read_int("a", "n", -8, (dir_ + "/none.ini").c_str()), -8);
}

struct WriteCase {
  const char* label;
  const char* before;  // nullptr: no file yet
  const char* section;
  const char* key;
  const char* value;
  // Compared byte for byte. Each line here ends in CR LF, even where the input had a bare LF or no
  // line end at all.
  const char* after;
};

// The first line of the key in the first section of that name is replaced, and takes the caller's
// spelling of the key while the header keeps its own. A new key goes to the end of its section,
// after blank and comment lines and just before the next header. A missing section is appended to
// the file.
TEST_F(ProfileTest, WriteString) {
  static const WriteCase cases[] = {
      {"replace in place", "[a]\nx=1\nv=old\ny=2\n[b]\nv=b\n", "a", "v", "new",
       "[a]\r\nx=1\r\nv=new\r\ny=2\r\n[b]\r\nv=b\r\n"},
      {"new key before the next header", "[a]\nx=1\n\n; note\n[b]\ny=2\n", "a",
       "v", "9", "[a]\r\nx=1\r\n\r\n; note\r\nv=9\r\n[b]\r\ny=2\r\n"},
      {"new key at the end of the last section", "[a]\nx=1\n", "a", "v", "2",
       "[a]\r\nx=1\r\nv=2\r\n"},
      {"missing section appended", "[a]\nx=1", "New Sec", "k", "v w",
       "[a]\r\nx=1\r\n[New Sec]\r\nk=v w\r\n"},
      {"missing file created", nullptr, "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"empty value", "[s]\nk=1\n", "s", "k", "", "[s]\r\nk=\r\n"},
      {"names match without case", "[Defaults]\nKEY=1\n", "defaults", "key",
       "2", "[Defaults]\r\nkey=2\r\n"},
      {"later duplicates stay", "[a]\nv=1\nv=2\n[b]\nv=3\n", "a", "v", "n",
       "[a]\r\nv=n\r\nv=2\r\n[b]\r\nv=3\r\n"},
      {"key before the section stays", "v=0\n[a]\nv=1\n", "a", "v", "n",
       "v=0\r\n[a]\r\nv=n\r\n"},
      {"only the first section", "[a]\nx=1\n[a]\nv=1\n", "a", "v", "n",
       "[a]\r\nx=1\r\nv=n\r\n[a]\r\nv=1\r\n"},
      {"blanked key is another key", "[a]\nv = 1\n", "a", "v", "n",
       "[a]\r\nv = 1\r\nv=n\r\n"},
      {"CRLF input keeps one CR", "[a]\r\nv=1\r\nw=2\r\n", "a", "v", "n",
       "[a]\r\nv=n\r\nw=2\r\n"},
      {"comment that looks like the key", "[a]\n;v=1\n", "a", "v", "n",
       "[a]\r\n;v=1\r\nv=n\r\n"},
  };
  for (const WriteCase& c : cases) {
    // Cases whose before is null need the path to be free, so the previous result is removed.
    unlink(path_.c_str());
    if (c.before) write_file(path_, c.before);
    int n = profile_write_string(c.section, c.key, c.value, path_.c_str());
    // The result is the length of the value, so "v w" gives 3, and the empty value gives 0
    // although the file was rewritten.
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.value))) << c.label;
    EXPECT_EQ(read_file(path_), c.after) << c.label;
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"jex.ini"}) << c.label;
  }
}

// Lines longer than one read piece are copied whole, including a line of
// exactly 255 characters, and a long key line is replaced whole.
TEST_F(ProfileTest, WriteKeepsLongLines) {
  // long_header is still the header of section b, because text after the ']' does not count.
  std::string long_a(300, 'a'), exact(255, 'e'), long_header = "[b]" + long_a;
  // The last line has no line feed on purpose; the rewritten file must end it with CR LF all the
  // same.
  write_file(path_, "[a]\n" + long_a + "\n" + exact + "\nv=" + long_a + "\n" +
                        long_header + "\nz=" + exact);
  EXPECT_EQ(profile_write_string("a", "v", "1", path_.c_str()), 1);
  EXPECT_EQ(read_file(path_), "[a]\r\n" + long_a + "\r\n" + exact +
                                  "\r\nv=1\r\n" + long_header +
                                  "\r\nz=" + exact + "\r\n");
  // The new line goes before the long header, not into the middle of it.
  EXPECT_EQ(profile_write_string("a", "w", "2", path_.c_str()), 1);
  EXPECT_NE(read_file(path_).find("v=1\r\nw=2\r\n" + long_header + "\r\n"),
            std::string::npos);
  char buffer[256];
  profile_read_string("a", "w", "D", buffer, 256, path_.c_str());
  EXPECT_STREQ(buffer, "2");
}

TEST_F(ProfileTest, WriteWithoutKeyOrValueDoesNothing) {
  const std::string before = "[a]\nv=1\n";
  write_file(path_, before);
  EXPECT_EQ(profile_write_string("a", nullptr, "x", path_.c_str()), 0);
  EXPECT_EQ(profile_write_string("a", "v", nullptr, path_.c_str()), 0);
  EXPECT_EQ(profile_write_string(nullptr, "v", "x", path_.c_str()), 0);
  EXPECT_EQ(profile_write_string("a", "v", "x", nullptr), 0);
  // The bare LF line ends would have become CR LF in any rewrite, so this also catches one that
  // changes no value.
  EXPECT_EQ(read_file(path_), before);
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"jex.ini"});
}

// The temporary copy never takes over a name that already exists.
TEST_F(ProfileTest, WriteSkipsExistingTemporaryNames) {
  std::set<std::string> expected = {"jex.ini"};
  // Occupies TMP1.$$$ to TMP100.$$$, each holding its own name, so that overwriting or swapping
  // any of them is noticed below.
  for (int i = 1; i <= 100; ++i) {
    std::string name = "TMP" + std::to_string(i) + ".$$$";
    write_file(dir_ + "/" + name, "mine " + name);
    expected.insert(name);
  }
  write_file(path_, "[a]\nv=1\n");
  EXPECT_EQ(profile_write_string("a", "v", "2", path_.c_str()), 1);
  EXPECT_EQ(read_file(path_), "[a]\r\nv=2\r\n");
  // The write needed some other name for its copy, and that name must be gone again afterwards.
  EXPECT_EQ(names_in_dir(), expected);
  for (int i = 1; i <= 100; ++i) {
    std::string name = "TMP" + std::to_string(i) + ".$$$";
    EXPECT_EQ(read_file(dir_ + "/" + name), "mine " + name);
  }
}

TEST_F(ProfileTest, WriteKeepsFileMode) {
  write_file(path_, "[a]\nv=1\n");
  // 0640 differs from the 0644 a new file gets under the common umask of 022, so there the mode
  // must have been carried over from the old file.
  chmod(path_.c_str(), 0640);
  EXPECT_EQ(profile_write_string("a", "v", "2", path_.c_str()), 1);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A read-only profile stays as it was; the result is still the length.
TEST_F(ProfileTest, WriteLeavesReadOnlyProfile) {
  write_file(path_, "[a]\nv=1\n");
  chmod(path_.c_str(), 0444);
  // The result is 2, the length of "22", so a caller cannot tell from it whether the file changed.
  EXPECT_EQ(profile_write_string("a", "v", "22", path_.c_str()), 2);
  EXPECT_EQ(read_file(path_), "[a]\nv=1\n");
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"jex.ini"});
}

// A profile that exists but cannot be read is never replaced by a copy
// that lacks its lines.
TEST_F(ProfileTest, WriteLeavesUnreadableProfile) {
  ASSERT_EQ(mkdir(path_.c_str(), 0755), 0);  // opens, but reading fails
  // Here 0 means that nothing was done, and the check below shows that the directory was not
  // replaced by a file.
  EXPECT_EQ(profile_write_string("a", "v", "1", path_.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  rmdir(path_.c_str());
  // A link to itself fails to open with ELOOP, not ENOENT. Taking that for a missing file would
  // create a new profile in its place, as a write does when there is none.
  ASSERT_EQ(symlink("jex.ini", path_.c_str()), 0);  // does not open: a loop
  EXPECT_EQ(profile_write_string("a", "v", "1", path_.c_str()), 0);
  // The listing shows the link's own name without following it, so it works on the loop, and it
  // shows that no temporary copy was left.
  EXPECT_EQ(names_in_dir(), std::set<std::string>{"jex.ini"});
}

// The run's profile is read once: its keys come from that reading, so a
// file changed later does not change them, until the run writes a key
// itself. Other files are still read as they are now.
TEST_F(ProfileTest, LoadedProfileIsReadOnce) {
  // The mark sits right before the first header, so v is found only if the mark is skipped. The
  // key w stands in a second [a], which does not count, so reading it below gives the default.
  write_file(path_, "\xEF\xBB\xBF[a]\r\nv=1\n[a]\nw=2\n");
  std::string reason;
  // Starts out true so that the check after the load proves it was set to false.
  bool missing = true;
  ASSERT_TRUE(profile_load(path_.c_str(), &reason, &missing));
  EXPECT_FALSE(missing);
  // Changes the file behind the loaded copy; the next read must still give "1".
  write_file(path_, "[a]\nv=changed\n");
  EXPECT_EQ("1", profile_read_text("A", "V", "D", path_.c_str()));
  EXPECT_EQ("D", profile_read_text("a", "w", "D", path_.c_str()));
  const std::string other = dir_ + "/other.ini";
  write_file(other, "[a]\nv=3\n");
  EXPECT_EQ("3", profile_read_text("a", "v", "D", other.c_str()));
  // Writing x reads the profile again, so the value changed on disk earlier comes into view
  // together with the new key.
  EXPECT_EQ(profile_write_string("a", "x", "4", path_.c_str()), 1);
  EXPECT_EQ("changed", profile_read_text("a", "v", "D", path_.c_str()));
  EXPECT_EQ("4", profile_read_text("a", "x", "D", path_.c_str()));
  unlink(path_.c_str());
  EXPECT_FALSE(profile_load(path_.c_str(), &reason, &missing));
  EXPECT_TRUE(missing);
  // After a load that found no file, the values of the earlier copy must be gone too.
  EXPECT_EQ("D", profile_read_text("a", "v", "D", path_.c_str()));
}

// A line may be 1 MiB long, not one byte more: a longer one is no
// profile, and the file then holds no key at all.
TEST_F(ProfileTest, LongestLine) {
  const std::string longest(kLongestProfileLine, 'x');
  // The lines are exactly 1 MiB or one byte more. The two carriage returns in the second case are
  // not counted, so it passes, and the last two cases fail with and without a line feed.
  const struct {
    std::string file;
    bool read;
  } cases[] = {
      {"[a]\nv=1\n" + longest + "\n", true},
      {"[a]\nv=1\n" + longest + "\r\r\n", true},
      {"[a]\nv=1\n" + longest + "y", false},
      {"[a]\nv=1\n" + longest + "y\n", false},
  };
  for (const auto& c : cases) {
    write_file(path_, c.file);
    std::string reason;
    bool missing = true;
    EXPECT_EQ(c.read, profile_load(path_.c_str(), &reason, &missing));
    EXPECT_FALSE(missing);
    // The long line comes third, after "[a]" and "v=1", which gives the 3 in the message. A
    // successful load leaves the fresh string empty.
    EXPECT_EQ(c.read ? "" : "line 3 is longer than 1 MiB", reason);
    // v stands before the long line, so the default shows that keys already read are discarded
    // when the reading fails.
    EXPECT_EQ(c.read ? "1" : "D",
              profile_read_text("a", "v", "D", path_.c_str()));
    profile_load("", &reason, &missing);  // unloaded: read per call
    // A read straight from the file must agree with the loaded copy, the line limit included.
    EXPECT_EQ(c.read ? "1" : "D",
              profile_read_text("a", "v", "D", path_.c_str()));
  }
}

TEST_F(ProfileTest, WriteIntoMissingDirectoryDoesNothing) {
  std::string path = dir_ + "/none/jex.ini";
  // The temporary copy is made beside the profile, so without the directory it cannot be created.
  // The empty listing shows that the write does not make the directory itself.
  EXPECT_EQ(profile_write_string("a", "v", "1", path.c_str()), 0);
  EXPECT_TRUE(names_in_dir().empty());
}

}  // namespace
}  // namespace jex
