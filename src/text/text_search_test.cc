#include "text/text_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/descriptor_budget.h"
#include "platform/faulty_dir_calls.h"
#include "platform/out_stream.h"
#include "platform/thread_refusal_test_util.h"

namespace jex {
namespace {

struct Options {
  int page_length = 1000;
  int hits_only = 1;
  int line_numbers = 0;
  int case_sensitive = 0;
  int pause = 0;
  int regexp = 0;
};

// A run of the text search over files held in memory.
class TextSearchTest : public ::testing::Test {
 protected:
  TextSearchTest() {
    state_.std_out = &echo_stream_;
    state_.open_file = [this](const char* path) -> std::unique_ptr<ReadFile> {
      auto it = files_.find(path);
      if (it == files_.end()) return nullptr;
      return memory_read_file(it->second.data(), it->second.size());
    };
  }

  int search(const char* path, const char* text, const Options& o = {}) {
    return search_file_text(state_, o.page_length, o.hits_only, o.line_numbers,
                            o.case_sensitive, o.pause, o.regexp, out_, text,
                            path);
  }
  // The summary call, as the run makes it.
  int summary() {
    return search_file_text(state_, 1000, 1, 0, 0, 0, 0, out_, "", nullptr);
  }
  std::string output() {
    out_.flush();
    return output_;
  }
  std::string echo() {
    echo_stream_.flush();
    return echo_;
  }

  std::map<std::string, std::string> files_;
  std::string output_;
  std::string echo_;
  OutStream out_{&output_};
  OutStream echo_stream_{&echo_};
  TextSearchState state_;
};

TEST_F(TextSearchTest, AnnouncesTheSearchOnce) {
  struct Case {
    const char* text;
    int regexp;
    int case_sensitive;
    const char* announcement;
    const char* echo;
  } cases[] = {
      {"mine", 0, 0, "Searching for [mine] \n", ""},
      {"mine&yours", 0, 0, "Searching for [mine] AND [yours]\n", ""},
      {"mine|yours", 0, 0, "Searching for [mine] OR [yours]\n", ""},
      {"a$26b|c", 0, 0, "Searching for [a&b] OR [c]\n", ""},
      {"&mine", 0, 0, "Searching for [] AND [mine]\n", ""},
      {"a|", 0, 0, "Searching for [a|] \n", ""},
      {"mi$e|x", 1, 0,
       "Searching for [MI$E|X] \nRegular Expresion search active.\n",
       "pattern:MI$E|X\n"},
      {"mi&e", 1, 1,
       "Searching for [mi&e] \nRegular Expresion search active.\n",
       "pattern:mi&e\n"},
  };
  for (const Case& c : cases) {
    TextSearchState state;
    state.std_out = &echo_stream_;
    state.open_file = state_.open_file;
    output_.clear();
    echo_.clear();
    files_["A.TXT"] = "nothing here\n";
    for (int call = 0; call < 2; ++call) {
      EXPECT_EQ(search_file_text(state, 1000, 1, 0, c.case_sensitive, 0,
                                 c.regexp, out_, c.text, "A.TXT"),
                0)
          << c.text;
    }
    EXPECT_EQ(output(), c.announcement) << c.text;
    EXPECT_EQ(echo(), c.echo) << c.text;
  }
}

TEST_F(TextSearchTest, WritesHitsUnderTheFileName) {
  files_["c:\\docs\\Notes.txt"] =
      "first line\nMine is here\r\n\r\nnot this\nthe end: mine";
  Options o;
  o.line_numbers = 1;
  EXPECT_EQ(search("c:\\docs\\Notes.txt", "mine", o), 0);
  EXPECT_EQ(summary(), 0);
  EXPECT_EQ(output(),
            "Searching for [mine] \n"
            "***FILE-NAME: C:\\DOCS\\NOTES.TXT\n"
            "000002: Mine is here\n"
            "000004: the end: mine\n"
            "2 hits found in 1 files.\n");
}

TEST_F(TextSearchTest, CaseAndPhraseModes) {
  files_["F"] = "mine only\nYOURS only\nyours and mine\nneither\n";
  struct Case {
    const char* text;
    int case_sensitive;
    const char* hits;  // the hit lines, in order
  } cases[] = {
      {"mine", 0, "mine only\nyours and mine\n"},
      {"MINE", 1, ""},
      {"yours", 1, "yours and mine\n"},
      {"mine&yours", 0, "yours and mine\n"},
      {"mine|yours", 0, "mine only\nYOURS only\nyours and mine\n"},
      {"mine|yours", 1, "mine only\nyours and mine\n"},
      {"&mine", 0, "mine only\nyours and mine\n"},  // empty phrase: every line
      {"", 0, "mine only\nYOURS only\nyours and mine\nneither\n"},
  };
  for (const Case& c : cases) {
    TextSearchState state;
    state.open_file = state_.open_file;
    std::string got;
    OutStream out(&got);
    search_file_text(state, 1000, 1, 0, c.case_sensitive, 0, 0, out, c.text,
                     "F");
    out.flush();
    size_t name = got.find("***FILE-NAME: F\n");
    std::string hits = name == std::string::npos ? "" : got.substr(name + 16);
    EXPECT_EQ(hits, c.hits) << c.text << " case " << c.case_sensitive;
  }
}

TEST_F(TextSearchTest, LineNumbersCountLineFeedsOnly) {
  files_["LF"] = "x1\n\nx3\nx4";
  files_["CR"] = "x1\rx2\r";
  Options o;
  o.line_numbers = 1;
  search("LF", "x", o);
  search("CR", "x", o);
  EXPECT_EQ(output(),
            "Searching for [x] \n"
            "***FILE-NAME: LF\n000001: x1\n000003: x3\n000003: x4\n"
            "***FILE-NAME: CR\n000000: x1\n000000: x2\n");
}

TEST_F(TextSearchTest, HitsOnlyDecidesTheFileNameOfFilesWithoutHits) {
  files_["NOHIT"] = "nothing\n";
  files_["EMPTY"] = "\r\n\n";
  Options all;
  all.hits_only = 0;
  search("NOHIT", "zz");
  search("EMPTY", "zz", all);  // yields no line: no file name either
  search("NOHIT", "zz", all);
  EXPECT_EQ(output(), "Searching for [zz] \n***FILE-NAME: NOHIT\n");
}

TEST_F(TextSearchTest, WideLinesShowSeventyEightCharactersFromTheHit) {
  const std::string pad(70, '-');
  files_["F"] = "a" + std::string(73, '.') + " mine\n" +  // 79: whole
                "b" + std::string(74, '.') + " mine\n" +  // 80: from the hit
                pad + "yours and mine" + pad + "\n" +     // the earlier hit
                pad + "mine and yours" + pad + "\n";
  search("F", "mine|yours");
  EXPECT_EQ(output(), std::string("Searching for [mine] OR [yours]\n") +
                          "***FILE-NAME: F\n" + "a" + std::string(73, '.') +
                          " mine\n" + "mine" + std::string(74, ' ') + "\n" +
                          "yours and mine" + pad.substr(0, 64) + "\n" +
                          "mine and yours" + pad.substr(0, 64) + "\n");
}

TEST_F(TextSearchTest, ControlBytesBecomeDotsButTheLastStays) {
  files_["F"] = std::string("a\tmine\x01z\x02\nmi\0ne\x1b\n", 16);
  search("F", "mine");
  EXPECT_EQ(output(), "Searching for [mine] \n***FILE-NAME: F\na.mine.z\x02\n");

  // A zero byte as the last byte ends the written text as "%s" would.
  output_.clear();
  files_["G"] = std::string("zero at end mine\0\n", 18);
  search("G", "mine");
  EXPECT_EQ(output(), "***FILE-NAME: G\nzero at end mine\n");
}

TEST_F(TextSearchTest, CountsHitsAndFiles) {
  files_["A"] = "hit\nhit\n";
  files_["B"] = "hit\n";
  files_["NONE"] = "miss\n";
  search("A", "hit");
  search("A", "hit");     // handed in again (named by a second item): again
  search("NONE", "hit");  // a file without hits changes nothing
  search("A", "hit");
  search("B", "hit");
  output();
  output_.clear();
  summary();
  // Every file handed in that gives hits counts, whatever its name.
  EXPECT_EQ(output(), "7 hits found in 4 files.\n");
}

TEST_F(TextSearchTest, NoFileGivesNoAnnouncementAndTheEmptySummary) {
  EXPECT_EQ(summary(), 0);
  EXPECT_EQ(output(), "No matches were found in this run.\n");
}

TEST_F(TextSearchTest, UnopenableFileIsReportedWithItsUpperCasedPath) {
  files_["B"] = "hit\n";
  EXPECT_EQ(search("c:\\zip\\a.zip\\member.txt", "hit"), 1);
  EXPECT_EQ(search("B", "hit"), 0);
  summary();
  EXPECT_EQ(output(),
            "Searching for [hit] \n"
            "Unable to open C:\\ZIP\\A.ZIP\\MEMBER.TXT - KESTO bypassing\n"
            "***FILE-NAME: B\nhit\n"
            "1 hits found in 1 files.\n");
}

// The sequences grep colours with, as written around matches and names.
std::string in_match_color(const std::string& text) {
  return "\33[01;31m\33[K" + text + "\33[m\33[K";
}
std::string in_name_color(const std::string& text) {
  return "\33[35m\33[K" + text + "\33[m\33[K";
}

// |text| without the colour sequences.
std::string without_color(const std::string& text) {
  static const char* const kSequences[] = {"\33[01;31m\33[K", "\33[35m\33[K",
                                           "\33[m\33[K"};
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool skipped = false;
    for (const char* sequence : kSequences) {
      const size_t n = strlen(sequence);
      if (text.compare(at, n, sequence) == 0) {
        at += n;
        skipped = true;
        break;
      }
    }
    if (!skipped) out += text[at++];
  }
  return out;
}

TEST_F(TextSearchTest, ColourMarksEveryMatchAndTheFileName) {
  const std::string wide =
      std::string(100, 'a') + "Hit" + std::string(100, 'b');
  const struct {
    const char* text;
    int regexp;
    int case_sensitive;
    std::string line;
    std::string shown;  // the hit line as written, line feed left out
  } cases[] = {
      {"hit", 0, 0, "a hit, a HIT.",
       "a " + in_match_color("hit") + ", a " + in_match_color("HIT") + "."},
      {"hit", 0, 1, "a hit, a HIT.", "a " + in_match_color("hit") + ", a HIT."},
      {"hit|it", 0, 0, "hit it",
       in_match_color("hit") + " " + in_match_color("it")},
      {"hi&it", 0, 0, "hit",
       in_match_color("hit")},  // overlapping places merge
      {"aa", 0, 0, "aaaaa", in_match_color("aaaa") + "a"},
      {"&x", 0, 0, "x y",
       in_match_color("x") + " y"},  // the empty phrase marks nothing
      {"h.t", 1, 0, "hot HAT",
       in_match_color("hot") + " " + in_match_color("HAT")},
      {"^a+", 1, 0, "aab aab", in_match_color("aa") + "b aab"},
      {"b$", 1, 0, "bab", "ba" + in_match_color("b")},
      {"x*", 1, 0, "axxb", "a" + in_match_color("xx") + "b"},
      // A wide line shows 78 characters of text, however many escapes.
      {"hit", 0, 0, wide, in_match_color("Hit") + std::string(75, 'b')},
  };
  for (const auto& c : cases) {
    TextSearchState state;
    state.std_out = &out_;
    state.open_file = state_.open_file;
    state.color = true;
    output_.clear();
    files_["c:\\a\\Notes.txt"] = c.line + "\n";
    search_file_text(state, 1000, 1, 0, c.case_sensitive, 0, c.regexp, out_,
                     c.text, "c:\\a\\Notes.txt");
    const std::string got = output();
    const std::string heading =
        "***FILE-NAME: " + in_name_color("C:\\A\\NOTES.TXT") + "\n";
    const size_t at = got.find(heading);
    ASSERT_NE(std::string::npos, at) << c.text << "\n" << got;
    EXPECT_EQ(c.shown + "\n", got.substr(at + heading.size())) << c.text;
  }
}

// Colour is for standard output alone: hits written to another stream (the
// listing file) stay plain, and so does standard output with colour off.
TEST_F(TextSearchTest, ColourOnlyOnStandardOutputWhenAskedFor) {
  files_["A"] = "one hit\n";
  for (int color = 0; color < 2; ++color) {
    for (int to_std_out = 0; to_std_out < 2; ++to_std_out) {
      TextSearchState state;
      state.std_out = to_std_out ? &out_ : &echo_stream_;
      state.open_file = state_.open_file;
      state.color = color != 0;
      output_.clear();
      search_file_text(state, 1000, 1, 0, 0, 0, 0, out_, "hit", "A");
      const std::string got = output();
      EXPECT_EQ(color && to_std_out, got != without_color(got))
          << color << to_std_out;
      EXPECT_EQ("Searching for [hit] \n***FILE-NAME: A\none hit\n",
                without_color(got));
    }
  }
}

// A caller's name for the file replaces the upper-cased path in the
// heading and in the open failure, as it is.
TEST_F(TextSearchTest, ShownNameReplacesThePath) {
  files_["c:\\src\\a.c"] = "hit\n";
  const std::string hit_name = "/home/me/src/a.c";
  const std::string missing_name = "/home/me/a.zip\\\\sub/Read Me.txt";
  state_.shown_name = &hit_name;
  search("c:\\src\\a.c", "hit");
  state_.shown_name = &missing_name;
  search("c:\\a.zip\\\\Read Me.txt", "hit");
  state_.shown_name = nullptr;
  search("c:\\a.zip\\\\other.txt", "hit");
  EXPECT_EQ(output(),
            "Searching for [hit] \n"
            "***FILE-NAME: /home/me/src/a.c\nhit\n"
            "Unable to open /home/me/a.zip\\\\sub/Read Me.txt - KESTO "
            "bypassing\n"
            "Unable to open C:\\A.ZIP\\\\OTHER.TXT - KESTO bypassing\n");
}

bool have_terminal() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Writes |hits| hit lines in file |name|.
void add_file(std::map<std::string, std::string>& files, const char* name,
              int hits) {
  std::string text;
  for (int i = 0; i < hits; ++i) text += "hit " + std::to_string(i) + "\n";
  files[name] = text;
}

// The page lines (file names and hits) of |text| after which the pause
// prompt was written.
std::vector<int> prompts_after(const std::string& text) {
  const std::string prompt =
      "Press any key to continue..\r" + std::string(27, ' ') + "\r";
  std::vector<int> at;
  int lines = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    if (text.compare(pos, prompt.size(), prompt) == 0) {
      at.push_back(lines);
      pos += prompt.size();
      continue;
    }
    size_t end = text.find('\n', pos);
    if (text.compare(pos, 4, "hit ") == 0 ||
        text.compare(pos, 13, "***FILE-NAME:") == 0) {
      ++lines;
    }
    pos = end == std::string::npos ? text.size() : end + 1;
  }
  return at;
}

TEST_F(TextSearchTest, PausesAfterEveryFullPageAcrossFiles) {
  if (have_terminal()) GTEST_SKIP() << "the key wait would block";
  add_file(files_, "A", 10);  // 11 lines with its name
  add_file(files_, "B", 30);  // 31 more: 42 in all
  files_["C"] = "miss\n";
  add_file(files_, "D", 4);  // 5 more: 47
  Options o;
  o.page_length = 23;
  o.pause = 1;
  search("A", "hit", o);
  search("B", "hit", o);
  search("NOT THERE", "hit", o);  // writes a line, but no page line
  search("C", "hit", o);
  search("D", "hit", o);
  EXPECT_EQ(prompts_after(output()), (std::vector<int>{23, 46}));

  std::string quiet_out;
  OutStream quiet(&quiet_out);
  o.pause = 0;
  TextSearchState state;
  state.open_file = state_.open_file;
  for (const char* f : {"A", "B", "D"}) {
    search_file_text(state, 23, 1, 0, 0, 0, 0, quiet, "hit", f);
  }
  quiet.flush();
  EXPECT_EQ(quiet_out.find("Press"), std::string::npos);
}

TEST_F(TextSearchTest, RegularExpressionSearch) {
  files_["R"] = "no match\nMine\nmi&ne\n" + std::string(90, '-') + "m1ne end\n";
  Options o;
  o.regexp = 1;
  o.line_numbers = 1;
  EXPECT_EQ(search("R", "m.ne", o), 0);
  EXPECT_EQ(output(),
            "Searching for [M.NE] \nRegular Expresion search active.\n"
            "***FILE-NAME: R\n000002: Mine\n"
            "000004: m1ne end" +
                std::string(70, ' ') + "\n");
  EXPECT_EQ(echo(), "pattern:M.NE\n");
}

TEST_F(TextSearchTest, RegularExpressionKeepsAndOrAndDollar) {
  // Neither split nor decoded: '|' and '&' are plain characters, '$' is the
  // end of the line.
  files_["R"] = "a|b\nab\nx&y$\nend a\n";
  struct Case {
    const char* pattern;
    const char* hits;
  } cases[] = {
      {"a|b", "a|b\n"},
      {"a$", "end a\n"},
      {"&y\\$", "x&y$\n"},
  };
  for (const Case& c : cases) {
    TextSearchState state;
    state.open_file = state_.open_file;
    state.std_out = &echo_stream_;
    std::string got;
    OutStream out(&got);
    search_file_text(state, 1000, 1, 0, 0, 0, 1, out, c.pattern, "R");
    out.flush();
    size_t name = got.find("***FILE-NAME: R\n");
    EXPECT_EQ(name == std::string::npos ? "" : got.substr(name + 16), c.hits)
        << c.pattern;
  }
}

TEST_F(TextSearchTest, PatternThatDoesNotCompileStopsTheSearch) {
  files_["R"] = "a\naa\n";
  Options o;
  o.regexp = 1;
  EXPECT_EQ(search("R", "a**", o), 1);
  EXPECT_EQ(output(), "Error compiling pattern.\n");
  EXPECT_EQ(search("R", "a**", o), 1);  // nothing more, never a match
  EXPECT_EQ(search("MISSING", "a**", o), 1);
  EXPECT_EQ(output(), "Error compiling pattern.\n");
  EXPECT_EQ(echo(), "pattern:A**\n");  // compiled once
  summary();
  EXPECT_EQ(output(),
            "Error compiling pattern.\nNo matches were found in this run.\n");
}

TEST_F(TextSearchTest, PassingOverTheRestOfALongLineCountsItOnce) {
  // Line 2 is 12,004 bytes with its only hit in the first piece. Its line
  // feed is counted when that piece is read; the search then passes over
  // the other pieces and line 3 to the next hit, and must not count that
  // line feed again.
  files_["L"] = "x\nmine" + std::string(12000, 'a') + "\nb\nc mine\n";
  const std::string from_hit = "mine" + std::string(74, 'a');
  for (int regexp : {0, 1}) {
    TextSearchState state;
    state.open_file = state_.open_file;
    state.std_out = &echo_stream_;
    std::string got;
    OutStream out(&got);
    search_file_text(state, 1000, 1, 1, 0, 0, regexp, out, "mine", "L");
    out.flush();
    size_t body = got.find("***FILE-NAME: L\n");
    ASSERT_NE(body, std::string::npos) << "expression " << regexp;
    // Plain and expression mode show a long line alike from the hit.
    EXPECT_EQ(got.substr(body + 16),
              "000002: " + from_hit + "\n000004: c mine\n")
        << "expression " << regexp;
  }
}

// The lines of |data| as a byte-at-a-time reader cuts them, with their
// line numbers: the model that the block reader and its quick skipping
// must agree with. The pieces of a line longer than 5001 bytes all carry
// the number of its last piece.
std::vector<std::pair<std::string, int>> model_lines(const std::string& data) {
  std::vector<std::pair<std::string, int>> lines;
  size_t i = 0;
  int number = 0;
  std::string line;
  size_t line_start = 0;  // the first piece in |lines| of the current line
  auto emit = [&](bool goes_on) {
    if (!line.empty()) lines.push_back({line, number});
    line.clear();
    if (goes_on) return;
    for (size_t k = line_start; k < lines.size(); ++k) lines[k].second = number;
    line_start = lines.size();
  };
  auto skip_after_cr = [&] {
    while (i < data.size() && (data[i] == '\r' || data[i] == '\0')) ++i;
    if (i < data.size() && data[i] == '\n') ++i, ++number;
  };
  while (i < data.size()) {
    char c = data[i];
    if (line.size() == 5001) {
      const bool goes_on = c != '\n' && c != '\r' && c != '\0';
      if (c == '\n')
        ++i, ++number;
      else if (!goes_on)
        ++i, skip_after_cr();
      emit(goes_on);
      continue;
    }
    ++i;
    if (c == '\n') {
      ++number;
      emit(false);
    } else if (c == '\r') {
      skip_after_cr();
      emit(false);
    } else {
      line += c;
    }
  }
  emit(false);
  return lines;
}

int model_find(const std::string& line, const std::string& phrase,
               bool nocase) {
  auto fold = [nocase](char c) {
    return nocase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  };
  for (size_t at = 0; at + phrase.size() <= line.size(); ++at) {
    size_t k = 0;
    while (k < phrase.size() && fold(line[at + k]) == fold(phrase[k])) ++k;
    if (k == phrase.size()) return static_cast<int>(at);
  }
  return -1;
}

TEST_F(TextSearchTest, LargeFileAgreesWithTheByteModel) {
  // Several read blocks of short and very long lines, every kind of line
  // end, and phrases that are rare, common, or split by a 5001 cut.
  std::string data;
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::string ends[] = {"\n",   "\r\n", "\r", std::string("\r\0\r\n", 4),
                              "\n\n", "\r\r"};
  const char* words[] = {"ab ", "Mi", "ne ", "xyz ", "MINE ", "q", "in "};
  while (data.size() < 400000) {
    size_t length = next(40) == 0 ? 4990 + next(6000) : next(120);
    std::string line;
    while (line.size() < length) line += words[next(7)];
    data += line.substr(0, length);
    data += ends[next(6)];
  }
  const auto lines = model_lines(data);
  ASSERT_GT(lines.size(), 1000u);
  files_["BIG"] = data;
  struct Case {
    const char* text;
    int case_sensitive;
  } cases[] = {{"mine", 0},  {"MINE", 1}, {"mine|xyz q", 0}, {"ne&ab", 1},
               {"in ne", 0}, {"zzz", 0},  {"zzz|MINE", 1},   {"ab |zzz", 0}};
  for (const Case& c : cases) {
    std::string expected;
    for (const auto& [text, number] : lines) {
      char prefix[16];
      snprintf(prefix, sizeof prefix, "%6.6d: ", number);
      std::string p1 = c.text, p2;
      size_t sep = p1.find_first_of("|&");
      if (sep != std::string::npos) p2 = p1.substr(sep + 1), p1.resize(sep);
      int h1 = model_find(text, p1, !c.case_sensitive);
      int h2 = p2.empty() ? -1 : model_find(text, p2, !c.case_sensitive);
      bool both = strchr(c.text, '&') != nullptr;
      if (both ? (h1 < 0 || h2 < 0) : (h1 < 0 && h2 < 0)) continue;
      int from = h1 < 0 ? h2 : (h2 < 0 ? h1 : std::min(h1, h2));
      std::string shown = text.size() < 80 ? text : text.substr(from, 78);
      shown.resize(text.size() < 80 ? text.size() : 78, ' ');
      expected += prefix + shown + "\n";
    }
    TextSearchState state;
    state.open_file = state_.open_file;
    std::string got;
    OutStream out(&got);
    search_file_text(state, 1 << 30, 1, 1, c.case_sensitive, 0, 0, out, c.text,
                     "BIG");
    out.flush();
    size_t body = got.find("***FILE-NAME: BIG\n");
    got = body == std::string::npos ? "" : got.substr(body + 18);
    EXPECT_EQ(got, expected) << c.text;

    // An expression made of plain letters finds the same lines, from the
    // same places, and passes over the lines without its rarest letter.
    if (strpbrk(c.text, "|&") != nullptr) continue;
    TextSearchState rx;
    rx.open_file = state_.open_file;
    rx.std_out = &echo_stream_;
    std::string rx_got;
    OutStream rx_out(&rx_got);
    search_file_text(rx, 1 << 30, 1, 1, c.case_sensitive, 0, 1, rx_out, c.text,
                     "BIG");
    rx_out.flush();
    body = rx_got.find("***FILE-NAME: BIG\n");
    rx_got = body == std::string::npos ? "" : rx_got.substr(body + 18);
    EXPECT_EQ(rx_got, expected) << "expression " << c.text;
  }
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

TEST_F(TextSearchTest, LongPhrasesAndPathsAreHeldWhole) {
  const std::string phrase = "<" + std::string(3000, 'p') + ">";
  const std::string other = "{" + std::string(2000, 'q') + "}";
  const std::string dir(2500, 'd');
  const std::string path = "c:\\" + dir + "\\" + dir + "\\f.txt";
  std::string upper_dir(2500, 'D');
  files_[path] = "short\nxx" + phrase + "yy\n" + other + "\n";
  search(path.c_str(), (phrase + "|" + other).c_str());
  EXPECT_EQ(output(), "Searching for [" + phrase + "] OR [" + other + "]\n" +
                          "***FILE-NAME: C:\\" + upper_dir + "\\" + upper_dir +
                          "\\F.TXT\n" + phrase.substr(0, 78) + "\n" +
                          other.substr(0, 78) + "\n");
  output_.clear();
  summary();
  EXPECT_EQ(output(), "2 hits found in 1 files.\n");
}

TEST_F(TextSearchTest, AnExpressionTooLongForTheProgramIsTooComplex) {
  files_["F"] = std::string(200, 'a') + "\n";
  Options o;
  o.regexp = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(search("F", std::string(200, 'a').c_str(), o), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pattern too complex\n");
  EXPECT_EQ(output(), "Error compiling pattern.\n");
}

// An empty phrase is in every line but marks no place in it: a wide line
// is shown from its start, or from the hit of the other phrase.
TEST_F(TextSearchTest, AnEmptyPhraseShowsAWideLineFromItsStart) {
  const std::string wide =
      "start" + std::string(80, '.') + "mine" + std::string(20, '-');
  files_["W"] = wide + "\n";
  search("W", "");
  EXPECT_EQ(output(),
            "Searching for [] \n***FILE-NAME: W\n" + wide.substr(0, 78) + "\n");
  TextSearchState both;
  both.open_file = state_.open_file;
  std::string got;
  OutStream out(&got);
  search_file_text(both, 1000, 1, 0, 0, 0, 0, out, "&mine", "W");
  out.flush();
  EXPECT_EQ(got, "Searching for [] AND [mine]\n***FILE-NAME: W\n" +
                     wide.substr(85, 78) + std::string(54, ' ') + "\n");
}

// Searches a set of files one at a time and with workers ahead of the
// output; both must write the same bytes.
TEST_F(TextSearchTest, SearchAheadWritesWhatTheSequentialSearchWrites) {
  std::mt19937 random(4242);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  const char* const words[] = {"hit ", "miss ", "HIT", "\t", "x", "h", "it"};
  std::vector<std::string> names;
  for (int f = 0; f < 150; ++f) {
    std::string name = "F" + std::to_string(f);
    std::string text;
    const unsigned kind = pick(10);
    if (kind == 0) {  // more output than a worker keeps
      for (int i = 0; i < 12000; ++i) text += "hit " + std::to_string(i) + "\n";
    } else if (kind == 1) {  // wide and cut lines
      text = std::string(pick(12000), 'a') + "hit" + std::string(90, 'b');
    } else {
      for (unsigned l = pick(40); l > 0; --l) {
        for (unsigned w = pick(8); w > 0; --w) text += words[pick(7)];
        text += pick(3) == 0 ? "\r\n" : "\n";
      }
    }
    if (pick(12) != 0) files_[name] = text;  // else it does not open
    names.push_back(name);
  }
  // The workers also open the files themselves, from a directory on disk:
  // by a name in a directory they hold, by a path, or already opened.
  char dir_name[] = "/tmp/jex-ahead-XXXXXX";
  ASSERT_NE(mkdtemp(dir_name), nullptr);
  for (const auto& [name, text] : files_) {
    const std::string file = std::string(dir_name) + "/" + name;
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  const int dir_fd = open(dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  std::shared_ptr<const int> dir(new int(dir_fd), [](const int* fd) {
    close(*fd);
    delete fd;
  });
  int asked = 0;
  auto open_later = [&](const char* path, bool,
                        TextSearchState::LaterFile* later) {
    later->dir.reset();
    switch (asked++ % 3) {
      case 0:
        later->dir = dir;
        later->name = path;
        return true;
      case 1:
        later->name = std::string(dir_name) + "/" + path;
        return true;
      default:
        later->file = state_.open_file(path);
        return later->file != nullptr;
    }
  };

  const char* const texts[] = {"hit", "hit|miss", "hit&x", ""};
  for (const char* text : texts) {
    // Coloured once per kind of search: the workers colour as well.
    for (int regexp = 0; regexp < 4; ++regexp) {
      const bool color = regexp >= 2;
      // Runs 3 and 4 ask for threads that the system refuses, all of them
      // or all but one.
      std::string outputs[5];
      for (int run = 0; run < 5; ++run) {
        std::unique_ptr<ThreadRefusal> refusal;
        if (run >= 3) refusal = std::make_unique<ThreadRefusal>(run - 3);
        TextSearchState state;
        state.threads = run == 0 ? 1 : 3;
        // Runs 1 and 3 keep too little output for the larger files.
        if (run % 2 == 1) state.output_room = 64 * 1024;
        state.open_file = state_.open_file;
        if (run >= 2) state.open_later = open_later;
        state.color = color;
        std::string& got = outputs[run];
        OutStream out(&got);
        state.std_out = color ? &out : &echo_stream_;
        for (size_t i = 0; i < names.size(); ++i) {
          // Page pauses without a terminal write their prompt and go on.
          search_file_text(state, 23, 1, static_cast<int>(i % 2), 0,
                           have_terminal() ? 0 : 1, regexp % 2, out, text,
                           names[i].c_str());
          if (i % 50 == 49) drain_text_search(state);
        }
        search_file_text(state, 23, 1, 0, 0, 0, 0, out, text, nullptr);
        out.flush();
      }
      if (regexp % 2 == 0) {
        EXPECT_GT(outputs[0].size(), 10000u) << text;
      }
      // A run with hits shows them in colour at least under file names.
      if (color && outputs[0].find("***FILE-NAME:") != std::string::npos) {
        EXPECT_NE(outputs[0], without_color(outputs[0])) << text;
      }
      for (int run = 1; run < 5; ++run) {
        EXPECT_EQ(outputs[0], outputs[run])
            << text << " regexp " << regexp << " run " << run;
      }
    }
  }
  for (const auto& entry : files_) {
    unlink((std::string(dir_name) + "/" + entry.first).c_str());
  }
  rmdir(dir_name);
}

// A file whose reads fail with EIO once |good| bytes of |text| are read.
class FailingFile : public ReadFile {
 public:
  FailingFile(std::string text, size_t good)
      : text_(std::move(text)), good_(good) {}
  int64_t read(void* buffer, size_t n) override {
    if (at_ >= text_.size()) return 0;
    if (at_ >= good_) {
      error_ = EIO;
      return -1;
    }
    const size_t take = std::min(n, good_ - at_);
    memcpy(buffer, text_.data() + at_, take);
    at_ += take;
    return static_cast<int64_t>(take);
  }
  int error() const override { return error_; }
  bool seek(int64_t offset, int whence) override {
    if (whence != SEEK_SET || offset < 0) return false;
    at_ = static_cast<size_t>(offset);
    return true;
  }
  int64_t tell() const override { return static_cast<int64_t>(at_); }

 private:
  std::string text_;
  size_t good_;
  size_t at_ = 0;
  int error_ = 0;
};

// A read error ends the file's search as its end would: the hits before
// it are shown, one console line names the file and the reason, and the
// search goes on with the next file; searched ahead, the same. A file
// with more hits than a worker keeps fails when searched again too.
TEST_F(TextSearchTest, ReadErrorIsSaidAndTheSearchGoesOn) {
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "hit " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string text;
    size_t good;  // bytes read before the error; npos: reads to the end
  } const cases[] = {
      {"a", "hit a\n", std::string::npos},
      {"b\\bad", "hit 1\nhit 2\nhit 3\n", 12},
      {"c", "miss\nhit c\n", std::string::npos},
      {"d", "hit d\n", 0},
      {"e", many, many.size() - 100},
      {"f", "hit f\n", std::string::npos},
  };
  std::string outputs[2];
  for (int threads : {1, 3}) {
    std::string console;
    console_capture(&console);
    TextSearchState state;
    state.threads = threads;
    state.std_out = &echo_stream_;
    state.open_file = [&](const char* path) -> std::unique_ptr<ReadFile> {
      for (const Case& c : cases) {
        if (std::string(path) != c.name) continue;
        return std::make_unique<FailingFile>(
            c.text, c.good == std::string::npos ? c.text.size() : c.good);
      }
      return nullptr;
    };
    std::string& got = outputs[threads == 1 ? 0 : 1];
    OutStream out(&got);
    for (const Case& c : cases) {
      EXPECT_EQ(
          0, search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "hit", c.name));
    }
    search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "hit", nullptr);
    out.flush();
    console_capture(nullptr);
    EXPECT_EQ(
        "Error reading B\\BAD: Input/output error\r\n"
        "Error reading D: Input/output error\r\n"
        "Error reading E: Input/output error\r\n",
        console)
        << threads;
    EXPECT_TRUE(state.read_failed);
  }
  EXPECT_NE(std::string::npos,
            outputs[0].find("***FILE-NAME: B\\BAD\nhit 1\nhit 2\n"
                            "***FILE-NAME: C\nhit c\n"))
      << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

// When the output fails, a search ahead stops where the one-thread search
// stops: the run's counters are those of the file whose output failed, and
// nothing is searched after it.
TEST_F(TextSearchTest, OutputFailureStopsWhereTheSequentialSearchStops) {
  for (int f = 0; f < 300; ++f)
    add_file(files_, ("F" + std::to_string(f)).c_str(), 60);
  int64_t stopped_at[3] = {};
  for (int run = 0; run < 3; ++run) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    OutStream out(full, true, false);
    TextSearchState state;
    state.threads = run == 0 ? 1 : 4;
    state.open_file = state_.open_file;
    state.std_out = &echo_stream_;
    int64_t handed_on = 0, other = 1000;
    state.counters = {&handed_on, &other};
    int opened_after = 0;
    if (run == 2) {
      // Opened by the workers; none may be opened once the run stopped.
      state.open_later = [&](const char* path, bool,
                             TextSearchState::LaterFile* later) {
        if (out.failed()) ++opened_after;
        later->dir.reset();
        later->file = state.open_file(path);
        return later->file != nullptr;
      };
    }
    // As the walk does: each file is counted before it is handed on, and
    // nothing is handed on once the output failed.
    for (int f = 0; f < 300 && !out.failed(); ++f) {
      ++handed_on;
      other += 2;
      search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "hit",
                       ("F" + std::to_string(f)).c_str());
    }
    ASSERT_TRUE(out.failed());
    drain_text_search(state);
    EXPECT_EQ(0,
              search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "hit", "F299"));
    stopped_at[run] = handed_on;
    EXPECT_EQ(1000 + 2 * handed_on, other) << run;
    EXPECT_EQ(0, opened_after) << run;
  }
  // 60 lines of about 7 bytes each fill the 64 KiB buffer within some
  // 160 files.
  EXPECT_LT(stopped_at[0], 300);
  EXPECT_EQ(stopped_at[0], stopped_at[1]);
  EXPECT_EQ(stopped_at[0], stopped_at[2]);
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// Files that workers open through directory calls that run out of
// descriptors or refuse a file: each is searched, or named in an "Unable to
// open" line, exactly as the one-thread search does it; no descriptor is
// left open and the budget is whole again.
TEST_F(TextSearchTest, SearchAheadThroughFailingCallsLosesNoFile) {
  char dir_name[] = "/tmp/jex-faults-XXXXXX";
  ASSERT_NE(mkdtemp(dir_name), nullptr);
  std::mt19937 random(99);
  std::vector<std::string> names;
  for (int f = 0; f < 40; ++f) {
    names.push_back("F" + std::to_string(f));
    if (f % 17 == 5) continue;  // not there
    // Most files give more hit lines than a worker keeps: they stay open
    // until they are written out.
    std::string text;
    for (unsigned l = random() % 2 == 0 ? 5000 : random() % 30; l > 0; --l) {
      text += (l % 3 != 0 ? "a hit in line " : "nothing in line ") +
              std::to_string(l) + "\n";
    }
    FILE* file =
        fopen((std::string(dir_name) + "/" + names.back()).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  const int dir_fd = open(dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);

  struct Row {
    const char* what;
    int descriptors;  // the calls' own limit, -1 none
    int budget;       // units of the descriptor budget
    bool refuse_f8;   // F8 cannot be opened at all
  } const rows[] = {
      {"ample descriptors", -1, 64, false},
      {"three descriptors, all in the budget", 3, 3, false},
      {"one descriptor", 1, 1, false},
      {"a refused file", 4, 4, true},
  };
  for (const Row& row : rows) {
    std::string outputs[2];
    for (int run = 0; run < 2; ++run) {
      FaultyDirCalls calls;
      calls.limit_descriptors(row.descriptors);
      if (row.refuse_f8) {
        calls.add({FaultyDirCalls::Call::open_file_at, "F8", 0, -1, EACCES});
      }
      DescriptorBudget budget(row.budget);
      std::shared_ptr<const int> dir(new int(dup(dir_fd)), [](const int* fd) {
        close(*fd);
        delete fd;
      });
      TextSearchState state;
      state.std_out = &echo_stream_;
      state.threads = run == 0 ? 1 : 3;
      state.dir_calls = &calls;
      state.budget = &budget;
      state.open_file = [&](const char* path) {
        return calls.open_file_at(*dir, path, false);
      };
      if (run == 1) {
        state.open_later = [&](const char* path, bool,
                               TextSearchState::LaterFile* later) {
          later->dir = dir;
          later->name = path;
          return true;
        };
      }
      OutStream out(&outputs[run]);
      for (const std::string& name : names) {
        search_file_text(state, 1000, 1, 1, 0, 0, 0, out, "hit", name.c_str());
      }
      search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "hit", nullptr);
      out.flush();
      EXPECT_EQ(0, calls.open_now()) << row.what << " run " << run;
      EXPECT_EQ(row.budget, budget.left()) << row.what << " run " << run;
      // A file that could not be opened (F5 vanished, F8 refused) is an
      // error of the run.
      if (run == 1) {
        EXPECT_TRUE(state.read_failed) << row.what;
      }
    }
    EXPECT_EQ(outputs[0], outputs[1]) << row.what;
    EXPECT_NE(std::string::npos, outputs[0].find("Unable to open F5 "))
        << row.what;
    EXPECT_EQ(row.refuse_f8,
              outputs[0].find("Unable to open F8 ") != std::string::npos)
        << row.what;
  }
  close(dir_fd);
  for (const std::string& name : names) {
    unlink((std::string(dir_name) + "/" + name).c_str());
  }
  rmdir(dir_name);
}

// The modes that tell of whole files: each file's verdict comes back in
// the order the files were handed in, with one thread as with three; only
// --count writes (the heading's name and the number of hit lines), and
// --quiet searches nothing after the first file with a hit.
TEST_F(TextSearchTest, WholeFileModesGiveEachFileItsVerdictInOrder) {
  std::mt19937 random(24);
  std::map<std::string, std::string> files;
  std::vector<std::string> names;
  std::map<std::string, int64_t> hit_lines;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "f" + std::to_string(i);
    names.push_back(name);
    if (i % 37 == 5) continue;  // names no file: it does not open
    std::string text;
    int64_t hits = 0;
    const int lines = static_cast<int>(random() % 40);
    for (int l = 0; l < lines; ++l) {
      const bool hit = random() % 23 == 0;
      text += hit ? "a Mine here\n" : "nothing\n";
      hits += hit;
    }
    files[name] = text;
    hit_lines[name] = hits;
  }
  struct Case {
    GrepMode mode;
    bool all_hits;  // the verdict counts every hit line, not just the first
  } const cases[] = {
      {GrepMode::files_with_matches, false},
      {GrepMode::files_without_match, false},
      {GrepMode::count, true},
      {GrepMode::quiet, false},
  };
  for (const Case& c : cases) {
    // The verdicts and the output a correct search gives.
    std::string want_verdicts, want_output;
    for (const std::string& name : names) {
      const auto it = hit_lines.find(name);
      const int64_t hits = it == hit_lines.end() ? 0
                           : c.all_hits          ? it->second
                                        : std::min<int64_t>(1, it->second);
      want_verdicts += name +
                       (it == hit_lines.end() ? " unopened" : " searched") +
                       " " + std::to_string(hits) + "\n";
      if (c.mode == GrepMode::count && hits > 0) {
        want_output += "F" + name.substr(1) + ":" + std::to_string(hits) + "\n";
      }
      if (c.mode == GrepMode::quiet && hits > 0) break;
    }
    for (int threads : {1, 3}) {
      TextSearchState state;
      state.threads = threads;
      state.mode = c.mode;
      state.std_out = &echo_stream_;
      state.open_file = [&](const char* path) -> std::unique_ptr<ReadFile> {
        auto it = files.find(path);
        if (it == files.end()) return nullptr;
        return memory_read_file(it->second.data(), it->second.size());
      };
      std::string got_output, got_verdicts;
      OutStream out(&got_output);
      for (const std::string& name : names) {
        state.on_verdict = [&got_verdicts, name](const FileVerdict& v) {
          got_verdicts += name + (v.searched ? " searched " : " unopened ") +
                          std::to_string(v.hits) + "\n";
        };
        search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "mine", name.c_str());
      }
      search_file_text(state, 1000, 1, 0, 0, 0, 0, out, "mine", nullptr);
      out.flush();
      const int mode = static_cast<int>(c.mode);
      EXPECT_EQ(got_verdicts, want_verdicts) << mode << " " << threads;
      EXPECT_EQ(got_output, want_output) << mode << " " << threads;
      EXPECT_TRUE(state.found) << mode << " " << threads;
      EXPECT_FALSE(state.read_failed) << mode << " " << threads;
    }
  }
}

// Which verdicts a listing line is written for.
TEST(VerdictListsTest, ListsFilesWithOrWithoutHits) {
  struct Case {
    GrepMode mode;
    FileVerdict verdict;
    bool listed;
  } const cases[] = {
      {GrepMode::files_with_matches, {true, 1}, true},
      {GrepMode::files_with_matches, {true, 0}, false},
      {GrepMode::files_with_matches, {false, 0}, false},
      {GrepMode::files_without_match, {true, 0}, true},
      {GrepMode::files_without_match, {true, 2}, false},
      {GrepMode::files_without_match, {false, 0}, false},  // did not open
      {GrepMode::count, {true, 3}, false},
      {GrepMode::quiet, {true, 1}, false},
      {GrepMode::lines, {true, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verdict_lists(c.mode, c.verdict), c.listed)
        << static_cast<int>(c.mode) << " " << c.verdict.hits;
  }
}

}  // namespace
}  // namespace jex

namespace jex {
namespace {

// Drops the timings of --json messages, which differ from run to run.
std::string timeless(std::string text) {
  for (size_t at = 0; (at = text.find("\"elapsed", at)) != std::string::npos;
       ++at) {
    text.erase(at, text.find('}', at) - at);
  }
  return text;
}

// The editor's and the script's forms write out the files searched ahead
// as one thread writes them, also where a file's output outgrows the room
// and its search goes on from where it stopped, and binary files.
TEST_F(TextSearchTest, EditorFormsAheadWriteWhatOneThreadWrites) {
  std::vector<std::string> names;
  for (int i = 0; i < 24; ++i) {
    std::string text;
    for (int l = 0; l < (i % 4 == 0 ? 2500 : 20); ++l) {
      text += (l + i) % 3 == 0 ? "a hit and a hit\n" : "a miss\r\n";
    }
    if (i % 7 == 0) text.insert(3, 1, '\0');
    names.push_back("F" + std::to_string(i));
    files_[names.back()] = text;
  }
  for (const TextOutput form :
       {TextOutput::headings, TextOutput::vimgrep, TextOutput::json}) {
    for (const BinaryFiles binary :
         {BinaryFiles::text, BinaryFiles::skip, BinaryFiles::notice}) {
      std::string outputs[2];
      for (int run = 0; run < 2; ++run) {
        TextSearchState state;
        state.threads = run == 0 ? 1 : 3;
        state.output_room = 64 * 1024;
        state.open_file = state_.open_file;
        state.output = form;
        state.binary = binary;
        OutStream out(&outputs[run]);
        state.std_out = &echo_stream_;
        for (const std::string& name : names) {
          std::string shown = "/d/" + name;
          state.shown_name = &shown;
          search_file_text(state, 23, 1, 0, 0, 0, 0, out, "hit", name.c_str());
          state.shown_name = nullptr;
        }
        search_file_text(state, 23, 1, 0, 0, 0, 0, out, "hit", nullptr);
        out.flush();
      }
      EXPECT_GT(outputs[0].size(), 64u * 1024);  // more than the room
      EXPECT_EQ(timeless(outputs[0]), timeless(outputs[1]))
          << static_cast<int>(form) << " " << static_cast<int>(binary);
    }
  }
}

}  // namespace
}  // namespace jex
