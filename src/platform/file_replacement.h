#ifndef JEX_PLATFORM_FILE_REPLACEMENT_H_
#define JEX_PLATFORM_FILE_REPLACEMENT_H_

#include <cstdio>
#include <string>

namespace jex {

// A new copy of a file, written beside it and put in its place in one step,
// so that the file is never missing nor half written. The copy is a fresh
// file "TMP<n>.$$$" in the same directory (<n> runs on from 1 for the whole
// run), created so that an existing file or a link planted there is never
// opened. Whatever is not committed is removed.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Opens |file_name| for reading (in() stays null when it does not exist)
  // and creates the copy (out()). False when the file exists but cannot be
  // read, or the copy cannot be made.
  bool begin(const char* file_name);
  FILE* in() const { return in_; }
  FILE* out() const { return out_; }
  // Writes the copy out to the disk and puts it in place of the file; a
  // read-only file (no owner write permission) is left as it is, as a
  // system that cannot delete it would. The copy keeps the file's mode.
  // False when the copy could not be written completely: the file is
  // then left as it was.
  bool commit();

 private:
  void discard();

  std::string file_name_;
  std::string temp_name_;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  bool read_only_ = false;
};

}  // namespace jex

#endif  // JEX_PLATFORM_FILE_REPLACEMENT_H_
