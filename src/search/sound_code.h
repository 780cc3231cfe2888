#ifndef JEX_SEARCH_SOUND_CODE_H_
#define JEX_SEARCH_SOUND_CODE_H_

#include "search/search_context.h"

namespace jex {

constexpr int kSoundCompare = 0;
constexpr int kSoundBuild = 1;

// Sound-alike code of |text| (at most 7 letters, Metaphone-like rules).
// Build mode stores it in |store| and returns 0 (-1, store unchanged, when
// the text holds no letter). Compare mode returns 0 when the code equals
// the stored one, else -1.
int sound_code(const char* text, SoundCodeStore& store, int mode);

// The code of |text| into |code| (8 bytes); false when it holds no letter.
bool compute_sound_code(const char* text, char code[8]);

}  // namespace jex

#endif  // JEX_SEARCH_SOUND_CODE_H_
