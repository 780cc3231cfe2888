// Fuzz target: the phrase splitter and decoder with the plain matchers. The
// input holds the search text, then the line searched.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "text/case_free_model_test_util.h"
#include "text/phrases.h"

namespace {

// Checks the three finders on one decoded phrase.
void find(const std::string& line, const char* phrase) {
  const int length = static_cast<int>(line.size());
  const int exact = jex::find_phrase_exact(line.data(), length, phrase);
  const int nocase = jex::find_phrase_nocase(line.data(), length, phrase);
  if (exact < -1 || exact > length || nocase < -1 || nocase > length) {
    __builtin_trap();
  }
  // A phrase found as typed is found without regard to case, no later.
  if (exact >= 0 && (nocase < 0 || nocase > exact)) __builtin_trap();
  if (exact >= 0 && phrase[0] != '\0' &&
      memcmp(line.data() + exact, phrase, strlen(phrase)) != 0) {
    __builtin_trap();
  }
  if (phrase[0] != '\0' &&
      jex::find_phrase_nocase_block(line.data(), length, phrase) != nocase) {
    __builtin_trap();
  }
  // Without case, the leftmost start that trying every one finds.
  if (phrase[0] != '\0' && jex::case_free_model_find(line, phrase) != nocase) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string text = input.ConsumeRandomLengthString(300);
  // The line may hold zero bytes; the string keeps one after its end.
  const std::string line = input.ConsumeRemainingBytesAsString();

  std::string phrase_1, phrase_2;
  int and_mode = -1;
  int or_mode = -1;
  jex::split_phrases(text, &phrase_1, &phrase_2, &and_mode, &or_mode);
  if ((and_mode != 0 && and_mode != 1) || (or_mode != 0 && or_mode != 1)) {
    __builtin_trap();
  }
  // Both phrases together never hold more than the text.
  if (phrase_1.size() + phrase_2.size() > text.size()) __builtin_trap();
  for (std::string* phrase : {&phrase_1, &phrase_2}) {
    const size_t before = phrase->size();
    jex::decode_phrase(phrase);
    if (phrase->size() > before) __builtin_trap();  // never lengthens
    find(line, phrase->c_str());
    if (phrase->size() > 0) {
      const int exact = jex::find_phrase_exact(
          line.data(), static_cast<int>(line.size()), phrase->c_str());
      if (jex::find_phrase_exact_block(line.data(),
                                       static_cast<int>(line.size()),
                                       phrase->c_str()) != exact) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
