/*
 * Turns each phrase into an escaped expression and compiles the whole list into one shared
 * program, giving up with null at the first phrase that does not qualify.
 */
#include "text/phrase_list_filter.h"

#include <cstring>

#include "base/utf8.h"

namespace jex {

namespace {

// |phrase| as an extended expression that matches its text alone.
std::string literal_pattern(const std::string& phrase) {
  std::string out;
  out.reserve(phrase.size() * 2);
  for (const char c : phrase) {
    // strchr also finds the zero that ends its string, so a zero byte is ruled out first; "a.b"
    // becomes "a\.b".
    if (c != '\0' && strchr(".[]()*+?{}|^$\\", c) != nullptr)
      out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::shared_ptr<const EreProgram> phrase_list_filter(
    const std::vector<std::string>& phrases, bool fold_case, bool* exact) {
  *exact = false;
  if (phrases.size() < 2) return nullptr;
  std::vector<std::string> patterns;
  patterns.reserve(phrases.size());
  bool ascii = true;
  for (const std::string& phrase : phrases) {
    if (phrase.empty() || !is_valid_utf8(phrase)) return nullptr;
    ascii = ascii && is_ascii(phrase);
    patterns.push_back(literal_pattern(phrase));
  }
  std::shared_ptr<const EreProgram> program;
  std::string err;
  size_t failed = 0;
  // |*exact| is still false on this failure return, since it is set only once a program exists.
  if (!compile_ere_list(patterns, fold_case, false, &program, &err, &failed)) {
    return nullptr;
  }
  *exact = ascii;
  return program;
}

}  // namespace jex
