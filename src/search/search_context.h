#ifndef JEX_SEARCH_SEARCH_CONTEXT_H_
#define JEX_SEARCH_SEARCH_CONTEXT_H_

#include "run/search_settings.h"

namespace jex {

class DriveTable;
class MountTable;
class OutStream;
struct TextSearchState;

// The code of the current sound-alike pattern: up to 7 letters and a NUL.
struct SoundCodeStore {
  char code[8] = {};
};

// What the file search needs besides the settings: the run's module records
// and the platform objects. Owned by the run; every member is borrowed.
struct SearchContext {
  SearchSettings* settings = nullptr;
  const DriveTable* drives = nullptr;
  const MountTable* mounts = nullptr;
  TextSearchState* text = nullptr;  // may be null when no text search runs
  SoundCodeStore sound;
};

}  // namespace jex

#endif  // JEX_SEARCH_SEARCH_CONTEXT_H_
