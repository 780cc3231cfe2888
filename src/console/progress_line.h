#ifndef JEX_CONSOLE_PROGRESS_LINE_H_
#define JEX_CONSOLE_PROGRESS_LINE_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace jex {

// One line on a terminal that tells how far a long run has come: the
// entries and directories seen and the directory at hand. It appears only
// once the run has written nothing for a second, is rewritten in place at
// most ten times a second, and is erased before any other output and at
// the end, so that it never mixes with what the run writes.
//
// It is drawn only on the thread that made it; clear() may come from any
// thread.
class ProgressLine {
 public:
  // Milliseconds of a steady clock.
  using Clock = std::function<int64_t()>;
  // Writes |bytes| to the terminal; |shown| tells whether the line stands
  // on the terminal once they are written.
  using Writer = std::function<void(std::string_view bytes, bool shown)>;

  // Quiet time before the line first appears, and the least time between
  // two drawings.
  static constexpr int64_t kQuietMillis = 1000;
  static constexpr int64_t kRedrawMillis = 100;
  // Entries between two looks at the clock from tick().
  static constexpr int kTicksPerLook = 16;

  // A line for a terminal |columns| wide; the quiet second starts now.
  ProgressLine(Clock clock, Writer write, int columns);

  // The counters the line shows, read when it is drawn (null: 0).
  void watch(const int64_t* entries, const int64_t* directories) {
    entries_ = entries;
    directories_ = directories;
  }
  // The directory at hand, read when the line is drawn (null: none). The
  // caller keeps it alive until it sets another.
  void set_place(const std::string* place) { place_ = place; }

  // Called once per entry of the walk, on the thread that made the line:
  // looks at the clock every kTicksPerLook calls.
  void tick() {
    if (--ticks_left_ > 0) return;
    ticks_left_ = kTicksPerLook;
    look();
  }
  // Looks at the clock now and draws the line when it is due (unless the
  // same text already stands); on any other thread than the one that
  // made the line, does nothing.
  void look();

  // Erases the line when it stands, and starts the quiet second again:
  // called before any other output reaches the terminal.
  void clear();
  // Erases the line when it stands; it never appears again.
  void finish();

  // The line as it is drawn for these values, cut to |columns|.
  static std::string compose(int64_t entries, int64_t directories,
                             std::string_view place, int columns);

 private:
  void draw(int64_t now);

  const Clock clock_;
  const Writer write_;
  const int columns_;
  const std::thread::id owner_;
  const int64_t* entries_ = nullptr;
  const int64_t* directories_ = nullptr;
  const std::string* place_ = nullptr;
  int ticks_left_ = kTicksPerLook;

  std::mutex mutex_;
  bool shown_ = false;
  bool finished_ = false;
  int64_t quiet_until_ = 0;
  int64_t next_draw_ = 0;
  std::string drawn_;  // the text that stands, while one does
};

}  // namespace jex

#endif  // JEX_CONSOLE_PROGRESS_LINE_H_
