#ifndef JEX_ARCHIVE_LIBARCHIVE_LOADER_H_
#define JEX_ARCHIVE_LIBARCHIVE_LOADER_H_

#include <string>

namespace jex {

// libarchive is loaded on first use, not when the program starts: a run
// that opens no archive (most runs) never pays for the library and the
// dozen libraries it pulls in (XML, ICU, the codecs). The program calls
// libarchive's functions by their own names; the archive layer defines
// them, and each goes on to the library's function of that name.
//
// Loads the library once per process. Returns true when it is loaded, else
// false with the reason in |err| and errno set: a failure for want of
// descriptors or memory (EMFILE, ENFILE, ENOMEM) is tried again by the next
// call, any other holds for the process. Thread-safe. Every use of
// libarchive must come after a true answer.
bool load_libarchive(std::string* err);

}  // namespace jex

#endif  // JEX_ARCHIVE_LIBARCHIVE_LOADER_H_
