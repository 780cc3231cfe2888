#ifndef JEX_RUN_USAGE_H_
#define JEX_RUN_USAGE_H_

#include <string>

namespace jex {

// The help screen of a run without arguments, all on the console: the
// banner, then four fixed pages. Waits for a key after the banner and after
// each of the first three pages (after the line that announces more), but
// not after the last page. Searches nothing and changes no state.
void show_usage();

// What --help writes to standard output: the banner, the pages of the
// usage screen without the line that announces a key wait, then a page on
// how items, options and output work on POSIX (paths, the native path
// token, /NUL, size suffixes, native names, colour, the exit status).
// Lines end in "\n".
std::string help_text();

// Prints the banner: a title line with the program's name and version, then
// an eight-line logo, each line ended by "\r\n".
void show_banner();

}  // namespace jex

#endif  // JEX_RUN_USAGE_H_
