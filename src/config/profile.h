#ifndef JEX_CONFIG_PROFILE_H_
#define JEX_CONFIG_PROFILE_H_

#include <string>

namespace jex {

// Profile files: sections of "key=value" lines. Every call names the file
// by its native path |file_name|; names compare without regard to ASCII
// case. The run's own profile is read once (profile_load); any other file
// is read for each call. A file that is not a regular file, cannot be read
// whole or holds a line longer than kLongestProfileLine holds no key.

// Reads the profile |file_name| once and keeps what it holds: the reads
// that name the same file consult that copy from then on, until the next
// profile_load; a profile_write_string to it reads it again. A FIFO or a
// device is never opened. Returns true when the file was read. Else fills
// |reason| ("Is a directory", "not a regular file", "line 7 is longer than
// 1 MiB", "Permission denied", ...) and sets |*missing| when there is no
// such file; its reads then give the defaults. Not for use from more than
// one thread at a time: the run reads its profile before any thread
// starts.
bool profile_load(const char* file_name, std::string* reason, bool* missing);

// Reads a key's value (quotes removed) into |buffer|, at most
// |buffer_size| - 1 characters; the default when the file, section or key
// is missing. Returns the length of the text placed in |buffer|.
int profile_read_string(const char* section, const char* key,
                        const char* default_value, char* buffer,
                        int buffer_size, const char* file_name);

// Reads a key's whole value (quotes removed), however long its line; the
// default when the file, section or key is missing.
std::string profile_read_text(const char* section, const char* key,
                              const char* default_value, const char* file_name);

// Reads a key as a decimal number; |default_value| when missing.
int profile_read_int(const char* section, const char* key, int default_value,
                     const char* file_name);

// Writes "key=value" into |section|, rewriting the file through a temporary
// copy beside it. Returns the length of |value|, or 0 when nothing was done
// (no key, or the temporary file could not be created).
int profile_write_string(const char* section, const char* key,
                         const char* value, const char* file_name);

}  // namespace jex

#endif  // JEX_CONFIG_PROFILE_H_
