// Fuzz target: the expression compiler and the matcher. The input holds a
// pattern, then the line it is matched against.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/out_stream.h"
#include "platform/read_file.h"
#include "text/line_search.h"
#include "text/pattern_dfa.h"
#include "text/pattern_filter.h"
#include "text/regex.h"

namespace {

class CountingSink : public jex::LineSink {
 public:
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char*, int, int64_t, int shown_from) override {
    hits += hit;
    first_shown = hits == 1 ? shown_from : first_shown;
    return true;
  }
  int hits = 0;
  int first_shown = -1;
};

}  // namespace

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
  // The automaton gives backtracking's verdict and first start.
  int model_start = -1;
  const int model =
      jex::match_line_backtracking(compiled, line.c_str(), &model_start);
  if (matched != model || (matched == 1 && start != model_start)) {
    __builtin_trap();
  }
  if (failed == 0) {
    // Without case: the automaton reads a-z as A-Z, backtracking reads an
    // upper-cased copy; and the block scan stops in a matching line.
    std::string upper(line.c_str());
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    const int folded = jex::match_line_backtracking(compiled, upper.c_str());
    static jex::PatternDfa dfa;
    if (!dfa.reset(compiled, true)) __builtin_trap();
    const std::string visible(line.c_str());
    const int length = static_cast<int>(visible.size());
    if (dfa.matches(visible.data(), length) != (folded == 1)) __builtin_trap();
    if (length <= 5001 && visible.find_first_of("\r\n") == std::string::npos) {
      const std::string block = visible + "\n";
      const bool candidate =
          dfa.first_candidate(block.data(), block.size(), 5001) < block.size();
      if (candidate != (folded == 1)) __builtin_trap();
      // The runs and tails that pick the lines to match never pass over a
      // matching line, however common they are.
      std::vector<jex::PatternStep> steps;
      if (!jex::decode_steps(compiled, &steps)) __builtin_trap();
      for (const bool fold : {false, true}) {
        jex::PatternFilter filter;
        filter.reset(steps, fold, 2);
        if ((fold ? folded : model) != 1) continue;
        if (filter.has_run() &&
            filter.find_run(visible.data(), visible.size()) == visible.size())
          __builtin_trap();
        const auto* end =
            reinterpret_cast<const unsigned char*>(visible.data()) + length;
        if (filter.has_tail() && !filter.ends_with_tail(end, visible.size()))
          __builtin_trap();
      }
      // The whole line search, with its block scans, finds the line and
      // where its first match starts.
      jex::SearchPlan plan;
      plan.regexp = 1;
      plan.pattern = compiled;
      plan.required = jex::required_text(compiled);
      static jex::FileSearcher searcher;
      CountingSink sink;
      auto file = jex::memory_read_file(block.data(), block.size());
      searcher.search(file.get(), plan, 1, 0, sink);
      if (sink.hits != model) __builtin_trap();
      if (model == 1 && length >= 80 && sink.first_shown != model_start)
        __builtin_trap();
    }
  }
  if (matched != 0 && matched != 1) __builtin_trap();
  // A pattern that did not compile matches nothing.
  if (failed != 0 && matched != 0) __builtin_trap();
  if (matched == 1) {
    const int length = static_cast<int>(strlen(line.c_str()));
    if (start < 0 || start > length) __builtin_trap();
    // Every match holds the required text, so a search may skip lines
    // without it.
    const std::string required = jex::required_text(compiled);
    if (!required.empty() &&
        strstr(line.c_str(), required.c_str()) == nullptr) {
      __builtin_trap();
    }
  }
  return 0;
}
