/*
 * Builds JSON as text, appended piece by piece to the caller's string. The message functions write
 * braces and most keys as literals and leave the values to helpers: paths and line text go through
 * append_json_data, which picks a plain string or base64, and numbers through append_number.
 * append_field puts a comma ahead of its key, so it cannot write the first key of an object. The
 * order of the calls is the order of the keys.
 */
#include "text/json_printer.h"

#include <cinttypes>
#include <cstdio>

#include "base/utf8.h"

namespace jex {

namespace {

// Reads three bytes as one 24-bit number and writes it as four digits of 6 bits, highest first. A
// rest of one or two bytes is filled with zero bits and padded with '=': 0xff alone gives the
// digits 63 and 48, so "/w==".
void append_base64(std::string_view bytes, std::string* out) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Where char is signed, a byte of 0x80 or more would be negative and spoil the bits above it,
    // hence the casts.
    const uint32_t v =
        static_cast<uint32_t>((static_cast<unsigned char>(bytes[i]) << 16) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                              static_cast<unsigned char>(bytes[i + 2]));
    out->push_back(kDigits[v >> 18]);
    out->push_back(kDigits[(v >> 12) & 63]);
    out->push_back(kDigits[(v >> 6) & 63]);
    out->push_back(kDigits[v & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest == 0) return;
  uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]))
               << 16;
  if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  out->push_back(kDigits[v >> 18]);
  out->push_back(kDigits[(v >> 12) & 63]);
  // With two bytes left the third digit still carries the low 4 bits of the second byte: "a\xff"
  // becomes "Yf8=".
  out->push_back(rest == 2 ? kDigits[(v >> 6) & 63] : '=');
  out->push_back('=');
}

void append_number(int64_t n, std::string* out) {
  // The longest 64-bit number has 20 characters with its sign, so it fits with the closing zero.
  char text[24];
  snprintf(text, sizeof text, "%" PRId64, n);
  out->append(text);
}

// {"secs":S,"nanos":N,"human":"S.SSSSSSs"}, keys in ripgrep's order for
// an end message, or sorted (as its summary has them).
void append_duration(int64_t ns, bool sorted, std::string* out) {
  char human[48];
  // The quotes are part of this text, unlike the two numbers below. 1500000123 ns gives
  // "1.500000s", secs 1 and nanos 500000123.
  snprintf(human, sizeof human, "\"%.6fs\"", static_cast<double>(ns) / 1e9);
  char secs[24], nanos[24];
  snprintf(secs, sizeof secs, "%" PRId64, ns / 1000000000);
  snprintf(nanos, sizeof nanos, "%" PRId64, ns % 1000000000);
  if (sorted) {
    *out += "{\"human\":";
    *out += human;
    *out += ",\"nanos\":";
    *out += nanos;
    *out += ",\"secs\":";
    *out += secs;
  } else {
    *out += "{\"secs\":";
    *out += secs;
    *out += ",\"nanos\":";
    *out += nanos;
    *out += ",\"human\":";
    *out += human;
  }
  out->push_back('}');
}

// The name is written as it stands, so it must need no escaping; the callers pass literals.
void append_field(const char* name, int64_t value, std::string* out) {
  *out += ",\"";
  *out += name;
  *out += "\":";
  append_number(value, out);
}

void append_path(std::string_view path, std::string* out) {
  *out += "\"path\":";
  append_json_data(path, out);
}

}  // namespace

// The times are summed too, so a run's elapsed_ns is the time of its files added up.
void JsonStats::add(const JsonStats& o) {
  elapsed_ns += o.elapsed_ns;
  searches += o.searches;
  searches_with_match += o.searches_with_match;
  bytes_searched += o.bytes_searched;
  bytes_printed += o.bytes_printed;
  matched_lines += o.matched_lines;
  matches += o.matches;
}

// Does not test for valid UTF-8: append_json_data does so before it calls this, and json_entry
// passes its date and attributes straight in.
void append_json_string(std::string_view text, std::string* out) {
  out->push_back('"');
  for (const char c : text) {
    // A signed char of 0x80 or more would be below 0x20 in the test further down, and UTF-8 text
    // would be escaped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        *out += "\\\"";
        // Goes on to the next character of the loop. A break would reach the code after the switch
        // and write this one a second time.
        continue;
      case '\\':
        *out += "\\\\";
        continue;
      case '\b':
        *out += "\\b";
        continue;
      case '\f':
        *out += "\\f";
        continue;
      case '\n':
        *out += "\\n";
        continue;
      case '\r':
        *out += "\\r";
        continue;
      case '\t':
        *out += "\\t";
        continue;
      default:
        break;
    }
    if (byte < 0x20) {
      char escaped[8];
      snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      *out += escaped;
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

void append_json_data(std::string_view bytes, std::string* out) {
  // The bytes are judged as a whole: one bad byte puts all of them in base64. Empty input gives an
  // empty text.
  if (is_valid_utf8(bytes)) {
    *out += "{\"text\":";
    append_json_string(bytes, out);
  } else {
    *out += "{\"bytes\":\"";
    append_base64(bytes, out);
    out->push_back('"');
  }
  out->push_back('}');
}

void json_begin(std::string_view path, std::string* out) {
  *out += "{\"type\":\"begin\",\"data\":{";
  append_path(path, out);
  *out += "}}\n";
}

void json_line(const char* type, std::string_view path, std::string_view text,
               int64_t line_number, int64_t offset, const HitMarks& submatches,
               std::string* out) {
  *out += "{\"type\":\"";
  *out += type;
  *out += "\",\"data\":{";
  append_path(path, out);
  *out += ",\"lines\":";
  append_json_data(text, out);
  append_field("line_number", line_number, out);
  append_field("absolute_offset", offset, out);
  *out += ",\"submatches\":[";
  bool first = true;
  for (const auto& place : submatches) {
    if (!first) out->push_back(',');
    first = false;
    *out += "{\"match\":";
    // Each match is judged by itself, so it can be text though its line went out as base64. The
    // second place is one past the end: {4, 9} in "foo hello\n" is "hello". The first must not lie
    // beyond the text, or substr throws.
    append_json_data(
        text.substr(static_cast<size_t>(place.first),
                    static_cast<size_t>(place.second - place.first)),
        out);
    append_field("start", place.first, out);
    append_field("end", place.second, out);
    out->push_back('}');
  }
  *out += "]}}\n";
}

void json_end(std::string_view path, int64_t binary_offset,
              const JsonStats& stats, std::string* out) {
  *out += "{\"type\":\"end\",\"data\":{";
  append_path(path, out);
  *out += ",\"binary_offset\":";
  // Offset 0 is a real place, a zero byte at the very start, so only negative values mean none.
  if (binary_offset < 0) {
    *out += "null";
  } else {
    append_number(binary_offset, out);
  }
  *out += ",\"stats\":{\"elapsed\":";
  append_duration(stats.elapsed_ns, false, out);
  append_field("searches", stats.searches, out);
  append_field("searches_with_match", stats.searches_with_match, out);
  append_field("bytes_searched", stats.bytes_searched, out);
  append_field("bytes_printed", stats.bytes_printed, out);
  append_field("matched_lines", stats.matched_lines, out);
  append_field("matches", stats.matches, out);
  *out += "}}}\n";
}

// Keys are in alphabetical order at each level, "data" ahead of "type", unlike in the other
// messages. A new field has to go in at its sorted place.
void json_summary(int64_t elapsed_total_ns, const JsonStats& stats,
                  std::string* out) {
  *out += "{\"data\":{\"elapsed_total\":";
  append_duration(elapsed_total_ns, true, out);
  *out += ",\"stats\":{\"bytes_printed\":";
  // First key of its object, so it is written without append_field and its comma.
  append_number(stats.bytes_printed, out);
  append_field("bytes_searched", stats.bytes_searched, out);
  *out += ",\"elapsed\":";
  append_duration(stats.elapsed_ns, true, out);
  append_field("matched_lines", stats.matched_lines, out);
  append_field("matches", stats.matches, out);
  append_field("searches", stats.searches, out);
  append_field("searches_with_match", stats.searches_with_match, out);
  *out += "}},\"type\":\"summary\"}\n";
}

void json_entry(const JsonEntry& entry, std::string* out) {
  *out += "{\"type\":\"entry\",\"data\":{";
  append_path(entry.path, out);
  *out += ",\"archive\":";
  // Empty stands for no archive and has to be null; append_json_data would write an object with an
  // empty text.
  if (entry.archive.empty()) {
    *out += "null";
  } else {
    append_json_data(entry.archive, out);
  }
  *out += ",\"member\":";
  if (entry.member.empty()) {
    *out += "null";
  } else {
    append_json_data(entry.member, out);
  }
  append_field("size", static_cast<int64_t>(entry.size), out);
  *out += ",\"date\":";
  // Date and attributes are plain JSON strings, not objects with "text" or "bytes" as the paths
  // are.
  append_json_string(entry.date, out);
  *out += ",\"attributes\":";
  append_json_string(entry.attributes, out);
  *out += "}}\n";
}

}  // namespace jex
