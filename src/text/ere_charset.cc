/*
 * Reads characters from bytes and keeps sets of them as ranges, with the named classes and the
 * word characters built on top. The ranges stay sorted, apart from each other and never adjacent,
 * which add upholds and the lookups, the complement and the single-character test depend on. Class
 * members and case variants are costly to work out, so each table is built on first use and kept.
 */
#include "text/ere_charset.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "base/utf8.h"

namespace jex {

// Needs at least one byte, as the first is read before |end| is looked at. It takes one byte or
// more each time, so a loop over any bytes comes to an end.
size_t read_character(const unsigned char* p, const unsigned char* end,
                      char32_t* c) {
  if (*p < 0x80) {
    *c = *p;
    return 1;
  }
  const size_t n =
      decode_code_point(std::string_view(reinterpret_cast<const char*>(p),
                                         static_cast<size_t>(end - p)),
                        0, c);
  // Bytes that don't decode become a character of their own, one byte at a time, so they still
  // have a class and an offset.
  if (n > 0) return n;
  *c = kStrayByteBase + *p;
  return 1;
}

// Adding d-f to a-c and g-i gives a-i: the search keeps a-c because c + 1 reaches d, and the loop
// takes in g-i because g is no more than f + 1. An empty range, with |first| above |last|, changes
// nothing.
void CharSet::add(char32_t first, char32_t last) {
  if (first > last) return;
  // The ranges that touch [first, last] merge with it.
  auto lo = std::lower_bound(
      ranges_.begin(), ranges_.end(), first,
      [](const Range& r, char32_t v) { return r.second + 1 < v; });
  auto hi = lo;
  while (hi != ranges_.end() && hi->first <= last + 1) {
    first = std::min(first, hi->first);
    last = std::max(last, hi->second);
    ++hi;
  }
  lo = ranges_.erase(lo, hi);
  ranges_.insert(lo, Range(first, last));
}

void CharSet::add(const CharSet& other) {
  for (const Range& r : other.ranges_) add(r.first, r.second);
}

// Only the last range that starts at or before |c| can hold it.
bool CharSet::contains(char32_t c) const {
  auto it =
      std::upper_bound(ranges_.begin(), ranges_.end(), c,
                       [](char32_t v, const Range& r) { return v < r.first; });
  return it != ranges_.begin() && std::prev(it)->second >= c;
}

// |next| is the first character not yet dealt with. For b-d the result is 0 to a, then e to
// kLastCharacter; a range that starts at 0 leaves no gap before it.
CharSet CharSet::complement() const {
  CharSet out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    if (r.first > next) out.ranges_.emplace_back(next, r.first - 1);
    next = r.second + 1;
  }
  if (next <= kLastCharacter) out.ranges_.emplace_back(next, kLastCharacter);
  return out;
}

namespace {

// Every character that shares its case-free form with another, in order;
// such characters stand below U+1F000.
const std::vector<char32_t>& cased_characters() {
  // Filled in rising order, which the binary search in with_case_variants needs.
  static const std::vector<char32_t> cased = [] {
    std::vector<char32_t> out;
    for (char32_t c = 0; c < 0x1F000; ++c) {
      char32_t variants[kMaxCaseVariants];
      if (case_variants(c, variants) > 1) out.push_back(c);
    }
    return out;
  }();
  return cased;
}

}  // namespace

// Visits just the cased characters inside each range, so a wide range costs little. Variants go
// into a copy, as adding to the ranges being walked would upset the loop.
CharSet CharSet::with_case_variants() const {
  const std::vector<char32_t>& cased = cased_characters();
  CharSet out = *this;
  for (const Range& r : ranges_) {
    for (auto it = std::lower_bound(cased.begin(), cased.end(), r.first);
         it != cased.end() && *it <= r.second; ++it) {
      char32_t variants[kMaxCaseVariants];
      const size_t n = case_variants(*it, variants);
      for (size_t k = 0; k < n; ++k) {
        if (!contains(variants[k])) out.add(variants[k]);
      }
    }
  }
  return out;
}

long CharSet::single() const {
  if (ranges_.size() != 1 || ranges_[0].first != ranges_[0].second) return -1;
  return static_cast<long>(ranges_[0].first);
}

namespace {

struct ClassName {
  const char* name;
  const char* wctype_name;
};
constexpr ClassName kClasses[] = {
    {"alpha", "alpha"}, {"digit", "digit"}, {"alnum", "alnum"},
    {"upper", "upper"}, {"lower", "lower"}, {"space", "space"},
    {"blank", "blank"}, {"punct", "punct"}, {"print", "print"},
    {"graph", "graph"}, {"cntrl", "cntrl"}, {"xdigit", "xdigit"},
};
constexpr size_t kClassCount = sizeof kClasses / sizeof kClasses[0];

// A locale of its own, so the classes don't change with the one the process has set. The result
// can still be null when neither locale can be made.
locale_t utf8_locale() {
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (l == static_cast<locale_t>(0)) {
      l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }
    return l;
  }();
  return locale;
}

// The members of class |k|, worked out once: every code point the locale
// puts in it (the surrogates are no characters).
const CharSet& class_members(size_t k) {
  static std::once_flag once[kClassCount];
  static CharSet sets[kClassCount];
  // One flag per class, so threads may ask at the same time and only the classes in use are worked
  // out.
  std::call_once(once[k], [k] {
    const locale_t locale = utf8_locale();
    CharSet& set = sets[k];
    // The set stays empty then, and the class matches nothing.
    if (locale == static_cast<locale_t>(0)) return;
    const wctype_t type = wctype_l(kClasses[k].wctype_name, locale);
    char32_t first = 0;
    bool in = false;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      const bool member = (c < 0xD800 || c > 0xDFFF) &&
                          iswctype_l(static_cast<wint_t>(c), type, locale);
      if (member && !in) first = c;
      // A run is added when the first non-member after it turns up, so it ends at c - 1; one still
      // open after the loop is closed below.
      if (!member && in) set.add(first, c - 1);
      in = member;
    }
    if (in) set.add(first, 0x10FFFF);
  });
  return sets[k];
}

}  // namespace

// Replaces what |set| held, and leaves it alone when the name is unknown.
bool named_class(std::string_view name, CharSet* set) {
  for (size_t k = 0; k < kClassCount; ++k) {
    if (name == kClasses[k].name) {
      *set = class_members(k);
      return true;
    }
  }
  return false;
}

const CharSet& word_characters() {
  static const CharSet words = [] {
    CharSet w;
    named_class("alnum", &w);
    // Comes after named_class, which would overwrite it.
    w.add('_');
    return w;
  }();
  return words;
}

}  // namespace jex
