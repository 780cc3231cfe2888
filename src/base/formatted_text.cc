/*
 * Formats into the inline buffer first and turns to the heap only when vsnprintf reports a longer
 * text.
 */
#include "base/formatted_text.h"

#include <cstdio>

namespace jex {

FormattedText::FormattedText(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = vsnprintf(small_, sizeof small_, format, copy);
  va_end(copy);
  if (n < 0) {
    small_[0] = '\0';
    return;
  }
  size_ = static_cast<size_t>(n);
  if (size_ < sizeof small_) return;
  // One byte more for the NUL: 1024 characters no longer fit small_, so big_ gets 1025.
  big_.assign(size_ + 1, '\0');
  va_copy(copy, args);
  vsnprintf(big_.data(), big_.size(), format, copy);
  va_end(copy);
}

}  // namespace jex
