#ifndef JEX_SEARCH_SORTED_LISTING_H_
#define JEX_SEARCH_SORTED_LISTING_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/search_settings.h"

namespace jex {

// The listing lines of a run held back until the walk is over, to be
// written in the order of a key (--sort) or the other way round
// (--reverse). Each line is kept as one string together with its key.
class SortedListing {
 public:
  SortedListing(SortKey key, bool reverse) : key_(key), reverse_(reverse) {}

  // The key of one line: the full name as the line shows it, where its
  // last name lies inside it, and the number that size and date compare
  // (the size in bytes, or the packed date above the packed time).
  struct Key {
    std::string_view path;
    size_t name_at = 0;
    size_t name_length = 0;
    uint64_t number = 0;
    // The line counts towards a full screen (the bare lines of /DO do not).
    bool paged = true;
  };

  // Keeps |line| (whole, with its line end) under |key|.
  void add(const Key& key, std::string_view line);

  // Calls |write| with every line kept and whether it is paged, in the order of
  // the key (lines of equal keys in the order they were added), the last first
  // under
  // --reverse; stops early when |write| returns false. The lines are let
  // go of as they are written.
  void write_out(
      const std::function<bool(std::string_view line, bool paged)>& write);

  size_t size() const { return held_.size(); }
  // The key the lines are sorted by: what Key::number must hold.
  SortKey key() const { return key_; }

 private:
  struct Held {
    uint64_t number;
    uint32_t path_length;  // |text| holds the path, then the line
    uint32_t name_at;
    uint32_t name_length;
    bool paged;
    std::string text;
  };
  bool before(const Held& a, const Held& b) const;

  SortKey key_;
  bool reverse_;
  std::vector<Held> held_;
};

// The number a --sort=date key compares for a packed date and time.
inline uint64_t date_number(uint16_t write_date, uint16_t write_time) {
  return (uint64_t{write_date} << 16) | write_time;
}

}  // namespace jex

#endif  // JEX_SEARCH_SORTED_LISTING_H_
