#ifndef JEX_CONSOLE_CONSOLE_H_
#define JEX_CONSOLE_CONSOLE_H_

#include <string>
#include <string_view>

namespace jex {

class OutStream;
class ProgressLine;

// Writes a formatted message to the console (standard error). When standard
// output is the same terminal, the listing stream attached with
// console_attach_listing is flushed first so that lines keep their order.
void console_print(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// |name| (a file, directory or path) as a console line shows it: when
// standard error is a terminal, with each control character written as '?'
// (see visible_name), so that no name can drive the terminal; else, and
// while the console is captured, byte for byte.
std::string console_name(std::string_view name);

// Waits for one key from the controlling terminal without echo, and
// restores the terminal afterwards (also on Ctrl-C and SIGTERM). Returns
// the key's code; without a controlling terminal returns 0 at once.
int console_wait_key();

// The terminal's rows; without a terminal LINES when it holds a number,
// else 25.
int console_screen_rows();

// The terminal's columns; without a terminal COLUMNS when it holds a
// number, else 80.
int console_screen_cols();

// Asks the terminal (when standard error is one) for 80 columns and |rows|
// rows (25, or 50 for the tall mode). Does nothing elsewhere.
void console_set_mode(int rows);

// Asks the terminal (when standard error is one) for |rows| rows and |cols|
// columns: how the size of the start is put back. Does nothing elsewhere.
void console_set_size(int rows, int cols);

// From now on Ctrl-C and SIGTERM, which end the run, first ask the
// terminal (when standard error is one) for |rows| rows and |cols| columns:
// the size of the start, before console_set_mode changes it. The run
// still ends by the signal.
void console_size_back_on_signal(int rows, int cols);

// The progress line that every console write erases first, and that the
// walk and the text search tick (nullptr: none). Not owned.
void console_attach_progress(ProgressLine* progress);
ProgressLine* console_progress();
// Erases the progress line, when one stands, before output that does not
// go through console_print.
void console_clear_progress();

// Test and wiring hooks.
// Sends console output to |sink| instead of standard error (nullptr: back).
void console_capture(std::string* sink);
// The stream flushed before each console write when it shares the terminal.
void console_attach_listing(OutStream* out);

}  // namespace jex

#endif  // JEX_CONSOLE_CONSOLE_H_
