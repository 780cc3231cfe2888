#include "search/entry_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/calendar.h"
#include "console/console.h"
#include "search/listing.h"
#include "search/name_patterns.h"
#include "text/text_search.h"

namespace jex {
namespace {

// The day numbers an age date may take: 1 January 1 to 31 December 9999.
// Beyond them the calendar arithmetic would overflow; an age date before
// them admits every entry anyway, and one after them none.
constexpr int64_t kFirstDay = 1;
constexpr int64_t kLastDay = 3652059;

// The first year an entry date can hold; an age date in it or before it
// admits every entry.
constexpr int kFirstEntryYear = 1980;

// A date whose order is the order of (year, month, day).
struct Date {
  int64_t year, month, day;
  auto operator<=>(const Date&) const = default;
};

Date entry_date(const FileEntry& entry) {
  return {kFirstEntryYear + (entry.write_date >> 9),
          (entry.write_date >> 5) & 0x0f, entry.write_date & 0x1f};
}

bool passes_size(const SearchSettings& s, uint64_t size) {
  if (s.size_max_on && size > static_cast<uint64_t>(s.size_max)) return false;
  if (s.size_min_on && size < static_cast<uint64_t>(s.size_min)) return false;
  return true;
}

bool passes_dates(const SearchSettings& s, const Date& date) {
  if (s.age_on && s.age_year > kFirstEntryYear &&
      date < Date{s.age_year, s.age_month, s.age_day}) {
    return false;
  }
  if (s.from_set && date < Date{s.from_year, s.from_month, s.from_day}) {
    return false;
  }
  if (s.to_set && Date{s.to_year, s.to_month, s.to_day} < date) return false;
  if (s.on_set && date != Date{s.on_year, s.on_month, s.on_day}) return false;
  if (s.weekday_on &&
      day_of_week(static_cast<int>(date.year), static_cast<int>(date.month),
                  static_cast<int>(date.day)) != s.weekday) {
    return false;
  }
  return true;
}

int32_t to_int32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The full year of a typed year: two digits 80 to 99 are 1980 to 1999 and
// 00 to 79 are 2000 to 2079; three digits count from 1900 (105 is 2005, as
// the listing's $D shows it); anything else is a full year.
int32_t full_year(int64_t typed) {
  if (typed >= 0 && typed < 80) return to_int32(2000 + typed);
  if (typed >= 80 && typed < 1000) return to_int32(1900 + typed);
  return to_int32(typed);
}

// Says that the entry could not be examined; the run ends with status 2.
void say_unexamined(SearchContext& ctx, const char* path,
                    const FileEntry& entry, EntryKind kind) {
  ctx.settings->entry_failed = 1;
  if (ctx.text != nullptr) drain_text_search(*ctx.text);
  std::string shown = path;
  if (kind != EntryKind::directory) {
    shown += kind == EntryKind::archive_member ? "\\\\" : "\\";
    shown += entry.name;
  }
  console_print("Error reading %s: %s\r\n", console_name(shown).c_str(),
                strerror(entry.facts_error));
}

uint32_t entry_type(const FileEntry& entry, EntryKind kind) {
  if ((entry.attributes & kAttrDirectory) != 0) return kTypeDirectory;
  if (kind == EntryKind::archive_member) return kTypeFile;
  if ((entry.attributes & kAttrSystem) != 0) return kTypeSpecial;
  if ((entry.attributes & kAttrArchive) != 0) return kTypeFile;
  return kTypeLink;
}

}  // namespace

bool passes_type(const SearchSettings& s, const FileEntry& entry,
                 EntryKind kind) {
  return s.type_mask == 0 || (s.type_mask & entry_type(entry, kind)) != 0;
}

void process_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                   EntryKind kind) {
  SearchSettings& s = *ctx.settings;
  if (s.output_failed) return;  // nothing more can be listed
  const bool directory = (entry.attributes & kAttrDirectory) != 0;
  if (kind == EntryKind::archive_member) {
    // A directory member is an entry as a directory is: with /+D or /DO,
    // and under /DO nothing else is.
    const bool dirs_wanted = s.include_dirs != 0 || s.dirs_only != 0 ||
                             (s.type_mask & kTypeDirectory) != 0;
    if (directory ? !dirs_wanted : s.dirs_only != 0) return;
  } else if (directory && kind != EntryKind::directory) {
    return;
  }
  // Names beginning with a dot are hidden; they are entries only when the
  // attribute filter names H.
  if (entry.name[0] == '.' && (s.attr_mask & kAttrHidden) == 0) return;
  ++s.files_processed;
  if (!passes_type(s, entry, kind)) return;
  if (!passes_name_test(ctx, path, entry, kind)) return;
  // Only now is a stat-like call worth its cost.
  entry.ensure_facts();
  if (entry.facts_error != 0) {
    // Filters cannot judge what they cannot see: said, and left out.
    say_unexamined(ctx, path, entry, kind);
    return;
  }
  if (s.attr_mask != 0 && (entry.attributes & s.attr_mask) == 0) return;
  if (!passes_size(s, entry.size)) return;
  if (!passes_dates(s, entry_date(entry))) return;
  list_entry(ctx, path, entry, kind);
}

int parse_date_option(SearchSettings& s, const char* argument) {
  if (argument == nullptr || argument[0] == '\0' || argument[1] == '\0') {
    return 0;
  }
  const char* text = argument + 2;
  if (count_fields(text, '-') != 3) return 0;
  int64_t values[3];
  std::string field(std::strlen(text), '\0');
  for (int i = 0; i < 3; ++i) {
    const char* got = get_field(text, i + 1, field.data(), '-',
                                static_cast<int>(field.size()));
    values[i] = got ? read_decimal(got) : 0;
  }
  const int32_t month = to_int32(values[0]);
  const int32_t day = to_int32(values[1]);
  const int32_t year = full_year(values[2]);
  switch (argument[1]) {
    case 'G':
      s.from_month = month, s.from_day = day, s.from_year = year;
      s.from_set = 1;
      break;
    case 'L':
      s.to_month = month, s.to_day = day, s.to_year = year;
      s.to_set = 1;
      break;
    case '=':
      s.on_month = month, s.on_day = day, s.on_year = year;
      s.on_set = 1;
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
  s.today_year = year;
  s.today_month = month;
  s.today_day = day;
  s.age_on = 1;
  s.age_month = month;
  s.age_day = day;
  s.age_year = year;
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
