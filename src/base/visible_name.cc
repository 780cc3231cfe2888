#include "base/visible_name.h"

#include "base/utf8.h"

namespace jex {
namespace {

// How many bytes at |name[pos]| make one control character; 0 when the
// character there is none (a well-formed UTF-8 character of 2 to 4 bytes
// reports its length through |*keep| instead).
size_t control_length(std::string_view name, size_t pos, size_t* keep) {
  const unsigned char byte = static_cast<unsigned char>(name[pos]);
  *keep = 1;
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte < 0x80) return 0;
  char32_t c = 0;
  const size_t n = decode_code_point(name, pos, &c);
  if (n == 0) return byte <= 0x9F ? 1 : 0;
  if (c <= 0x9F) return n;
  *keep = n;
  return 0;
}

}  // namespace

bool has_control_characters(std::string_view name) {
  size_t keep = 1;
  for (size_t i = 0; i < name.size(); i += keep) {
    if (control_length(name, i, &keep) != 0) return true;
  }
  return false;
}

void append_visible_name(std::string* out, std::string_view name) {
  size_t start = 0;  // of the bytes not yet appended
  size_t i = 0;
  while (i < name.size()) {
    size_t keep = 1;
    const size_t control = control_length(name, i, &keep);
    if (control == 0) {
      i += keep;
      continue;
    }
    out->append(name.data() + start, i - start);
    out->push_back('?');
    i += control;
    start = i;
  }
  out->append(name.data() + start, name.size() - start);
}

std::string visible_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  append_visible_name(&out, name);
  return out;
}

}  // namespace jex
