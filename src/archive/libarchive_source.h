#ifndef JEX_ARCHIVE_LIBARCHIVE_SOURCE_H_
#define JEX_ARCHIVE_LIBARCHIVE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "archive/decoded_stream.h"
#include "base/read_file.h"

struct archive;
struct archive_entry;

namespace jex {

// A libarchive reader whose bytes come from a ReadFile, starting at a given
// offset of it, which the reader sees as its own offset 0 (a member's
// header inside a larger archive). Counts the bytes it reads, for the
// decoding bound. It keeps its own position in the file, so that two
// readers may take turns over one file.
class LibarchiveSource {
 public:
  // |file| must outlive the source. Nothing is read yet. The streams of its
  // entries may decode |free_bytes| in all before the ratio bound applies
  // to their sum.
  LibarchiveSource(ReadFile* file, uint64_t start,
                   uint64_t free_bytes = kArchiveFreeBytes);
  ~LibarchiveSource();
  LibarchiveSource(const LibarchiveSource&) = delete;
  LibarchiveSource& operator=(const LibarchiveSource&) = delete;

  // The reader, for enabling its formats and filters before open(); null
  // when libarchive cannot be loaded or is short of memory (error_text()
  // says which).
  struct archive* get() const {
    return archive_;
  }

  // Opens the reader over the file. Returns false and fills |err| when
  // no enabled format or filter recognises the data.
  bool open(std::string* err);

  // Reads the next entry's header. Returns the libarchive status. Names are
  // read as UTF-8 whatever the process's locale, so that a name of any
  // script reaches archive_entry_pathname() (which this call has already
  // converted, as it has the hard link's name).
  int next_header(struct archive_entry** entry);

  // libarchive's message for the last failure, |fallback| when it has none.
  std::string error_text(const char* fallback) const;

  // The bytes read from the file so far.
  uint64_t bytes_read() const { return bytes_read_; }

  // The decoding work of all the entries read through this source, and
  // through the sources that share its budget.
  ArchiveBudget& budget() { return shared_ != nullptr ? *shared_ : budget_; }
  // Makes the entries read through this source spend |budget| (another
  // source's, which must outlive this one).
  void share_budget(ArchiveBudget* budget) { shared_ = budget; }

 private:
  static long read_callback(struct archive*, void* self, const void** data);
  static int64_t seek_callback(struct archive*, void* self, int64_t offset,
                               int whence);
  static int64_t skip_callback(struct archive*, void* self, int64_t request);

  std::string load_error_;  // why libarchive could not be loaded
  struct archive* archive_;
  ReadFile* file_;
  uint64_t start_;
  uint64_t bytes_read_ = 0;
  uint64_t position_ = 0;  // where the next read starts, from |start_|
  ArchiveBudget budget_;
  ArchiveBudget* shared_ = nullptr;
  std::unique_ptr<char[]> buffer_;
};

// The data of the entry whose header |source| read last, under the bounds
// of DecodedStream. |declared| is the entry's stated size (kUnknownSize
// when none). When |refusal| is not 0 (EACCES for an encrypted entry),
// the first read fails with it. The ratio bound is the source's, over all
// its entries (ArchiveBudget), against all the bytes read from the archive
// so far: a compressor reads ahead in blocks, so the bytes of a member may
// have been read before it begins.
// The data is taken block by block with the offset of each: a gap between
// blocks (a sparse file's hole) reads as zero bytes; the end of the data
// is where the reader says it is, or, for a reader that goes on handing
// out empty blocks, the declared size.
class LibarchiveEntryStream : public DecodedStream {
 public:
  LibarchiveEntryStream(LibarchiveSource* source, uint64_t declared,
                        int refusal);

 protected:
  int64_t decode(void* buffer, size_t n, int* err) override;
  uint64_t compressed_read() const override;
  bool within_ratio(uint64_t got, uint64_t handed) override;

 private:
  // Takes the next block of data; false with |*err| set on a failure.
  bool next_block(int* err);
  // Hands out zeros up to the block's offset, else the block's bytes.
  size_t hand_out(void* buffer, size_t n);

  LibarchiveSource* source_;
  uint64_t declared_;
  int refusal_;
  const char* block_ = nullptr;
  size_t block_left_ = 0;
  uint64_t block_offset_ = 0;  // where the rest of the block belongs
  uint64_t output_ = 0;        // bytes handed out so far
  bool ended_ = false;
};

// Owns the file, the source over it and the stream of one entry: the
// decoded content of a member opened on its own, or of a compressed file.
class OwningEntryStream : public LibarchiveEntryStream {
 public:
  OwningEntryStream(std::unique_ptr<ReadFile> file,
                    std::unique_ptr<LibarchiveSource> source, uint64_t declared,
                    int refusal);
  // Frees the reader before the file it reads.
  ~OwningEntryStream() override;

 private:
  std::unique_ptr<ReadFile> file_;
  std::unique_ptr<LibarchiveSource> source_;
};

// Enables on |a| the decompression filters that libarchive runs in its own
// process: gzip, bzip2, xz, lzma, lzip, zstd, lz4, compress (.Z) and the
// RPM wrapper; never one that would start an outside program. Returns the
// libarchive status.
int enable_filters(struct archive* a);

// Makes libarchive's LHA reader safe to start on several threads at once;
// LibarchiveSource::open calls it.
void prepare_lha_reader();

// Whether libarchive says the entry's data or metadata is encrypted.
bool entry_is_encrypted(struct archive_entry* entry);

}  // namespace jex

#endif  // JEX_ARCHIVE_LIBARCHIVE_SOURCE_H_
