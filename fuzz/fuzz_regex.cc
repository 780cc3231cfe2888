// Fuzz target: the expression compiler and the matcher. The input holds a
// pattern, then the line it is matched against.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/out_stream.h"
#include "text/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The program cuts an expression to 125 characters; longer ones are
  // tried too, the compiler must refuse what does not fit its code.
  const std::string pattern = input.ConsumeRandomLengthString(300);
  const std::string line = input.ConsumeRemainingBytesAsString();

  std::string echo;
  jex::OutStream out(&echo);
  jex::CompiledPattern compiled;
  const int failed = jex::compile_pattern(pattern.c_str(), compiled, out);
  if (failed == 0 && !compiled.valid) __builtin_trap();
  if (compiled.length < 0 || compiled.length > jex::kCompiledPatternSize) {
    __builtin_trap();
  }

  int start = -1;
  const int matched = jex::match_line(compiled, line.c_str(), &start);
  if (matched != 0 && matched != 1) __builtin_trap();
  // A pattern that did not compile matches nothing.
  if (failed != 0 && matched != 0) __builtin_trap();
  if (matched == 1) {
    const int length = static_cast<int>(strlen(line.c_str()));
    if (start < 0 || start > length) __builtin_trap();
    // Every match holds the required text, so a search may skip lines
    // without it.
    const std::string required = jex::required_text(compiled);
    if (!required.empty() && strstr(line.c_str(), required.c_str()) == nullptr) {
      __builtin_trap();
    }
  }
  return 0;
}
