#include "search/ignore_glob.h"

#include <algorithm>
#include <cstring>

namespace jex {

namespace {

bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Whether the byte |c| belongs to the ASCII class |name| ("alpha", ...);
// -1 when there is no such class.
int in_class(std::string_view name, int c) {
  const bool graph = c > 32 && c < 127;
  if (name == "alnum") return is_alpha(c) || is_digit(c);
  if (name == "alpha") return is_alpha(c);
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 32 || c == 127;
  if (name == "digit") return is_digit(c);
  if (name == "graph") return graph;
  if (name == "lower") return c >= 'a' && c <= 'z';
  if (name == "print") return graph || c == ' ';
  if (name == "punct") return graph && !is_alpha(c) && !is_digit(c);
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "upper") return c >= 'A' && c <= 'Z';
  if (name == "xdigit") {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return -1;
}

// Adds the class named between "[:" and ":]" to |set|; false for a name
// that is no class.
bool add_class(std::string_view name, std::bitset<256>* set) {
  if (in_class(name, 'a') < 0) return false;
  for (int c = 0; c < 256; ++c) {
    if (in_class(name, c) == 1) set->set(static_cast<size_t>(c));
  }
  return true;
}

void set_bit(uint64_t* words, size_t state) {
  words[state / 64] |= uint64_t{1} << (state % 64);
}
bool has_bit(const uint64_t* words, size_t state) {
  return ((words[state / 64] >> (state % 64)) & 1) != 0;
}

}  // namespace

IgnoreGlob::IgnoreGlob(std::string_view pattern) {
  size_t at = 0;
  while (at < pattern.size()) {
    const char c = pattern[at];
    if (c == '*') {
      compile_stars(pattern, &at);
      continue;
    }
    Token token;
    if (c == '\\') {
      // A '\' that ends the pattern escapes nothing: no path matches.
      if (at + 1 == pattern.size()) {
        shortcut_ = Shortcut::never;
        return;
      }
      token.byte = static_cast<unsigned char>(pattern[at + 1]);
      at += 2;
    } else if (c == '?') {
      std::bitset<256> all;
      all.set();
      all.reset('/');
      token.kind = Kind::set;
      token.set = static_cast<uint32_t>(sets_.size());
      sets_.push_back(all);
      ++at;
    } else if (c == '[') {
      ++at;
      if (!compile_set(pattern, &at)) {
        shortcut_ = Shortcut::never;
        return;
      }
      continue;
    } else {
      token.byte = static_cast<unsigned char>(c);
      ++at;
    }
    tokens_.push_back(token);
  }
  find_shortcut();
}

// "**" counts as more than '*' only as a whole name: after the start or a
// '/', before the end or a '/'. Three stars or more are two.
void IgnoreGlob::compile_stars(std::string_view pattern, size_t* at) {
  const size_t first = *at;
  size_t end = first;
  while (end < pattern.size() && pattern[end] == '*') ++end;
  *at = end;
  Token token;
  token.kind = Kind::star;
  const bool after_slash = first == 0 || pattern[first - 1] == '/';
  const bool before_slash = end < pattern.size() &&
                            (pattern[end] == '/' || (pattern[end] == '\\' &&
                                                     end + 1 < pattern.size() &&
                                                     pattern[end + 1] == '/'));
  if (end - first >= 2 && after_slash &&
      (end == pattern.size() || before_slash)) {
    token.kind = Kind::any_names;
    // "**/" may match nothing at all.
    if (before_slash) tokens_.push_back(Token{Kind::fork, 0, 0});
  }
  tokens_.push_back(token);
}

bool IgnoreGlob::compile_set(std::string_view pattern, size_t* at) {
  const size_t n = pattern.size();
  size_t i = *at;
  std::bitset<256> set;
  bool negated = false;
  if (i < n && (pattern[i] == '!' || pattern[i] == '^')) {
    negated = true;
    ++i;
  }
  int previous = -1;  // the byte a '-' would start a range from
  for (;;) {
    if (i >= n) return false;
    const unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c == '\\') {
      if (++i >= n) return false;
      previous = static_cast<unsigned char>(pattern[i]);
      set.set(static_cast<size_t>(previous));
    } else if (c == '-' && previous >= 0 && i + 1 < n &&
               pattern[i + 1] != ']') {
      int last = static_cast<unsigned char>(pattern[++i]);
      if (last == '\\') {
        if (++i >= n) return false;
        last = static_cast<unsigned char>(pattern[i]);
      }
      for (int b = previous; b <= last; ++b) set.set(static_cast<size_t>(b));
      previous = -1;
    } else if (c == '[' && i + 1 < n && pattern[i + 1] == ':') {
      const size_t close = pattern.find(']', i + 2);
      if (close == std::string_view::npos) return false;
      if (close < i + 3 || pattern[close - 1] != ':') {
        // No ":]": the '[' stands for itself.
        set.set('[');
        previous = '[';
      } else {
        if (!add_class(pattern.substr(i + 2, close - i - 3), &set)) {
          return false;
        }
        previous = -1;
        i = close;
      }
    } else {
      set.set(c);
      previous = c;
    }
    if (++i >= n) return false;
    if (pattern[i] == ']') break;
  }
  *at = i + 1;
  if (negated) set.flip();
  set.reset('/');
  Token token;
  token.kind = Kind::set;
  token.set = static_cast<uint32_t>(sets_.size());
  sets_.push_back(set);
  tokens_.push_back(token);
  return true;
}

void IgnoreGlob::find_shortcut() {
  const bool star_first = !tokens_.empty() && tokens_[0].kind == Kind::star;
  for (size_t i = star_first ? 1 : 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind != Kind::byte) return;
    literal_.push_back(static_cast<char>(tokens_[i].byte));
  }
  shortcut_ = star_first ? Shortcut::suffix : Shortcut::literal;
}

bool IgnoreGlob::matches(std::string_view text) const {
  switch (shortcut_) {
    case Shortcut::never:
      return false;
    case Shortcut::literal:
      return text == literal_;
    case Shortcut::suffix:
      return text.size() >= literal_.size() &&
             text.substr(text.size() - literal_.size()) == literal_ &&
             text.substr(0, text.size() - literal_.size()).find('/') ==
                 std::string_view::npos;
    case Shortcut::none:
      break;
  }
  return run_automaton(text);
}

// The states are the places between tokens: state i waits before token i,
// the last state is the match. A star waits in its own state; every jump
// that takes no byte goes forward, so one pass in order closes a set.
// A "**/" that matches nothing is the fork's jump over the "**" and the
// '/': taken only on coming to it, never after the "**" took bytes.
bool IgnoreGlob::run_automaton(std::string_view text) const {
  const size_t last = tokens_.size();
  const size_t words = last / 64 + 1;
  uint64_t small[2][8];
  std::vector<uint64_t> large;
  uint64_t* now = small[0];
  uint64_t* next = small[1];
  if (words > 8) {
    large.assign(2 * words, 0);
    now = large.data();
    next = now + words;
  }
  auto close = [&](uint64_t* set) {
    for (size_t s = 0; s < last; ++s) {
      if (!has_bit(set, s)) continue;
      const Kind kind = tokens_[s].kind;
      if (kind == Kind::star || kind == Kind::any_names || kind == Kind::fork) {
        set_bit(set, s + 1);
      }
      if (kind == Kind::fork) set_bit(set, s + 3);
    }
  };
  std::fill(now, now + words, 0);
  set_bit(now, 0);
  close(now);
  for (const char byte : text) {
    const unsigned char c = static_cast<unsigned char>(byte);
    std::fill(next, next + words, 0);
    bool alive = false;
    for (size_t s = 0; s < last; ++s) {
      if (!has_bit(now, s)) continue;
      const Token& t = tokens_[s];
      size_t to = s + 1;
      switch (t.kind) {
        case Kind::byte:
          if (c != t.byte) continue;
          break;
        case Kind::set:
          if (!sets_[t.set].test(c)) continue;
          break;
        case Kind::star:
          if (c == '/') continue;
          to = s;
          break;
        case Kind::any_names:
          to = s;
          break;
        case Kind::fork:
          continue;
      }
      set_bit(next, to);
      alive = true;
    }
    if (!alive) return false;
    close(next);
    std::swap(now, next);
  }
  return has_bit(now, last);
}

}  // namespace jex
