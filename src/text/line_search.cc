#include "text/line_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/search_settings.h"
#include "text/phrases.h"

namespace jex {

namespace {
// Hit lines this long or longer are shown as kShownWidth characters from
// the hit, so that they stay on one screen line.
constexpr int kWideLine = 80;
constexpr int kShownWidth = 78;

int find_phrase(int case_sensitive, const char* text, int length,
                const std::string& phrase) {
  return case_sensitive ? find_phrase_exact(text, length, phrase.c_str())
                        : find_phrase_nocase(text, length, phrase.c_str());
}

// The same leftmost occurrence as the line search gives, found faster for
// a whole block: a scan for the phrase's rarest byte stops less often than
// one for its first.
int find_in_block(int case_sensitive, const char* data, int length,
                  const char* phrase) {
  return case_sensitive ? find_phrase_exact_block(data, length, phrase)
                        : find_phrase_nocase_block(data, length, phrase);
}

}  // namespace

FileSearcher::FileSearcher() = default;

void FileSearcher::search(ReadFile* file, const SearchPlan& plan,
                          int case_sensitive, int line_numbers,
                          LineSink& sink) {
  plan_ = &plan;
  case_sensitive_ = case_sensitive;
  block_hits_[0] = block_hits_[1] = BlockHit{};
  // Lines without any hit may be passed over unread when they would write
  // nothing: in plain mode with a non-empty first phrase (an empty one is
  // in every line), in expression mode when every match needs a certain
  // text.
  const bool selective =
      plan.regexp ? !plan.required.empty() : !plan.phrase_1.empty();
  auto finder = [this](const char* data, size_t length) {
    return first_candidate(data, length);
  };
  reader_.attach(file);
  int64_t line_number = 0;
  for (;;) {
    if (selective && !sink.wants_misses()) {
      // Counting the line feeds passed over is the larger part of a skip;
      // it is done only when the numbers are shown.
      reader_.skip_lines_before(finder, line_numbers ? &line_number : nullptr);
    }
    const int length =
        reader_.read_text_line(line_, kLineCapacity, &line_number);
    if (length < 0) break;
    int shown_from = 0;
    const bool hit = decide_line(length, &shown_from);
    if ((hit || sink.wants_misses()) &&
        !sink.on_line(hit, line_, length, line_number, shown_from)) {
      break;
    }
  }
  reader_.attach(nullptr);  // closing the file drops what was buffered
  reader_.read_text_line(line_, 0, &line_number);
}

bool FileSearcher::decide_line(int length, int* shown_from) {
  const SearchPlan& p = *plan_;
  *shown_from = 0;
  if (p.regexp) {
    memcpy(match_copy_, line_, static_cast<size_t>(length) + 1);
    if (!case_sensitive_) {
      for (int i = 0; i < length; ++i) {
        const char c = match_copy_[i];
        if (c >= 'a' && c <= 'z') match_copy_[i] = static_cast<char>(c - 32);
      }
    }
    return match_line(p.pattern, match_copy_, shown_from) != 0;
  }
  const int hit_1 = find_phrase(case_sensitive_, line_, length, p.phrase_1);
  const int hit_2 = p.phrase_2.empty() ? -1
                                       : find_phrase(case_sensitive_, line_,
                                                     length, p.phrase_2);
  bool hit;
  if (p.and_mode) {
    hit = hit_1 >= 0 && hit_2 >= 0;
  } else if (p.or_mode) {
    hit = hit_1 >= 0 || hit_2 >= 0;
  } else {
    hit = hit_1 >= 0;
  }
  // A wide line is shown from the earlier hit of a phrase that has text;
  // an empty phrase is in every line and marks no place in it.
  int from = -1;
  if (!p.phrase_1.empty() && hit_1 >= 0) from = hit_1;
  if (hit_2 >= 0 && (from < 0 || hit_2 < from)) from = hit_2;
  if (from > 0) *shown_from = from;
  return hit;
}

// find_in_block through the remembered result for |slot|. The skips of one
// block look at ever shorter tails of it, and the leftmost occurrence in
// a tail that still holds it stays the leftmost; so each byte of a block is
// scanned for a phrase once, and a phrase that never occurs does not cost
// a scan of the rest of the block for every line the other phrase picks.
int FileSearcher::find_in_block_once(int slot, const char* data, int length,
                                     const char* phrase) {
  BlockHit& hit = block_hits_[slot];
  const uint64_t block = reader_.block_serial();
  if (!hit.known || hit.block != block ||
      (hit.at != nullptr && hit.at < data)) {
    const int found = find_in_block(case_sensitive_, data, length, phrase);
    hit = {block, true, found < 0 ? nullptr : data + found};
  }
  return hit.at == nullptr ? -1 : static_cast<int>(hit.at - data);
}

// Offset in |data| of the first place where a hit may start, |length|
// when no line there can be a hit. A line is a run of bytes of the file, so
// a phrase that is nowhere in the data is in none of its lines.
size_t FileSearcher::first_candidate(const char* data, size_t length) {
  const SearchPlan& p = *plan_;
  const int n = static_cast<int>(length);
  // An expression is matched against an upper-cased copy when case does
  // not matter, so its required text is looked for in either case.
  int found = find_in_block_once(
      0, data, n, p.regexp ? p.required.c_str() : p.phrase_1.c_str());
  if (!p.regexp && p.or_mode && !p.phrase_2.empty()) {
    const int other = find_in_block_once(1, data, n, p.phrase_2.c_str());
    if (found < 0 || (other >= 0 && other < found)) found = other;
  }
  return found < 0 ? length : static_cast<size_t>(found);
}

const char kMatchColor[] = "\33[01;31m\33[K";
const char kFileNameColor[] = "\33[35m\33[K";
const char kColorEnd[] = "\33[m\33[K";

namespace {

// Adds [begin, end) to |marks|, whose places all begin at or before it.
void add_mark(int begin, int end, HitMarks* marks) {
  if (end <= begin) return;
  if (!marks->empty() && begin <= marks->back().second) {
    if (end > marks->back().second) marks->back().second = end;
    return;
  }
  marks->emplace_back(begin, end);
}

// The places are looked for from |from| on, and only those that start
// before |until| (the part of the line that is shown) are marked.
void mark_phrase(int case_sensitive, const char* line, int length, int from,
                 int until, const std::string& phrase, HitMarks* marks) {
  const int size = static_cast<int>(phrase.size());
  if (size == 0) return;  // in every line, at no place
  for (int pos = from; pos < until;) {
    const int found =
        find_phrase(case_sensitive, line + pos, length - pos, phrase);
    if (found < 0 || pos + found >= until) return;
    const int begin = pos + found;
    const int end = begin + size < length ? begin + size : length;
    add_mark(begin, end, marks);
    pos = end > begin ? end : begin + 1;
  }
}

void mark_expression(const SearchPlan& plan, int case_sensitive,
                     const char* line, int length, int from, int until,
                     HitMarks* marks) {
  // Matched as the search matches it: upper-cased when case does not
  // matter.
  std::string copy(line, static_cast<size_t>(length));
  if (!case_sensitive) upper_ascii(copy);
  int start = 0, end = 0;
  for (int pos = from;
       pos < until &&
       match_line_from(plan.pattern, copy.c_str(), pos, &start, &end);) {
    if (start >= until) return;
    add_mark(start, end, marks);
    pos = end > start ? end : start + 1;
  }
}

// Appends line[begin, end) to |out|, the parts of it that |marks| holds
// in colour.
void append_marked(const char* line, int begin, int end, const HitMarks* marks,
                   std::string* out) {
  int at = begin;
  if (marks != nullptr) {
    for (const auto& mark : *marks) {
      const int from = mark.first > at ? mark.first : at;
      const int to = mark.second < end ? mark.second : end;
      if (from >= to) continue;
      out->append(line + at, static_cast<size_t>(from - at));
      out->append(kMatchColor);
      out->append(line + from, static_cast<size_t>(to - from));
      out->append(kColorEnd);
      at = to;
    }
  }
  out->append(line + at, static_cast<size_t>(end - at));
}

}  // namespace

void find_hit_marks(const SearchPlan& plan, int case_sensitive,
                    const char* line, int length, int shown_from,
                    HitMarks* marks) {
  marks->clear();
  // Only what is shown is marked: a wide line shows a window that starts
  // at the first hit.
  const bool wide = length >= kWideLine;
  const int from = wide ? shown_from : 0;
  const int until = wide && shown_from + kShownWidth < length
                        ? shown_from + kShownWidth
                        : length;
  if (plan.regexp) {
    mark_expression(plan, case_sensitive, line, length, from, until, marks);
    return;
  }
  HitMarks second;
  mark_phrase(case_sensitive, line, length, from, until, plan.phrase_1, marks);
  mark_phrase(case_sensitive, line, length, from, until, plan.phrase_2,
              &second);
  if (second.empty()) return;
  HitMarks both;
  both.swap(*marks);
  both.insert(both.end(), second.begin(), second.end());
  std::sort(both.begin(), both.end());
  for (const auto& mark : both) add_mark(mark.first, mark.second, marks);
}

void format_hit_line(char* line, int length, int shown_from, int line_numbers,
                     int64_t line_number, std::string* out,
                     const HitMarks* marks) {
  // Control bytes would move the cursor; the last byte is left as it is.
  for (int i = 0; i + 1 < length; ++i) {
    if (static_cast<unsigned char>(line[i]) < 32) line[i] = '.';
  }
  if (line_numbers) {
    char number[32];
    const int n =
        snprintf(number, sizeof number, "%6.6" PRId64 ": ", line_number);
    out->append(number, static_cast<size_t>(n));
  }
  if (length < kWideLine) {
    // Like "%s": the text stops at a zero byte.
    append_marked(line, 0, static_cast<int>(strlen(line)), marks, out);
  } else {
    const size_t shown = strnlen(line + shown_from, kShownWidth);
    append_marked(line, shown_from, shown_from + static_cast<int>(shown), marks,
                  out);
    out->append(kShownWidth - shown, ' ');
  }
  out->push_back('\n');
}

}  // namespace jex
