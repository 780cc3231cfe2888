/*
 * Runs real programs through the command runner and checks how each one ended and which bytes it
 * wrote. Tests of held output mostly go through capture, which starts a command, waits for it with
 * finish and only then copies its two streams into strings. The table of endings uses
 * run_command_directly instead, and the budget test calls start itself to watch units being taken
 * and given back.
 */
#include "platform/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/scoped_tmpdir_test_util.h"

namespace jex {
namespace {

struct Captured {
  CommandEnd end;
  std::string out;
  std::string err;
};

// Runs |argv| with its output held, as the commands per hit run.
Captured capture(const std::vector<std::string>& argv,
                 DescriptorBudget* budget = nullptr) {
  Captured result;
  std::string err;
  auto command = CapturedCommand::start(argv, budget, &err);
  EXPECT_NE(command, nullptr) << err;
  if (command == nullptr) return result;
  result.end = command->finish();
  // copy_output hands standard output to a callback but writes standard error to a descriptor, so
  // a pipe brings the latter back. Nothing reads the pipe until copy_output returns, so the error
  // text of a command used here must fit in what a pipe holds.
  int pipe_fds[2];
  EXPECT_EQ(0, pipe(pipe_fds));
  command->copy_output(
      [&result](const char* data, size_t n) { result.out.append(data, n); },
      pipe_fds[1]);
  // The write end must be closed before reading: while it is open, read waits for more instead of
  // returning 0, and the loop would not end.
  close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    result.err.append(buffer, static_cast<size_t>(got));
  }
  close(pipe_fds[0]);
  return result;
}

TEST(CommandRunnerTest, EveryArgumentArrivesWholeWithoutAShell) {
  ScopedTmpdir tmp;
  const std::vector<std::string> hostile = {"a b",         "-n",
                                            "--help",      "it's \"quoted\"",
                                            "line\nbreak", "$(id) `id`",
                                            "*",           "",
                                            "; rm -rf x",  "\\back\\slash",
                                            "tab\there",   "\x1b]0;title\x07"};
  // printf applies its format again for each further argument, so "a b" arrives as those three
  // bytes and a NUL, and the empty word as a lone NUL. No argument can contain a NUL, so a split,
  // joined or dropped word shows.
  std::vector<std::string> argv = {"printf", "%s\\0"};
  argv.insert(argv.end(), hostile.begin(), hostile.end());
  const Captured r = capture(argv);
  EXPECT_TRUE(r.end.ok()) << describe_end(r.end);
  std::string expected;
  for (const std::string& word : hostile) {
    expected += word;
    expected += '\0';
  }
  EXPECT_EQ(expected, r.out);
  EXPECT_EQ("", r.err);
}

TEST(CommandRunnerTest, OutputAndErrorAreHeldApartAndInputIsEmpty) {
  ScopedTmpdir tmp;
  // cat copies whatever standard input holds, so any inherited input would appear before "out".
  const Captured r =
      capture({"sh", "-c", "cat; echo out; echo err >&2; echo more"});
  EXPECT_TRUE(r.end.ok());
  EXPECT_EQ("out\nmore\n", r.out);
  EXPECT_EQ("err\n", r.err);
}

TEST(CommandRunnerTest, HowCommandsEnd) {
  struct Case {
    std::vector<std::string> argv;
    bool started;
    int exit_code;
    int signal;
    const char* described;
  };
  const Case cases[] = {
      {{"true"}, true, 0, 0, "exit status 0"},
      {{"sh", "-c", "exit 3"}, true, 3, 0, "exit status 3"},
      {{"sh", "-c", "kill -9 $$"}, true, 0, 9, "ended by signal 9"},
      {{"jex-no-such-program"},
       false,
       0,
       0,
       "cannot be started: No such file or directory"},
      {{"/nonexistent/dir/prog"},
       false,
       0,
       0,
       "cannot be started: No such file or directory"},
      // A directory is no program.
      {{"/"}, false, 0, 0, "cannot be started: Permission denied"},
  };
  for (const Case& c : cases) {
    const CommandEnd end = run_command_directly(c.argv, true);
    const std::string label = c.argv[0] + (c.argv.size() > 2 ? c.argv[2] : "");
    EXPECT_EQ(c.started, end.started) << label;
    EXPECT_EQ(c.exit_code, end.exit_code) << label;
    EXPECT_EQ(c.signal, end.signal) << label;
    // A program that never started also has exit code 0 and signal 0, so started has to be part of
    // the condition.
    EXPECT_EQ(c.started && c.exit_code == 0 && c.signal == 0, end.ok())
        << label;
    // rfind from position 0 matches only at the start, so the description may go on after the
    // expected words.
    EXPECT_EQ(0u, describe_end(end).rfind(c.described, 0))
        << label << ": " << describe_end(end);
  }
}

TEST(CommandRunnerTest, ACapturedCommandThatCannotStartSaysWhy) {
  ScopedTmpdir tmp;
  const Captured r = capture({"jex-no-such-program", "x"});
  EXPECT_FALSE(r.end.started);
  EXPECT_EQ("", r.out);
}

TEST(CommandRunnerTest, CommandsGetTheDefaultActionOfSigpipe) {
  ScopedTmpdir tmp;
  // This process ignores SIGPIPE, as the run does; a command must not
  // inherit that, or yes would complain of a broken pipe instead of
  // ending quietly.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  // The shell reports the status of head, so the end is ok even though SIGPIPE kills yes.
  const Captured r = capture({"sh", "-c", "yes | head -n 1"});
  sigaction(SIGPIPE, &before, nullptr);
  EXPECT_TRUE(r.end.ok());
  EXPECT_EQ("y\n", r.out);
  EXPECT_EQ("", r.err);
}

TEST(CommandRunnerTest, HeldOutputTakesTwoDescriptorsFromTheBudget) {
  ScopedTmpdir tmp;
  DescriptorBudget one(1);
  // The text is preset so that the check below can tell a cleared reason from an untouched one.
  std::string err = "stale";
  EXPECT_EQ(nullptr, CapturedCommand::start({"true"}, &one, &err));
  EXPECT_EQ("", err);  // no reason: there was simply no room
  // A failed start must leave the budget as it found it, with no unit kept.
  EXPECT_EQ(1, one.left());

  DescriptorBudget two(2);
  {
    auto command = CapturedCommand::start({"true"}, &two, &err);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(0, two.left());
    EXPECT_TRUE(command->finish().ok());
  }
  // Checked after the inner scope, once the command has been destroyed.
  EXPECT_EQ(2, two.left());
}

}  // namespace
}  // namespace jex
