/*
 * Writes messages to the error output and answers questions about the terminal's size and keys.
 * console_print formats the text and emit() sends it either to the capture string or, after
 * clearing the progress line, to the error output. The capture string, listing and progress line
 * are borrowed pointers shared by these functions, so whoever attaches one must detach it before
 * it is destroyed.
 */
#include "console/console.h"

#include <stdarg.h>
#include <stdlib.h>
#include <unistd.h>

#include "base/formatted_text.h"
#include "base/visible_name.h"
#include "console/progress_line.h"
#include "platform/out_stream.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace jex {
namespace {

std::string* g_capture = nullptr;
OutStream* g_listing = nullptr;
ProgressLine* g_progress = nullptr;

void emit(const char* text, size_t size) {
  // Captured text never reaches the screen, so the progress line and the listing are left alone.
  if (g_capture != nullptr) {
    g_capture->append(text, size);
    return;
  }
  console_clear_progress();
  // Listing text still in its buffer would otherwise appear after a message printed later.
  if (g_listing != nullptr && output_shares_terminal()) g_listing->flush();
  write_error_text(text, size);
}

}  // namespace

void console_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const FormattedText text(format, args);
  va_end(args);
  if (text.size() > 0) emit(text.data(), text.size());
}

std::string console_name(std::string_view name) {
  // Names are altered for a terminal only; captured or redirected text keeps the original bytes.
  if (g_capture == nullptr && is_terminal(STDERR_FILENO)) {
    return visible_name(name);
  }
  return std::string(name);
}

namespace {

// A positive number held whole by the environment variable |name|, else
// |fallback|.
int number_from_env(const char* name, int fallback) {
  const char* text = getenv(name);
  if (text != nullptr && *text) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // The whole text must be a number from 1 to 9999: "80x", "0" and "10000" all give the
    // fallback.
    if (*end == '\0' && value > 0 && value < 10000)
      return static_cast<int>(value);
  }
  return fallback;
}

}  // namespace

int console_wait_key() { return terminal_wait_key(); }

int console_screen_rows() {
  int rows = 0, cols = 0;
  if (terminal_size(&rows, &cols)) return rows;
  return number_from_env("LINES", 25);
}

int console_screen_cols() {
  int rows = 0, cols = 0;
  // A terminal that reports 0 columns is treated like none, so COLUMNS and then 80 are used.
  if (terminal_size(&rows, &cols) && cols > 0) return cols;
  return number_from_env("COLUMNS", 80);
}

void console_set_mode(int rows) {
  console_clear_progress();
  terminal_request_size(rows, 80);
}

void console_size_back_on_signal(int rows, int cols) {
  terminal_size_back_on_signal(rows, cols);
}

void console_set_size(int rows, int cols) {
  console_clear_progress();
  terminal_request_size(rows, cols);
}

void console_attach_progress(ProgressLine* progress) { g_progress = progress; }

ProgressLine* console_progress() { return g_progress; }

void console_clear_progress() {
  if (g_progress != nullptr) g_progress->clear();
}

void console_capture(std::string* sink) { g_capture = sink; }

void console_attach_listing(OutStream* out) { g_listing = out; }

}  // namespace jex
