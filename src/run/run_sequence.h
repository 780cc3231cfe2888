#ifndef JEX_RUN_RUN_SEQUENCE_H_
#define JEX_RUN_RUN_SEQUENCE_H_

#include <cstdint>
#include <string>

#include "base/search_settings.h"
#include "run/command_line.h"
#include "search/search_context.h"

namespace jex {

// The whole run, from start-up to the last message. Returns the exit
// status: 0 for a run that did its work (found or not), also one ended by
// a closed pipe on standard output or one that met directories it could
// not read; 2 for a profile that cannot be read, an unknown option, a
// start directory that does not exist or cannot be searched, a path item
// that no drive holds, or when the listing or standard output could not
// be written.
int jex_main(int argc, char** argv);

// The second pass: searches every item of |line| in order, drive by drive,
// with the walk. Options and arguments consumed as a format are skipped;
// so are empty arguments. Under --here, a line without any item searches
// the working directory, every entry of it.
void run_items(SearchContext& ctx, const CommandLine& line);

// The run clock. Mode 1 stores the current time of day (hundredths of a
// second) in start_time, mode 2 in end_time; mode 3 returns end_time -
// start_time, plus one day when the run passed midnight. Every mode reads
// the clock first; any other mode returns 0.
int64_t run_timer(SearchSettings& s, int mode);

// Copies the decimal number |number| with a comma before every group of
// three digits counted from the right: "1234567" gives "1,234,567"; three
// digits or fewer come back unchanged. A leading minus sign is kept in
// front and not counted as a digit.
std::string group_digits(const std::string& number);

// Items processed per second for the statistics: the count divided by
// |elapsed| hundredths, truncated, times 100. An |elapsed| of 0 or less
// counts as 1.
int64_t items_per_second(int64_t items, int64_t elapsed);

}  // namespace jex

#endif  // JEX_RUN_RUN_SEQUENCE_H_
