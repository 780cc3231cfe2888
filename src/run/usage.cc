/*
 * Holds the help as fixed text and delivers it in two ways: page by page on the console with a key
 * wait before each page, or as one string that waits for nothing. Both begin with the same banner
 * and take the shared pages in the same order, but the POSIX page goes into the string alone. The
 * console receives the stored "\r\n"; the string gets "\n" and loses the key prompt. No array
 * length is passed around: a page ends at its nullptr, the banner at its empty string.
 */
#include "run/usage.h"

#include <cstring>

#include "console/console.h"

namespace jex {

namespace {

// Plain ASCII: the console is a UTF-8 terminal, where line-drawing bytes of
// the old PC code page would show as garbage.
const char* const kBanner[] = {
    "JEX 1.0 - the file finder",
    "  +--------------------------+",
    "  |        _ _______  __     |   Finds files by name, size,",
    "  |       | | ____\\ \\/ /     |   date, age and attributes,",
    "  |    _  | |  _|  \\  /      |   lists the members of ZIP",
    "  |   | |_| | |___ /  \\      |   and LZH archives, and",
    "  |    \\___/|_____/_/\\_\\     |   searches the text it finds.",
    "  |                          |",
    "  +--------------------------+",
    "",
};

// Each page carries its own line ends; its last line announces the key wait
// that follows it (none follows the examples).
const char* const kItemsPage[] = {
    "Usage: JEX [options] [item(s)-to-list] [options]\r\n",
    "  item(s)-to-list can be any of the following:\r\n",
    "  1) Drive-letter(s):\r\n",
    "  2) \\Directory-name\\\r\n",
    "  3) Drive-letter:\\Directory-name\\file-spec\r\n",
    "  4) Multiple-drive-letters:\\Directory-name\\file-spec\r\n",
    "  5) file-spec\r\n",
    "     file-spec uses expanded wild card format. - SEE DOCS\r\n",
    "     file-spec can be specified as follows:\r\n",
    "      *add* means files with add anywhere in the file name.\r\n\r\n",
    "      A * in the file-spec will match 0 or more character\r\n",
    "      and may be used muitiple times. A ? in the file-spec\r\n",
    "      means match one of any characters and may be used\r\n",
    "      muitiple times.\r\n",
    "      E.G.  *a*dd.dat ??add.dat\r\n",
    "  PRESS ANY KEY FOR MORE.....\r\n",
    nullptr,
};

// The closing nullptr is what stops print_page() and append_page(); without it both would read
// past the end of the array. Nothing pauses inside a page, so each line added here lengthens what
// passes by between two key waits. The last line differs from kKeyPrompt and therefore stays in
// the help text, where it leads into the next page.
const char* const kFilterPage[] = {
    "  OPTIONS ARE:\r\n",
    "  /Z[RHSA]  Show files only with specified attrs\r\n",
    "  /TOTALS   will also print a total line\r\n",
    "  /NOLIST   will suppress the file listing.\r\n",
    "  /NET      also search network drives.\r\n",
    "  /CD       also search CD-ROM drives.\r\n",
    "  /PAUSE    pause a full screen.\r\n",
    "  /DO       Show Directories Only.\r\n",
    "  /+D       Include Directories in list.\r\n",
    "  /IC       also search INSIDE COMPRESSED FILES. (ZIP,LZH)\r\n",
    "  /SLx      File size Less    or Equal x\r\n",
    "  /SGx      File size Greater or Equal x\r\n",
    "  /Gx       Files with date Greater or Equal to x.\r\n",
    "  /Lx       Files with date Less or Equal to x.\r\n",
    "  /#x       Files x days old. Default is 0 days old.\r\n",
    "  /=x       Files with date Equal to x.\r\n",
    "            (Where x format is mm-dd-yy)\r\n",
    "  /Wx       Files Created/Modified on x day of the week.\r\n",
    "            (Where: 0=Sun 1=Mon 2=Tue 3=Wed 4=Thr 5=Fri 6=Sat)\r\n",
    "  /![mask]  Exclude files matching mask\r\n",
    "  MORE OPTIONS:\r\n",
    nullptr,
};

// Long lines are split into two adjacent literals with no comma between them, which the compiler
// joins: "... both mine and " and "yours.\r\n" make one element. The first half must keep its
// trailing space and carry no line end, or the words would run together or the line would break in
// the middle.
const char* const kOutputPage[] = {
    "  /OF       Over-ride default output format - SEE DOCS\r\n",
    "  /PRE      Program to run prior to executing JEX\r\n",
    "  /POST     Program to run after to executing JEX\r\n",
    "  /FILEx    Put file list into file x\r\n",
    "  /TEXT=x   Search for text x in all files found.\r\n",
    "            search text x can include the & character to search for\r\n",
    "            for lines that include two text phrases.\r\n",
    "            or the | character to search for lines that contain\r\n",
    "            one or the other text phrases\r\n",
    "            E.G.  mine&yours finds lines that contain both mine and "
    "yours.\r\n",
    "            E.G.  mine|yours finds lines that contain either mine or "
    "yours.\r\n",
    "  /CASE     Text search is case sensitive. (ONLY WITH /TEXT option)\r\n",
    "  /LINE#    Show line numbers for lines found.\r\n",
    "  /REGEXP=x Search for UNIX type regular expression in all file "
    "found.\r\n",
    "            A UNIX type regular expression is one or more occurrences "
    "of:\r\n",
    "            One or more characters optionally enclosed in quotes.\r\n",
    "            The following symbols are treated specially:\r\n",
    "              ^  start of line             $  end of line\r\n",
    "              .  any character             \\ quote next character\r\n",
    "              *  match zero or more        +  match one or more\r\n",
    "              [aeiou0-9]   match a, e, i, o, u, and 0 thru 9\r\n",
    "              [^aeiou0-9]  match anything but a, e, i, o, u, and 0 thru "
    "9\r\n",
    "  MORE OPTIONS:\r\n",
    nullptr,
};

// Doubled backslashes print as single ones, so the last example reads /FILEe:\data\jex.out. In
// help_text() the POSIX page follows the final line directly, with no blank line between them.
const char* const kExamplesPage[] = {
    "  Examples:  JEX /TOTALS E: D:MINE\r\n",
    "             JEX ED:*.c\r\n",
    "             JEX E: F: D:MINE /G06-01-94 /L06-05-94\r\n",
    "             JEX E:[*add*,*doc*]\r\n",
    "             JEX E:[*add*,*doc*]/FILEe:\\data\\jex.out\r\n",
    nullptr,
};

// Reaches the user through help_text() alone, so it needs no key prompt and may be longer than the
// pages that show_usage() prints between waits. Escapes count double here: the archive name is
// written with four backslashes and shows two, and the --exec-batch example shows \; before its
// mask. The figure for /SG1M is 1024 * 1024 = 1,048,576. Defaults such as the 2 for
// --archive-depth are plain text and do not follow a change in the code that applies them.
const char* const kPosixPage[] = {
    "  On POSIX systems:\r\n",
    "  jex [options] [items] [-- items]  Every argument after -- is an "
    "item.\r\n",
    "  An item holding / is a path: '/usr/include/*.h'  'src/*.c'  "
    "'~/notes/*.txt'\r\n",
    "  Before --, '/dir/*.h' is a path when /dir exists (a console line says"
    " so),\r\n",
    "  else an unknown option; /FILE, /PRE, /POST, /OF, /TEXT=, /REGEXP= "
    "and /!\r\n",
    "  keep taking values that hold /.\r\n",
    "  C:/SRC/*.C is C:\\SRC\\*.C; a drive is a letter bound to a "
    "directory.\r\n",
    "  /SLx, /SGx take K, M, G, T: /SG1M is 1,048,576 bytes.\r\n",
    "  /NUL      End every listing line with a NUL byte (for xargs -0).\r\n",
    "  /OF tokens: $S size $D date $T time $A attrs $P path $F name\r\n",
    "             $N name without extension $X extension "
    "$U native path\r\n",
    "             E.G.  jex /NUL '/OF$U' -- '~/src/*.c' | xargs -0 ls -l\r\n",
    "  --native  Show full names as the file system names them "
    "(/usr/a.h,\r\n",
    "            /x/a.zip\\\\dir/m.c) in the listing, text hits and "
    "messages.\r\n",
    "  --color=WHEN  Colour matches and file names: auto (on a terminal,\r\n",
    "            unless NO_COLOR is set), always or never.\r\n",
    "            In jex.ini, [display-format]: native-paths=yes, "
    "color=WHEN.\r\n",
    "  --show-errors  Name each directory that cannot be read, with the\r\n",
    "            reason (else one line at the end counts them).\r\n",
    "            In jex.ini, [defaults]: show-errors=yes.\r\n",
    "  --regex=PATTERN  Search for a POSIX extended expression, as grep "
    "-E:\r\n",
    "            | ( ) * + ? {n,m} [a-z] [^...] [[:alpha:]] . ^ $ and "
    "\\b \\B\r\n",
    "            \\< \\> \\w \\W \\s \\S; no back-references. "
    "Case-free unless /CASE,\r\n",
    "            for letters of every script; . takes one UTF-8 "
    "character.\r\n",
    "  With /TEXT=, /REGEXP= or --regex=, as grep: instead of headings and "
    "hits\r\n",
    "  --files-with-matches, -l  the listing line of each file with a hit\r\n",
    "  --files-without-match     the listing line of each file without\r\n",
    "  --count   NAME:N for each file with N hit lines (none for 0)\r\n",
    "  --quiet, -q  write nothing; stop at the first hit\r\n",
    "            No summary line; status 0 found, 1 nothing found, 2 "
    "error.\r\n",
    "  Line modes: --word  hits only as whole words    --invert  lines "
    "without\r\n",
    "            --max-count=N  N hit lines a file   --full-lines  wide hits "
    "whole\r\n",
    "  --patterns-from=FILE  any line of FILE is a phrase (with /REGEXP= "
    "or\r\n",
    "            --regex=, an expression); a line with any of them is a "
    "hit\r\n",
    "  --context=N, --before=N, --after=N  N lines around, before, after "
    "each\r\n",
    "            hit; with /LINE# context as 000012- and -- between "
    "groups.\r\n",
    "  --vimgrep  PATH:LINE:COLUMN:TEXT for each match (native path, byte\r\n",
    "            column), no headings, announcements or summary.\r\n",
    "  --json    ripgrep's JSON messages, one a line (begin, match, end,\r\n",
    "            summary); without a search text an entry per listed "
    "entry.\r\n",
    "  --binary=text|skip|notice  A file with a zero byte in its first\r\n",
    "            read: searched as text, left out, or 'NAME: binary file\r\n",
    "            matches' written in place of its hit lines.\r\n",
    "  --max-depth=N, --min-depth=N  List only entries N or fewer (N or\r\n",
    "            more) levels below the start directory: its own entries "
    "are\r\n",
    "            at 1, an archive's members one below the archive. Nothing\r\n",
    "            deeper than --max-depth is walked.\r\n",
    "  --archive-depth=N  With /IC, open archives and compressed files\r\n",
    "            inside archives down to N levels (default 2: a .deb's\r\n",
    "            data.tar.xz); 1 opens only the archives the walk meets.\r\n",
    "            jex.ini: archive-depth=N.\r\n",
    "  --exclude-dir=MASK  Neither list nor walk directories whose name\r\n",
    "            matches MASK (* and ?, case-free); repeatable, as /! is.\r\n",
    "  --type=f|d|l|s  List only regular files (archive members), "
    "directories,\r\n",
    "            links, or devices, FIFOs and sockets; repeatable. d lists\r\n",
    "            directories as /+D does; with /DO only d lists anything.\r\n",
    "  --brief   Leave out the lines that announce drives and confirm "
    "options;\r\n",
    "            errors, totals and statistics stay. jex.ini: brief=yes.\r\n",
    "  --here    Search below the working directory for items without a\r\n",
    "            drive or a '/' (jex --here '*.c'); alone with options, "
    "all\r\n",
    "            of it. jex.ini, [defaults]: search-here=yes.\r\n",
    "  --follow  Walk linked directories and list linked files by their\r\n",
    "            target, as find -L; a link that leads nowhere is listed\r\n",
    "            as itself, a directory that leads back up is not walked.\r\n",
    "  --exec CMD ARGS... ;  Run CMD for each hit instead of listing it\r\n",
    "            (side by side up to the thread count, output in hit "
    "order);\r\n",
    "  --exec-batch CMD ARGS... ;  run CMD once with as many hits as "
    "fit.\r\n",
    "            {} path, {/} name, {//} parent, {.} and {/.} without\r\n",
    "            extension; no {} at all: the path goes last. No shell runs "
    "it;\r\n",
    "            archive members are left out. A failed command: status "
    "2.\r\n",
    "            E.G.  jex --exec-batch wc -c \\; '*.c'\r\n",
    "  --sort=name|path|size|date  List the whole run's lines sorted by\r\n",
    "            the last name, the full path, the size or the date (ties\r\n",
    "            by path), after the walk. --reverse turns the order "
    "round.\r\n",
    "            The text search and grep's modes keep the walk's order.\r\n",
    "  --no-progress  No progress line on standard error (shown on a\r\n",
    "            terminal once nothing was written for a second).\r\n",
    "            jex.ini: progress=no.\r\n",
    "  --ignore-vcs  Leave out what .gitignore (in a git work tree), "
    ".ignore,\r\n",
    "            .git/info/exclude and git's global excludes ignore, as\r\n",
    "            ripgrep and fd do, and .git itself. jex.ini: "
    "ignore-vcs=yes.\r\n",
    "  --help, -h, -?  this screen    --version, -V  the version\r\n",
    "  Profile: the first of $JEX_INI, jex.ini beside jex,\r\n",
    "           ~/.config/jex/jex.ini ($XDG_CONFIG_HOME/jex), /etc/jex.ini\r\n",
    "  Exit status: 0 when the run did its work, 2 for an unknown option,\r\n",
    "  a profile that cannot be read, a start directory that does not "
    "exist\r\n",
    "  or cannot be opened, a path that no drive holds, or when the "
    "listing\r\n",
    "  or standard output could not be written, or a command of --exec\r\n",
    "  failed (grep's modes: see above).\r\n",
    "  More: man jex\r\n",
    nullptr,
};

// The line that announces a key wait; a help text that waits for no key
// leaves it out.
constexpr const char* kKeyPrompt = "  PRESS ANY KEY FOR MORE.....\r\n";

// Appends |lines| to |out| with "\n" for every "\r\n".
void append_page(const char* const* lines, std::string* out) {
  // Adds behind whatever |out| already holds, which lets help_text() build the whole text from
  // successive calls. A page with nothing but its nullptr adds nothing.
  for (; *lines != nullptr; ++lines) {
    // Compares the whole element, line end included. The prompt in a page must match kKeyPrompt
    // character for character and be an element of its own; reworded in one place only, or joined
    // to its neighbour by a lost comma, it would turn up in the help text.
    if (std::strcmp(*lines, kKeyPrompt) == 0) continue;
    for (const char* p = *lines; *p != '\0'; ++p) {
      // Drops the '\r' only when '\n' comes next; the '\n' is then copied on the following turn,
      // and a lone '\r' would be kept. An element ending in "\r\n\r\n" thus gives "\n\n", which
      // preserves the blank line after it. Looking at p[1] stays within the string, since after a
      // '\r' in last place it meets the terminating zero.
      if (p[0] == '\r' && p[1] == '\n') continue;
      out->push_back(*p);
    }
  }
}

// Console counterpart of append_page(): it leaves the "\r\n" line ends and the key prompt in
// place. It does not wait itself; show_usage() puts the waits between its calls.
void print_page(const char* const* lines) {
  // The line goes in as an argument and not as the format, so a '%' added to a page would be
  // printed as it stands.
  for (; *lines != nullptr; ++lines) console_print("%s", *lines);
}

}  // namespace

// Stops at the first entry whose first character is the terminating zero, and does not print that
// entry. The banner therefore has to end with "", and an empty string placed higher up would cut
// off the rest; a blank line inside it needs at least a space.
void show_banner() {
  for (const char* const* line = kBanner; **line != '\0'; ++line) {
    // Banner entries carry no line end, unlike page lines, so it is added here. That lets
    // help_text() give the same entries a plain "\n".
    console_print("%s\r\n", *line);
  }
}

// Builds and returns the text without writing to the console or waiting for a key, which leaves
// the output to the caller. Every call assembles a new string from the constant arrays, so no
// state is kept between calls.
std::string help_text() {
  std::string out;
  // Same end test as in show_banner(): the empty last entry adds no blank line, and the usage line
  // comes right below the banner.
  for (const char* const* line = kBanner; **line != '\0'; ++line) {
    out += *line;
    out += '\n';
  }
  // The arrays differ in length, but in this list each one decays to a pointer to its first line,
  // which gives them a common type. The length is lost in the process, hence the nullptr at the
  // end of every page. The order of the list is the order of the text; a new page has to be added
  // here, and also in show_usage() if the console is to show it.
  for (const char* const* page :
       {kItemsPage, kFilterPage, kOutputPage, kExamplesPage, kPosixPage}) {
    append_page(page, &out);
  }
  return out;
}

// Alternates waits and pages, beginning with a wait after the banner and ending with a page, so
// control returns as soon as the examples are printed. That makes four key waits for the banner
// and four pages.
void show_usage() {
  show_banner();
  console_wait_key();
  print_page(kItemsPage);
  // Belongs to the prompt that closes the items page. If this wait were moved or removed, the user
  // would be asked for a key that nothing reads at that point, and the next page would follow at
  // once.
  console_wait_key();
  print_page(kFilterPage);
  console_wait_key();
  print_page(kOutputPage);
  console_wait_key();
  print_page(kExamplesPage);
}

}  // namespace jex
