#ifndef JEX_RUN_OPTION_READING_H_
#define JEX_RUN_OPTION_READING_H_

#include <string>

namespace jex {

// The rows of the option table, in the order in which they are tried.
enum class OptionRow {
  text,            // /TEXT=
  line_numbers,    // /LINE#
  case_sensitive,  // /CASE
  regexp,          // /REGEXP=
  totals,          // /T...
  no_list,         // /NO...
  network,         // /NE...
  nul,             // /NU...
  cd,              // /CD...
  format,          // /OF...
  dirs_only,       // /D...
  include_dirs,    // /+...
  stats,           // /STATS
  rows_25,         // /25
  rows_50,         // /50
  pause,           // /PAUSE
  file,            // /FILE
  weekday,         // /W
  archives,        // /IC...
  size_max,        // /SL
  size_min,        // /SG
  attributes,      // /Z
  exclude,         // /!
  date_from,       // /G
  date_to,         // /L
  date_on,         // /=
  age,             // /#
  pre,             // /PRE
  post,            // /POST
  unknown,         // no row reads it
};

// The row that reads |arg|, an upper-cased argument that begins with '/':
// the first row whose head |arg| begins with.
OptionRow option_row(const std::string& arg);

// How an option was read, when that is worth a console line.
enum class Reading {
  as_typed,  // as it says: no line
  read_as,   // a longer word that looks like something else, read through
             // the head of a row: the line says how; the status stays
  mistake,   // a value the row cannot read (whole or in part): the line
             // says what was left out; status 2
  unknown,   // no row reads it: the line says it is ignored; status 2
};

struct OptionNote {
  Reading reading = Reading::as_typed;
  // One console line ending in "\r\n"; empty for as_typed.
  std::string line;
  // False when the row's value is left unapplied: a weekday, size, date
  // or age that cannot be read. The row's own message still comes.
  bool take_value = true;
};

// The note on |typed|, an option as typed, that |row| reads. A word is
// "read as" another when it looks like an option it is not (/TEXT without
// '=' read as /T, /LINE without '#' read as /L) or names an existing file
// or directory (/tmp read as /T); every other word that a row reads
// through its head is that row's as meant (/DIRS, /CASEX, /250, /TOTAL).
OptionNote note_option(const std::string& typed, OptionRow row);

// The note on a /TEXT= option (as typed) whose text holds more than two
// phrases: the line says which two are searched for and what is left out
// (a mistake). as_typed for two phrases or one.
OptionNote note_phrases(const std::string& typed);

}  // namespace jex

#endif  // JEX_RUN_OPTION_READING_H_
