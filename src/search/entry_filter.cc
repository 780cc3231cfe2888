#include "search/entry_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "search/calendar.h"
#include "search/listing.h"
#include "search/name_patterns.h"

namespace jex {
namespace {

// Longest date text of /G, /L and /= that is examined; the rest is ignored.
// A date needs at most 11 characters, so nothing real is lost.
constexpr size_t kDateTextMax = 79;

// The day numbers an age date may take: 1 January 1 to 31 December 9999.
// Beyond them the calendar arithmetic would overflow; any age date outside
// admits no entry, so clamping changes no result.
constexpr int64_t kFirstDay = 1;
constexpr int64_t kLastDay = 3652059;

// A date as one number whose order is the order of (year, month, day), all
// three compared as unsigned 16-bit values.
uint64_t date_key(uint32_t year, uint32_t month, uint32_t day) {
  return (uint64_t{year} << 32) | (uint64_t{month} << 16) | day;
}

struct EntryDate {
  uint32_t year;  // years since 1980
  uint32_t month;
  uint32_t day;
  uint64_t key() const { return date_key(year, month, day); }
};

EntryDate entry_date(const FileEntry& entry) {
  return {static_cast<uint32_t>(entry.write_date >> 9),
          static_cast<uint32_t>((entry.write_date >> 5) & 0x0f),
          static_cast<uint32_t>(entry.write_date & 0x1f)};
}

bool passes_size(const SearchSettings& s, uint64_t size) {
  if (s.size_max_on && size > static_cast<uint64_t>(s.size_max)) return false;
  if (s.size_min_on && size < static_cast<uint64_t>(s.size_min)) return false;
  return true;
}

bool passes_dates(const SearchSettings& s, const EntryDate& date) {
  const uint64_t key = date.key();
  if (s.age_on && key < date_key(s.age_year, s.age_month, s.age_day)) {
    return false;
  }
  if (s.from_year != 0 &&
      key < date_key(s.from_year, s.from_month, s.from_day)) {
    return false;
  }
  if (s.to_year != 0 && date_key(s.to_year, s.to_month, s.to_day) < key) {
    return false;
  }
  if (s.on_year != 0 && key != date_key(s.on_year, s.on_month, s.on_day)) {
    return false;
  }
  if (s.weekday_on && day_of_week(1980 + static_cast<int>(date.year),
                                  static_cast<int>(date.month),
                                  static_cast<int>(date.day)) != s.weekday) {
    return false;
  }
  return true;
}

}  // namespace

void process_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                   EntryKind kind) {
  SearchSettings& s = *ctx.settings;
  if ((entry.attributes & kAttrDirectory) != 0 && kind != EntryKind::directory)
    return;
  // Names beginning with a dot are hidden; they are entries only when the
  // attribute filter names H.
  if (entry.name[0] == '.' && (s.attr_mask & kAttrHidden) == 0) return;
  ++s.files_processed;
  if (!passes_name_test(ctx, path, entry, kind)) return;
  // Only now is a stat-like call worth its cost.
  entry.ensure_facts();
  if (s.attr_mask != 0 && (entry.attributes & s.attr_mask) == 0) return;
  if (!passes_size(s, entry.size)) return;
  if (!passes_dates(s, entry_date(entry))) return;
  list_entry(ctx, path, entry, kind);
}

int parse_date_option(SearchSettings& s, const char* argument) {
  if (argument == nullptr || argument[0] == '\0') return 0;
  char text[kDateTextMax + 1] = {};
  if (argument[1] != '\0') {
    std::strncpy(text, argument + 2, kDateTextMax);
  }
  if (count_fields(text, '-') != 3) return 0;
  uint16_t values[3];
  for (int i = 0; i < 3; ++i) {
    char field[4];
    const char* got = get_field(text, i + 1, field, '-', 3);
    values[i] = static_cast<uint16_t>(got ? read_decimal(got) : 0);
  }
  const uint16_t month = values[0];
  const uint16_t day = values[1];
  // A two-digit year below 80 wraps to a large offset on purpose: such a
  // bound lies after every entry date.
  const uint16_t year = static_cast<uint16_t>(values[2] - 80);
  switch (argument[1]) {
    case 'G':
      s.from_month = month, s.from_day = day, s.from_year = year;
      break;
    case 'L':
      s.to_month = month, s.to_day = day, s.to_year = year;
      break;
    case '=':
      s.on_month = month, s.on_day = day, s.on_year = year;
      break;
    default:
      break;
  }
  return 0;
}

int parse_age_option(SearchSettings& s, const char* argument) {
  int64_t days = 0;
  if (argument != nullptr && argument[0] != '\0' && argument[1] != '\0' &&
      argument[2] != '\0') {
    days = read_decimal(argument + 2);
  }
  // Each /# counts back from the date the previous one reached.
  int64_t day_number = int64_t{s.today_day_number} - days;
  day_number = std::clamp(day_number, kFirstDay, kLastDay);
  s.today_day_number = static_cast<int32_t>(day_number);
  int year = 0, month = 0, day = 0;
  day_number_to_date(s.today_day_number, &year, &month, &day);
  // A year of 1980 or earlier stays a full year number, which lies after
  // every entry's year offset: such an age admits nothing.
  if (year > 1980) year -= 1980;
  s.today_year = year;
  s.today_month = month;
  s.today_day = day;
  s.age_on = 1;
  s.age_month = static_cast<uint16_t>(month);
  s.age_day = static_cast<uint16_t>(day);
  s.age_year = static_cast<uint16_t>(year);
  return 0;
}

int parse_attr_option(SearchSettings& s, const char* argument) {
  if (argument == nullptr) return 0;
  for (const char* p = argument; *p != '\0'; ++p) {
    switch (*p) {
      case 'R':
        s.attr_mask |= kAttrReadOnly;
        break;
      case 'H':
        s.attr_mask |= kAttrHidden;
        break;
      case 'S':
        s.attr_mask |= kAttrSystem;
        break;
      case 'A':
        s.attr_mask |= kAttrArchive;
        break;
      default:
        break;
    }
  }
  return 0;
}

}  // namespace jex
