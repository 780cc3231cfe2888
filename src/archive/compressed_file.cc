#include "archive/compressed_file.h"

#include <archive.h>
#include <archive_entry.h>

#include "archive/gzip_stream.h"
#include "archive/libarchive_format.h"
#include "archive/libarchive_source.h"
#include "archive/name_ending.h"
#include "platform/read_file.h"

namespace jex {
namespace {

const char* const kCompressedEndings[] = {".gz",   ".bz2", ".xz", ".zst",
                                          ".lzma", ".lz",  ".lz4"};

}  // namespace

bool is_compressed_file_name(const char* name) {
  for (const char* ending : kCompressedEndings) {
    if (name_has_ending(name, ending))
      return libarchive_format_for(name) == nullptr;
  }
  return false;
}

std::unique_ptr<ReadFile> open_decompressed(std::unique_ptr<ReadFile> file,
                                            std::string* err) {
  if (file == nullptr) {
    *err = "No file";
    return nullptr;
  }
  // zlib hands out all that decodes before a cut, which libarchive's
  // gzip reader loses by the block.
  if (starts_as_gzip(file.get())) return open_gzip_stream(std::move(file));
  auto source = std::make_unique<LibarchiveSource>(file.get(), 0);
  struct archive* a = source->get();
  // The empty format takes a stream that decodes to nothing, which the raw
  // format does not.
  if (a == nullptr || enable_filters(a) != ARCHIVE_OK ||
      archive_read_support_format_raw(a) != ARCHIVE_OK ||
      archive_read_support_format_empty(a) != ARCHIVE_OK ||
      !source->open(err)) {
    if (err->empty()) *err = source->error_text("Cannot decompress the file");
    return nullptr;
  }
  struct archive_entry* entry = nullptr;
  const int r = source->next_header(&entry);
  if (r < ARCHIVE_WARN) {
    *err = source->error_text("Cannot decompress the file");
    return nullptr;
  }
  // The raw format takes any bytes: only a recognised compression makes a
  // compressed file (filter 0 is the innermost, the file itself).
  if (archive_filter_count(a) < 2) {
    *err = "Not a compressed file";
    return nullptr;
  }
  if (r == ARCHIVE_EOF) return memory_read_file("", 0);
  return std::make_unique<OwningEntryStream>(std::move(file), std::move(source),
                                             kUnknownSize, 0);
}

}  // namespace jex
