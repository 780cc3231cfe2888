// Fuzz target: the profile reader. The input holds a section name, a key
// and a buffer size, then the text of the profile file, which is written to
// a scratch file and read back.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/profile.h"

namespace {

// One scratch file per process, removed at exit.
std::string g_scratch;

void remove_scratch() { unlink(g_scratch.c_str()); }

const char* scratch_path() {
  if (g_scratch.empty()) {
    // In memory where the system has such a directory: every input is
    // written once and read four times.
    const bool shm = access("/dev/shm", W_OK) == 0;
    char name[] = "/dev/shm/jex-fuzz-profile-XXXXXX";
    char tmp_name[] = "/tmp/jex-fuzz-profile-XXXXXX";
    char* chosen = shm ? name : tmp_name;
    const int fd = mkstemp(chosen);
    if (fd < 0) abort();
    close(fd);
    g_scratch = chosen;
    atexit(remove_scratch);
  }
  return g_scratch.c_str();
}

// Reads |key| of |section| into a buffer of exactly |size| bytes, so that
// a write past it is caught.
void read(const char* section, const char* key, int size) {
  std::vector<char> buffer(static_cast<size_t>(size));
  const int n = jex::profile_read_string(section, key, "default", buffer.data(),
                                         size, scratch_path());
  if (n < 0 || n >= size || strlen(buffer.data()) != static_cast<size_t>(n)) {
    __builtin_trap();
  }
  jex::profile_read_int(section, key, -7, scratch_path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string section = input.ConsumeRandomLengthString(64);
  const std::string key = input.ConsumeRandomLengthString(64);
  const int buffer_size = input.ConsumeIntegralInRange<int>(1, 300);
  const std::string text = input.ConsumeRemainingBytesAsString();

  FILE* file = fopen(scratch_path(), "wb");
  if (file == nullptr) abort();
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);

  read(section.c_str(), key.c_str(), buffer_size);
  // The keys the program itself reads.
  read("display-format", "output-line", 1000);
  read("defaults", "default-drives", 100);
  read("drives", "C", 4096);
  return 0;
}
