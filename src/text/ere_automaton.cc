/*
 * Runs the searches of a compiled extended expression by turning sets of Thompson instructions
 * into numbered states, each built the first time a text needs it. A table miss goes from the step
 * to compute, which follows the empty moves with close and names the resulting set through intern.
 * The matcher reads forwards to learn whether and how far a match goes, and backwards to learn
 * where matches start. Its reset must come before any search, and the longest match from a
 * boundary relies on the offsets and classes cut from the same line just before. State numbers
 * other than the pinned ones last only until the states are dropped.
 */
#include "text/ere_automaton.h"

#include <algorithm>
#include <cstring>

#include "base/utf8.h"
#include "text/byte_scan.h"

namespace jex {

namespace {

// Filled entries are zero or more, so one sign test in step tells an entry still to be computed.
constexpr int32_t kUnknown = -1;
// Stands above the two low bits that hold the Before value, so both share the one flags byte of a
// key.
constexpr uint8_t kSearching = 4;

// The line start counts as no word before. At the line end the caller passes |after_word| as
// false, so a word that runs up to the end still has its end and its boundary there.
bool holds(EreAssertion a, EreDfa::Before before, bool at_end,
           bool after_word) {
  const bool word_before = before == EreDfa::kWord;
  switch (a) {
    case EreAssertion::kLineStart:
      return before == EreDfa::kLineStart;
    case EreAssertion::kLineEnd:
      return at_end;
    case EreAssertion::kWordBoundary:
      return word_before != after_word;
    case EreAssertion::kNotWordBoundary:
      return word_before == after_word;
    case EreAssertion::kWordStart:
      return !word_before && after_word;
    case EreAssertion::kWordEnd:
      return word_before && !after_word;
    case EreAssertion::kNoWordBefore:
      return !word_before;
    case EreAssertion::kNoWordAfter:
      return !after_word;
  }
  return false;
}

// One byte of flags, then the raw bytes of the instruction numbers. Two equal sets give equal keys
// only when both are sorted and free of duplicates, which intern sees to first.
std::string key_of(uint8_t flags, const std::vector<int32_t>& insts) {
  std::string key(1 + insts.size() * sizeof(int32_t), '\0');
  key[0] = static_cast<char>(flags);
  if (!insts.empty()) {
    memcpy(&key[1], insts.data(), insts.size() * sizeof(int32_t));
  }
  return key;
}

void insts_of(const std::string& key, std::vector<int32_t>* insts) {
  insts->resize((key.size() - 1) / sizeof(int32_t));
  if (!insts->empty()) {
    memcpy(insts->data(), key.data() + 1, insts->size() * sizeof(int32_t));
  }
}

}  // namespace

// Line assertions don't make words matter: the line start has its own Before value and the line
// end its own column. The generation goes on counting across programs instead of starting again.
void EreDfa::reset(const EreProgram* program, const EreNfa* nfa,
                   size_t table_bytes) {
  program_ = program;
  nfa_ = nfa;
  classes_ = program->classes;
  stride_ = static_cast<size_t>(classes_) + 1;
  words_matter_ = false;
  for (const EreInst& inst : nfa->insts) {
    if (inst.op == EreInst::kAssert &&
        inst.assertion != EreAssertion::kLineStart &&
        inst.assertion != EreAssertion::kLineEnd) {
      words_matter_ = true;
    }
  }
  // Only table rows are counted here, not the keys or the index. With 63 classes a row is 64
  // entries or 256 bytes, so 2 MiB allows 8192 states. The floor of 16 leaves room for the four
  // pinned states and new ones, and keeps intern from dropping states while it pins them.
  max_states_ = std::max<size_t>(16, table_bytes / (stride_ * sizeof(int32_t)));
  seen_.assign(nfa->insts.size(), 0);
  stamp_ = 0;
  ++generation_;
  keys_.clear();
  table_.clear();
  index_.clear();
  pin_states();
}

// The order gives the fixed numbers: the three calls of intern must yield 0, 1 and 2, and the dead
// state 3, as the constants in the class say. It therefore has to run on empty keys, table and
// index.
void EreDfa::pin_states() {
  std::vector<int32_t> start = {nfa_->start};
  std::vector<int32_t> none;
  intern(kSearching | kOther, &start);
  intern(kSearching | kWord, &start);
  intern(kSearching | kLineStart, &start);
  // Added by hand, since intern answers kDead for an empty set without storing it.
  keys_.push_back(key_of(kOther, none));  // kDead: matches nothing ever
  index_.emplace(keys_.back(), kDead);
  table_.resize(table_.size() + stride_, kUnknown);
}

// Gives the number of the state for a set, adding it when new. It sorts the caller's vector in
// place. Any call may drop all states, so numbers and references into keys_ taken earlier may be
// void afterwards, apart from the pinned numbers.
int32_t EreDfa::intern(uint8_t flags, std::vector<int32_t>* insts) {
  std::sort(insts->begin(), insts->end());
  insts->erase(std::unique(insts->begin(), insts->end()), insts->end());
  // With nothing under way and no new starts allowed, what came before makes no difference, so all
  // such sets share one state.
  if (insts->empty() && !(flags & kSearching)) return kDead;
  std::string key = key_of(flags, *insts);
  const auto it = index_.find(key);
  if (it != index_.end()) return it->second;
  if (keys_.size() >= max_states_) {
    // Full: the states are dropped and built again as they are needed.
    ++generation_;
    keys_.clear();
    table_.clear();
    index_.clear();
    pin_states();
  }
  // The number is taken after a possible drop. The key can't have come back among the pinned
  // states, because those were in the index when it was looked up.
  const int32_t id = static_cast<int32_t>(keys_.size());
  index_.emplace(key, id);
  keys_.push_back(std::move(key));
  table_.resize(table_.size() + stride_, kUnknown);
  return id;
}

// A depth-first walk over the moves that take no character. Instructions that do take one are
// collected in |chars| for the caller to step over. An assertion needs judging only once, as its
// surroundings are fixed for the whole call.
bool EreDfa::close(const std::vector<int32_t>& insts, Before before,
                   bool at_end, bool after_word, std::vector<int32_t>* chars) {
  // An instruction is seen when its mark equals the stamp, which saves clearing the marks on each
  // call. When the stamp wraps to 0, old marks could look fresh, so they are wiped and counting
  // restarts at 1.
  if (++stamp_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  chars->clear();
  stack_.assign(insts.begin(), insts.end());
  bool matched = false;
  while (!stack_.empty()) {
    const int32_t i = stack_.back();
    stack_.pop_back();
    if (seen_[static_cast<size_t>(i)] == stamp_) continue;
    seen_[static_cast<size_t>(i)] = stamp_;
    const EreInst& inst = nfa_->insts[static_cast<size_t>(i)];
    switch (inst.op) {
      case EreInst::kChars:
        chars->push_back(i);
        break;
      case EreInst::kMatch:
        matched = true;
        break;
      case EreInst::kSplit:
        stack_.push_back(inst.out1);
        stack_.push_back(inst.out);
        break;
      case EreInst::kAssert:
        if (holds(inst.assertion, before, at_end, after_word)) {
          stack_.push_back(inst.out);
        }
        break;
    }
  }
  return matched;
}

// Packs the next state and the match bit into one entry: next state 5 with a match gives 5 * 2 + 1
// = 11. The match bit speaks of the place before the character, because assertions there can be
// judged only once the character after it is known.
int32_t EreDfa::compute(int32_t state, uint32_t cls) {
  const uint64_t generation = generation_;
  // A copy, because intern below may clear keys_.
  const std::string key = keys_[static_cast<size_t>(state)];
  const uint8_t flags = static_cast<uint8_t>(key[0]);
  const Before before = static_cast<Before>(flags & 3);
  std::vector<int32_t> insts;
  insts_of(key, &insts);
  // The extra column past the classes stands for the line end. Its entry carries only the match
  // bit; the state part stays 0 and means nothing.
  const bool at_end = cls == static_cast<uint32_t>(classes_);
  const bool word = !at_end && program_->class_is_word[cls];
  const bool matched = close(insts, before, at_end, word, &chars_);
  int32_t entry = matched ? 1 : 0;
  if (!at_end) {
    next_.clear();
    for (const int32_t i : chars_) {
      const EreInst& inst = nfa_->insts[static_cast<size_t>(i)];
      if (program_->set_classes[static_cast<size_t>(inst.set)][cls]) {
        next_.push_back(inst.out);
      }
    }
    // While searching, a new match may start after every character. With no other match under way
    // the set is just the start again, which is how the search falls back to an idle state.
    if (flags & kSearching) next_.push_back(nfa_->start);
    // Without word assertions a word character counts as any other, which avoids pairs of states
    // that behave alike.
    const uint8_t after = words_matter_ && word ? kWord : kOther;
    entry |= intern(static_cast<uint8_t>((flags & kSearching) | after), &next_)
             << 1;
  }
  // If intern dropped the states, |state| no longer names this row, and writing would spoil
  // another row or land outside the table. The entry itself is still good, as its number was given
  // after the drop.
  if (generation == generation_) {
    table_[static_cast<size_t>(state) * stride_ + cls] = entry;
  }
  return entry;
}

// Matches that start at the current place are kept, since the start instruction is already in the
// set; only later places are shut out. The instructions are copied out of the key before intern
// may drop it.
int32_t EreDfa::stop_searching(int32_t state) {
  const std::string& key = keys_[static_cast<size_t>(state)];
  const uint8_t flags = static_cast<uint8_t>(key[0]);
  if (!(flags & kSearching)) return state;
  std::vector<int32_t> insts;
  insts_of(key, &insts);
  return intern(static_cast<uint8_t>(flags & ~kSearching), &insts);
}

// Without the searching flag no later start is added, so the state runs into kDead once the one
// match can't go on.
int32_t EreDfa::anchored(Before before) {
  std::vector<int32_t> start = {nfa_->start};
  if (!words_matter_ && before == kWord) before = kOther;
  return intern(before, &start);
}

// The automata hold plain pointers into the program, which the shared pointer keeps alive. The
// exits come last because finding them steps the forward automaton.
void EreMatcher::reset(std::shared_ptr<const EreProgram> program) {
  if (program == program_) return;
  program_ = std::move(program);
  forward_.reset(program_.get(), &program_->forward, table_bytes_);
  reverse_.reset(program_.get(), &program_->reverse, table_bytes_);
  empty_words_ = program_->words_with_text != nullptr;
  if (empty_words_) {
    words_with_text_.reset(program_->words_with_text.get(),
                           &program_->words_with_text->reverse, table_bytes_);
    patterns_with_text_.reset(program_->patterns_with_text.get(),
                              &program_->patterns_with_text->reverse,
                              table_bytes_);
  }
  find_exits();
}

void EreMatcher::find_exits() {
  // A byte leaves an idle state when the character it starts does; the
  // idle states are told apart only where words matter, and a character
  // that takes the search from one to the other leaves too.
  bool exit[256] = {};
  // Line ends always stop a skip, so that first_candidate sees every one of them.
  exit[static_cast<unsigned char>('\n')] =
      exit[static_cast<unsigned char>('\r')] = true;
  const EreProgram& p = *program_;
  std::vector<bool> leaves(static_cast<size_t>(p.classes), false);
  for (int32_t idle : {EreDfa::kIdle, EreDfa::kIdleAfterWord}) {
    // Without word assertions the state after a word character is never entered.
    if (idle == EreDfa::kIdleAfterWord && !forward_.words_matter()) break;
    for (int c = 0; c < p.classes; ++c) {
      const int32_t next = forward_.step(idle, static_cast<uint32_t>(c));
      // An entry of twice the state means it stays put with no match, so this also catches a match
      // bit.
      if (next != idle * 2) leaves[static_cast<size_t>(c)] = true;
    }
  }
  exits_.clear();
  for (int b = 0; b < 128; ++b) {
    if (leaves[p.ascii_class[b]]) exit[b] = true;
  }
  for (int b = 0; b < 128; ++b) {
    if (leaves[p.stray_class[b]]) return;  // stray bytes may be anywhere
  }
  // UTF-8 lead bytes rise with the code points, so marking those from the first to the last covers
  // the interval: U+00E9 to U+0434 marks C3 to D0. Other characters under the same lead bytes only
  // cause a needless stop. No continuation byte is marked, so a skip ends where a character
  // starts.
  for (size_t i = 0; i < p.bounds.size(); ++i) {
    if (!leaves[p.interval_class[i]]) continue;
    const char32_t first = std::max<char32_t>(p.bounds[i], 0x80);
    const char32_t last = std::min<char32_t>(
        i + 1 < p.bounds.size() ? p.bounds[i + 1] - 1 : kLastCharacter,
        0x10FFFF);
    if (first > last) continue;
    char bytes[4];
    encode_code_point(first, bytes);
    const unsigned char lead_first = static_cast<unsigned char>(bytes[0]);
    encode_code_point(last, bytes);
    const unsigned char lead_last = static_cast<unsigned char>(bytes[0]);
    for (int b = lead_first; b <= lead_last; ++b) exit[b] = true;
  }
  exits_.reset(exit);
}

size_t EreMatcher::next_exit(const unsigned char* p, size_t i,
                             size_t end) const {
  return exits_.next(p, i, end);
}

// The automaton alone goes first and turns away most work cheaply; the word check reads the line
// again only when that finds something.
bool EreMatcher::matches(const char* line, int length, int start_limit,
                         EreEdges edges) {
  if (!any_match(line, length, start_limit, edges)) return false;
  return !empty_words_ || first_word_start(line, length, start_limit) >= 0;
}

bool EreMatcher::any_match(const char* line, int length, int start_limit,
                           EreEdges edges) {
  const auto* p = reinterpret_cast<const unsigned char*>(line);
  const size_t n = static_cast<size_t>(length);
  // Matches may start below |limit|.
  const size_t limit =
      start_limit < 0 ? n + 1 : static_cast<size_t>(start_limit);
  if (limit == 0) return false;
  const EreProgram& program = *program_;
  int32_t state = EreDfa::kSearchAtLineStart;
  if (edges.before == EreDfa::kWord && forward_.words_matter()) {
    state = EreDfa::kIdleAfterWord;
  } else if (edges.before != EreDfa::kLineStart) {
    state = EreDfa::kIdle;
  }
  bool searching = true;
  // A skip could jump past |start_limit| without the search being stopped there, so it is used
  // only when there is no limit.
  const bool skips = !exits_.empty() && start_limit < 0;
  size_t i = 0;
  while (i < n) {
    if (skips && state <= EreDfa::kIdleAfterWord) {
      i = next_exit(p, i, n);
      if (i == n) break;
    }
    uint32_t cls;
    size_t size = 1;
    if (p[i] < 0x80) {
      cls = program.ascii_class[p[i]];
    } else {
      char32_t c;
      size = read_character(p + i, p + n, &c);
      cls = program.class_of(c);
    }
    // The start after this character would be at or past the limit, so new starts end before the
    // step. With limit 3 and one-byte characters this happens at i = 2, leaving 0, 1 and 2 as
    // possible starts.
    if (searching && i + size >= limit) {
      state = forward_.stop_searching(state);
      searching = false;
    }
    const int32_t next = forward_.step(state, cls);
    if (next & 1) return true;
    state = next >> 1;
    // Reached only after the search has stopped, since a searching state always holds the start.
    if (state == EreDfa::kDead) return false;
    i += size;
  }
  return edges.ends_line && forward_.accepts_at_end(state);
}

// For a two-byte character after an "a" the offsets are 0, 1 and 3, with two classes. There is
// always one offset more than classes, so every boundary has an index.
void EreMatcher::read_characters(const char* line, int length) {
  const auto* p = reinterpret_cast<const unsigned char*>(line);
  const size_t n = static_cast<size_t>(length);
  offsets_.clear();
  classes_.clear();
  for (size_t i = 0; i < n;) {
    char32_t c;
    const size_t size = read_character(p + i, p + n, &c);
    offsets_.push_back(static_cast<int>(i));
    classes_.push_back(program_->class_of(c));
    i += size;
  }
  offsets_.push_back(length);
}

// Reading backwards, the line end plays the part of the line start. A match bit on the character
// at k means a reversed match ended just before reading it, so a forward match starts at boundary
// k + 1. Boundary 0 is judged after the last step.
void EreMatcher::find_starts(EreDfa& reverse, std::vector<char>* starts) {
  const size_t count = classes_.size();
  starts->assign(count + 1, 0);
  int32_t state = EreDfa::kSearchAtLineStart;
  for (size_t k = count; k-- > 0;) {
    const int32_t next = reverse.step(state, classes_[k]);
    (*starts)[k + 1] = static_cast<char>(next & 1);
    state = next >> 1;
  }
  (*starts)[0] = reverse.accepts_at_end(state);
}

// The first step from an anchored state reports only what is matched before any character is
// taken, hence a match of no text.
bool EreMatcher::matches_no_text_at(size_t k) {
  EreDfa::Before before = EreDfa::kLineStart;
  if (k > 0) {
    before = program_->class_is_word[classes_[k - 1]] ? EreDfa::kWord
                                                      : EreDfa::kOther;
  }
  const int32_t state = forward_.anchored(before);
  if (k == classes_.size()) return forward_.accepts_at_end(state);
  return forward_.step(state, classes_[k]) & 1;
}

int EreMatcher::first_word_start(const char* line, int length,
                                 int start_limit) {
  read_characters(line, length);
  // starts_: whole words that take text; text_starts_: any match of the
  // patterns that takes text, which shuts out one of no text there.
  find_starts(words_with_text_, &starts_);
  find_starts(patterns_with_text_, &text_starts_);
  const int limit = start_limit < 0 ? length + 1 : start_limit;
  for (size_t k = 0; k < starts_.size() && offsets_[k] < limit; ++k) {
    if (starts_[k] || (!text_starts_[k] && matches_no_text_at(k))) {
      return offsets_[k];
    }
  }
  return -1;
}

// For "ab" in "xab" it reads b, a, x; the bit set on reading x at k = 0 gives start 1.
int EreMatcher::leftmost_start_ascii(const unsigned char* line, int length) {
  int32_t state = EreDfa::kSearchAtLineStart;
  int start = -1;
  for (int k = length; k-- > 0;) {
    const int32_t next = reverse_.step(state, program_->ascii_class[line[k]]);
    // A match may start after byte k; the last one found is the leftmost.
    if ((next & 1) != 0) start = k + 1;
    state = next >> 1;
  }
  return reverse_.accepts_at_end(state) ? 0 : start;
}

int EreMatcher::leftmost_start(const char* line, int length) {
  if (empty_words_) return first_word_start(line, length, -1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(line);
  if (is_ascii(std::string_view(line, static_cast<size_t>(length)))) {
    return leftmost_start_ascii(bytes, length);
  }
  read_characters(line, length);
  find_starts();
  for (size_t k = 0; k < starts_.size(); ++k) {
    if (starts_[k]) return offsets_[k];
  }
  return -1;
}

// Goes on after each match bit and keeps the last end seen. For "ab*" in "abbc" the end becomes 1,
// 2, then 3 at the c, where the state dies.
int EreMatcher::longest_from(size_t k) {
  EreDfa::Before before = EreDfa::kLineStart;
  if (k > 0) {
    before = program_->class_is_word[classes_[k - 1]] ? EreDfa::kWord
                                                      : EreDfa::kOther;
  }
  int32_t state = forward_.anchored(before);
  int end = -1;
  for (; k < classes_.size(); ++k) {
    const int32_t next = forward_.step(state, classes_[k]);
    if (next & 1) end = offsets_[k];
    state = next >> 1;
    if (state == EreDfa::kDead) return end;
  }
  if (forward_.accepts_at_end(state)) end = offsets_.back();
  return end;
}

int EreMatcher::longest_end(const char* line, int length, int start) {
  read_characters(line, length);
  // A |start| inside a character is no boundary and gives -1.
  const auto at = std::lower_bound(offsets_.begin(), offsets_.end(), start);
  if (at == offsets_.end() || *at != start) return -1;
  return longest_from(static_cast<size_t>(at - offsets_.begin()));
}

void EreMatcher::find_matches(const char* line, int length, int from, int until,
                              std::vector<std::pair<int, int>>* found) {
  found->clear();
  read_characters(line, length);
  find_starts();
  size_t k = static_cast<size_t>(
      std::lower_bound(offsets_.begin(), offsets_.end(), from) -
      offsets_.begin());
  while (k < starts_.size() && offsets_[k] < until) {
    if (!starts_[k]) {
      ++k;
      continue;
    }
    const int end = longest_from(k);
    if (end <= offsets_[k]) {
      ++k;  // an empty match colours nothing
      continue;
    }
    found->emplace_back(offsets_[k], end);
    // Goes on at the end of the match, so the next one may touch it but not overlap. A match that
    // starts below |until| may still end past it.
    k = static_cast<size_t>(
        std::lower_bound(offsets_.begin(), offsets_.end(), end) -
        offsets_.begin());
  }
}

size_t EreMatcher::first_candidate(const char* text, size_t length,
                                   size_t long_line, size_t* matched_length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (matched_length != nullptr) *matched_length = SIZE_MAX;
  // A match of the automaton may be none that grep -w takes.
  if (empty_words_) matched_length = nullptr;
  const EreProgram& program = *program_;
  size_t line = 0;
  int32_t state = EreDfa::kSearchAtLineStart;
  const bool skips = !exits_.empty();
  size_t i = 0;
  while (i < length) {
    if (skips && state <= EreDfa::kIdleAfterWord) {
      i = next_exit(p, i, length);
      if (i == length) break;
    }
    const unsigned char b = p[i];
    if (b == '\n' || b == '\r') {
      // Empty lines, such as the one between a carriage return and a line feed, fail i > line and
      // are passed over.
      if (i > line && i - line > long_line) return line;
      if (i > line && forward_.accepts_at_end(state)) {
        if (matched_length != nullptr) *matched_length = i - line;
        return line;
      }
      line = ++i;
      state = EreDfa::kSearchAtLineStart;
      // The reader passes over zero bytes after a carriage return: the
      // line that follows is not the one seen here.
      if (b == '\r' && i < length && p[i] == 0) return i;
      continue;
    }
    uint32_t cls;
    size_t size = 1;
    if (b < 0x80) {
      cls = program.ascii_class[b];
    } else {
      char32_t c;
      size = read_character(p + i, p + length, &c);
      cls = program.class_of(c);
    }
    const int32_t next = forward_.step(state, cls);
    if (next & 1) {
      if (matched_length != nullptr) {
        // The line ends at the next line end, if the text holds it.
        size_t end = i;
        while (end < length && p[end] != '\n' && p[end] != '\r') ++end;
        if (end < length && end - line <= long_line) {
          *matched_length = end - line;
        }
      }
      return line;
    }
    state = next >> 1;
    i += size;
  }
  // The text ran out. After a final line end |line| equals |length|, which says none; otherwise
  // the unfinished last line is reported.
  return line;
}

}  // namespace jex
