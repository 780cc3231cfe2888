// The text search's use of an extended expression (--regex): how lines
// are decided and marked with it.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/shelf.h"
#include "text/ere_charset.h"
#include "text/line_search.h"
#include "text/shown_window.h"

namespace jex {

void FileSearcher::prepare_ere(const SearchPlan& plan) {
  ere_.reset(plan.ere);
  // A text of two characters or more, which every match holds, is found
  // by the block scan faster than the automaton reads the lines; so are a
  // few texts one of which every match holds, when their shortest is
  // longer. Otherwise the automaton reads the lines, passing quickly over
  // text that cannot start a match.
  const std::vector<std::string>& texts = plan.ere->literals.texts;
  size_t shortest = SIZE_MAX;
  for (const std::string& text : texts) {
    shortest = std::min(shortest, text.size());
  }
  literal_slot_ = 0;
  // Texts of two bytes that a match only holds pick too many lines for
  // the automaton to read again.
  const bool worth = plan.ere->literals.exact || shortest >= 3;
  if (!texts.empty() && shortest > plan.required.size() && worth) {
    literal_set_.reset(texts, plan.ere->fold_case);
    picking_ = Picking::kLiteralSet;
  } else {
    picking_ =
        plan.required.size() >= 2 ? Picking::kLiteral : Picking::kEveryLine;
  }
}

size_t FileSearcher::first_ere_candidate(const char* data, size_t length) {
  size_t matched = SIZE_MAX;
  const size_t at = ere_.first_candidate(data, length, kLineCapacity, &matched);
  if (matched != SIZE_MAX) {
    matched_line_ = {reader_.block_serial(), data + at, matched};
  }
  return at;
}

bool FileSearcher::decide_ere(int length, int* shown_from) {
  const bool goes_on = reader_.line_goes_on();
  EreEdges edges{ere_before_, !goes_on};
  // The next piece of this line follows its last character.
  ere_before_ =
      goes_on ? last_character_kind(line_, length) : EreDfa::kLineStart;
  // A line the block scan found a match in is a hit: the line the reader
  // gives from the same place in the same block is that line.
  const MatchedLine& known = matched_line_;
  const bool found = known.at != nullptr &&
                     known.at == reader_.line_in_block() &&
                     known.block == reader_.block_serial() &&
                     known.length == static_cast<size_t>(length) && !goes_on &&
                     edges.before == EreDfa::kLineStart;
  if (found || ere_.matches(line_, length, -1, edges)) {
    // Only a wide line is shown from its first match; a narrow one is
    // shown whole. An expression that is a choice of texts starts where
    // the first of them does.
    if (places_ && length >= kWideLine) {
      *shown_from =
          exact_texts() && !goes_on && edges.before == EreDfa::kLineStart
              ? static_cast<int>(
                    literal_set_.find(line_, static_cast<size_t>(length)))
              : ere_.leftmost_start(line_, length);
    }
    return true;
  }
  if (!goes_on) return false;
  // A match that starts in this piece may run on into the next one.
  const char* rest;
  const size_t more = reader_.rest_of_line(kLineCapacity, &rest);
  if (more == 0) return false;
  memcpy(match_copy_, line_, static_cast<size_t>(length));
  memcpy(match_copy_ + length, rest, more);
  const int joined = length + static_cast<int>(more);
  // The line may go on past the bytes looked at when they fill the room.
  edges.ends_line = more < static_cast<size_t>(kLineCapacity);
  if (!ere_.matches(match_copy_, joined, length, edges)) return false;
  *shown_from = ere_.leftmost_start(match_copy_, joined);
  return true;
}

EreDfa::Before FileSearcher::last_character_kind(const char* piece,
                                                 int length) const {
  if (length == 0) return EreDfa::kOther;
  const auto* p = reinterpret_cast<const unsigned char*>(piece);
  // The last character starts at most three bytes before the end.
  int at = length - 1;
  while (at > 0 && length - at < 4 && (p[at] & 0xC0) == 0x80) --at;
  char32_t c;
  if (at + static_cast<int>(read_character(p + at, p + length, &c)) != length) {
    // Bytes that start no character: the last one is a character alone.
    read_character(p + length - 1, p + length, &c);
  }
  const EreProgram& program = *plan_->ere;
  return program.class_is_word[program.class_of(c)] ? EreDfa::kWord
                                                    : EreDfa::kOther;
}

namespace {

// Matchers for the checks below, which any thread may make.
Shelf<EreMatcher>& matcher_shelf() {
  static auto* shelf = new Shelf<EreMatcher>;  // lives as long as threads
  return *shelf;
}

}  // namespace

bool ere_hits_zeros(const std::shared_ptr<const EreProgram>& program) {
  Shelf<EreMatcher>::Taken matcher(matcher_shelf());
  matcher->reset(program);
  const std::string zeros(2 * kLineCapacity, '\0');
  return matcher->matches(zeros.data(), static_cast<int>(zeros.size()),
                          kLineCapacity);
}

void find_ere_marks(const SearchPlan& plan, const char* line, int length,
                    int from, int until, HitMarks* marks) {
  Shelf<EreMatcher>::Taken matcher(matcher_shelf());
  matcher->reset(plan.ere);
  std::vector<std::pair<int, int>> found;
  matcher->find_matches(line, length, from, until, &found);
  for (const auto& [begin, end] : found) {
    // Matches that touch are one place.
    if (!marks->empty() && begin <= marks->back().second) {
      marks->back().second = end;
    } else {
      marks->emplace_back(begin, end);
    }
  }
}

}  // namespace jex
