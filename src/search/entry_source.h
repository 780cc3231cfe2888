#ifndef JEX_SEARCH_ENTRY_SOURCE_H_
#define JEX_SEARCH_ENTRY_SOURCE_H_

#include <cstdint>
#include <memory>

#include "base/read_file.h"
#include "search/search_context.h"
#include "text/text_search.h"

namespace jex {

// Where the text search gets the content of the entries that the walk hands
// on: a file of the directory at hand, opened by the name the walk found; an
// archive member, decoded from its archive by its place; under /IC a single
// compressed file, decompressed. Any other path is translated through the
// drive table.
class EntrySource {
 public:
  explicit EntrySource(const SearchContext& ctx) : ctx_(ctx) {}
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // The content of the entry named |path| (its display path), opened now;
  // null when it has none that can be read.
  std::unique_ptr<ReadFile> open(const char* path);
  // Fills |later| so that the entry named |path| can be opened later on
  // another thread; false when it has no content that can be read.
  // |drain| writes out the files waiting in the text search, which then
  // give back their descriptors.
  bool open_later(const char* path, TextSearchState::LaterFile* later,
                  const std::function<void()>& drain);
  // True for the member of an archive read front to back: its content can
  // be read only while the walk hands it on.
  bool must_search_now(const char* path) const;

 private:
  // A copy of the descriptor of the directory at hand, made once for it,
  // taken from the run's budget and kept alive by the files that need it.
  std::shared_ptr<const int> directory_copy();

  const SearchContext& ctx_;
  uint64_t copy_opening_ = 0;
  std::shared_ptr<const int> copy_;
};

}  // namespace jex

#endif  // JEX_SEARCH_ENTRY_SOURCE_H_
