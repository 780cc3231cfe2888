#include "archive/libarchive_format.h"

namespace jex {

const ArchiveFormat* libarchive_format_for(const char*) { return nullptr; }

}  // namespace jex
