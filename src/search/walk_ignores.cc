/*
 * Feeds the ignore rules of a walk into an IgnoreStack, one directory at a time. Both routes, by
 * path for the directories above the start and through an open DirectorySearch for those inside
 * the walk, wrap their access in a ReadingDir, which the stack uses to read files and to ask about
 * ".git". enter_above has to run before enter at depth 0, because it leaves the start's real name
 * in start_name_.
 */
#include "search/walk_ignores.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "platform/dir_calls.h"
#include "platform/directory.h"
#include "platform/system.h"
#include "text/text_search.h"

namespace jex {

namespace {

// The return code is tested first because a failed stat leaves |st| unset.
GitMark mark_of(int stat_rc, const struct stat& st) {
  if (stat_rc != 0) return GitMark::none;
  return S_ISDIR(st.st_mode) ? GitMark::directory : GitMark::other;
}

// The ignore files of one directory, opened by |open|; |shown| and
// |separator| name the directory in messages.
class ReadingDir : public IgnoreDir {
 public:
  using Open = std::function<std::unique_ptr<ReadFile>(const char* name)>;
  using Mark = std::function<GitMark()>;

  ReadingDir(SearchContext& ctx, Open open, Mark mark, const std::string& shown,
             char separator)
      : ctx_(ctx),
        open_(std::move(open)),
        mark_(std::move(mark)),
        shown_(shown),
        separator_(separator) {}

  GitMark git_mark() override { return mark_(); }

  void read(const char* name, IgnoreRules* rules) override {
    // Cleared so that an opener returning null without setting errno reads as 0, not as an error
    // left by some earlier call.
    errno = 0;
    std::unique_ptr<ReadFile> file = open_(name);
    const int open_errno = errno;
    if (file == nullptr) {
      // Not there, or no regular file (errno 0): nothing to read. Short of
      // descriptors, the walk has said so once for all.
      if (open_errno == 0 || open_errno == ENOENT || open_errno == ENOTDIR ||
          open_errno == EMFILE || open_errno == ENFILE) {
        return;
      }
      say(name, open_errno);
      return;
    }
    std::string text;
    const int read_errno = read_to_end(file.get(), &text);
    if (read_errno != 0) say(name, read_errno);
    // Runs after a read error too, so whatever text was obtained before it still supplies rules.
    rules->add_lines(text);
  }

 private:
  void say(const char* name, int error) {
    std::string path = shown_;
    if (path.empty() || path.back() != separator_) path += separator_;
    // A name may hold '/' itself: "a/b" in C:\X with separator '\' is shown as C:\X\a\b.
    for (const char* p = name; *p != '\0'; ++p) {
      path += *p == '/' ? separator_ : *p;
    }
    if (ctx_.text != nullptr) drain_text_search(*ctx_.text);
    console_print("Ignore file %s could not be read: %s\r\n",
                  console_name(path).c_str(), strerror(error));
    ctx_.settings->ignore_failed = 1;
  }

  SearchContext& ctx_;
  Open open_;
  Mark mark_;
  // Held by reference, so a ReadingDir must not outlive the caller's string; both callers build it
  // for a single stack call.
  const std::string& shown_;
  char separator_;
};

}  // namespace

WalkIgnores::WalkIgnores(SearchContext& ctx)
    : ctx_(ctx), stack_(ctx.global_ignore) {}

// For "/home/u/src" this enters "/" with an empty name, "/home" as "home" and "/home/u" as "u",
// then keeps "src" as start_name_. For "/" or an unresolved path the stack stays cleared and the
// name empty.
void WalkIgnores::enter_above(const std::string& native_start) {
  stack_.clear();
  start_name_.clear();
  const std::string real = resolved_path(native_start);
  if (real.size() < 2 || real[0] != '/') return;
  std::string_view name;  // of the directory at hand; "/" has none
  size_t begin = 1;       // of the name that follows it
  for (;;) {
    const size_t end = real.find('/', begin);
    enter_by_path(name, begin == 1 ? "/" : real.substr(0, begin - 1));
    if (end == std::string::npos) break;
    name = std::string_view(real).substr(begin, end - begin);
    begin = end + 1;
  }
  start_name_ = real.substr(begin);
}

// A few files opened one at a time before the walk holds anything: the
// budget's reserve has room for them.
void WalkIgnores::enter_by_path(std::string_view name, const std::string& dir) {
  DirCalls& calls =
      ctx_.dir_calls != nullptr ? *ctx_.dir_calls : posix_dir_calls();
  // The root already ends in a slash, so adding another would give "//".
  const std::string prefix = dir == "/" ? dir : dir + '/';
  auto open = [&](const char* file) {
    return calls.open_file_at(AT_FDCWD, (prefix + file).c_str(), false);
  };
  auto mark = [&] {
    struct stat st;
    return mark_of(
        calls.stat_at(AT_FDCWD, (prefix + ".git").c_str(), &st, false), st);
  };
  ReadingDir reading(ctx_, open, mark, dir, '/');
  stack_.enter_above(name, reading);
}

void WalkIgnores::enter(size_t depth, std::string_view name,
                        const DirectorySearch& dir, const Opener& open,
                        const std::string& shown, char separator) {
  auto mark = [&] {
    struct stat st;
    return mark_of(dir.stat_entry(".git", &st), st);
  };
  ReadingDir reading(ctx_, open, mark, shown, separator);
  // At depth 0 the resolved name replaces |name|, matching the real paths entered above; a start
  // reached through a link may be called something else there.
  stack_.enter(depth, depth == 0 ? std::string_view(start_name_) : name,
               reading);
}

}  // namespace jex
