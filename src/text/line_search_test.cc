#include "text/line_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/out_stream.h"
#include "platform/read_file.h"
#include "platform/scoped_tmpdir_test_util.h"
#include "text/case_free_model_test_util.h"
#include "text/phrases.h"
#include "text/regex.h"

namespace jex {
namespace {

struct Hit {
  std::string line;
  int64_t number;
  int shown_from;
  bool operator==(const Hit&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Hit& h) {
  return os << "{" << h.line.size() << " bytes \"" << h.line.substr(0, 20)
            << "\", line " << h.number << ", from " << h.shown_from << "}";
}

class HitSink : public LineSink {
 public:
  bool wants_misses() const override { return false; }
  bool on_line(bool hit, char* line, int length, int64_t number,
               int shown_from) override {
    if (hit) hits.push_back({std::string(line, length), number, shown_from});
    return true;
  }
  std::vector<Hit> hits;
};

// The matcher's view of a line when case does not matter.
void to_upper(std::string* text) {
  for (char& c : *text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
}

SearchPlan phrase_plan(const std::string& text) {
  SearchPlan plan;
  split_phrases(text, &plan.phrase_1, &plan.phrase_2, &plan.and_mode,
                &plan.or_mode);
  return plan;
}

SearchPlan expression_plan(std::string text, bool case_sensitive) {
  SearchPlan plan;
  plan.regexp = 1;
  if (!case_sensitive) {
    to_upper(&text);
  }
  plan.phrase_1 = text;
  std::string echo;
  OutStream out(&echo);
  EXPECT_EQ(0, compile_pattern(text.c_str(), plan.pattern, out)) << text;
  plan.required = required_text(plan.pattern);
  return plan;
}

std::vector<Hit> search(const std::string& data, const SearchPlan& plan,
                        int case_sensitive, int line_numbers) {
  FileSearcher searcher;
  HitSink sink;
  auto file = memory_read_file(data.data(), data.size());
  searcher.search(file.get(), plan, case_sensitive, line_numbers, sink);
  return sink.hits;
}

// A piece of a line as the reader hands it out.
struct Piece {
  std::string text;
  int64_t number;
  bool goes_on;
};

std::vector<Piece> pieces_of(const std::string& data) {
  std::vector<Piece> pieces;
  LineReader reader;
  auto file = memory_read_file(data.data(), data.size());
  reader.attach(file.get());
  char buffer[kLineCapacity + 1];
  int64_t number = 0;
  for (int n;
       (n = reader.read_text_line(buffer, kLineCapacity, &number)) > 0;) {
    pieces.push_back({std::string(buffer, n), number, reader.line_goes_on()});
  }
  return pieces;
}

int find_model(const std::string& text, const std::string& phrase,
               int case_sensitive) {
  std::string line = text;  // NUL-terminated copy
  const int n = static_cast<int>(text.size());
  if (case_sensitive || phrase.empty()) {
    return case_sensitive ? find_phrase_exact(line.c_str(), n, phrase.c_str())
                          : find_phrase_nocase(line.c_str(), n, phrase.c_str());
  }
  return case_free_model_find(text, phrase);
}

// Where |phrase| starts in the piece |i|: within it, else across its end
// into the next piece.
int locate_model(const std::vector<Piece>& pieces, size_t i,
                 const std::string& phrase, int case_sensitive) {
  const std::string& text = pieces[i].text;
  const int found = find_model(text, phrase, case_sensitive);
  if (found >= 0 || phrase.empty() || !pieces[i].goes_on) return found;
  const std::string joined = text + pieces[i + 1].text;
  const int across = find_model(joined, phrase, case_sensitive);
  return across >= 0 && across < static_cast<int>(text.size()) ? across : -1;
}

// The plain line-by-line decision, written from the rules alone: each piece
// searched on its own, and across its end.
std::vector<Hit> model_search(const std::string& data, const SearchPlan& p,
                              int case_sensitive) {
  std::vector<Hit> hits;
  const std::vector<Piece> pieces = pieces_of(data);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::string& text = pieces[i].text;
    int shown = 0;
    bool hit;
    if (p.regexp) {
      std::string copy = text;
      if (!case_sensitive) {
        to_upper(&copy);
      }
      hit = match_line_backtracking(p.pattern, copy.c_str(), &shown) == 1;
      if (!hit && pieces[i].goes_on && copy.find('\0') == std::string::npos) {
        std::string next =
            pieces[i + 1].text.substr(0, pieces[i + 1].text.find('\0'));
        if (!case_sensitive) {
          to_upper(&next);
        }
        const std::string joined = copy + next;
        int start = -1;
        hit = match_line_backtracking(p.pattern, joined.c_str(), &start) == 1 &&
              start < static_cast<int>(text.size());
        if (hit) shown = start;
      }
    } else {
      const int h1 = locate_model(pieces, i, p.phrase_1, case_sensitive);
      const int h2 = p.phrase_2.empty()
                         ? -1
                         : locate_model(pieces, i, p.phrase_2, case_sensitive);
      hit = p.and_mode  ? h1 >= 0 && h2 >= 0
            : p.or_mode ? h1 >= 0 || h2 >= 0
                        : h1 >= 0;
      int from = -1;
      if (!p.phrase_1.empty() && h1 >= 0) from = h1;
      if (h2 >= 0 && (from < 0 || h2 < from)) from = h2;
      if (from > 0) shown = from;
    }
    if (hit) hits.push_back({text, pieces[i].number, shown});
  }
  return hits;
}

TEST(FileSearcherTest, PhraseAcrossTheEndOfAPieceIsFound) {
  // "needle" cut after its third byte by the end of the first piece, and
  // after its fifth by the end of the second piece.
  const std::string data = "x\n" + std::string(kLineCapacity - 3, 'a') +
                           "needle" + std::string(kLineCapacity - 8, 'b') +
                           "needle" + "cc\nend needle\n";
  for (const int numbers : {0, 1}) {
    for (const int case_sensitive : {0, 1}) {
      const std::vector<Hit> hits =
          search(data, phrase_plan(case_sensitive ? "needle" : "NEEDLE"),
                 case_sensitive, numbers);
      ASSERT_EQ(hits.size(), 3u);
      EXPECT_EQ(hits[0].line, data.substr(2, kLineCapacity));
      EXPECT_EQ(hits[0].shown_from, kLineCapacity - 3);
      EXPECT_EQ(hits[1].line, data.substr(2 + kLineCapacity, kLineCapacity));
      EXPECT_EQ(hits[1].shown_from, kLineCapacity - 5);
      EXPECT_EQ(hits[2].line, "end needle");
      if (numbers) {
        EXPECT_EQ(hits[0].number, 2);
        EXPECT_EQ(hits[1].number, 2);
        EXPECT_EQ(hits[2].number, 3);
      }
    }
  }
}

TEST(FileSearcherTest, ExpressionMatchAcrossTheEndOfAPieceIsFound) {
  const std::string line = std::string(kLineCapacity - 2, 'a') + "12345" +
                           std::string(100, 'b') + "\n";
  const std::string data = line + "end\n";
  const struct {
    const char* pattern;
    bool hit;
  } cases[] = {
      {":d:d:d:d:d", true},
      {"a1+2[0-9]*5b", true},
      {"A*12", true},   // wholly in the first piece
      {"^345", false},  // the second piece starts with 345, but the match
                        // would have to start in the first
      {"5b*$", true},
      {"x:d", false},
  };
  for (const auto& c : cases) {
    for (const int case_sensitive : {0, 1}) {
      const SearchPlan plan = expression_plan(c.pattern, case_sensitive);
      const std::vector<Hit> hits = search(data, plan, case_sensitive, 1);
      EXPECT_EQ(hits, model_search(data, plan, case_sensitive)) << c.pattern;
      const bool first_piece_hit =
          !hits.empty() && hits[0].line.size() == kLineCapacity;
      EXPECT_EQ(c.hit || std::string(c.pattern) == "^345", !hits.empty())
          << c.pattern;
      if (std::string(c.pattern) != "^345" &&
          std::string(c.pattern) != "5b*$") {
        EXPECT_EQ(c.hit, first_piece_hit) << c.pattern;
      }
    }
  }
}

// Without case a character of the text may take more bytes than the
// phrase's: a hit that starts in the last bytes of a piece is found and
// shown with that piece, whatever the fold and the mode.
TEST(FileSearcherTest, CaseFreeHitAcrossTheEndOfAPieceMayBeWiderThanThePhrase) {
  const struct {
    const char* phrase;
    const char* text;
  } cases[] = {
      {"\xC3\x9F", "\xE1\xBA\x9E"},                     // sharp s
      {"IIII", "\xC4\xB1\xC4\xB1\xC4\xB1\xC4\xB1"},     // dotless i
      {"kkk", "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA"},  // Kelvin sign
      {"s", "\xC5\xBF"},                                // long s
      {"\xCF\x89", "\xE2\x84\xA6"},                     // Ohm sign
      {"\xE1\xBA\x9E", "\xC3\x9F"},                     // narrower text
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    for (const std::string& typed :
         {std::string(c.phrase), "z&" + std::string(c.phrase),
          "q|" + std::string(c.phrase)}) {
      const SearchPlan plan = phrase_plan(typed);
      // The hit starts 1 to all of the text's bytes before the cut.
      for (size_t before = 1; before <= text.size(); ++before) {
        const std::string data =
            std::string(kLineCapacity - before, 'z') + text + "zz\nend\n";
        const std::vector<Hit> want = model_search(data, plan, 0);
        ASSERT_FALSE(want.empty()) << typed << " " << before;
        EXPECT_EQ(want[0].line.size(), size_t{kLineCapacity});
        for (const int numbers : {0, 1}) {
          std::vector<Hit> got = search(data, plan, 0, numbers);
          // The numbers are right only when they are shown.
          for (size_t i = 0; !numbers && i < got.size() && i < want.size(); ++i)
            got[i].number = want[i].number;
          EXPECT_EQ(got, want)
              << typed << " " << before << " numbers " << numbers;
        }
      }
    }
  }
}

// A stream that can be read only once, as a decoded one: it goes back to
// its start only before the first read.
class OnceReadFile : public ReadFile {
 public:
  explicit OnceReadFile(const std::string& data)
      : inner_(memory_read_file(data.data(), data.size())) {}
  int64_t read(void* buffer, size_t n) override {
    started_ = true;
    return inner_->read(buffer, n);
  }
  bool seek(int64_t offset, int whence) override {
    return !started_ && offset == 0 && whence == SEEK_SET;
  }
  int64_t tell() const override { return inner_->tell(); }

 private:
  std::unique_ptr<ReadFile> inner_;
  bool started_ = false;
};

// The pieces of a long line carry the number the line would have if it
// were short, however many of them are shown and however the line ends,
// also when the line is longer than the reader's largest block, in a file
// and in a stream that cannot be read twice.
TEST(FileSearcherTest, ShownPiecesOfALongLineCarryItsNumber) {
  const ScopedTmpdir tmp;
  const SearchPlan plan = phrase_plan("needle");
  std::string piece(kLineCapacity - 6, 'a');
  piece += "needle";
  for (const bool once : {false, true}) {
    for (const size_t pieces : {size_t{3}, size_t{50}, size_t{440}}) {
      for (const char* end : {"\n", "\r\n", "\r", ""}) {
        std::string data = "first\nsecond needle\n";
        for (size_t i = 0; i < pieces; ++i) data += piece;
        data += end;
        if (*end != '\0') data += "last needle\n";
        FileSearcher searcher;
        HitSink sink;
        OnceReadFile stream(data);
        auto file = memory_read_file(data.data(), data.size());
        searcher.search(once ? &stream : file.get(), plan, 1, 1, sink);
        const std::vector<Hit> want = model_search(data, plan, 1);
        ASSERT_EQ(sink.hits.size(), want.size()) << pieces;
        EXPECT_EQ(sink.hits, want)
            << pieces << " pieces, end " << strlen(end) << ", once " << once;
        // Only a line feed counts.
        EXPECT_EQ(strchr(end, '\n') ? 3 : 2, sink.hits[1].number);
      }
    }
  }
  EXPECT_EQ(0u, tmp.names());  // the pieces waited in a file without name
}

// Where no temporary file can be made, the pieces of such a line still all
// come out, in order, with the number of the line before.
TEST(FileSearcherTest, PiecesGoOnWhenNoneCanWait) {
  const ScopedTmpdir tmp;
  setenv("TMPDIR", (tmp.path() + "/missing").c_str(), 1);
  const SearchPlan plan = phrase_plan("needle");
  std::string data = "first\n";
  for (size_t i = 0; i < 440; ++i)
    data += std::string(kLineCapacity - 6, 'a') + "needle";
  data += "\nlast needle\n";
  FileSearcher searcher;
  HitSink sink;
  OnceReadFile stream(data);
  searcher.search(&stream, plan, 1, 1, sink);
  std::vector<Hit> want = model_search(data, plan, 1);
  ASSERT_EQ(sink.hits.size(), want.size());
  for (size_t i = 0; i + 2 < want.size(); ++i) {
    EXPECT_EQ(sink.hits[i].line, want[i].line) << i;
    EXPECT_GE(sink.hits[i].number, 1) << i;
  }
  EXPECT_EQ(sink.hits.back(), want.back());
}

// Random lines of |words| ending in every way: one in eight a long line
// of one to three pieces with words near the cuts, some with a zero byte.
template <typename Pick, size_t kWords>
std::string random_lines(Pick& pick, const char* const (&words)[kWords],
                         unsigned most_lines) {
  const char* const ends[] = {"\n", "\r\n", "\r", "\n\n"};
  std::string data;
  for (unsigned l = 1 + pick(most_lines); l > 0; --l) {
    if (pick(8) == 0) {  // a long line, a word near a piece boundary
      const size_t length = kLineCapacity * (1 + pick(3)) - 6 + pick(12);
      std::string line;
      while (line.size() < length) line += words[pick(kWords)];
      data += line;
    } else {
      for (unsigned w = pick(12); w > 0; --w) data += words[pick(kWords)];
      if (pick(15) == 0) data += std::string(1, '\0') + words[pick(kWords)];
    }
    data += ends[pick(std::size(ends))];
  }
  return data;
}

// Whether the search of |data| for |plan| gives |want|, with line numbers
// and without (then the numbers are right only when they are shown).
bool searches_as(const std::vector<Hit>& want, const std::string& data,
                 const SearchPlan& plan, int case_sensitive) {
  for (const int numbers : {0, 1}) {
    std::vector<Hit> got = search(data, plan, case_sensitive, numbers);
    if (!numbers && got.size() == want.size()) {
      for (size_t i = 0; i < got.size(); ++i) got[i].number = want[i].number;
    }
    EXPECT_EQ(got, want) << "numbers " << numbers;
    if (got != want) return false;
  }
  return true;
}

// Random files with short, wide and long lines, line ends of every kind and
// zero bytes, searched with the skips and the block scans, give the hits
// of the plain decision on every piece.
TEST(FileSearcherTest, FastPathsAgreeWithThePlainDecision) {
  std::mt19937 random(31337);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* const words[] = {"needle", "NeEdLe", "need", "le", "12", "345",
                               " ", "x", "ab", "user123", "1.2", "9.52", "7 ",
                               "0.3",
                               // Capital sharp s and the Kelvin sign: wider
                               // than the phrases they fold to.
                               "\xE1\xBA\x9E", "\xE2\x84\xAA"};
  const char* const phrases[] = {"needle", "NEEDLE",    "needle|345",
                                 "ab&12",  "le n",      "x",
                                 "user1",  "\xC3\x9F|k"};
  const char* const expressions[] = {
      ":d:d:d", "ne+dle", "^ab", "[0-9]+5$", "user:d:d:d", "x.*x", "[^ ]*LE",
      "2-3 ", "dle$", ":a:d", "NEED[a-z]E", "e:  *x-:d*$", "[0-9] :n-", "a-b-1",
      // Runs of classes, tails at the line end, and texts inside runs.
      ":d:d:d:d:d", "[0-9]+\\.[0-9]+2$", ":d\\.:d", "user:d+7 ", "a*:d2$"};
  for (int round = 0; round < 200; ++round) {
    const std::string data = random_lines(pick, words, 30);
    for (int k = 0; k < 4; ++k) {
      const int case_sensitive = static_cast<int>(pick(2));
      const bool regexp = pick(2) == 1;
      const SearchPlan plan =
          regexp ? expression_plan(expressions[pick(std::size(expressions))],
                                   case_sensitive)
                 : phrase_plan(phrases[pick(std::size(phrases))]);
      const std::vector<Hit> want = model_search(data, plan, case_sensitive);
      ASSERT_TRUE(searches_as(want, data, plan, case_sensitive))
          << plan.phrase_1 << " round " << round;
    }
  }
}

// Case-free phrases in Greek, Cyrillic and Latin text with the letters
// that fold across sizes, alone, with '&' and with '|', on lines that end
// in every way and on long lines whose pieces cut through the phrases:
// the block scans give the plain decision of each piece.
TEST(FileSearcherTest, CaseFreePhrasesOfEveryScriptAgreeWithThePlainDecision) {
  std::mt19937 random(2718);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* const words[] = {"\u03BB\u03B1",
                               "\u039B\u0391",
                               "\u03BB\u0391\u03C2",
                               "\u03C3",
                               "\u03A8",
                               "\u03C8\u03C8",
                               "\u0434\u043E",
                               "\u0414\u041E\u041C",
                               "\u0451\u0436",
                               "\u0448",
                               "stra\u00DF",
                               "STRA\u1E9E",
                               "\u017Fun",
                               "\u212A",
                               "\u0131I",
                               "\u2126",
                               "\u03C9",
                               " ",
                               "x",
                               "\xCE"};
  const char* const phrases[] = {"\u039B\u0391",
                                 "\u03C8\u03C8\u03C8",
                                 "\u0414\u041E",
                                 "\u03C3\u03BB",
                                 "\u0434\u043E|\u03BB\u03B1",
                                 "\u03A9&\u0448",
                                 "STRA\u00DF",
                                 "sun|\u03A8",
                                 "K\u03C9",
                                 "\u0131\u0131&\u0401"};
  size_t hits = 0;
  for (int round = 0; round < 120; ++round) {
    const std::string data = random_lines(pick, words, 20);
    const SearchPlan plan = phrase_plan(phrases[pick(std::size(phrases))]);
    const std::vector<Hit> want = model_search(data, plan, 0);
    hits += want.size();
    ASSERT_TRUE(searches_as(want, data, plan, 0))
        << plan.phrase_1 << "|" << plan.phrase_2 << " round " << round;
  }
  EXPECT_GT(hits, 300u);  // enough hits to check
}

// Counts the bytes read through it.
class CountingFile : public ForwardingReadFile {
 public:
  using ForwardingReadFile::ForwardingReadFile;
  int64_t read(void* buffer, size_t n) override {
    const int64_t got = ForwardingReadFile::read(buffer, n);
    if (got > 0) bytes += got;
    return got;
  }
  int64_t bytes = 0;
};

// A file of text and holes: each part is text, or a hole of that many zero
// bytes when the text is empty.
struct Part {
  std::string text;
  int64_t hole;
};

// Writes |parts| as a sparse file at |sparse_path| and without holes at
// |dense_path|; returns the bytes of both and the bytes of the holes.
std::string write_sparse_and_dense(const std::vector<Part>& parts,
                                   const std::string& sparse_path,
                                   const std::string& dense_path,
                                   int64_t* holes) {
  const int fd = open(sparse_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  std::string bytes;
  *holes = 0;
  for (const Part& part : parts) {
    if (part.text.empty()) {
      bytes.append(part.hole, '\0');
      *holes += part.hole;
    } else {
      EXPECT_EQ(static_cast<ssize_t>(part.text.size()),
                pwrite(fd, part.text.data(), part.text.size(),
                       static_cast<off_t>(bytes.size())));
      bytes += part.text;
    }
  }
  EXPECT_EQ(0, ftruncate(fd, static_cast<off_t>(bytes.size())));
  close(fd);
  FILE* dense = fopen(dense_path.c_str(), "wb");
  EXPECT_EQ(bytes.size(), fwrite(bytes.data(), 1, bytes.size(), dense));
  fclose(dense);
  return bytes;
}

// A sparse file holds the same lines as its copy without holes: every hit
// and line number is the same, wherever the pieces of the long lines of
// zeros fall, and the middle of the holes is not read when a piece of zeros
// can be no hit.
TEST(FileSearcherTest, ASparseFileIsSearchedAsItsCopyWithoutHoles) {
  char tmpl[] = "/tmp/jex_sparse_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(tmpl));
  const std::string dir = tmpl;
  constexpr int64_t kMiB = int64_t{1} << 20;
  const std::vector<std::vector<Part>> layouts = {
      // A line runs through the hole: text before it and after it.
      {{"one hello\nhello two", 0},
       {"", 3 * kMiB + 1234},
       {"hello three\nfour hello\n", 0}},
      // A carriage return before the hole; the file ends in a hole.
      {{"a hello\r", 0}, {"", 2 * kMiB + 77}, {"hello\nb", 0}, {"", kMiB}},
      // The file starts with a hole; two holes close together.
      {{"", 2 * kMiB},
       {"hello\n", 0},
       {"", 20000},
       {"x", 0},
       {"", 3 * kMiB - 5},
       {"\nhello end", 0}},
  };
  struct Plan {
    SearchPlan plan;
    int case_sensitive;
    bool skips;  // the middle of the holes is passed over
  };
  const std::vector<Plan> plans = {
      {phrase_plan("HELLO"), 0, true},
      {phrase_plan("hello"), 1, true},
      {expression_plan("hel+o", false), 0, true},
      {expression_plan("o$", true), 1, true},
      // An expression reads a piece of zeros as an empty line, where x*
      // finds nothing; an empty phrase is in every line, so its pieces of
      // zeros are hits and every one is read.
      {expression_plan("x*", true), 1, true},
      {phrase_plan(""), 0, false},
  };
  const std::string sparse_path = dir + "/sparse";
  const std::string dense_path = dir + "/dense";
  for (size_t l = 0; l < layouts.size(); ++l) {
    int64_t holes = 0;
    const int64_t size = static_cast<int64_t>(
        write_sparse_and_dense(layouts[l], sparse_path, dense_path, &holes)
            .size());
    int64_t start = 0, end = 0;
    const bool has_holes =
        open_read_file(sparse_path)->find_hole(0, &start, &end);
    for (const Plan& p : plans) {
      for (int line_numbers : {0, 1}) {
        std::vector<Hit> found[2];
        int64_t read[2];
        for (int sparse : {0, 1}) {
          auto file = open_read_file(sparse ? sparse_path : dense_path);
          ASSERT_NE(nullptr, file);
          CountingFile counting(file.get());
          FileSearcher searcher;
          HitSink sink;
          searcher.search(&counting, p.plan, p.case_sensitive, line_numbers,
                          sink);
          found[sparse] = sink.hits;
          read[sparse] = counting.bytes;
        }
        const std::string what = "layout " + std::to_string(l) + ", " +
                                 p.plan.phrase_1 + ", numbers " +
                                 std::to_string(line_numbers);
        EXPECT_EQ(found[0], found[1]) << what;
        EXPECT_FALSE(found[0].empty()) << what;
        EXPECT_EQ(size, read[0]) << what;
        if (!p.skips) {
          EXPECT_EQ(size, read[1]) << what;
        } else if (has_holes) {
          EXPECT_LT(read[1], size - holes / 2) << what;
        }
      }
    }
  }
  std::filesystem::remove_all(dir);
}

// The lines of |data| that are hits under |modes|.
std::vector<std::string> hit_lines(const std::string& data, SearchPlan plan,
                                   const LineModes& modes,
                                   int case_sensitive = 0) {
  plan.modes = modes;
  if (plan.regexp && modes.word && !plan.listed) {
    plan.steps.emplace_back();
    EXPECT_TRUE(decode_steps(plan.pattern, &plan.steps.back()));
  }
  std::vector<std::string> lines;
  for (const Hit& hit : search(data, plan, case_sensitive, 1)) {
    lines.push_back(hit.line);
  }
  return lines;
}

LineModes word_mode() {
  LineModes m;
  m.word = true;
  return m;
}

LineModes invert_mode() {
  LineModes m;
  m.invert = true;
  return m;
}

using Texts = std::vector<std::string>;

TEST(LineModes, InvertTurnsEachVerdict) {
  const std::string data = "a mine\nother\n\nMINE too\nmine&yours\nlast";
  EXPECT_EQ((Texts{"other", "last"}),
            hit_lines(data, phrase_plan("mine"), invert_mode()));
  // Two phrases: the verdict on the line is inverted.
  EXPECT_EQ((Texts{"a mine", "other", "MINE too", "last"}),
            hit_lines(data, phrase_plan("mine&yours"), invert_mode()));
  EXPECT_EQ((Texts{"other", "last"}),
            hit_lines(data, phrase_plan("mine|yours"), invert_mode()));
  EXPECT_EQ((Texts{"other", "last"}),
            hit_lines(data, expression_plan("m.ne", false), invert_mode()));
}

TEST(LineModes, WordsInPhrasesAndExpressions) {
  const std::string data =
      "foobar\nfoo_bar\nbar-foo\nFOO\nxfoo foo2\n"
      "caf\xc3\xa9 caf\n";
  EXPECT_EQ((Texts{"bar-foo", "FOO"}),
            hit_lines(data, phrase_plan("foo"), word_mode()));
  EXPECT_EQ((Texts{"bar-foo"}),
            hit_lines(data, phrase_plan("foo"), word_mode(), 1));
  EXPECT_EQ((Texts{"caf\xc3\xa9 caf"}),
            hit_lines(data, phrase_plan("caf"), word_mode()));
  EXPECT_EQ((Texts{"bar-foo", "FOO", "xfoo foo2"}),
            hit_lines(data, expression_plan("fo*[0-9]*", false), word_mode()));
  EXPECT_EQ((Texts{"foobar", "bar-foo", "FOO"}),
            hit_lines(data, phrase_plan("foo|foobar"), word_mode()));
}

// A word cut by the end of a piece is read with the bytes across the cut.
TEST(LineModes, WordsAcrossTheCutOfAPiece) {
  const std::string pad(kLineCapacity - 2, ' ');
  const struct {
    std::string data;
    size_t hits;
  } rows[] = {
      {pad + "foo bar\n", 1},                          // runs across the cut
      {pad + "foods\n", 0},                            // goes on after it
      {std::string(kLineCapacity, 'x') + "foo\n", 0},  // begins before it
      {std::string(kLineCapacity - 1, 'x') + " foo\n", 1},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.hits,
              hit_lines(row.data, phrase_plan("foo"), word_mode()).size())
        << row.data.substr(kLineCapacity - 4);
    EXPECT_EQ(
        row.hits,
        hit_lines(row.data, expression_plan("fo*", false), word_mode()).size())
        << row.data.substr(kLineCapacity - 4);
  }
}

TEST(LineModes, AnyPhraseOfAList) {
  SearchPlan plan;
  plan.listed = true;
  plan.list_phrases = {"gamma", "ALPHA"};
  const std::string data = "alpha\nbeta\ndelta gamma\nomega\n";
  EXPECT_EQ((Texts{"alpha", "delta gamma"}), hit_lines(data, plan, {}));
  EXPECT_EQ((Texts{"beta", "omega"}), hit_lines(data, plan, invert_mode()));
  plan.list_phrases.push_back("");  // an empty phrase is in every line
  EXPECT_EQ(4u, hit_lines(data, plan, {}).size());
  plan.list_phrases.clear();  // no phrase: no hit
  EXPECT_EQ(0u, hit_lines(data, plan, {}).size());
}

TEST(LineModes, AnyExpressionOfAList) {
  SearchPlan plan;
  plan.regexp = 1;
  plan.listed = true;
  std::string echo;
  OutStream out(&echo);
  for (const char* text : {"^B[A-Z]*", "G[A-Z]*$"}) {
    plan.list_phrases.push_back(text);
    plan.list_patterns.emplace_back();
    ASSERT_EQ(0, compile_pattern(text, plan.list_patterns.back(), out));
    plan.steps.emplace_back();
    decode_steps(plan.list_patterns.back(), &plan.steps.back());
  }
  const std::string data = "alpha\nbeta\ndelta gamma\nbig_x\ngamma_z\n";
  EXPECT_EQ((Texts{"beta", "delta gamma", "big_x"}), hit_lines(data, plan, {}));
  EXPECT_EQ((Texts{"beta", "delta gamma"}), hit_lines(data, plan, word_mode()));
}

TEST(LineModes, LayoutOfContextAndFullLines) {
  std::string line = "some context";
  std::string out;
  format_hit_line(line.data(), static_cast<int>(line.size()), 0, 1, 12, &out,
                  nullptr, LineLayout{false, true});
  EXPECT_EQ("000012- some context\n", out);
  std::string wide = std::string(100, 'a') + "hit" + std::string(100, 'b');
  out.clear();
  format_hit_line(wide.data(), static_cast<int>(wide.size()), 100, 1, 3, &out,
                  nullptr, LineLayout{true, false});
  EXPECT_EQ("000003: " + wide + "\n", out);
  out.clear();
  format_hit_line(wide.data(), static_cast<int>(wide.size()), 100, 0, 3, &out);
  EXPECT_EQ(std::string("hit") + std::string(75, 'b') + "\n", out);
}

}  // namespace
}  // namespace jex
