// The verdicts of FileSearcher on a line under --word or --patterns-from.

#include <algorithm>
#include <cstring>

#include "base/search_settings.h"
#include "text/line_search.h"
#include "text/phrases.h"
#include "text/word_match.h"

namespace jex {

namespace {
// Bytes of a character beyond a cut that the word test reads.
constexpr size_t kWordLook = 4;

// The earlier of two places, -1 standing for none.
int earlier(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}
}  // namespace

void FileSearcher::join_around_line(int length, size_t want, WordText* in) {
  const char* rest = nullptr;
  const size_t more =
      reader_.line_goes_on() ? reader_.rest_of_line(want, &rest) : 0;
  joined_.assign(piece_tail_);
  joined_.append(line_, static_cast<size_t>(length));
  if (more > 0) joined_.append(rest, more);
  in->text = joined_.c_str();
  in->size = static_cast<int>(joined_.size());
  in->begin = static_cast<int>(piece_tail_.size());
  in->end = in->begin + length;
}

int FileSearcher::find_listed_phrase(size_t index, const std::string& phrase,
                                     const WordText& in, int* end) {
  if (plan_->modes.word) {
    return find_word_phrase(case_sensitive_, in, in.begin, in.end,
                            phrase.c_str(), end);
  }
  // An empty phrase is in every line, at no place.
  if (phrase.empty()) return in.begin;
  const char* from = in.text + in.begin;
  const int size = in.size - in.begin;
  const int found = index < list_probes_.size()
                        ? find_with_probe(from, size, list_probes_[index])
                    : case_sensitive_
                        ? find_phrase_exact(from, size, phrase.c_str())
                        : find_phrase_nocase(from, size, phrase.c_str());
  if (found < 0 || in.begin + found >= in.end) return -1;
  *end = in.begin + found;
  return in.begin + found;
}

int FileSearcher::find_listed_expression(size_t index, const WordText& in,
                                         const std::string& piece, int starts) {
  const SearchPlan& p = *plan_;
  const CompiledPattern& pattern =
      p.listed ? p.list_patterns[index] : p.pattern;
  int start = 0, stop = 0;
  for (int pos = 0; pos < starts &&
                    match_line_from(pattern, piece.c_str(), pos, &start, &stop);
       pos = start + 1) {
    if (start >= starts) break;
    if (!p.modes.word) return in.begin + start;
    int end = 0;
    if (find_word_match(p.steps[index], in, in.begin + start,
                        in.begin + start + 1, &end) >= 0) {
      return in.begin + start;
    }
  }
  return -1;
}

bool FileSearcher::decide_by_modes(int length, int* shown_from) {
  const SearchPlan& p = *plan_;
  // A single expression the automaton takes needs the slow test only
  // where it matches.
  const void* zero = memchr(line_, '\0', static_cast<size_t>(length));
  const int visible =
      zero ? static_cast<int>(static_cast<const char*>(zero) - line_) : length;
  bool hit = false;
  int first = -1;
  if (p.regexp && !p.listed && dfa_usable_ && !reader_.line_goes_on() &&
      !dfa_.matches(line_, visible)) {
    // No match at all.
  } else if (p.regexp) {
    // A match that starts in this piece may run on into the next one, as
    // without --word.
    WordText in;
    join_around_line(length, static_cast<size_t>(kLineCapacity), &in);
    std::string& upper = joined_;
    if (!case_sensitive_) upper_ascii(upper);
    in.text = upper.c_str();
    // The matcher reads up to the first zero byte.
    const size_t seen = upper.find('\0', static_cast<size_t>(in.begin));
    in.end = seen == std::string::npos ? in.size : static_cast<int>(seen);
    piece_.assign(upper, static_cast<size_t>(in.begin),
                  static_cast<size_t>(in.end - in.begin));
    const size_t count = p.listed ? p.list_patterns.size() : 1;
    for (size_t i = 0; i < count && !hit; ++i) {
      first = find_listed_expression(i, in, piece_, visible);
      hit = first >= 0;
    }
    if (hit) first -= in.begin;
  } else {
    const int span = p.listed ? list_span_ : std::max(spans_[0], spans_[1]);
    WordText in;
    join_around_line(
        length, static_cast<size_t>(std::max(span, 1)) - 1 + kWordLook, &in);
    int end = 0;
    const char* from = in.text + in.begin;
    if (p.listed && list_filtered_ &&
        !list_filter_.matches(from, in.size - in.begin, in.end - in.begin)) {
      // No phrase starts in the piece.
    } else if (p.listed && list_filtered_ && p.list_filter_exact &&
               !p.modes.word) {
      // The filter finds the phrases exactly: one of them starts in the
      // piece, the leftmost where the filter's leftmost match starts.
      hit = true;
      if (places_)
        first = list_filter_.leftmost_start(from, in.size - in.begin);
    } else if (p.listed) {
      for (size_t i = 0; i < p.list_phrases.size(); ++i) {
        const std::string& phrase = p.list_phrases[i];
        const int at = find_listed_phrase(i, phrase, in, &end);
        if (at < 0) continue;
        hit = true;
        if (!phrase.empty()) first = earlier(first, at - in.begin);
      }
    } else {
      const int hit_1 = find_listed_phrase(SIZE_MAX, p.phrase_1, in, &end);
      const int hit_2 =
          p.phrase_2.empty()
              ? -1
              : find_listed_phrase(SIZE_MAX, p.phrase_2, in, &end);
      hit = p.and_mode  ? hit_1 >= 0 && hit_2 >= 0
            : p.or_mode ? hit_1 >= 0 || hit_2 >= 0
                        : hit_1 >= 0;
      if (!p.phrase_1.empty() && hit_1 >= 0) first = hit_1 - in.begin;
      if (hit_2 >= 0) first = earlier(first, hit_2 - in.begin);
    }
  }
  // The word test of the next piece reads the end of this one.
  if (reader_.line_goes_on()) {
    const size_t keep = std::min(kWordLook, static_cast<size_t>(length));
    piece_tail_.assign(line_ + length - keep, keep);
  } else {
    piece_tail_.clear();
  }
  if (hit && first > 0) *shown_from = first;
  return hit;
}

}  // namespace jex
