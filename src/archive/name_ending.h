#ifndef JEX_ARCHIVE_NAME_ENDING_H_
#define JEX_ARCHIVE_NAME_ENDING_H_

#include <string.h>
#include <strings.h>

namespace jex {

// Whether |name| ends with |ending| in any case, with something before it
// (".tar" alone is no tar archive's name).
inline bool name_has_ending(const char* name, const char* ending) {
  const size_t n = strlen(name);
  const size_t e = strlen(ending);
  return n > e && strcasecmp(name + n - e, ending) == 0;
}

}  // namespace jex

#endif  // JEX_ARCHIVE_NAME_ENDING_H_
