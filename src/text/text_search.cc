#include "text/text_search.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "console/console.h"
#include "platform/out_stream.h"
#include "text/line_reader.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {

namespace {
constexpr size_t kCurrentPathMax = 999;
// Hit lines this long or longer are shown as kShownWidth characters from
// the hit, so that they stay on one screen line.
constexpr int kWideLine = 80;
constexpr int kShownWidth = 78;
}  // namespace

struct TextSearchState::Impl {
  // The numeric arguments of the latest call.
  int page_length = 0;
  int hits_only = 0;
  int line_numbers = 0;
  int case_sensitive = 0;
  int pause = 0;
  int regexp = 0;

  bool prepared = false;
  // The expression did not compile: nothing is searched for the rest of
  // the run, so no line is ever matched against a partial pattern.
  bool pattern_failed = false;
  char phrase_1[kPhraseSize] = {};
  char phrase_2[kPhraseSize] = {};
  int and_mode = 0;
  int or_mode = 0;
  CompiledPattern pattern;
  std::string required;  // text every match holds; empty when none

  // Per file.
  std::string current_path;
  bool name_pending = false;
  int64_t line_number = 0;

  // Per line.
  char line[kLineCapacity + 1];
  int line_length = 0;
  int hit_1 = -1;  // -1: not found
  int hit_2 = -1;
  char match_copy[kLineCapacity + 1];

  // Run-wide.
  // 64 bits: a long run cannot overflow them.
  int64_t page_counter = 1;
  int64_t hit_count = 0;
  int64_t file_count = 0;
  std::string last_hit_path;

  LineReader reader;
  // Where the block scans last found phrase_1 (or the expression's
  // required text) and phrase_2 in the reader's current block.
  struct BlockHit {
    uint64_t block = 0;
    bool known = false;
    const char* at = nullptr;  // nullptr: not in the rest of the block
  } block_hits[2];
};

TextSearchState::TextSearchState() : impl(std::make_unique<Impl>()) {}
TextSearchState::~TextSearchState() = default;

namespace {

using Impl = TextSearchState::Impl;

void upper_ascii_in_place(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
  }
}

void write_summary(const Impl& s, OutStream& out) {
  if (s.hit_count > 0) {
    out.printf("%" PRId64 " hits found in %" PRId64 " files.\n", s.hit_count,
               s.file_count);
  } else {
    out.printf("No matches were found in this run.\n");
  }
}

void announce(const Impl& s, OutStream& out) {
  out.printf("Searching for [%s] ", s.phrase_1);
  if (s.and_mode) out.printf("AND ");
  if (s.or_mode) out.printf("OR ");
  if (s.phrase_2[0] != '\0') out.printf("[%s]", s.phrase_2);
  out.printf("\n");
  if (s.regexp) out.printf("Regular Expresion search active.\n");
}

// The one-time preparation of the search text. False when the expression
// does not compile.
bool prepare_search(TextSearchState& state, OutStream& out,
                    const char* search_text) {
  Impl& s = *state.impl;
  s.prepared = true;
  s.phrase_1[0] = '\0';
  s.phrase_2[0] = '\0';
  if (s.regexp) {
    strncpy(s.phrase_1, search_text, kPhraseSize - 1);
    s.phrase_1[kPhraseSize - 1] = '\0';
    if (!s.case_sensitive) upper_ascii_in_place(s.phrase_1);
    OutStream& echo = state.std_out ? *state.std_out : out;
    if (compile_pattern(s.phrase_1, s.pattern, echo) != 0) {
      s.pattern_failed = true;
      out.printf("Error compiling pattern.\n");
      return false;
    }
    s.required = required_text(s.pattern);
  } else {
    split_phrases(search_text, s.phrase_1, s.phrase_2, &s.and_mode, &s.or_mode);
    decode_phrase(s.phrase_1);
    decode_phrase(s.phrase_2);
  }
  announce(s, out);
  return true;
}

void page_pause(Impl& s, OutStream& out) {
  s.page_counter = 1;
  if (!s.pause) return;
  out.printf("Press any key to continue..");
  out.flush();
  console_wait_key();
  out.printf("\r%27s\r", "");
}

void count_page_line(Impl& s, OutStream& out) {
  if (++s.page_counter > s.page_length) page_pause(s, out);
}

void write_file_name_line(Impl& s, OutStream& out) {
  if (!s.name_pending) return;
  s.name_pending = false;
  out.printf("***FILE-NAME: %s\n", s.current_path.c_str());
  count_page_line(s, out);
}

// Where the shown part of a wide hit line starts: the earlier hit.
int hit_position(const Impl& s) {
  if (s.hit_1 < 0) return std::max(s.hit_2, 0);
  if (s.hit_2 < 0) return s.hit_1;
  return std::min(s.hit_1, s.hit_2);
}

void write_hit_line(Impl& s, OutStream& out) {
  // Control bytes would move the cursor; the last byte is left as it is.
  for (int i = 0; i + 1 < s.line_length; ++i) {
    if (static_cast<unsigned char>(s.line[i]) < 32) s.line[i] = '.';
  }
  if (s.line_numbers) out.printf("%6.6" PRId64 ": ", s.line_number);
  if (s.line_length < kWideLine) {
    // Like "%s": the text stops at a zero byte.
    out.write(s.line, strlen(s.line));
  } else {
    const char* from = s.line + hit_position(s);
    size_t shown = strnlen(from, kShownWidth);
    out.write(from, shown);
    for (size_t i = shown; i < static_cast<size_t>(kShownWidth); ++i) {
      out.put(' ');
    }
  }
  out.put('\n');
  count_page_line(s, out);
}

int find_phrase(const Impl& s, const char* text, int length,
                const char* phrase) {
  return s.case_sensitive ? find_phrase_exact(text, length, phrase)
                          : find_phrase_nocase(text, length, phrase);
}

bool decide_line(Impl& s) {
  s.hit_1 = -1;
  s.hit_2 = -1;
  if (s.regexp) {
    memcpy(s.match_copy, s.line, static_cast<size_t>(s.line_length) + 1);
    if (!s.case_sensitive) {
      for (int i = 0; i < s.line_length; ++i) {
        char c = s.match_copy[i];
        if (c >= 'a' && c <= 'z') s.match_copy[i] = static_cast<char>(c - 32);
      }
    }
    return match_line(s.pattern, s.match_copy, &s.hit_1) != 0;
  }
  s.hit_1 = find_phrase(s, s.line, s.line_length, s.phrase_1);
  if (s.phrase_2[0] != '\0') {
    s.hit_2 = find_phrase(s, s.line, s.line_length, s.phrase_2);
  }
  if (s.and_mode) return s.hit_1 >= 0 && s.hit_2 >= 0;
  if (s.or_mode) return s.hit_1 >= 0 || s.hit_2 >= 0;
  return s.hit_1 >= 0;
}

void examine_line(Impl& s, OutStream& out) {
  bool hit = decide_line(s);
  if (hit) {
    ++s.hit_count;
    if (s.current_path != s.last_hit_path) {
      s.last_hit_path = s.current_path;
      ++s.file_count;
    }
  }
  if (!s.hits_only || hit) write_file_name_line(s, out);
  if (hit) write_hit_line(s, out);
}

// Offset in |data| of the first place where a hit may start, |length|
// when no line there can be a hit. A line is a run of bytes of the file, so
// a phrase that is nowhere in the data is in none of its lines.
// The same leftmost occurrence as the line search gives, found faster for
// a whole block: memmem skips ahead where a first-byte scan stops often.
int find_in_block(const Impl& s, const char* data, int length,
                  const char* phrase) {
  if (!s.case_sensitive) return find_phrase_nocase_block(data, length, phrase);
  const void* at =
      memmem(data, static_cast<size_t>(length), phrase, strlen(phrase));
  return at ? static_cast<int>(static_cast<const char*>(at) - data) : -1;
}

// find_in_block through the remembered result for |slot|. The skips of one
// block look at ever shorter tails of it, and the leftmost occurrence in
// a tail that still holds it stays the leftmost; so each byte of a block is
// scanned for a phrase once, and a phrase that never occurs does not cost
// a scan of the rest of the block for every line the other phrase picks.
int find_in_block_once(Impl& s, int slot, const char* data, int length,
                       const char* phrase) {
  Impl::BlockHit& hit = s.block_hits[slot];
  const uint64_t block = s.reader.block_serial();
  if (!hit.known || hit.block != block ||
      (hit.at != nullptr && hit.at < data)) {
    const int found = find_in_block(s, data, length, phrase);
    hit = {block, true, found < 0 ? nullptr : data + found};
  }
  return hit.at == nullptr ? -1 : static_cast<int>(hit.at - data);
}

size_t first_candidate(Impl& s, const char* data, size_t length) {
  int n = static_cast<int>(length);
  // An expression is matched against an upper-cased copy when case does
  // not matter, so its required text is looked for in either case.
  int found = find_in_block_once(s, 0, data, n,
                                 s.regexp ? s.required.c_str() : s.phrase_1);
  if (!s.regexp && s.or_mode && s.phrase_2[0] != '\0') {
    int other = find_in_block_once(s, 1, data, n, s.phrase_2);
    if (found < 0 || (other >= 0 && other < found)) found = other;
  }
  return found < 0 ? length : static_cast<size_t>(found);
}

// Lines without any hit may be passed over unread when they would write
// nothing: in plain mode with a non-empty first phrase (an empty one is in
// every line), in expression mode when every match needs a certain text,
// and only once no file-name line can be due for a line without a hit.
bool may_skip_lines(const Impl& s) {
  const bool selective = s.regexp ? !s.required.empty() : s.phrase_1[0] != '\0';
  return selective && (s.hits_only || !s.name_pending);
}

void search_lines(Impl& s, OutStream& out) {
  auto finder = [&s](const char* data, size_t length) {
    return first_candidate(s, data, length);
  };
  for (;;) {
    if (may_skip_lines(s)) s.reader.skip_lines_before(finder, &s.line_number);
    s.line_length =
        s.reader.read_text_line(s.line, kLineCapacity, &s.line_number);
    if (s.line_length < 0) break;
    examine_line(s, out);
  }
}

}  // namespace

int search_file_text(TextSearchState& state, int page_length, int hits_only,
                     int line_numbers, int case_sensitive, int pause,
                     int regexp, OutStream& out, const char* search_text,
                     const char* path) {
  Impl& s = *state.impl;
  s.page_length = page_length;
  s.hits_only = hits_only;
  s.line_numbers = line_numbers;
  s.case_sensitive = case_sensitive;
  s.pause = pause;
  s.regexp = regexp;
  if (path == nullptr) {
    write_summary(s, out);
    return 0;
  }
  if (s.pattern_failed) return 1;
  if (!s.prepared && !prepare_search(state, out, search_text)) return 1;

  s.current_path.assign(path, strnlen(path, kCurrentPathMax));
  upper_ascii_in_place(s.current_path.data());
  s.name_pending = true;
  s.line_number = 0;
  std::unique_ptr<ReadFile> file;
  if (state.open_file) file = state.open_file(path);
  if (file == nullptr) {
    out.printf("Unable to open %s - KESTO bypassing\n", s.current_path.c_str());
    return 1;
  }
  s.reader.attach(file.get());
  search_lines(s, out);
  s.reader.attach(nullptr);  // closing the file drops what was buffered
  file.reset();
  s.reader.read_text_line(s.line, 0, &s.line_number);
  return 0;
}

}  // namespace jex
