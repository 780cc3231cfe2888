/*
 * Joins each line to its path in one string as it is added, so the caller's views need only last
 * for the call. Writing out compares numbers or last names first, settles ties by full path, and
 * passes on just the part after the path. The listing is empty afterwards, even when the writing
 * stopped early.
 */
#include "search/sorted_listing.h"

#include <algorithm>

namespace jex {

namespace {

std::string_view path_of(const std::string& text, uint32_t path_length) {
  return std::string_view(text).substr(0, path_length);
}

}  // namespace

void SortedListing::add(const Key& key, std::string_view line) {
  Held h;
  h.number = key.number;
  h.path_length = static_cast<uint32_t>(key.path.size());
  // Clamped so that substr in before() cannot throw: a start beyond the path becomes its size,
  // which leaves a name of length 0.
  h.name_at = static_cast<uint32_t>(std::min(key.name_at, key.path.size()));
  h.name_length = static_cast<uint32_t>(
      std::min(key.name_length, key.path.size() - h.name_at));
  h.paged = key.paged;
  h.text.reserve(key.path.size() + line.size());
  h.text.append(key.path);
  h.text.append(line);
  held_.push_back(std::move(h));
}

// Byte order throughout: the same in every locale.
bool SortedListing::before(const Held& a, const Held& b) const {
  switch (key_) {
    case SortKey::none:
      return false;
    case SortKey::name: {
      const std::string_view na =
          std::string_view(a.text).substr(a.name_at, a.name_length);
      const std::string_view nb =
          std::string_view(b.text).substr(b.name_at, b.name_length);
      if (const int c = na.compare(nb); c != 0) return c < 0;
      break;
    }
    case SortKey::path:
      break;
    case SortKey::size:
    case SortKey::date:
      if (a.number != b.number) return a.number < b.number;
      break;
  }
  return path_of(a.text, a.path_length) < path_of(b.text, b.path_length);
}

void SortedListing::write_out(
    const std::function<bool(std::string_view line, bool paged)>& write) {
  std::stable_sort(
      held_.begin(), held_.end(),
      [this](const Held& a, const Held& b) { return before(a, b); });
  // Reversing after the stable sort turns ties round too: lines of equal keys come out last added
  // first.
  if (reverse_) std::reverse(held_.begin(), held_.end());
  for (Held& h : held_) {
    const bool go_on =
        write(std::string_view(h.text).substr(h.path_length), h.paged);
    // The swap frees the line's buffer at once, so memory shrinks while the output grows.
    std::string().swap(h.text);
    if (!go_on) break;
  }
  held_.clear();
}

}  // namespace jex
