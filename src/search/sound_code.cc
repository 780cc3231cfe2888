#include "search/sound_code.h"

#include <cstring>

namespace jex {

namespace {

constexpr int kVowel = 1;
constexpr int kPlain = 2;
constexpr int kChangedByH = 4;
constexpr int kSoft = 8;
constexpr int kKeepsGhSilent = 16;

// Classes of the letters A to Z.
constexpr unsigned char kLetterClass[26] = {
    1, 16, 4, 16, 9, 2, 4, 16, 9, 2, 0, 2, 2,  // A-M
    2, 1,  4, 0,  2, 4, 4, 1,  0, 0, 0, 8, 0,  // N-Z
};

constexpr int kWordMax = 255;
constexpr int kCodeMax = 7;

// The letters of a text, upper case, with an empty position (0) on either
// side so that the rules may look up to four positions away without bounds
// checks. Index 0 of |at| is the first letter.
class Word {
 public:
  explicit Word(const char* text) {
    std::memset(buffer_, 0, sizeof(buffer_));
    for (const char* p = text; *p != '\0' && length_ < kWordMax; ++p) {
      char c = *p;
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c >= 'A' && c <= 'Z') buffer_[kPad + length_++] = c;
    }
  }
  int length() const { return length_; }
  // The letter at |i|, or 0 for an empty position (also outside the word).
  char at(int i) const { return buffer_[kPad + i]; }
  void set(int i, char c) { buffer_[kPad + i] = c; }
  // The classes of position |i|; an empty position has none.
  int cls(int i) const {
    char c = at(i);
    return c == 0 ? 0 : kLetterClass[c - 'A'];
  }
  bool is(int i, int klass) const { return (cls(i) & klass) != 0; }

 private:
  static constexpr int kPad = 4;
  char buffer_[kPad + kWordMax + kPad] = {};
  int length_ = 0;
};

// Drops or replaces the leading letters that are not pronounced as
// written. Returns the position of the first letter that remains.
int apply_start_rules(Word& w) {
  char a = w.at(0);
  char b = w.at(1);
  if ((a == 'A' && b == 'E') ||
      ((a == 'G' || a == 'K' || a == 'P') && b == 'N') ||
      (a == 'W' && b == 'R')) {
    w.set(0, 0);
    return 1;
  }
  if (a == 'W' && b == 'H') {
    w.set(0, 0);
    w.set(1, 'W');
    return 1;
  }
  if (a == 'X') w.set(0, 'S');
  return 0;
}

char code_for_c(const Word& w, int i, int first) {
  char prev = w.at(i - 1);
  char next = w.at(i + 1);
  if (prev == 'S' && w.is(i + 1, kSoft)) return 0;
  if (next == 'I' && w.at(i + 2) == 'A') return 'X';
  if (w.is(i + 1, kSoft)) return 'S';
  if (next == 'H') {
    bool hard = (i == first && !w.is(i + 2, kVowel)) || prev == 'S';
    return hard ? 'K' : 'X';
  }
  return 'K';
}

char code_for_g(const Word& w, int i) {
  char next = w.at(i + 1);
  bool silent = (next == 'H' && !w.is(i + 2, kVowel)) ||
                (next == 'N' && w.at(i + 2) == 'E' && w.at(i + 3) == 'D') ||
                (w.at(i - 1) == 'D' && w.is(i + 1, kSoft));
  if (!silent) {
    return (w.is(i + 1, kSoft) && w.at(i + 2) != 'G') ? 'J' : 'K';
  }
  if (next == 'H' && !w.is(i - 3, kKeepsGhSilent) && w.at(i - 4) != 'H') {
    return 'F';
  }
  return 0;
}

// The code letter that the rule of the letter at |i| adds, or 0 for none.
// Sets |x_added_k| when an X added its K.
char code_for_letter(const Word& w, int i, int first, bool* x_added_k) {
  char c = w.at(i);
  char next = w.at(i + 1);
  switch (c) {
    case 'B':
      return (i == w.length() - 1 && w.at(i - 1) == 'M') ? 0 : 'B';
    case 'C':
      return code_for_c(w, i, first);
    case 'D':
      return (next == 'G' && w.is(i + 2, kSoft)) ? 'J' : 'T';
    case 'G':
      return code_for_g(w, i);
    case 'H':
      return (!w.is(i - 1, kChangedByH) &&
              (!w.is(i - 1, kVowel) || w.is(i + 1, kVowel)))
                 ? 'H'
                 : 0;
    case 'K':
      return w.at(i - 1) == 'C' ? 0 : 'K';
    case 'P':
      return next == 'H' ? 'F' : 'P';
    case 'Q':
      return 'K';
    case 'S':
      if (next == 'H') return 'X';
      if (next == 'I' && (w.at(i + 2) == 'O' || w.at(i + 2) == 'A')) {
        return 'X';
      }
      return 'S';
    case 'T':
      if (next == 'I' && (w.at(i + 2) == 'O' || w.at(i + 2) == 'A')) {
        return 'X';
      }
      if (next == 'H') return 'O';
      if (next == 'C' && w.at(i + 2) == 'H') return 0;
      return 'T';
    case 'V':
      return 'F';
    case 'W':
    case 'Y':
      return w.is(i + 1, kVowel) ? c : 0;
    case 'X':
      *x_added_k = true;
      return 'K';
    case 'Z':
      return 'S';
    default:  // vowels after the first letter
      return 0;
  }
}

}  // namespace

bool compute_sound_code(const char* text, char code[8]) {
  Word w(text);
  std::memset(code, 0, 8);
  if (w.length() == 0) return false;
  int first = apply_start_rules(w);
  int used = 0;
  bool after_x = false;
  for (int i = first; i < w.length() && used < kCodeMax; ++i) {
    char c = w.at(i);
    char add = 0;
    bool x_added_k = false;
    if (after_x) {
      add = c;
    } else if (c == w.at(i - 1) && c != 'C') {
      add = 0;
    } else if (w.is(i, kPlain) || (i == first && w.is(i, kVowel))) {
      add = c;
    } else {
      add = code_for_letter(w, i, first, &x_added_k);
    }
    after_x = x_added_k;
    if (add != 0) code[used++] = add;
  }
  return true;
}

int sound_code(const char* text, SoundCodeStore& store, int mode) {
  char code[8];
  if (!compute_sound_code(text, code)) return -1;
  if (mode == kSoundBuild) {
    std::memcpy(store.code, code, sizeof(store.code));
    return 0;
  }
  return std::strcmp(code, store.code) == 0 ? 0 : -1;
}

}  // namespace jex
