// Runs under a hostile system: closed standard streams, a full output
// device, a file-size limit, threads refused by a process limit, files and
// directories whose reads fail, profiles that cannot be read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// The console without the lines that tell how long the run took.
std::string without_timing(const std::string& console) {
  std::string kept;
  size_t at = 0;
  while (at < console.size()) {
    size_t end = console.find('\n', at);
    end = end == std::string::npos ? console.size() : end + 1;
    const std::string line = console.substr(at, end - at);
    if (line.find("Execution time was") == std::string::npos &&
        line.find("Items Processed per second") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// A standard stream that is closed at start must not become the listing
// file: the console lines would land in it.
TEST(FaultE2E, ClosedStandardStreamsStayOutOfTheListingFile) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string list = fx.root() + "/list.lst";
  for (const char* closing :
       {"2>&-", ">&- 2>/dev/null", ">&- 2>&-", "<&- >&- 2>&-"}) {
    unlink(list.c_str());
    const int status =
        shell(fx, jex + " 'C:\\\\*.TXT' '/FILE" + list + "' " + closing);
    EXPECT_EQ(0, status) << closing;
    const std::string listing = Fixture::read(list);
    EXPECT_EQ(1u, count_of(listing, "\r\n")) << closing << "\n" << listing;
    EXPECT_NE(std::string::npos, listing.find("C:\\A.TXT\r\n")) << listing;
  }
}

// Once a write of the output fails, the run with threads stops where the
// run with one thread stops: the same console (the statistics included)
// and the same status.
TEST(FaultE2E, FullOutputStopsTheThreadedRunWhereOneThreadStops) {
  Fixture fx;
  std::string hits;
  for (int i = 0; i < 60; ++i) hits += "hit " + std::to_string(i) + "\n";
  for (int d = 0; d < 4; ++d) {
    for (int f = 0; f < 60; ++f) {
      fx.file("D" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT",
              hits);
    }
  }
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string err = fx.root() + "/err.txt";
  for (const char* output : {">/dev/full", "/FILE/dev/full"}) {
    std::string first_console;
    int first_status = -1;
    for (const char* threads : {"1", "4", "4", "4", "2"}) {
      const int status = shell(fx, std::string("JEX_THREADS=") + threads + " " +
                                       jex + " 'C:\\\\*.TXT' /TEXT=hit " +
                                       "/STATS " + output + " 2>'" + err + "'");
      const std::string console = without_timing(Fixture::read(err));
      if (first_status < 0) {
        first_status = status;
        first_console = console;
        EXPECT_EQ(2, status);
        EXPECT_NE(std::string::npos, console.find("Error writing"));
        // The output failed long before the last file.
        EXPECT_EQ(std::string::npos, console.find("240 Files processed"))
            << console;
        continue;
      }
      EXPECT_EQ(first_status, status) << output << " " << threads;
      EXPECT_EQ(first_console, console) << output << " " << threads;
    }
  }
}

// Threads refused by the process limit of an ordinary user leave the run
// with fewer threads, down to none; it writes what one thread writes.
TEST(FaultE2E, RefusedThreadsGiveWhatOneThreadGives) {
  if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root and setpriv to run as another user";
  }
  Fixture fx;
  for (int f = 0; f < 200; ++f) {
    fx.file("D" + std::to_string(f % 5) + "/F" + std::to_string(f) + ".TXT",
            "one hit\nno\nhit " + std::to_string(f) + "\n");
  }
  // The other user must reach the program, its profile and the tree.
  chmod(fx.root().c_str(), 0755);
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string expected_out = fx.root() + "/one.txt";
  const std::string out = fx.root() + "/out.txt";
  const std::string as_nobody =
      "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  ASSERT_EQ(0, shell(fx, "JEX_THREADS=1 " + jex +
                             " 'C:\\\\*.TXT' /TEXT=hit /STATS >'" +
                             expected_out + "' 2>/dev/null"));
  ASSERT_NE(std::string::npos,
            Fixture::read(expected_out).find("400 hits found in 200 files."));
  // The limit counts the user's processes and threads: 1 leaves none
  // beside the main thread, 3 two.
  for (const char* limit : {"1", "3"}) {
    // 8 threads, and one per CPU.
    for (const char* threads : {"8", ""}) {
      unlink(out.c_str());
      const int status = shell(
          fx, std::string("ulimit -u ") + limit +
                  " && env JEX_THREADS=" + threads +
                  // A leak check at the exit of a sanitizer build needs a
                  // thread of its own, which the limit refuses.
                  " ASAN_OPTIONS=detect_leaks=0 " + as_nobody + jex +
                  " 'C:\\\\*.TXT' /TEXT=hit /STATS >'" + out + "' 2>/dev/null");
      EXPECT_EQ(0, status) << limit << " " << threads;
      EXPECT_EQ(Fixture::read(expected_out), Fixture::read(out))
          << limit << " " << threads;
    }
  }
}

// A thread count that is none is said once and the run goes on with the
// default.
TEST(FaultE2E, ThreadCountOutOfRangeIsSaid) {
  Fixture fx;
  fx.file("A.TXT", "hit\n");
  for (const char* name : {"JEX_THREADS=", "JEX_IO_THREADS="}) {
    for (const char* value : {"0", "257", "100000", "4294967297", "-1", "8x"}) {
      RunOptions options;
      options.env = {std::string(name) + value};
      RunResult r = run_ok(fx, {"C:\\*.TXT", "/TEXT=hit"}, options);
      EXPECT_EQ(1u, count_of(r.err, std::string(name) + value +
                                        " is no thread count from 1 to 256: "
                                        "it is ignored.\r\n"))
          << r.err;
      EXPECT_NE(std::string::npos, r.out.find("1 hits found in 1 files."))
          << name << value << r.out;
    }
  }
}

// A file whose reads fail (the process's own memory image, read from its
// start, gives EIO) is named with the reason; the run goes on and ends
// with status 2.
TEST(FaultE2E, ReadErrorIsSaidAndEndsWithStatusTwo) {
  Fixture fx;
  fx.file("A.TXT", "hit\n");
  fx.write_profile("", "C=" + fx.tree() + "\nP=/proc/self\n");
  for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
    RunOptions options;
    options.env = {threads};
    RunResult r = run_jex(fx, {"P:\\MEM", "C:\\*.TXT", "/TEXT=hit"}, options);
    EXPECT_EQ(2, r.status) << threads;
    EXPECT_EQ(1u, count_of(r.err,
                           "Error reading P:\\MEM: Input/output "
                           "error\r\n"))
        << threads << r.err;
    EXPECT_NE(std::string::npos, r.out.find("***FILE-NAME: C:\\A.TXT\nhit\n"))
        << threads << r.out;
  }
}

// A closed standard output reaches nobody: a run with output to write
// says so and ends with status 2; a run with nothing to write there (the
// listing goes to a file) is not troubled by it.
TEST(FaultE2E, ClosedStandardOutputIsAWriteError) {
  Fixture fx;
  fx.file("A.TXT", "hit\n");
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string err = fx.root() + "/err.txt";
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"'C:\\\\*.TXT'", 2},
      {"'C:\\\\*.TXT' /TEXT=hit", 2},
      {"'C:\\\\*.TXT' /NOLIST", 0},
      {"'C:\\\\*.TXT' '/FILE" + fx.root() + "/list.lst'", 0},
      {"--version", 2},
  };
  for (const auto& c : cases) {
    for (const char* threads : {"1", "4"}) {
      const int status =
          shell(fx, std::string("JEX_THREADS=") + threads + " " + jex + " " +
                        c.args + " >&- 2>'" + err + "'");
      const std::string console = Fixture::read(err);
      EXPECT_EQ(c.status, status) << c.args << " " << threads << console;
      EXPECT_EQ(c.status == 2 ? 1u : 0u,
                count_of(console,
                         "Error writing standard output: Bad file "
                         "descriptor\r\n"))
          << c.args << " " << threads << "\n"
          << console;
    }
  }
}

// A file-size limit makes the write fail (it does not kill the run): the
// failure is said once and the status is 2, for standard output and for a
// listing file alike.
TEST(FaultE2E, FileSizeLimitIsAWriteError) {
  Fixture fx;
  for (int f = 0; f < 200; ++f) fx.file("F" + std::to_string(f) + ".TXT", "x");
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string out = fx.root() + "/out.txt", err = fx.root() + "/err.txt",
                    list = fx.root() + "/list.lst";
  for (const std::string& target :
       {" >'" + out + "'", " '/FILE" + list + "'"}) {
    // The listing outgrows the limit; the console lines stay below it.
    const int status = shell(fx, "ulimit -f 2 && " + jex + " 'C:\\\\*.TXT'" +
                                     target + " 2>'" + err + "'");
    const std::string console = Fixture::read(err);
    EXPECT_EQ(2, status) << target << console;
    EXPECT_EQ(1u, count_of(console, "Error writing ")) << target << console;
    EXPECT_EQ(1u, count_of(console, ": File too large\r\n"))
        << target << console;
  }
}

// A profile that exists but cannot be read, and a JEX_INI that names no
// file, stop the run with one line and status 2, before anything is
// searched; none of them blocks or reads without end.
TEST(FaultE2E, ProfileThatCannotBeReadStopsTheRun) {
  Fixture fx;
  fx.file("A.TXT", "a");
  const std::string fifo = fx.root() + "/fifo.ini",
                    wide = fx.root() + "/wide.ini";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  std::ofstream(wide) << "[drives]\nC=/\n;" << std::string(2 << 20, 'c');
  const struct {
    std::string named;  // JEX_INI; empty: unset, and bin/jex.ini a directory
    std::string reason;
  } cases[] = {
      {fx.root(), "Is a directory"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {fx.root() + "/none.ini", "No such file or directory"},
      {wide, "line 3 is longer than 1 MiB"},
      {"", "Is a directory"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.timeout_ms = 10000;
    std::string named = c.named;
    if (named.empty()) {
      named = fx.bin_dir() + "/jex.ini";
      ASSERT_EQ(0, unlink(named.c_str()));
      ASSERT_EQ(0, mkdir(named.c_str(), 0755));
    } else {
      options.env = {"JEX_INI=" + named};
    }
    RunResult r = run_jex(fx, {"C:\\*.TXT"}, options);
    EXPECT_FALSE(r.timed_out) << named;
    EXPECT_EQ(2, r.status) << named;
    EXPECT_EQ("Profile " + named + " cannot be read: " + c.reason + "\r\n",
              r.err);
    EXPECT_EQ("", r.out) << named;
  }
}

// Directories of the walk that cannot be read are counted in one line at
// the end (status 0), or named one by one with --show-errors or
// show-errors=yes; a start directory that cannot be opened is said with
// its reason and ends the run with status 2. As root, the run is made as
// another user, whom the mode of a directory stops.
TEST(FaultE2E, UnreadableDirectoriesAreCountedOrNamed) {
  std::string as_user;
  if (getuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) {
      GTEST_SKIP() << "needs setpriv to run as another user";
    }
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  Fixture fx;
  fx.file("A.TXT", "a");
  fx.file("L1/IN.TXT", "a");
  fx.file("SUB/L2/IN.TXT", "a");
  fx.file("SUB/B.TXT", "a");
  chmod(fx.root().c_str(), 0755);
  chmod(fx.path("L1").c_str(), 0);
  chmod(fx.path("SUB/L2").c_str(), 0);
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string out = fx.root() + "/out.txt", err = fx.root() + "/err.txt";
  const std::string named =
      "Directory C:\\L1 could not be read: Permission denied\r\n";
  const struct {
    std::string args, profile;
    int status;
    std::vector<std::string> lines;  // each once on the console
  } cases[] = {
      {"'C:\\\\*.TXT'",
       "",
       0,
       {"2 directories could not be read; --show-errors names them\r\n"}},
      {"--show-errors 'C:\\\\*.TXT'",
       "",
       0,
       {named,
        "Directory C:\\SUB\\L2 could not be read: Permission denied\r\n"}},
      {"'C:\\\\SUB\\\\*.TXT'",
       "[defaults]\nshow-errors=yes\n",
       0,
       {"Directory C:\\SUB\\L2 could not be read: Permission denied\r\n"}},
      {"'C:\\\\L1\\\\*.TXT' 'C:\\\\SUB\\\\B.TXT'",
       "",
       2,
       {"Start directory C:\\L1 cannot be opened: Permission denied.\r\n",
        "1 directories could not be read; --show-errors names them\r\n"}},
  };
  for (const auto& c : cases) {
    fx.write_profile(c.profile);
    const int status = shell(
        fx, as_user + jex + " " + c.args + " >'" + out + "' 2>'" + err + "'");
    const std::string console = Fixture::read(err);
    EXPECT_EQ(c.status, status) << c.args << "\n" << console;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(1u, count_of(console, line)) << c.args << "\n" << console;
    }
    EXPECT_EQ(c.lines.size(), count_of(console, "could not be read") +
                                  count_of(console, "cannot be opened"))
        << c.args << "\n"
        << console;
    EXPECT_NE(std::string::npos, Fixture::read(out).find("B.TXT")) << c.args;
  }
  chmod(fx.path("L1").c_str(), 0755);
  chmod(fx.path("SUB/L2").c_str(), 0755);
}

}  // namespace
}  // namespace jex_test

namespace jex_test {
namespace {

// A tree of plain files beside archives of every kind the search opens at
// a member's place (ZIP, LZH) or front to back (tar.gz, 7z), and a
// compressed file.
void archive_tree(Fixture& fx) {
  for (const char* name :
       {"lh5.lzh", "lh6.lzh", "level2.lzh", "dirs.zip", "python_bzip2.zip",
        "python_deflated.zip", "gnu.tar.gz", "sample.7z", "lines.txt.gz"}) {
    fx.file(std::string("D") + name[0] + "/" + name,
            Fixture::read(std::string(JEX_TESTDATA) + "/archives/" + name));
  }
  for (int f = 0; f < 60; ++f) {
    fx.file("T" + std::to_string(f % 6) + "/F" + std::to_string(f) + ".TXT",
            "line of text\nno\nanother line " + std::to_string(f) + "\n");
  }
}

const char kSearch[] = " /IC /TEXT=e /LINE# 'C:\\\\*.*'";

// The output of a one-thread run over the tree, written to |path|.
void one_thread_run(const Fixture& fx, const std::string& path) {
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  ASSERT_EQ(0, shell(fx, "JEX_THREADS=1 " + jex + kSearch + " >'" + path +
                             "' 2>/dev/null"));
  ASSERT_NE(std::string::npos, Fixture::read(path).find("LINES.TXT.GZ"));
}

// Members of archives searched on several threads at once come out as one
// thread finds them, run after run: each run is a new process, so whatever
// a decoder sets up on its first use is set up under that race anew.
TEST(FaultE2E, ThreadedArchiveSearchesAgreeWithOneThread) {
  Fixture fx;
  archive_tree(fx);
  const std::string expected = fx.root() + "/one.txt";
  one_thread_run(fx, expected);
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string out = fx.root() + "/out.txt";
  const int runs = kSanitized ? 30 : 200;
  // Each shell runs a batch and stops at the first run that differs.
  const int batch = 10;
  for (int first = 0; first < runs; first += batch) {
    const std::string loop =
        "for t in 2 4 2 3 2 4 2 8 2 4; do JEX_THREADS=$t " + jex + kSearch +
        " >'" + out + "' 2>/dev/null || exit 3; cmp -s '" + out + "' '" +
        expected + "' || exit 4; done";
    ASSERT_EQ(0, shell(fx, loop))
        << "in runs " << first << " to " << first + batch - 1;
  }
}

// However few descriptors the process may open, no file or member is left
// unsearched while two are free; with one (the walk's directory) the run
// says once that files are passed over, and ends with status 2. Never a
// crash: the descriptors inherited from the parent count against the
// limit as well.
TEST(FaultE2E, ShortOfDescriptorsNoFileIsLost) {
  Fixture fx;
  archive_tree(fx);
  const std::string expected = fx.root() + "/one.txt";
  one_thread_run(fx, expected);
  const Args args = {"/IC", "/TEXT=e", "/LINE#", "C:\\*.*"};
  const struct {
    int limit, free;
    bool whole;  // every file is searched
  } rows[] = {
      {5, 2, true},  {8, 5, true},  {12, 9, true},
      {64, 3, true}, {64, 2, true}, {64, 1, false},
  };
  // The sanitizers' runtimes need descriptors of their own to check and
  // report (their type checks open files): so few would starve them.
  if (kSanitized) GTEST_SKIP() << "the sanitizers need descriptors";
  for (const auto& row : rows) {
    for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=4"}) {
      RunOptions options;
      options.env = {threads};
      options.descriptor_limit = row.limit;
      options.free_descriptors = row.free;
      const RunResult r = run_jex(fx, args, options);
      const std::string label = std::to_string(row.free) + " free of " +
                                std::to_string(row.limit) + ", " + threads;
      if (row.whole) {
        EXPECT_EQ(0, r.status) << label << "\n" << r.err;
        EXPECT_TRUE(Fixture::read(expected) == r.out) << label;
      } else {
        EXPECT_EQ(2, r.status) << label << "\n" << r.err;
        EXPECT_EQ(1u, count_of(r.err,
                               "No file descriptor is left to open "
                               "files with: those that cannot be "
                               "opened are passed over.\r\n"))
            << label << "\n"
            << r.err;
      }
    }
  }
}

// Under a limit of address space the threads search as far as memory
// allows: the run ends in order, never aborted, with the one-thread
// output, or with status 2 and a line naming what memory was refused for.
TEST(FaultE2E, MemoryLimitsNeverAbortTheSearch) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve address space";
  Fixture fx;
  archive_tree(fx);
  // Enough hit lines that the searched-ahead output grows.
  std::string text;
  for (int l = 0; l < 40000; ++l)
    text += "the line " + std::to_string(l) + "\n";
  for (int f = 0; f < 8; ++f) fx.file("BIG/B" + std::to_string(f), text);
  const std::string expected = fx.root() + "/one.txt";
  one_thread_run(fx, expected);
  const std::string jex = "'" + fx.bin_dir() + "/jex'";
  const std::string out = fx.root() + "/out.txt";
  const std::string err = fx.root() + "/err.txt";
  for (const char* megabytes : {"56", "64", "72", "96"}) {
    for (const char* threads : {"2", "8"}) {
      const int status =
          shell(fx, std::string("ulimit -v ") + megabytes +
                        "000 && JEX_THREADS=" + threads + " " + jex + kSearch +
                        " >'" + out + "' 2>'" + err + "'");
      const std::string label = std::string(megabytes) + " MB, " + threads;
      const std::string console = Fixture::read(err);
      ASSERT_TRUE(status == 0 || status == 2) << label << "\n" << console;
      if (status == 0) {
        EXPECT_TRUE(Fixture::read(expected) == Fixture::read(out)) << label;
      } else {
        // Said: the run ran out, or a file or member could not be opened
        // or read for it (a decoder refused memory may only call its data
        // broken).
        EXPECT_TRUE(console.find("Out of memory") != std::string::npos ||
                    console.find("Error reading ") != std::string::npos ||
                    console.find("Error opening ") != std::string::npos)
            << label << "\n"
            << console;
      }
    }
  }
}

}  // namespace
}  // namespace jex_test
