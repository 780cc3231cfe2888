#ifndef JEX_RUN_LINE_MODE_OPTIONS_H_
#define JEX_RUN_LINE_MODE_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/search_settings.h"

namespace jex {

// Whether |typed| is one of grep's line modes: --word, --invert,
// --max-count=N, --full-lines, --patterns-from=FILE, --context=N,
// --before=N, --after=N. Applies it to |s| when |s| is given; a number
// that cannot be read is said on the console, the option is ignored and
// the run ends with status 2. The last of one kind typed counts.
bool apply_line_mode_option(SearchSettings* s, const std::string& typed);

// The value of "NAME=VALUE" in |typed|, or false when |typed| is not that
// option.
bool long_value(const std::string& typed, const char* name, std::string* value);

// A number of at most |most| decimal digits and nothing else (no sign, no
// blank); false for anything else.
bool read_digits(const std::string& value, size_t most, int64_t* n);

// Reads the phrases of --patterns-from from |path|: one a line, a line
// feed or the file's end ending each, and a carriage return before the
// line feed left out; an empty line is a phrase of its own, an empty file
// holds none. False with the reason in |err| when the file cannot be read.
bool read_pattern_lines(const std::string& path,
                        std::vector<std::string>* lines, std::string* err);

}  // namespace jex

#endif  // JEX_RUN_LINE_MODE_OPTIONS_H_
