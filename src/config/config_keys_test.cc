#include "config/config_keys.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "console/console.h"
#include "gtest/gtest.h"

namespace jex {
namespace {

// What read_config_keys leaves in the settings.
struct Expected {
  std::string out_format;
  int format_state;
  std::string pre_cmd, post_cmd, default_drives, list_file_name;
  int output_to_file, search_network, search_cd, compressed_search;
};

struct Case {
  const char* label;
  const char* ini;  // nullptr: there is no jex.ini
  Expected expected;
};

const Case kCases[] = {
    {"no profile", nullptr, {"", 0, "", "", "", "", 0, 0, 0, 0}},
    {"empty profile", "", {"", 0, "", "", "", "", 0, 0, 0, 0}},
    {"every key",
     "[display-format]\n"
     "output-line=$p$f $d\n"
     "[user-exits]\n"
     "pre-cmd=echo Pre\n"
     "post-cmd=./Post.sh -q\n"
     "[defaults]\n"
     "default-drives=de\n"
     "output-file=Out/List.txt\n"
     "network-drives=1\n"
     "cd-drives=2\n"
     "compressed-search=-1\n",
     {"$P$F $D", 2, "echo Pre", "./Post.sh -q", "DE", "Out/List.txt", 1, 1, 2,
      -1}},
    {"NULL in any case",
     "[display-format]\noutput-line=Null\n"
     "[user-exits]\npre-cmd=null\npost-cmd=NuLl\n"
     "[defaults]\ndefault-drives=nULL\noutput-file=null\n",
     {"", 0, "", "", "", "", 0, 0, 0, 0}},
    {"empty values are present",
     "[display-format]\noutput-line=\n"
     "[user-exits]\npre-cmd=\n"
     "[defaults]\noutput-file=\nnetwork-drives=\n",
     {"", 2, "", "", "", "", 1, 0, 0, 0}},
    {"quoted values",
     "[display-format]\noutput-line=\"  $f\"\n"
     "[user-exits]\npre-cmd='null'\npost-cmd=\" Run Me \"\n"
     "[defaults]\noutput-file=' a b '\ncd-drives=\"7\"\n",
     {"  $F", 2, "", " Run Me ", "", " a b ", 1, 0, 7, 0}},
    {"numbers that are not numbers",
     "[defaults]\nnetwork-drives=yes\ncd-drives=on\ncompressed-search= 3x\n",
     {"", 0, "", "", "", "", 0, 0, 0, 3}},
    {"keys in the wrong section",
     "[defaults]\npre-cmd=x\noutput-line=$F\n"
     "[user-exits]\nnetwork-drives=1\noutput-file=f\n",
     {"", 0, "", "", "", "", 0, 0, 0, 0}},
};

class ConfigKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/jex_config_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Fresh settings whose profile holds |ini| (no profile for nullptr).
  SearchSettings settings_for(const char* ini) {
    SearchSettings s;
    s.profile_path = dir_ + "/jex.ini";
    unlink(s.profile_path.c_str());
    if (ini != nullptr) std::ofstream(s.profile_path, std::ios::binary) << ini;
    return s;
  }

  std::string dir_;
};

TEST_F(ConfigKeysTest, ReadsEveryKey) {
  for (const Case& c : kCases) {
    SearchSettings s = settings_for(c.ini);
    read_config_keys(s);
    const Expected& e = c.expected;
    EXPECT_EQ(s.out_format, e.out_format) << c.label;
    EXPECT_EQ(s.format_state, e.format_state) << c.label;
    EXPECT_EQ(s.pre_cmd, e.pre_cmd) << c.label;
    EXPECT_EQ(s.post_cmd, e.post_cmd) << c.label;
    EXPECT_EQ(s.default_drives, e.default_drives) << c.label;
    EXPECT_EQ(s.list_file_name, e.list_file_name) << c.label;
    EXPECT_EQ(s.output_to_file, e.output_to_file) << c.label;
    EXPECT_EQ(s.search_network, e.search_network) << c.label;
    EXPECT_EQ(s.search_cd, e.search_cd) << c.label;
    EXPECT_EQ(s.compressed_search, e.compressed_search) << c.label;
  }
}

// The format is upper-cased before its widths are read, so "$p40" counts.
TEST_F(ConfigKeysTest, FormatWidthsAreRead) {
  SearchSettings s =
      settings_for("[display-format]\noutput-line=$p40 $n8.$x3\n");
  read_config_keys(s);
  EXPECT_EQ(s.out_format, "$P $N.$X");
  EXPECT_EQ(s.path_width, 40);
  EXPECT_EQ(s.base_name_width, 8);
  EXPECT_EQ(s.ext_width, 3);
}

// Nothing is cut: every value is taken whole, however long its line.
TEST_F(ConfigKeysTest, LongValuesAreKeptWhole) {
  const std::string letters(150, 'd');
  const std::string format(3000, 'z');
  const std::string command = "echo " + std::string(2000, 'p');
  const std::string file = "out/" + std::string(1000, 'f');
  SearchSettings s = settings_for(("[display-format]\noutput-line=" + format +
                                   "\n[user-exits]\npre-cmd=" + command +
                                   "\n[defaults]\ndefault-drives=" + letters +
                                   "\noutput-file=" + file + "\n")
                                      .c_str());
  read_config_keys(s);
  EXPECT_EQ(s.default_drives, std::string(150, 'D'));
  EXPECT_EQ(s.out_format, std::string(3000, 'Z'));
  EXPECT_EQ(s.pre_cmd, command);
  EXPECT_EQ(s.list_file_name, file);
}

// Keeps JEX_INI, XDG_CONFIG_HOME and HOME as they were around a test.
class ProfileEnvironment {
 public:
  ProfileEnvironment() {
    for (int i = 0; i < 3; ++i) {
      const char* v = getenv(kNames[i]);
      had_[i] = v != nullptr;
      saved_[i] = v ? v : "";
    }
  }
  ~ProfileEnvironment() {
    for (int i = 0; i < 3; ++i) {
      if (had_[i]) {
        setenv(kNames[i], saved_[i].c_str(), 1);
      } else {
        unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr const char* kNames[3] = {"JEX_INI", "XDG_CONFIG_HOME",
                                            "HOME"};
  std::string saved_[3];
  bool had_[3];
};

// The profile find_profile reads, or "! " and its console line.
std::string found_profile(const std::string& program_dir) {
  std::string path = "unset", err;
  if (!find_profile(program_dir, &path, &err)) return "! " + err;
  return path;
}

// The first existing of JEX_INI, beside the program, the XDG place and
// /etc/jex.ini.
TEST_F(ConfigKeysTest, FindsTheProfile) {
  ProfileEnvironment keep;
  const std::string prog = dir_ + "/prog/", xdg = dir_ + "/xdg",
                    home = dir_ + "/home", named = dir_ + "/named.ini";
  for (const std::string& d : {prog, xdg, xdg + "/jex", home, home + "/.config",
                               home + "/.config/jex"}) {
    mkdir(d.c_str(), 0755);
  }
  auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
  const std::string etc =
      access("/etc/jex.ini", F_OK) == 0 ? "/etc/jex.ini" : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("JEX_INI");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(etc, found_profile(prog));
  touch(home + "/.config/jex/jex.ini");
  EXPECT_EQ(home + "/.config/jex/jex.ini", found_profile(prog));
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  EXPECT_EQ(etc, found_profile(prog));
  touch(xdg + "/jex/jex.ini");
  EXPECT_EQ(xdg + "/jex/jex.ini", found_profile(prog));
  EXPECT_EQ(xdg + "/jex/jex.ini", found_profile(""));
  touch(prog + "jex.ini");
  EXPECT_EQ(prog + "jex.ini", found_profile(prog));
  touch(named);
  setenv("JEX_INI", named.c_str(), 1);
  EXPECT_EQ(named, found_profile(prog));
}

// A profile that exists but cannot be read, and a JEX_INI that names no
// file, are said with their reason: the run must not go on with another
// profile or with the defaults (which walk all of /). None of them is
// opened in a way that could wait or read without end.
TEST_F(ConfigKeysTest, ProfileThatCannotBeReadIsSaid) {
  ProfileEnvironment keep;
  const std::string prog = dir_ + "/prog/", fifo = dir_ + "/fifo",
                    locked = dir_ + "/locked.ini", wide = dir_ + "/wide.ini";
  mkdir(prog.c_str(), 0755);
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  std::ofstream(locked) << "[drives]\nC=/\n";
  chmod(locked.c_str(), 0);
  const bool root = access(locked.c_str(), R_OK) == 0;
  std::ofstream(wide) << "[a]\nv=1\n" << std::string(1 << 20, 'x') << "y\n";
  const struct {
    std::string named;  // JEX_INI; empty: not set
    std::string expected;
  } cases[] = {
      {dir_, "! Profile " + dir_ + " cannot be read: Is a directory"},
      {fifo, "! Profile " + fifo + " cannot be read: not a regular file"},
      {"/dev/zero", "! Profile /dev/zero cannot be read: not a regular file"},
      {dir_ + "/none.ini", "! Profile " + dir_ +
                               "/none.ini cannot be read: No such file or "
                               "directory"},
      {locked,
       root ? locked
            : "! Profile " + locked + " cannot be read: Permission denied"},
      {wide, "! Profile " + wide +
                 " cannot be read: line 3 is longer than "
                 "1 MiB"},
      // Beside the program, a directory where the file should be.
      {"", "! Profile " + prog + "jex.ini cannot be read: Is a directory"},
  };
  mkdir((prog + "jex.ini").c_str(), 0755);
  for (const auto& c : cases) {
    if (c.named.empty()) {
      unsetenv("JEX_INI");
    } else {
      setenv("JEX_INI", c.named.c_str(), 1);
    }
    EXPECT_EQ(c.expected, found_profile(prog)) << c.named;
  }
}

TEST_F(ConfigKeysTest, OutputFileMayStartAtHome) {
  const char* old = getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", "/home/me", 1);
  SearchSettings s = settings_for("[defaults]\noutput-file=~/lists/out.lst\n");
  read_config_keys(s);
  EXPECT_EQ("/home/me/lists/out.lst", s.list_file_name);
  setenv("HOME", saved.c_str(), 1);
}

// native-paths= and color= under [display-format]; a value that means
// nothing keeps the default (names as drive paths, colour on a terminal).
TEST_F(ConfigKeysTest, NativePathsAndColorKeys) {
  const struct {
    const char* ini;
    int native_paths, color_mode;
  } cases[] = {
      {"", 0, 1},
      {"[display-format]\nnative-paths=yes\ncolor=never\n", 1, 0},
      {"[display-format]\nnative-paths=ON\ncolor=Always\n", 1, 2},
      {"[display-format]\nnative-paths=no\ncolor=auto\n", 0, 1},
      {"[display-format]\nnative-paths=1\ncolor=none\n", 1, 0},
      {"[display-format]\nnative-paths=maybe\ncolor=sometimes\n", 0, 1},
      {"[defaults]\nnative-paths=yes\ncolor=never\n", 0, 1},
  };
  for (const auto& c : cases) {
    SearchSettings s = settings_for(c.ini);
    read_config_keys(s);
    EXPECT_EQ(c.native_paths, s.native_paths) << c.ini;
    EXPECT_EQ(c.color_mode, s.color_mode) << c.ini;
  }
}

// show-errors=, brief=, search-here=, progress= and ignore-vcs= under
// [defaults] are yes/no words; one that means nothing keeps the default
// (unreadable directories counted, not named; every announcement line
// written; items search the drive set; a progress line; nothing ignored).
TEST_F(ConfigKeysTest, YesNoKeysUnderDefaults) {
  const struct {
    const char* ini;
    int32_t SearchSettings::*field;
    int expected;
  } cases[] = {
      {"", &SearchSettings::show_errors, 0},
      {"[defaults]\nshow-errors=yes\n", &SearchSettings::show_errors, 1},
      {"[DEFAULTS]\nShow-Errors=True\n", &SearchSettings::show_errors, 1},
      {"[defaults]\nshow-errors=no\n", &SearchSettings::show_errors, 0},
      {"[defaults]\nshow-errors=often\n", &SearchSettings::show_errors, 0},
      {"[display-format]\nshow-errors=yes\n", &SearchSettings::show_errors, 0},
      {"[defaults]\nshow-errors=yes\n", &SearchSettings::brief, 0},
      {"", &SearchSettings::brief, 0},
      {"[defaults]\nbrief=yes\n", &SearchSettings::brief, 1},
      {"[Defaults]\nBRIEF=on\n", &SearchSettings::brief, 1},
      {"[defaults]\nbrief=no\n", &SearchSettings::brief, 0},
      {"[defaults]\nbrief=2\n", &SearchSettings::brief, 0},
      {"[display-format]\nbrief=yes\n", &SearchSettings::brief, 0},
      {"", &SearchSettings::search_here, 0},
      {"[defaults]\nsearch-here=yes\n", &SearchSettings::search_here, 1},
      {"[defaults]\nsearch-here=maybe\n", &SearchSettings::search_here, 0},
      {"[defaults]\nbrief=yes\n", &SearchSettings::search_here, 0},
      {"", &SearchSettings::progress, 1},
      {"[defaults]\nprogress=no\n", &SearchSettings::progress, 0},
      {"[defaults]\nprogress=maybe\n", &SearchSettings::progress, 1},
      {"[display-format]\nprogress=no\n", &SearchSettings::progress, 1},
      {"", &SearchSettings::ignore_vcs, 0},
      {"[defaults]\nignore-vcs=yes\n", &SearchSettings::ignore_vcs, 1},
      {"[DEFAULTS]\nIgnore-VCS=on\n", &SearchSettings::ignore_vcs, 1},
      {"[defaults]\nignore-vcs=no\n", &SearchSettings::ignore_vcs, 0},
      {"[defaults]\nignore-vcs=git\n", &SearchSettings::ignore_vcs, 0},
      {"[display-format]\nignore-vcs=yes\n", &SearchSettings::ignore_vcs, 0},
      {"[defaults]\nignore-vcs=yes\n", &SearchSettings::brief, 0},
  };
  for (const auto& c : cases) {
    SearchSettings s = settings_for(c.ini);
    read_config_keys(s);
    EXPECT_EQ(c.expected, s.*c.field) << c.ini;
  }
}

TEST_F(ConfigKeysTest, ThreadsKeyIsANumber) {
  SearchSettings s = settings_for("[defaults]\nthreads=3\n");
  read_config_keys(s);
  EXPECT_EQ(s.threads, 3);
  s = settings_for("[defaults]\n");
  read_config_keys(s);
  EXPECT_EQ(s.threads, 0);
}

// A thread count is the whole text, 1 to the cap; anything else is
// refused, never cut down to a number that happens to fit.
TEST(ThreadCountTest, WholeNumbersFromOneToTheCap) {
  const struct {
    const char* text;
    int32_t threads;  // 0: refused
  } cases[] = {
      {"1", 1},
      {"8", 8},
      {" 16\t", 16},
      {"256", 256},
      {"0256", 256},
      {"257", 0},
      {"0", 0},
      {"", 0},
      {"  ", 0},
      {"-4", 0},
      {"+4", 0},
      {"4x", 0},
      {"4 4", 0},
      {"0x10", 0},
      {"4294967297", 0},            // 2^32 + 1
      {"18446744073709551617", 0},  // 2^64 + 1
      {"99999999999999999999999999", 0},
  };
  for (const auto& c : cases) {
    int32_t threads = -7;
    EXPECT_EQ(c.threads != 0, parse_thread_count(c.text, &threads)) << c.text;
    EXPECT_EQ(c.threads != 0 ? c.threads : -7, threads) << c.text;
  }
}

// A profile value that is no thread count says so once and leaves one
// thread per CPU.
TEST_F(ConfigKeysTest, ThreadsKeyOutOfRangeIsSaidAndIgnored) {
  for (const char* value : {"100000", "4294967297", "-2", "0", "two"}) {
    SearchSettings s = settings_for(
        ("[defaults]\nthreads=" + std::string(value) + "\n").c_str());
    std::string console;
    console_capture(&console);
    read_config_keys(s);
    console_capture(nullptr);
    EXPECT_EQ(0, s.threads) << value;
    EXPECT_EQ("threads=" + std::string(value) +
                  " is no thread count from 1 to 256: it is ignored.\r\n",
              console);
  }
}

// io-threads= sets the threads of a network drive's search alone, with
// the checks of threads=; a bad value keeps the default and says so.
TEST_F(ConfigKeysTest, IoThreadsKeyIsCheckedAsThreadsIs) {
  const struct {
    const char* ini;
    int32_t threads, io_threads;
    const char* said;
  } cases[] = {
      {"[defaults]\n", 0, kDefaultIoThreads, ""},
      {"[defaults]\nio-threads=32\n", 0, 32, ""},
      {"[defaults]\nthreads=2\nio-threads=1\n", 2, 1, ""},
      {"[defaults]\nio-threads=0\n", 0, kDefaultIoThreads,
       "io-threads=0 is no thread count from 1 to 256: it is ignored.\r\n"},
      {"[defaults]\nio-threads=999\nthreads=3\n", 3, kDefaultIoThreads,
       "io-threads=999 is no thread count from 1 to 256: it is ignored.\r\n"},
      {"[display-format]\nio-threads=8\n", 0, kDefaultIoThreads, ""},
  };
  for (const auto& c : cases) {
    SearchSettings s = settings_for(c.ini);
    s.io_threads = 5;  // what a profile read before may have left
    std::string console;
    console_capture(&console);
    read_config_keys(s);
    console_capture(nullptr);
    EXPECT_EQ(c.threads, s.threads) << c.ini;
    EXPECT_EQ(c.io_threads, s.io_threads) << c.ini;
    EXPECT_EQ(c.said, console) << c.ini;
  }
}

// archive-depth= takes 1 or more levels; anything else is said once and
// keeps the two levels of the default.
TEST_F(ConfigKeysTest, ArchiveDepthKey) {
  const struct {
    const char* value;
    int32_t depth;
    bool said;
  } cases[] = {
      {"1", 1, false}, {"3", 3, false},  {"010", 10, false},
      {"0", 2, true},  {"two", 2, true}, {"-1", 2, true},
      {"3x", 2, true}, {"", 2, true},    {"1234567890", 2, true},
  };
  for (const auto& c : cases) {
    SearchSettings s = settings_for(
        ("[defaults]\narchive-depth=" + std::string(c.value) + "\n").c_str());
    std::string console;
    console_capture(&console);
    read_config_keys(s);
    console_capture(nullptr);
    EXPECT_EQ(c.depth, s.archive_depth) << c.value;
    EXPECT_EQ(c.said ? "archive-depth=" + std::string(c.value) +
                           " is no archive depth (1 or more): it is "
                           "ignored.\r\n"
                     : "",
              console)
        << c.value;
  }
}

// Letter keys of the first [drives] section, in either case, in letter
// order; keys of other sections and other keys are not drives.
TEST_F(ConfigKeysTest, ReadsTheDriveKeys) {
  SearchSettings s = settings_for(
      "[other]\nD=/\n[Drives]\nn=~/\nd=/data\nDD=/x\nE=\n[drives]\nF=/f\n");
  std::vector<DriveSetting> drives = read_drive_keys(s.profile_path);
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'D');
  EXPECT_EQ(drives[0].path, "/data");
  EXPECT_EQ(drives[1].letter, 'N');
  EXPECT_EQ(drives[1].path, "~/");
}

}  // namespace
}  // namespace jex
