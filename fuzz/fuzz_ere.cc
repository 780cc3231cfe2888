// Fuzz target: the extended expression parser and automaton. The input
// holds a pattern, a flag byte, then the line; whatever the parser takes,
// the automaton must give the model's verdict, leftmost start and longest
// end, with room for many states and for few.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "text/ere_automaton.h"
#include "text/ere_model_test_util.h"
#include "text/ere_parse.h"
#include "text/ere_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string pattern = input.ConsumeRandomLengthString(40);
  const bool fold = input.ConsumeBool();
  // The model takes time in the line's length times the pattern's.
  const std::string line = input.ConsumeRandomLengthString(64);

  std::string err;
  std::shared_ptr<const jex::EreProgram> program;
  const bool compiled = jex::compile_ere(pattern, fold, &program, &err);
  jex::EreTree tree;
  std::string parse_err;
  if (jex::parse_ere(pattern, fold, &tree, &parse_err) != compiled) {
    // Only a pattern too big for its automaton parses and fails.
    if (!(err == "Regular expression too big")) __builtin_trap();
  }
  if (!compiled) {
    if (err.empty()) __builtin_trap();
    return 0;
  }
  // Huge bounds make the model slow: they are the automaton's to take.
  if (program->forward.insts.size() > 2000) return 0;

  jex::EreModel model(tree, line);
  const int start = model.leftmost_start();
  const int length = static_cast<int>(line.size());
  static jex::EreMatcher roomy;
  static jex::EreMatcher cramped(64);
  for (jex::EreMatcher* matcher : {&roomy, &cramped}) {
    matcher->reset(program);
    if (matcher->matches(line.data(), length) != (start >= 0)) {
      __builtin_trap();
    }
    if (matcher->leftmost_start(line.data(), length) != start) {
      __builtin_trap();
    }
    if (start >= 0 && matcher->longest_end(line.data(), length, start) !=
                          model.longest_end(start)) {
      __builtin_trap();
    }
  }
  return 0;
}
