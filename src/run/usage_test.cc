#include "run/usage.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "gtest/gtest.h"

namespace jex {
namespace {

// The help pages as a person reads them; every line ends in "\r\n".
std::string crlf(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

const std::string kPages[4] = {
    crlf(R"(Usage: JEX [options] [item(s)-to-list] [options]
  item(s)-to-list can be any of the following:
  1) Drive-letter(s):
  2) \Directory-name\
  3) Drive-letter:\Directory-name\file-spec
  4) Multiple-drive-letters:\Directory-name\file-spec
  5) file-spec
     file-spec uses expanded wild card format. - SEE DOCS
     file-spec can be specified as follows:
      *add* means files with add anywhere in the file name.

      A * in the file-spec will match 0 or more character
      and may be used muitiple times. A ? in the file-spec
      means match one of any characters and may be used
      muitiple times.
      E.G.  *a*dd.dat ??add.dat
  PRESS ANY KEY FOR MORE.....
)"),
    crlf(R"(  OPTIONS ARE:
  /Z[RHSA]  Show files only with specified attrs
  /TOTALS   will also print a total line
  /NOLIST   will suppress the file listing.
  /NET      also search network drives.
  /CD       also search CD-ROM drives.
  /PAUSE    pause a full screen.
  /DO       Show Directories Only.
  /+D       Include Directories in list.
  /IC       also search INSIDE COMPRESSED FILES. (ZIP,LZH)
  /SLx      File size Less    or Equal x
  /SGx      File size Greater or Equal x
  /Gx       Files with date Greater or Equal to x.
  /Lx       Files with date Less or Equal to x.
  /#x       Files x days old. Default is 0 days old.
  /=x       Files with date Equal to x.
            (Where x format is mm-dd-yy)
  /Wx       Files Created/Modified on x day of the week.
            (Where: 0=Sun 1=Mon 2=Tue 3=Wed 4=Thr 5=Fri 6=Sat)
  /![mask]  Exclude files matching mask
  MORE OPTIONS:
)"),
    crlf(R"(  /OF       Over-ride default output format - SEE DOCS
  /PRE      Program to run prior to executing JEX
  /POST     Program to run after to executing JEX
  /FILEx    Put file list into file x
  /TEXT=x   Search for text x in all files found.
            search text x can include the & character to search for
            for lines that include two text phrases.
            or the | character to search for lines that contain
            one or the other text phrases
            E.G.  mine&yours finds lines that contain both mine and yours.
            E.G.  mine|yours finds lines that contain either mine or yours.
  /CASE     Text search is case sensitive. (ONLY WITH /TEXT option)
  /LINE#    Show line numbers for lines found.
  /REGEXP=x Search for UNIX type regular expression in all file found.
            A UNIX type regular expression is one or more occurrences of:
            One or more characters optionally enclosed in quotes.
            The following symbols are treated specially:
              ^  start of line             $  end of line
              .  any character             \ quote next character
              *  match zero or more        +  match one or more
              [aeiou0-9]   match a, e, i, o, u, and 0 thru 9
              [^aeiou0-9]  match anything but a, e, i, o, u, and 0 thru 9
  MORE OPTIONS:
)"),
    crlf(R"(  Examples:  JEX /TOTALS E: D:MINE
             JEX ED:*.c
             JEX E: F: D:MINE /G06-01-94 /L06-05-94
             JEX E:[*add*,*doc*]
             JEX E:[*add*,*doc*]/FILEe:\data\jex.out
)"),
};

// Checks the banner: nine lines in "\r\n", the first naming JEX 1.0, all
// of them printable ASCII that fits an 80-column screen.
void expect_banner(const std::string& banner) {
  size_t lines = 0, start = 0;
  for (size_t end; (end = banner.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    std::string line = banner.substr(start, end - start);
    if (lines++ == 0) {
      EXPECT_NE(line.find("JEX"), std::string::npos) << line;
      EXPECT_NE(line.find("1.0"), std::string::npos) << line;
    }
    EXPECT_LT(line.size(), 80u) << line;
    for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << line;
  }
  EXPECT_EQ(lines, 9u);
  EXPECT_EQ(start, banner.size()) << "text after the last line end";
}

// Reads everything from |fd| until its end.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

// Without a controlling terminal the key waits return at once, and the
// whole screen lands in the console capture.
TEST(UsageTest, ShowsBannerAndFourPages) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();  // no controlling terminal, whoever runs the test
    std::string captured;
    console_capture(&captured);
    show_usage();
    console_capture(nullptr);
    if (write(out[1], captured.data(), captured.size()) < 0) _exit(1);
    _exit(0);
  }
  close(out[1]);
  std::string text = read_all(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(status, 0);

  const std::string pages = kPages[0] + kPages[1] + kPages[2] + kPages[3];
  ASSERT_GT(text.size(), pages.size());
  expect_banner(text.substr(0, text.size() - pages.size()));
  EXPECT_EQ(text.substr(text.size() - pages.size()), pages);
}

// --help writes the same pages to standard output, with plain line ends
// and without the line that promises a key wait, then the POSIX page.
TEST(UsageTest, HelpTextIsTheScreenWithoutKeyWaits) {
  const std::string help = help_text();
  EXPECT_EQ(std::string::npos, help.find('\r'));
  EXPECT_EQ(std::string::npos, help.find("PRESS ANY KEY"));
  std::string pages = kPages[0] + kPages[1] + kPages[2] + kPages[3];
  std::string plain;
  for (char c : pages) {
    if (c != '\r') plain += c;
  }
  const std::string prompt = "  PRESS ANY KEY FOR MORE.....\n";
  plain.erase(plain.find(prompt), prompt.size());
  ASSERT_EQ(0u, help.find("JEX 1.0 - the file finder\n")) << help;
  const size_t at = help.find(plain);
  ASSERT_NE(std::string::npos, at) << help;
  const std::string posix = help.substr(at + plain.size());
  for (const char* text :
       {"  On POSIX systems:\n", "--native", "--color=WHEN", "NO_COLOR",
        "native-paths=yes", "a start directory that does not exist",
        "--show-errors", "show-errors=yes", "a profile that cannot be read",
        "--here", "search-here=yes", "--follow", "--sort=name|path|size|date",
        "--reverse", "--no-progress", "progress=no", "More: man jex\n"}) {
    EXPECT_NE(std::string::npos, posix.find(text)) << text;
  }
}

// A guard against a wait that never ends, so that a fault fails the test
// instead of hanging it; correct code never comes near it.
constexpr int kGuardMs = 30000;

// Reads exactly |n| bytes from |fd|, or fails after the guard.
std::string read_exactly(int fd, size_t n) {
  std::string out;
  char buffer[4096];
  while (out.size() < n) {
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, kGuardMs) <= 0) break;
    ssize_t got = read(fd, buffer, std::min(sizeof buffer, n - out.size()));
    if (got <= 0) break;
    out.append(buffer, got);
  }
  return out;
}

// True once the terminal behind |master| has been switched out of line
// mode, i.e. the program sits in a key wait.
bool wait_for_key_wait(int master) {
  for (int waited = 0; waited < kGuardMs; ++waited) {
    termios t;
    if (tcgetattr(master, &t) == 0 && (t.c_lflag & ICANON) == 0) return true;
    usleep(1000);
  }
  return false;
}

std::string drain(int fd) {
  std::string out;
  char buffer[4096];
  pollfd p = {fd, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, got);
  }
  return out;
}

// On a terminal, the screen stops for a key after the banner and after
// pages 1 to 3, each time right after the line that announces it, and not
// after the examples.
TEST(UsageTest, WaitsForAKeyBetweenPages) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string slave_name = ptsname(master);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);  // the controlling terminal
    if (slave < 0 || ioctl(slave, TIOCSCTTY, 0) != 0) _exit(2);
    dup2(err[1], 2);  // the console writes to standard error
    show_usage();
    _exit(0);
  }
  close(err[1]);

  // The banner's length is not fixed here; its wait comes first.
  ASSERT_TRUE(wait_for_key_wait(master)) << "no wait after the banner";
  expect_banner(drain(err[0]));
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(write(master, "x", 1), 1);
    EXPECT_EQ(read_exactly(err[0], kPages[page].size()), kPages[page])
        << "page " << page + 1;
    ASSERT_TRUE(wait_for_key_wait(master)) << "no wait after page " << page + 1;
    EXPECT_EQ(drain(err[0]), "")
        << "printed before the wait, page " << page + 1;
  }
  ASSERT_EQ(write(master, "x", 1), 1);
  EXPECT_EQ(read_exactly(err[0], kPages[3].size() + 1), kPages[3])
      << "the examples, then the end";
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
  close(err[0]);
  close(master);
}

}  // namespace
}  // namespace jex
