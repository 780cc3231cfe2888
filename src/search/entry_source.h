#ifndef JEX_SEARCH_ENTRY_SOURCE_H_
#define JEX_SEARCH_ENTRY_SOURCE_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "base/read_file.h"
#include "search/search_context.h"
#include "text/text_search.h"

namespace jex {

// Where the text search gets the content of the entries that the walk hands
// on: a file of the directory at hand, by the name the walk found; an
// archive member, decoded by its place from the archive the walk holds
// open; under /IC a single compressed file, decompressed. Any other path is
// translated through the drive table.
class EntrySource {
 public:
  explicit EntrySource(const SearchContext& ctx) : ctx_(ctx) {}
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;

  // Fills |later| with what names the content of the entry |path| (its
  // display path), so that the text search opens it: at once when |now|
  // is set or |later->now| comes back set, else perhaps later on another
  // thread. False when the entry has no content that can be read; then
  // |later->error| says why if that is an error. |drain| writes out the
  // files waiting in the text search, which then give back their
  // descriptors.
  bool open_later(const char* path, bool now, TextSearchState::LaterFile* later,
                  const std::function<void()>& drain);

 private:
  // The content of the archive member the walk hands on.
  bool member_content(const FileEntry& member,
                      TextSearchState::LaterFile* later) const;
  // A copy of the descriptor of the directory at hand, made once for it,
  // taken from the run's budget and kept alive by the files that need it.
  std::shared_ptr<const int> directory_copy();
  // The descriptor of the directory at hand, not owned: good only while
  // the walk hands on the entry.
  std::shared_ptr<const int> directory_here();

  const SearchContext& ctx_;
  uint64_t copy_opening_ = 0;
  std::shared_ptr<const int> copy_;
  std::shared_ptr<int> here_;
};

}  // namespace jex

#endif  // JEX_SEARCH_ENTRY_SOURCE_H_
