#include "console/progress_line.h"

#include <cinttypes>
#include <cstdio>

#include "base/visible_name.h"

namespace jex {

namespace {

// Returns to the first column; erases to the end of the line.
constexpr char kReturn[] = "\r";
constexpr char kEraseRest[] = "\x1b[K";

// Columns a character takes, from its first byte: a character beyond
// ASCII is taken as two, so that a wide one never wraps the line.
int columns_of(unsigned char first) { return first < 0x80 ? 1 : 2; }

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The longest end of |text| that fits |room| columns, whole characters.
std::string_view tail_fitting(std::string_view text, int room) {
  size_t begin = text.size();
  int used = 0;
  while (begin > 0) {
    size_t start = begin - 1;
    while (start > 0 &&
           is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    const int w = columns_of(static_cast<unsigned char>(text[start]));
    if (used + w > room) break;
    used += w;
    begin = start;
  }
  return text.substr(begin);
}

int width_of(std::string_view text) {
  int width = 0;
  for (unsigned char c : text) {
    if (!is_continuation(c)) width += columns_of(c);
  }
  return width;
}

}  // namespace

ProgressLine::ProgressLine(Clock clock, Writer write, int columns)
    : clock_(std::move(clock)),
      write_(std::move(write)),
      columns_(columns),
      owner_(std::this_thread::get_id()) {
  quiet_until_ = clock_() + kQuietMillis;
}

std::string ProgressLine::compose(int64_t entries, int64_t directories,
                                  std::string_view place, int columns) {
  char counts[96];
  snprintf(counts, sizeof counts,
           "%" PRId64 " entries, %" PRId64 " directories", entries,
           directories);
  std::string line = counts;
  // The last column stays free: a terminal may wrap after writing it.
  const int room = columns - 1 - static_cast<int>(line.size());
  if (room < 0) return line.substr(0, columns > 1 ? columns - 1 : 0);
  if (place.empty() || room < 8) return line;
  const std::string shown = visible_name(place);
  line += ": ";
  if (width_of(shown) <= room - 2) {
    line += shown;
  } else {
    line += "...";
    line += tail_fitting(shown, room - 5);
  }
  return line;
}

void ProgressLine::look() {
  if (std::this_thread::get_id() != owner_) return;
  const int64_t now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  if (finished_ || now < quiet_until_ || now < next_draw_) return;
  draw(now);
}

void ProgressLine::draw(int64_t now) {
  const std::string text = compose(
      entries_ != nullptr ? *entries_ : 0,
      directories_ != nullptr ? *directories_ : 0,
      place_ != nullptr ? std::string_view(*place_) : std::string_view(),
      columns_);
  next_draw_ = now + kRedrawMillis;
  if (shown_ && text == drawn_) return;  // the terminal shows it already
  drawn_ = text;
  std::string bytes = kReturn;
  bytes += text;
  bytes += kEraseRest;
  write_(bytes, true);
  shown_ = true;
}

void ProgressLine::clear() {
  const int64_t now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  quiet_until_ = now + kQuietMillis;
  if (!shown_) return;
  shown_ = false;
  write_(std::string(kReturn) + kEraseRest, false);
}

void ProgressLine::finish() {
  clear();
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
}

}  // namespace jex
