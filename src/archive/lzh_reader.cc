#include "archive/lzh_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/coding.h"
#include "base/search_settings.h"

namespace jex {
namespace {

constexpr size_t kBaseHeaderSize = 21;
constexpr size_t kExtendedChunk = 4096;
// What a level-0 header holds besides its name: the base header, the name
// length and the CRC. Unix archivers append an extended area after these,
// counted in the header size.
constexpr int64_t kLevel0Fixed = kBaseHeaderSize + 1 + 2;
// What a level-2 header holds besides its extended headers: the base
// header, the CRC, the OS identifier and the size of the first extended
// header.
constexpr int64_t kLevel2Fixed = kBaseHeaderSize + 5;

// Results of one header.
enum Step { kNext = -1, kEnd = 0, kBadHeader = 1, kSeekFailed = 2 };

// The last path component of a name that is built from pieces: a stored
// name, then directory names put in front of it. Only the text after the
// last backslash is listed, so only that text is kept; a zero byte ends
// each piece. Names are kept whole, however long.
class MemberName {
 public:
  // Starts a new name from scratch (a file-name record).
  void reset() {
    text_.clear();
    prefixes_.clear();
    has_separator_ = false;
    piece_ended_ = false;
  }

  // Adds the next bytes of a stored name. |separator| is the byte that
  // divides its components besides the backslash.
  void feed(const unsigned char* bytes, size_t n, int separator) {
    for (size_t i = 0; i < n && !piece_ended_; ++i) {
      const unsigned char c = bytes[i];
      if (c == '\0') {
        piece_ended_ = true;
      } else if (c == '\\' || c == separator) {
        text_.clear();
        prefixes_.clear();
        has_separator_ = true;
      } else {
        text_.push_back(static_cast<char>(c));
      }
    }
  }

  // Puts the directory path collected in |directory| in front of this name.
  // The pieces are joined only when the name is stored, so that a long
  // chain of directory headers costs no more than its length.
  void prepend(const MemberName& directory) {
    if (has_separator_) return;  // the last component stays as it is
    prefixes_.push_back(directory.joined());
    has_separator_ = directory.has_separator_;
  }

  // Copies the name, upper-cased, into |entry|.
  void store(FileEntry& entry) const {
    entry.name = joined();
    upper_ascii(entry.name);
  }

 private:
  std::string joined() const {
    std::string out;
    for (auto it = prefixes_.rbegin(); it != prefixes_.rend(); ++it) out += *it;
    return out + text_;
  }

  std::string text_;
  // Directory names put in front of text_, the latest last.
  std::vector<std::string> prefixes_;
  bool has_separator_ = false;
  bool piece_ended_ = false;
};

// The local-time rule read from TZ: hours west of UTC and whether the
// zone keeps daylight saving time.
struct Zone {
  int64_t west_seconds = 5 * 3600;
  bool daylight = true;
};

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a TZ value such as "EST5EDT" or "CET-1CEST". A value that is not of
// this form (or none) gives five hours west with daylight saving.
Zone read_zone(const char* tz) {
  Zone zone;
  if (tz == nullptr || strlen(tz) < 4) return zone;
  if (!is_letter(tz[0]) || !is_letter(tz[1]) || !is_letter(tz[2])) return zone;
  if (!is_digit(tz[3]) && tz[3] != '+' && tz[3] != '-') return zone;
  if (!is_digit(tz[3]) && !is_digit(tz[4])) return zone;
  int64_t hours = read_decimal(tz + 3);
  // Keeps the arithmetic in range; such a zone clamps every date anyway.
  if (hours > 1000000) hours = 1000000;
  if (hours < -1000000) hours = -1000000;
  zone.west_seconds = hours * 3600;
  const char* p = tz + 3;
  if (*p == '+' || *p == '-') ++p;
  while (is_digit(*p)) ++p;
  while (*p != '\0' && !is_letter(*p)) ++p;
  zone.daylight = *p != '\0' && is_letter(p[1]) && is_letter(p[2]);
  return zone;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).
int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int64_t year;
  int month, day, hours, minutes, seconds;
};

int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

Civil civil_from_seconds(int64_t t) {
  const int64_t days = floor_div(t, 86400);
  const int64_t rest = t - days * 86400;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  Civil c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  c.hours = static_cast<int>(rest / 3600);
  c.minutes = static_cast<int>(rest / 60 % 60);
  c.seconds = static_cast<int>(rest % 60);
  return c;
}

// 0 for Sunday.
int64_t weekday(int64_t days) { return ((days % 7) + 7 + 4) % 7; }

// Whether |local| (local standard time, in seconds) lies in the daylight
// period of its year: from 02:00 on the first Sunday of April (the last
// one before 1987) to 02:00 on the last Sunday of October.
bool in_daylight_period(int64_t local) {
  const int64_t year = civil_from_seconds(local).year;
  int64_t start_day;
  if (year >= 1987) {
    const int64_t first = days_from_civil(year, 4, 1);
    start_day = first + (7 - weekday(first)) % 7;
  } else {
    const int64_t last = days_from_civil(year, 4, 30);
    start_day = last - weekday(last);
  }
  const int64_t october_end = days_from_civil(year, 10, 31);
  const int64_t end_day = october_end - weekday(october_end);
  return local >= start_day * 86400 + 7200 && local < end_day * 86400 + 7200;
}

// Turns a stored Unix time into a packed local date and time. Times
// outside what a packed date can hold read as its first or last moment.
void unix_to_packed(uint32_t unix_time, const Zone& zone, FileEntry& entry) {
  int64_t local = int64_t{unix_time} - zone.west_seconds;
  if (zone.daylight && in_daylight_period(local)) local += 3600;
  const Civil c = civil_from_seconds(local);
  if (c.year < 1980) {
    entry.write_date = pack_date(1980, 1, 1);
    entry.write_time = 0;
  } else if (c.year > 2107) {
    entry.write_date = pack_date(2107, 12, 31);
    entry.write_time = pack_time(23, 59, 58);
  } else {
    entry.write_date = pack_date(static_cast<int>(c.year), c.month, c.day);
    entry.write_time = pack_time(c.hours, c.minutes, c.seconds);
  }
}

// Reads a level-0 or level-1 stored name (length byte, then the name).
// Returns the stored length, or -1 when the name is cut short.
int read_stored_name(ReadFile* file, MemberName& name) {
  unsigned char length;
  unsigned char bytes[255];
  if (read_fully(file, &length, 1) < 1) return -1;
  if (read_fully(file, bytes, length) < length) return -1;
  name.feed(bytes, length, -1);
  return length;
}

// Reads the data of one extended header of |type|, |size| - 3 bytes, in
// pieces, applying the file-name and directory-name types.
bool read_extended_data(ReadFile* file, unsigned type, size_t size,
                        MemberName& name) {
  unsigned char chunk[kExtendedChunk];
  MemberName directory;
  const bool is_name = type == 1;
  if (is_name) name.reset();
  for (size_t left = size - 3; left > 0;) {
    const size_t n = left < sizeof chunk ? left : sizeof chunk;
    if (read_fully(file, chunk, n) < n) return false;
    if (is_name) name.feed(chunk, n, -1);
    if (type == 2) directory.feed(chunk, n, 0xFF);
    left -= n;
  }
  if (type == 2) name.prepend(directory);
  return true;
}

// Reads the chain of extended headers that starts with the size |size|,
// adding the size of each to |chain|. Returns kNext, or kBadHeader.
int read_extended_headers(ReadFile* file, int level, size_t size,
                          MemberName& name, int64_t& chain) {
  while (size != 0) {
    chain += static_cast<int64_t>(size);
    // A header needs its type byte and the size of the next one.
    if (size < 3) return kBadHeader;
    unsigned char type;
    if (read_fully(file, &type, 1) < 1) return kBadHeader;
    if (level == 2 && type > 4) return kBadHeader;
    if (!read_extended_data(file, type, size, name)) return kBadHeader;
    unsigned char next[2];
    if (read_fully(file, next, 2) < 2) return kBadHeader;
    size = decode_fixed16(next);
  }
  return kNext;
}

// Reads what follows the base header |base| up to the member's data, and
// adds to |distance| what lies between the fields read and the data: at
// level 0 the extended area that Unix archivers append, at level 2 the
// padding of a header; both are counted by the header's own size field.
// At level 1 the compressed size counts the extended headers, so their
// sizes are taken off |distance|.
int read_header_rest(ReadFile* file, const unsigned char* base,
                     MemberName& name, int64_t& distance) {
  const int level = base[20];
  if (level == 0) {
    const int name_length = read_stored_name(file, name);
    unsigned char crc[2];
    if (name_length < 0 || read_fully(file, crc, 2) < 2) return kBadHeader;
    // The size byte counts the header from its third byte on.
    const int64_t extended = int64_t{base[0]} + 2 - kLevel0Fixed - name_length;
    if (extended < 0) return kBadHeader;  // too small for its own name
    distance += extended;
    return kNext;
  }
  if (level == 1 && read_stored_name(file, name) < 0) return kBadHeader;
  // CRC, OS identifier and the size of the first extended header.
  unsigned char block[5];
  if (read_fully(file, block, sizeof block) < sizeof block) return kBadHeader;
  int64_t chain = 0;
  const int step = read_extended_headers(file, level, decode_fixed16(block + 3),
                                         name, chain);
  if (step != kNext) return step;
  if (level == 1) {
    distance -= chain;
    return kNext;
  }
  // At level 2 the first two bytes hold the length of the whole header.
  const int64_t padding = int64_t{decode_fixed16(base)} - kLevel2Fixed - chain;
  if (padding < 0) return kBadHeader;  // too small for its own fields
  distance += padding;
  return kNext;
}

// Reads one header, hands its member on and moves to the next header.
// Returns kNext to go on, or the result of the listing.
int list_member(ReadFile* file, int64_t file_size, const Zone& zone,
                const char* archive_path, FileEntry& entry,
                const MemberSink& sink) {
  unsigned char base[kBaseHeaderSize];
  const size_t got = read_fully(file, base, sizeof base);
  // A zero first byte marks the end, even after a short read.
  if (got == 0 || base[0] == 0) return kEnd;
  if (got < sizeof base) return kBadHeader;
  const int level = base[20];
  if (level > 2) return kBadHeader;

  MemberName name;
  int64_t distance = decode_fixed32(base + 7);
  const int step = read_header_rest(file, base, name, distance);
  if (step != kNext) return step;
  if (base[2] != '-' || base[6] != '-') return kBadHeader;

  name.store(entry);
  entry.size = decode_fixed32(base + 11);
  if (level == 2) {
    unix_to_packed(decode_fixed32(base + 15), zone, entry);
  } else {
    entry.write_time = decode_fixed16(base + 15);
    entry.write_date = decode_fixed16(base + 17);
  }
  entry.attributes = 0;  // members carry no attribute bits
  entry.loader = nullptr;
  sink(archive_path, entry);

  // Data that claims to run past the end, or a level-1 size smaller than
  // its extended headers, leaves no next header to seek to.
  if (distance < 0 || distance > file_size - file->tell()) return kSeekFailed;
  return file->seek(distance, SEEK_CUR) ? kNext : kSeekFailed;
}

}  // namespace

int list_lzh_archive(ReadFile* file, const char* archive_path, FileEntry& entry,
                     const MemberSink& sink) {
  if (file == nullptr) return 3;
  if (!file->seek(0, SEEK_END)) return kSeekFailed;
  const int64_t file_size = file->tell();
  if (!file->seek(0, SEEK_SET)) return kSeekFailed;
  const Zone zone = read_zone(getenv("TZ"));
  for (;;) {
    const int step =
        list_member(file, file_size, zone, archive_path, entry, sink);
    if (step != kNext) return step;
  }
}

}  // namespace jex
