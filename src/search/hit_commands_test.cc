#include "search/hit_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/descriptor_budget.h"
#include "platform/out_stream.h"
#include "platform/scoped_tmpdir_test_util.h"

namespace jex {
namespace {

// The lines of |text| in byte order.
std::string sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Runs commands for hits with their output held in strings: standard
// output through the stream, standard error through a pipe, the console
// captured.
class HitCommandsTest : public ::testing::Test {
 protected:
  HitCommandsTest() : stream_(&out_) {
    console_capture(&console_);
    EXPECT_EQ(0, pipe(err_pipe_));
    char dir[] = "/tmp/jex_hits_XXXXXX";
    EXPECT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  ~HitCommandsTest() override {
    console_capture(nullptr);
    close(err_pipe_[0]);
    close(err_pipe_[1]);
    std::remove(log().c_str());
    rmdir(dir_.c_str());
  }

  HitCommandSetup setup(std::vector<std::string> words, int threads) {
    HitCommandSetup s;
    s.words = std::move(words);
    s.threads = threads;
    s.out = &stream_;
    s.err_fd = err_pipe_[1];
    return s;
  }

  // What the commands wrote to standard error (small: it fits the pipe).
  std::string errors() {
    close(err_pipe_[1]);
    err_pipe_[1] = -1;
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(err_pipe_[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

  std::string output() {
    stream_.flush();
    return out_;
  }

  // A file the commands that write to their own streams append to.
  std::string log() const { return dir_ + "/log"; }

  ScopedTmpdir tmp_;
  std::string out_, console_, dir_;
  OutStream stream_;
  int err_pipe_[2] = {-1, -1};
};

// The later hits end first: their output still comes after the earlier
// ones', each command's whole.
TEST_F(HitCommandsTest, OutputComesInHitOrderWhateverEndsFirst) {
  const int n = 10;
  {
    HitCommands commands(
        setup({"sh", "-c",
               "sleep \"$(basename \"$(dirname \"$1\")\")\"; echo \"out $1\"; "
               "echo \"more $1\"; echo \"err $1\" >&2",
               "sh"},
              4));
    for (int i = 0; i < n; ++i) {
      commands.add("/0.0" + std::to_string(n - 1 - i) + "/" +
                   std::to_string(i));
    }
    commands.finish();
    EXPECT_FALSE(commands.failed());
  }
  std::string out, err;
  for (int i = 0; i < n; ++i) {
    const std::string path =
        "/0.0" + std::to_string(n - 1 - i) + "/" + std::to_string(i);
    out += "out " + path + "\nmore " + path + "\n";
    err += "err " + path + "\n";
  }
  EXPECT_EQ(out, output());
  EXPECT_EQ(err, errors());
  EXPECT_EQ("", console_);
}

TEST_F(HitCommandsTest, FailuresAreSaidOnceAndCounted) {
  struct Case {
    std::vector<std::string> words;
    const char* first_line;
  };
  const Case cases[] = {
      {{"sh", "-c", "exit 1"},
       "Command failed: sh -c exit 1 /h/0: "
       "exit status 1\r\n"},
      {{"jex-no-such-program", "{/}"},
       "Command failed: jex-no-such-program 0: cannot be started: No such "
       "file or directory\r\n"},
      {{"sh", "-c", "kill -TERM $$"},
       "Command failed: sh -c kill -TERM $$ "
       "/h/0: ended by signal 15"},
  };
  for (const Case& c : cases) {
    console_.clear();
    HitCommands commands(setup(c.words, 3));
    for (int i = 0; i < 5; ++i) commands.add("/h/" + std::to_string(i));
    commands.finish();
    EXPECT_TRUE(commands.failed()) << c.words[0];
    EXPECT_EQ(0u, console_.rfind(c.first_line, 0)) << console_;
    EXPECT_EQ(std::string::npos, console_.find("Command failed", 1))
        << console_;
    EXPECT_NE(std::string::npos, console_.find("5 commands failed in all.\r\n"))
        << console_;
  }
}

TEST_F(HitCommandsTest, OneFailureAmongManyFailsTheRun) {
  HitCommands commands(setup({"sh", "-c", "test \"$1\" != /h/3", "sh"}, 2));
  for (int i = 0; i < 6; ++i) commands.add("/h/" + std::to_string(i));
  commands.finish();
  EXPECT_TRUE(commands.failed());
  EXPECT_EQ(
      "Command failed: sh -c test \"$1\" != /h/3 sh /h/3: exit status 1\r\n",
      console_);
}

// Output that cannot be held (two descriptors a command, and two left for
// the walk) is not held: a command then runs on its own, writing straight
// to standard output (here /dev/null). Every hit runs once, what is held
// comes in hit order, and every unit comes back.
TEST_F(HitCommandsTest, AShortBudgetHoldsFewerAtOnce) {
  const struct {
    int units;
    bool held;
  } rows[] = {{0, false}, {3, false}, {4, true}, {5, true}, {8, true}};
  std::string all;
  for (int i = 0; i < 8; ++i) all += "/h/" + std::to_string(i) + "\n";
  for (const auto& row : rows) {
    DescriptorBudget budget(row.units);
    out_.clear();
    fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    {
      HitCommandSetup s =
          setup({"sh", "-c", "echo \"$1\" >>\"$0\"; echo \"$1\"", log()}, 4);
      s.budget = &budget;
      HitCommands commands(std::move(s));
      for (int i = 0; i < 8; ++i) commands.add("/h/" + std::to_string(i));
    }
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    close(null_fd);
    EXPECT_EQ(row.units, budget.left());
    EXPECT_EQ(row.held ? all : "", output()) << row.units << " units";
    std::ifstream in(log());
    std::stringstream lines;
    lines << in.rdbuf();
    EXPECT_EQ(sorted_lines(all), sorted_lines(lines.str()))
        << row.units << " units";
    std::remove(log().c_str());
  }
}

TEST_F(HitCommandsTest, ABatchTakesWhatFitsAndTheNextOneTheRest) {
  std::vector<std::string> words = {
      "sh", "-c", "for p; do echo \"$p\"; done >>\"$0\"; echo - >>\"$0\"",
      log()};
  HitCommandSetup s = setup(words, 4);
  s.batch = true;
  // Room for the fixed words and three paths of this length.
  const std::string sample = "/dir/000";
  s.room = CommandTemplate(words).fixed_cost() + 3 * argument_cost(sample);
  {
    HitCommands commands(std::move(s));
    for (int i = 0; i < 8; ++i) {
      char path[16];
      snprintf(path, sizeof path, "/dir/%03d", i);
      commands.add(path);
    }
  }
  std::ifstream in(log());
  std::stringstream lines;
  lines << in.rdbuf();
  EXPECT_EQ(
      "/dir/000\n/dir/001\n/dir/002\n-\n/dir/003\n/dir/004\n/dir/005\n-\n"
      "/dir/006\n/dir/007\n-\n",
      lines.str());
  EXPECT_EQ("", console_);
}

// A failed batch of many names is shown by its start, not whole.
TEST_F(HitCommandsTest, AFailedBatchIsShownCut) {
  HitCommandSetup s = setup({"false"}, 1);
  s.batch = true;
  {
    HitCommands commands(std::move(s));
    for (int i = 0; i < 1000; ++i) {
      commands.add("/a/long/directory/name/file" + std::to_string(i));
    }
  }
  EXPECT_EQ(0u,
            console_.rfind("Command failed: false /a/long/directory/name/file0 "
                           "/a/long/directory/name/file1 ",
                           0))
      << console_;
  EXPECT_NE(std::string::npos, console_.find(" ...: exit status 1\r\n"))
      << console_;
  EXPECT_LT(console_.size(), 300u) << console_;
}

TEST_F(HitCommandsTest, MembersLeftOutAreCountedOnce) {
  HitCommands commands(setup({"true"}, 1));
  commands.leave_out_member();
  commands.leave_out_member();
  commands.finish();
  commands.finish();
  EXPECT_FALSE(commands.failed());
  EXPECT_EQ(
      "2 archive members were not handed to the command: they have no file "
      "of their own.\r\n",
      console_);
}

}  // namespace
}  // namespace jex
