#ifndef JEX_RUN_USAGE_H_
#define JEX_RUN_USAGE_H_

namespace jex {

// The help screen of a run without arguments, all on the console: the
// banner, then four fixed pages. Waits for a key after the banner and after
// each of the first three pages (after the line that announces more), but
// not after the last page. Searches nothing and changes no state.
void show_usage();

// The page that --help adds after the usage screen: how items, options and
// output work on POSIX (paths after --, the native path token, /NUL, size
// suffixes, the exit status). No key wait.
void show_posix_usage();

// Prints the banner: a title line with the program's name and version, then
// an eight-line logo, each line ended by "\r\n".
void show_banner();

}  // namespace jex

#endif  // JEX_RUN_USAGE_H_
