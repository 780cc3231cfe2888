// Micro-benchmarks of the text search's inner loops, fine enough to show a
// change of a few percent: the block scan for a phrase against memmem, the
// case-free fold and the scan for a case-free Greek phrase, the
// expression matcher on the shapes that have no literal to skip by, the
// line search over them, the extended expressions' automaton step line by
// line, the scan for a few texts at once and for a list of phrases, and
// the line reader on long lines. Build with
// -DJEX_BENCH=ON; run build/jex_bench_text.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "platform/out_stream.h"
#include "platform/read_file.h"
#include "text/ere_automaton.h"
#include "text/ere_program.h"
#include "text/line_reader.h"
#include "text/line_search.h"
#include "text/literal_set_scan.h"
#include "text/pattern_dfa.h"
#include "text/phrase_list_filter.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {
namespace {

// Log lines like those of bench/make_shapes.py: no six digits in a row.
const std::string& log_text() {
  static const std::string text = [] {
    std::mt19937 random(7);
    auto r = [&random](unsigned n) {
      return static_cast<unsigned>(random() % n);
    };
    std::string out;
    char line[200];
    while (out.size() < (4u << 20)) {
      snprintf(line, sizeof line,
               "2026-12-%02u %02u:%02u:%02u.%03u INFO [worker-%u] user%04u GET "
               "/api/v1/items/%u?page=%u took %u ms from %u.%u.%u.%u\n",
               1 + r(28), r(24), r(60), r(60), r(1000), r(64), r(10000),
               r(10000), r(100), r(1000), 1 + r(254), r(256), r(256), r(256));
      out += line;
    }
    return out;
  }();
  return text;
}

// The lines of the log text, as the line search hands them on.
const std::vector<std::string>& log_lines() {
  static const std::vector<std::string> lines = [] {
    const std::string& text = log_text();
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size() && out.size() < 20000;) {
      const size_t end = text.find('\n', at);
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  }();
  return lines;
}

CompiledPattern compiled(const char* text) {
  std::string echo;
  OutStream out(&echo);
  CompiledPattern pattern;
  compile_pattern(text, pattern, out);
  return pattern;
}

void BM_BlockScan(benchmark::State& state) {
  const std::string& text = log_text();
  BlockProbe probe;
  prepare_block_probe("zqxjv", state.range(0) == 1, &probe);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        find_with_probe(text.data(), static_cast<int>(text.size()), probe));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_BlockScan)->Arg(0)->Arg(1)->ArgName("nocase");

void BM_Memmem(benchmark::State& state) {
  const std::string& text = log_text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(memmem(text.data(), text.size(), "zqxjv", 5));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Memmem);

// The fold of every character of one and two bytes: through the table
// (0) or by the search of the whole fold list (1).
void BM_FoldCase(benchmark::State& state) {
  const bool search = state.range(0) == 1;
  for (auto _ : state) {
    char32_t sum = 0;
    for (char32_t c = 0; c < 0x800; ++c) {
      sum += search ? fold_case_high(c) : fold_case(c);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 0x800);
}
BENCHMARK(BM_FoldCase)->Arg(0)->Arg(1)->ArgName("search");

// Greek words in sentences, 4 MB, as bench/make_shapes.py writes them.
const std::string& greek_text() {
  static const std::string text = [] {
    const char* const words[] = {
        "και",  "το",   "της",    "η",        "να",      "από",   "για",
        "με",   "που",  "είναι",  "όλα",      "γάλα",    "λαός",  "θάλασσα",
        "ψωμί", "πόλη", "δρόμος", "Άνθρωπος", "Σχολείο", "ήλιος", "ψυχή"};
    std::mt19937 random(9);
    std::string out;
    while (out.size() < (4u << 20)) {
      for (unsigned w = 4 + random() % 10; w > 0; --w) {
        out += words[random() % std::size(words)];
        out += ' ';
      }
      out += ".\n";
    }
    return out;
  }();
  return text;
}

// Every case-free occurrence of an absent (0: ΨΨΨ) or a common (1: ΛΑ)
// Greek phrase, each scan going on past the last one found.
void BM_CaseFreeGreek(benchmark::State& state) {
  const std::string& text = greek_text();
  BlockProbe probe;
  prepare_block_probe(state.range(0) == 0 ? "ΨΨΨ" : "ΛΑ", true, &probe);
  for (auto _ : state) {
    int found = 0;
    for (size_t at = 0; at < text.size();) {
      const int hit = find_with_probe(
          text.data() + at, static_cast<int>(text.size() - at), probe);
      if (hit < 0) break;
      ++found;
      at += static_cast<size_t>(hit) + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CaseFreeGreek)->Arg(0)->Arg(1)->ArgName("common");

const char* const kShapes[] = {":d:d:d:d:d:d",
                               "[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+1$",
                               "user[0-9][0-9][0-9]7 "};

// The automaton over whole blocks, as a skip uses it: up to the first line
// that may match, and on from there.
template <typename Automaton>
void scan_blocks(benchmark::State& state, Automaton& automaton) {
  const std::string& text = log_text();
  for (auto _ : state) {
    size_t at = 0, found = 0;
    while (at < text.size()) {
      at += automaton.first_candidate(text.data() + at, text.size() - at, 5001);
      const void* end = memchr(text.data() + at, '\n', text.size() - at);
      if (end == nullptr) break;
      at = static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 1;
      ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_DfaBlock(benchmark::State& state) {
  PatternDfa dfa;
  dfa.reset(compiled(kShapes[state.range(0)]), false);
  scan_blocks(state, dfa);
}
BENCHMARK(BM_DfaBlock)->DenseRange(0, 2);

// The whole line search over the text, as a file's search runs it: the
// runs, tails and required texts pick the lines the automaton matches.
void BM_SearchLines(benchmark::State& state) {
  class Count : public LineSink {
   public:
    bool wants_misses() const override { return false; }
    bool on_line(bool hit, char*, int, int64_t, int) override {
      hits += hit;
      return true;
    }
    int64_t hits = 0;
  };
  const std::string& text = log_text();
  SearchPlan plan;
  plan.regexp = 1;
  plan.pattern = compiled(kShapes[state.range(0)]);
  plan.required = required_text(plan.pattern);
  FileSearcher searcher;
  for (auto _ : state) {
    Count sink;
    auto file = memory_read_file(text.data(), text.size());
    searcher.search(file.get(), plan, 1, 0, sink);
    benchmark::DoNotOptimize(sink.hits);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_SearchLines)->DenseRange(0, 2);

// Line by line: the automaton against backtracking on the same lines.
template <bool kBacktracking>
void BM_MatchLines(benchmark::State& state) {
  const std::vector<std::string>& lines = log_lines();
  const CompiledPattern pattern = compiled(kShapes[state.range(0)]);
  PatternDfa dfa;
  dfa.reset(pattern, false);
  size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size();
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& l : lines) {
      hits += kBacktracking ? match_line_backtracking(pattern, l.c_str())
                            : dfa.matches(l.data(), static_cast<int>(l.size()));
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MatchLines<false>)->DenseRange(0, 2);
BENCHMARK(BM_MatchLines<true>)->DenseRange(0, 2);

// The extended expressions' automaton, one step a byte, line by line: the
// verdict, and the leftmost start of the lines it holds.
const char* const kEreShapes[] = {"[a-z]+ [0-9]{3,} ms", "k[aeiou]r[aeiou]t",
                                  "[0-9]+$", "(GET|PUT) /api/v[12]"};

void BM_EreLines(benchmark::State& state) {
  std::shared_ptr<const EreProgram> program;
  std::string err;
  if (!compile_ere(kEreShapes[state.range(0)], state.range(1) != 0, &program,
                   &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  EreMatcher matcher;
  matcher.reset(program);
  size_t bytes = 0;
  for (const std::string& l : log_lines()) bytes += l.size();
  for (auto _ : state) {
    int hits = 0;
    for (const std::string& l : log_lines()) {
      const int n = static_cast<int>(l.size());
      if (matcher.matches(l.data(), n)) {
        hits += 1 + matcher.leftmost_start(l.data(), n);
      }
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_EreLines)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"shape", "nocase"});

// A few texts at once over the whole text: every occurrence in turn.
void BM_LiteralSetScan(benchmark::State& state) {
  const std::vector<std::vector<std::string>> sets = {
      {"ERROR", "WARN"},
      {"PUT", "DELETE", "PATCH", "HEAD"},
      {"took 99", "page=77", "user0000", "worker-63", "items/9999", "10.0"}};
  LiteralSetScan scan;
  scan.reset(sets[static_cast<size_t>(state.range(0))], state.range(1) != 0);
  const std::string& text = log_text();
  for (auto _ : state) {
    size_t found = 0;
    for (size_t at = 0; at < text.size(); ++found) {
      at += scan.find(text.data() + at, text.size() - at) + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LiteralSetScan)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"set", "nocase"});

// A list of many phrases: the block scan of their automaton, up to each
// line that may hold one.
void BM_PhraseListBlock(benchmark::State& state) {
  std::mt19937 random(3);
  std::vector<std::string> phrases;
  for (int i = 0; i < state.range(0); ++i) {
    std::string word;
    for (int n = 5 + static_cast<int>(random() % 5); n > 0; --n) {
      word.push_back(static_cast<char>('a' + random() % 26));
    }
    phrases.push_back(word);
  }
  bool exact = false;
  EreMatcher matcher;
  matcher.reset(phrase_list_filter(phrases, true, &exact));
  scan_blocks(state, matcher);
}
BENCHMARK(BM_PhraseListBlock)->Arg(10)->Arg(100)->Arg(1000)->ArgName("phrases");

// Lines of 1 MB, with the look-ahead for their numbers and without.
void BM_LineReaderLongLines(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += std::string(1 << 20, 'q') + "\n";
  std::vector<char> buffer(kLineCapacity + 1);
  LineReader reader;
  reader.set_look_ahead(state.range(0) == 1);
  for (auto _ : state) {
    auto file = memory_read_file(text.data(), text.size());
    reader.attach(file.get());
    int64_t number = 0;
    while (reader.read_text_line(buffer.data(), kLineCapacity, &number) > 0) {
    }
    reader.read_text_line(buffer.data(), 0, &number);
    benchmark::DoNotOptimize(number);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LineReaderLongLines)->Arg(0)->Arg(1)->ArgName("look_ahead");

}  // namespace
}  // namespace jex

BENCHMARK_MAIN();
