#ifndef JEX_TEXT_JSON_PRINTER_H_
#define JEX_TEXT_JSON_PRINTER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "text/line_search.h"

namespace jex {

// The messages of --json, one JSON object a line, in the shapes ripgrep's
// --json writes (begin, match, context, end, summary), so that what reads
// ripgrep's messages reads these; and the entry message of a listing. Each
// function appends one whole line, line feed included, to |out|.

// Appends |text| as a JSON string, quotes included: '"', '\\' and the
// control characters escaped as serde_json escapes them, every other byte
// as it is.
void append_json_string(std::string_view text, std::string* out);

// Appends {"text":"..."} for valid UTF-8, else {"bytes":"BASE64"}.
void append_json_data(std::string_view bytes, std::string* out);

// The counts of one file's search or of the whole run.
struct JsonStats {
  int64_t elapsed_ns = 0;
  int64_t searches = 0;
  int64_t searches_with_match = 0;
  int64_t bytes_searched = 0;
  int64_t bytes_printed = 0;
  int64_t matched_lines = 0;
  int64_t matches = 0;

  void add(const JsonStats& other);
};

void json_begin(std::string_view path, std::string* out);

// A line of a file: |type| "match" (with |submatches|, byte places in
// |text|) or "context" (none). |text| is the line with its line end;
// |line_number| counts from 1; |offset| is where the line starts in the
// file.
void json_line(const char* type, std::string_view path, std::string_view text,
               int64_t line_number, int64_t offset, const HitMarks& submatches,
               std::string* out);

// The end of a file that had a match; |binary_offset| is where its first
// zero byte stands, or -1 (null) when none was seen.
void json_end(std::string_view path, int64_t binary_offset,
              const JsonStats& stats, std::string* out);

// The last line of a run.
void json_summary(int64_t elapsed_total_ns, const JsonStats& stats,
                  std::string* out);

// One listed entry: |path| its full native path; for an archive member,
// |archive| the archive's native path and |member| its name in the
// archive (else both empty: null); |date| "YYYY-MM-DDTHH:MM:SS";
// |attributes| as the listing shows them.
struct JsonEntry {
  std::string_view path;
  std::string_view archive;
  std::string_view member;
  uint64_t size = 0;
  std::string_view date;
  std::string_view attributes;
};
void json_entry(const JsonEntry& entry, std::string* out);

}  // namespace jex

#endif  // JEX_TEXT_JSON_PRINTER_H_
