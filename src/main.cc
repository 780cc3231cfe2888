#include "run/run_sequence.h"

int main(int argc, char** argv) { return jex::jex_main(argc, argv); }

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer: glibc's time zone set-up, which libarchive reaches
// from several threads through mktime, runs under glibc's own lock, which
// the sanitizer cannot see.
extern "C" const char* __tsan_default_suppressions() {
  return "race:tzset_internal\n";
}
#endif
