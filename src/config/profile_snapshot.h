#ifndef JEX_CONFIG_PROFILE_SNAPSHOT_H_
#define JEX_CONFIG_PROFILE_SNAPSHOT_H_

#include <string>
#include <unordered_map>

namespace jex {

// What a profile file held when it was read: for the first section of each
// name, the value of the first line of each key. Reading it once makes any
// number of keys cost one pass over the file.
class ProfileSnapshot {
 public:
  // Reads the profile at the native path |file_name|. Only a regular file
  // is read, and it is never opened when it is not one (a FIFO would make
  // the open wait, a device could read without end). Returns true when the
  // whole text was read. Else fills |reason| (the system's reason, "not a
  // regular file", or the number of a line longer than the longest a
  // profile may hold) and sets |*missing| when there is no such file; the
  // snapshot is then empty.
  bool load(const std::string& file_name, std::string* reason, bool* missing);

  // The value (quotes dropped) of |key| in |section|, names compared
  // without regard to ASCII case; null when either is missing.
  const std::string* find(const char* section, const char* key) const;

 private:
  using Keys = std::unordered_map<std::string, std::string>;
  // By upper-cased section name, then by upper-cased key.
  std::unordered_map<std::string, Keys> sections_;
};

}  // namespace jex

#endif  // JEX_CONFIG_PROFILE_SNAPSHOT_H_
