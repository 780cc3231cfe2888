#ifndef JEX_PLATFORM_SPARSE_READ_FILE_H_
#define JEX_PLATFORM_SPARSE_READ_FILE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/read_file.h"

namespace jex {

// Reads a file (not owned) from where it stands with the middle of each
// long hole left out: of a hole of at least three periods, one period of
// zeros stays at each end, with the rest of its length modulo the period,
// and a multiple of the period is passed over with one seek. A reader
// that cuts lines into pieces of the period, and finds nothing in a piece
// of zeros between pieces of zeros, sees the same pieces but for those
// pieces of zeros; a sparse file of any size is read in the time its data
// takes.
//
// Positions (tell, seek) count the bytes this file gives; file_offset
// turns one into an offset of the file beneath. Holes are asked of the file
// beneath (ReadFile::find_hole) as reading comes to them.
class SparseReadFile : public ReadFile {
 public:
  SparseReadFile(ReadFile* file, int64_t period);

  int64_t read(void* buffer, size_t n) override;
  int error() const override { return file_->error(); }
  // SEEK_SET and SEEK_CUR, to a position read before (or the current one).
  bool seek(int64_t offset, int whence) override;
  int64_t tell() const override { return position_; }
  bool identity(uint64_t* device, uint64_t* inode) const override {
    return file_->identity(device, inode);
  }

  // The offset in the file beneath of |position|, a position read before.
  int64_t file_offset(int64_t position) const;

 private:
  // The zeros left out from |from| to |to| of the file beneath, which this
  // file gives as position |at|.
  struct Cut {
    int64_t at;
    int64_t from;
    int64_t to;
  };
  // Asks for the next hole after probed_to_; adds its cut when it is long
  // enough.
  void probe();
  // Before reading at offset_: passes over a cut that starts there, and
  // returns how much may be read before the next one (or the next probe).
  int64_t room();

  ReadFile* file_;
  int64_t period_;
  int64_t position_;   // of this file
  int64_t offset_;     // of the file beneath
  int64_t probed_to_;  // holes before this offset are known
  bool skipping_ = true;
  std::vector<Cut> cuts_;  // in the order of the file
  size_t next_ = 0;        // the first cut at or after offset_
  int64_t left_out_ = 0;   // by all the cuts
};

}  // namespace jex

#endif  // JEX_PLATFORM_SPARSE_READ_FILE_H_
