#ifndef JEX_PLATFORM_TERMINAL_H_
#define JEX_PLATFORM_TERMINAL_H_

#include <cstddef>

namespace jex {

// Writes |size| bytes to standard error, whole (a write interrupted by a
// signal goes on).
void write_error_text(const char* data, size_t size);

// True when standard output and standard error are one terminal, so that
// listing lines and messages must leave in the order they were written.
bool output_shares_terminal();

// Waits for one key from the controlling terminal (/dev/tty) without echo,
// and puts the terminal back afterwards, also when Ctrl-C, SIGTERM or
// SIGHUP ends the program during the wait. Returns the key's first byte;
// without a controlling terminal returns 0 at once.
int terminal_wait_key();

// The size of the controlling terminal, else of the terminal on standard
// error or output; false when none tells it.
bool terminal_size(int* rows, int* cols);

// Asks the terminal on standard error (the xterm request) for |rows| rows
// and |cols| columns. Does nothing when standard error is no terminal.
void terminal_request_size(int rows, int cols);

// From now on Ctrl-C and SIGTERM, which end the program, first ask the
// terminal on standard error for |rows| rows and |cols| columns. A signal
// that the program was started to ignore stays ignored.
void terminal_size_back_on_signal(int rows, int cols);

// Tells whether a line that a signal ending the program should erase first
// stands on the terminal of standard error (a progress line).
void terminal_note_line_shown(bool shown);

// From now on Ctrl-C and SIGTERM, which end the program, first erase the
// line noted as shown. A signal that the program was started to ignore
// stays ignored.
void terminal_erase_line_on_signal();

}  // namespace jex

#endif  // JEX_PLATFORM_TERMINAL_H_
