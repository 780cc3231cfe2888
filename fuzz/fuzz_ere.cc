// Fuzz target: the extended expression parser and automaton. The input
// holds a pattern, a flag byte, then the line; whatever the parser takes,
// the automaton must give the model's verdict, leftmost start and longest
// end, with room for many states and for few. The flags ask for case-free
// matching, for whole words, and for the pattern's lines to be a list.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/ere_automaton.h"
#include "text/ere_model_test_util.h"
#include "text/ere_parse.h"
#include "text/ere_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string pattern = input.ConsumeRandomLengthString(40);
  const uint8_t flags = input.ConsumeIntegral<uint8_t>();
  const bool fold = flags & 1;
  const bool words = flags & 2;
  std::vector<std::string> list;
  if (flags & 4) {
    for (size_t from = 0;;) {
      const size_t end = pattern.find('\n', from);
      list.push_back(pattern.substr(from, end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
  } else {
    list.push_back(pattern);
  }
  // The model takes time in the line's length times the pattern's.
  const std::string line = input.ConsumeRandomLengthString(64);

  std::string err;
  std::shared_ptr<const jex::EreProgram> program;
  jex::EreTree tree, bare;
  std::string parse_err;
  size_t failed = 0;
  bool compiled, parsed;
  if (list.size() == 1 && !words) {
    compiled = jex::compile_ere(pattern, fold, &program, &err);
    parsed = jex::parse_ere(pattern, fold, &tree, &parse_err);
  } else {
    compiled =
        jex::compile_ere_list(list, fold, words, &program, &err, &failed);
    parsed = jex::parse_ere_list(list, fold, words, &tree, &parse_err, &failed);
    jex::parse_ere_list(list, fold, false, &bare, &parse_err, &failed);
  }
  if (parsed != compiled) {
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
  const int start =
      words ? jex::grep_word_start(tree, bare, line) : model.leftmost_start();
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
