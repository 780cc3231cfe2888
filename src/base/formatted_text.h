#ifndef JEX_BASE_FORMATTED_TEXT_H_
#define JEX_BASE_FORMATTED_TEXT_H_

#include <cstdarg>
#include <cstddef>
#include <string>

namespace jex {

// The text that vsnprintf makes of |format| and |args|, whatever its
// length: a short text costs no allocation. Empty on a format error. Does
// not consume |args| (the caller still ends it with va_end).
class FormattedText {
 public:
  FormattedText(const char* format, va_list args);
  FormattedText(const FormattedText&) = delete;
  FormattedText& operator=(const FormattedText&) = delete;

  const char* data() const { return big_.empty() ? small_ : big_.data(); }
  size_t size() const { return size_; }

 private:
  char small_[1024];
  std::string big_;
  size_t size_ = 0;
};

}  // namespace jex

#endif  // JEX_BASE_FORMATTED_TEXT_H_
