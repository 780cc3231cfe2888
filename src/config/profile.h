#ifndef JEX_CONFIG_PROFILE_H_
#define JEX_CONFIG_PROFILE_H_

#include <string>

namespace jex {

// Profile files: sections of "key=value" lines. Every call opens the file
// named by the native path |file_name|, works through it from the top and
// closes it; nothing is cached. Names compare without regard to ASCII case.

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
