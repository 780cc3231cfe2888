#ifndef JEX_TESTS_HARNESS_H_
#define JEX_TESTS_HARNESS_H_

// End-to-end harness: builds a small tree in a fresh temporary directory,
// places the built jex beside its own jex.ini (whose [drives] section binds
// C to the tree), runs it and captures what it wrote.
//
// Layout of one fixture:  ROOT/tree  (drive C)   ROOT/bin/jex, ROOT/bin/jex.ini

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace jex_test {

// Seconds since the epoch of a UTC date and time; the program runs with
// TZ=UTC unless a test gives another zone, so this is also its local time.
time_t utc_time(int year, int month, int day, int hour = 0, int minute = 0,
                int second = 0);

class Fixture {
 public:
  // Creates the temporary directory, the tree and the program's directory
  // with a jex.ini that holds only "[drives]" and "C=<tree>".
  Fixture();
  // Removes everything below the temporary directory (read-only
  // directories included).
  ~Fixture();
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;

  const std::string& root() const { return root_; }
  // Native path of the tree (drive C), no trailing '/'.
  const std::string& tree() const { return tree_; }
  // Native path of |relative| (with '/' separators) inside the tree.
  std::string path(const std::string& relative) const;
  // The directory that holds jex and jex.ini.
  const std::string& bin_dir() const { return bin_; }

  // Tree builders; |relative| uses '/' and missing parents are created.
  // A |mtime| of 0 leaves the time the file system gave.
  void file(const std::string& relative, const std::string& content,
            time_t mtime = 0, mode_t mode = 0644);
  // A file of |size| bytes of 'x' (sparse files are not used: sizes are
  // small in tests).
  void sized_file(const std::string& relative, size_t size, time_t mtime = 0);
  void dir(const std::string& relative, time_t mtime = 0, mode_t mode = 0755);
  void symlink(const std::string& relative, const std::string& target);
  void set_mtime(const std::string& relative, time_t mtime);

  // Rewrites jex.ini: |drives_lines| replaces the [drives] lines (empty:
  // "C=<tree>"), |other_sections| is appended as written (for example
  // "[defaults]\noutput-file=out.lst\n").
  void write_profile(const std::string& other_sections,
                     const std::string& drives_lines = "");

  // The whole content of a native file; empty when it cannot be read.
  static std::string read(const std::string& native_path);
  static bool exists(const std::string& native_path);

 private:
  std::string root_, tree_, bin_;
};

struct RunOptions {
  // Added to the minimal environment (PATH, HOME=<fixture root>, TZ=UTC);
  // "NAME=VALUE" replaces a variable of the same name, "NAME" alone
  // removes it.
  std::vector<std::string> env;
  // Working directory; empty means the tree.
  std::string cwd;
  int timeout_ms = 30000;
  // When positive, the program starts under this open-file limit with
  // every descriptor but |free_descriptors| already open (inherited, as
  // from a parent that leaks them).
  int descriptor_limit = 0;
  int free_descriptors = 0;
};

struct RunResult {
  int status = -1;         // exit status; -1 when killed or not started
  bool timed_out = false;  // the run was killed at the timeout
  std::string out;         // standard output
  std::string err;         // standard error (the console)
};

// Runs jex with |args| (argument 0 excluded), standard input from
// /dev/null and no controlling terminal, so that no key wait can block.
RunResult run_jex(const Fixture& fx, const std::vector<std::string>& args,
                  const RunOptions& options = {});

// A key to press once |prompt| has appeared on the terminal (after the
// text at which the previous key was pressed).
struct KeyPress {
  std::string prompt;
  char key = ' ';
};

struct PtyOptions : RunOptions {
  unsigned short rows = 25, cols = 80;
  std::vector<KeyPress> keys;
  // Sends standard output to a pipe (captured in |out|) instead of the
  // terminal, as a redirection would.
  bool stdout_to_pipe = false;
};

struct PtyResult : RunResult {
  // Everything written to the terminal, byte for byte: output processing
  // of the pseudo-terminal is off, so "\n" is not turned into "\r\n".
  std::string screen;
  // How much of |screen| there was when each key was pressed.
  std::vector<size_t> pressed_at;
};

// Runs jex on a pseudo-terminal that is its controlling terminal and its
// standard input, output and error, and presses the keys in order. A key
// is written only once the program has switched the terminal out of line
// mode (it waits for a key), so no key is lost or read early.
PtyResult run_jex_pty(const Fixture& fx, const std::vector<std::string>& args,
                      const PtyOptions& options);

// Runs |command| through bash in the fixture's tree (for redirections and
// limits the harness does not make) and returns its exit status, or -1
// when it did not exit by itself. The command inherits the test's
// environment.
int shell(const Fixture& fx, const std::string& command);

// Sanitizer builds reserve address space and descriptors of their own:
// the tightest limits are left to the plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Options of a run with |threads| threads (JEX_THREADS).
RunOptions with_threads(int threads);

// Runs jex as run_jex does and expects it to end by itself with status 0.
RunResult run_ok(const Fixture& fx, const Args& args,
                 const RunOptions& options = {});

// Runs jex as run_ok does, with JEX_THREADS=1 and with JEX_THREADS=4.
struct ThreadRuns {
  RunResult one, four;
};
ThreadRuns run_on_one_and_four_threads(const Fixture& fx, const Args& args);

// The arguments joined by blanks, to name a table row in a failure.
std::string label_of(const Args& args);

// The walk gives entries in the order of the file system, which is not
// ours to choose: listings are compared as sorted sets of whole lines.
std::string sorted_lines(const std::string& text);
std::string sorted_lines(const Lines& lines);

// The NUL-ended lines of |out| (a /NUL listing, printf '%s\0' output);
// a test fails when text follows the last NUL.
Lines split_nul(const std::string& out);

// Counts the non-overlapping occurrences of |needle| in |text|.
size_t count_of(const std::string& text, const std::string& needle);

}  // namespace jex_test

#endif  // JEX_TESTS_HARNESS_H_
