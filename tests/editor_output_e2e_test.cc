// The editor's and the script's forms of the text search (--vimgrep,
// --json) and what --binary does with binary files, seen from outside:
// the same lines and messages as ripgrep writes for the same files, JSON
// that a strict parser reads, the same output from one thread as from
// four, archive members named by their native name.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

using std::string_literals::operator""s;

bool have(const char* command) {
  return shell(Fixture(),
               std::string("command -v ") + command + " >/dev/null") == 0;
}

// Reads two files of --json messages with Python's strict parser (a line
// that is no JSON object fails), blanks the timings (the only fields that
// may differ), groups each file's messages from begin to end and compares
// the groups as sets, byte for byte, and the summaries. Prints what
// differs and exits 1.
const char kCompareJson[] = R"(import json, re, sys
def read(name):
    groups, group, summary = [], [], None
    for raw in open(name, 'rb').read().split(b'\n'):
        if not raw:
            continue
        message = json.loads(raw)
        assert isinstance(message, dict), raw
        line = re.sub(rb'"elapsed(_total)?":\{[^}]*\}', b'"elapsed":0', raw)
        if message['type'] == 'summary':
            summary = line
            continue
        group.append(line)
        if message['type'] == 'end':
            groups.append(b'\n'.join(group))
            group = []
    assert not group, group
    return sorted(groups), summary
a, b = read(sys.argv[1]), read(sys.argv[2])
if a != b:
    print(a)
    print(b)
    sys.exit(1)
)";

// A tree of text files with hits in every place a line has them: the
// start, the end, twice in a line, beside UTF-8 (byte columns), a line
// without its line feed, CR LF line ends, quotes and tabs to escape.
void build_text_tree(Fixture& fx) {
  fx.file("t/a.txt", "mine first\nnothing\nmine and mine\nend mine");
  fx.file("t/d/b.txt", "x\tmine \"quoted\" \\ here\nplain\n");
  fx.file("t/d/utf.txt", "\xc3\xa9t\xc3\xa9 mine\nminemine\n");
  fx.file("t/d/crlf.txt", "one mine\r\ntwo\r\nthree mine\r\n");
  fx.file("t/none.txt", "nothing at all\n");
}

TEST(EditorOutputE2E, VimgrepAsRipgrepWritesIt) {
  if (!have("rg")) GTEST_SKIP() << "no ripgrep";
  Fixture fx;
  build_text_tree(fx);
  // A run of many random lines too.
  std::mt19937 random(11);
  std::string text;
  for (int l = 0; l < 400; ++l) {
    for (int w = static_cast<int>(random() % 9); w > 0; --w) {
      text += random() % 5 == 0 ? "mine" : "ab";
      text += random() % 3 == 0 ? " " : "";
    }
    text += "\n";
  }
  fx.file("t/random.txt", text);
  const std::string t = fx.path("t");
  const RunResult r =
      run_ok(fx, {"--vimgrep", "/CASE", "/TEXT=mine", "--", t + "/"});
  EXPECT_EQ("", r.err);
  const std::string rg_out = fx.root() + "/rg.out";
  shell(fx, "rg --vimgrep mine '" + t + "' > '" + rg_out + "'");
  std::string expected = Fixture::read(rg_out);
  // ripgrep keeps the carriage return of a CR LF line end in the text; a
  // carriage return ends the line here.
  for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) {
    expected.erase(at, 1);
  }
  ASSERT_NE("", expected);
  EXPECT_EQ(sorted_lines(expected), sorted_lines(r.out));
}

TEST(EditorOutputE2E, JsonAsRipgrepWritesIt) {
  if (!have("rg") || !have("python3")) GTEST_SKIP() << "no ripgrep or python";
  Fixture fx;
  build_text_tree(fx);
  // A name that is no UTF-8 is written as bytes in base64.
  fx.file("t/bad\xff name.txt", "a mine\n");
  fx.file("compare.py", kCompareJson);
  const std::string t = fx.path("t");
  const struct {
    Args jex;
    std::string rg;
    std::string console;  // the compiler's echo goes there
  } rows[] = {
      {{"/CASE", "/TEXT=mine"}, "mine", ""},
      {{"/CASE", "/REGEXP=m[a-z]*e"}, "'m[a-z]*e'", "pattern:m[a-z]*e\n"},
      {{"/CASE", "/TEXT=absent"}, "absent", ""},  // the summary alone
  };
  for (const auto& row : rows) {
    Args args = {"--json"};
    args.insert(args.end(), row.jex.begin(), row.jex.end());
    args.push_back("--");
    args.push_back(t + "/");
    const RunResult r = run_ok(fx, args);
    EXPECT_EQ(row.console, r.err) << label_of(args);
    fx.file("jex.json", r.out);
    shell(fx, "rg --json " + row.rg + " '" + t + "' > rg.json");
    EXPECT_EQ(0, shell(fx, "python3 compare.py jex.json rg.json"))
        << label_of(args) << "\n"
        << r.out;
  }
}

// Lines longer than the line buffer come in pieces: each match keeps the
// column of its line (as ripgrep writes it), and a --json message tells
// where its piece stands in the file, so that the offset and a submatch
// find the match's bytes, also when the pieces wait for the line's number
// in a compressed file that cannot be read twice.
const char kCheckJsonPlaces[] = R"(import gzip, json, sys
data = open(sys.argv[1], 'rb').read()
if sys.argv[1].endswith('.gz'):
    data = gzip.decompress(data)
count = 0
for raw in sys.stdin.buffer.read().split(b'\n'):
    if not raw:
        continue
    m = json.loads(raw)
    if m['type'] != 'match':
        continue
    d = m['data']
    at = d['absolute_offset']
    text = d['lines']['text'].encode()
    assert data[at:at + len(text)] == text, (at, d['line_number'])
    assert data[:at].count(b'\n') + 1 == d['line_number'], d['line_number']
    for s in d['submatches']:
        assert data[at + s['start']:at + s['end']] == b'needle', s
        count += 1
print(count)
)";

TEST(EditorOutputE2E, PiecesOfLongLinesKeepTheirPlaces) {
  if (!have("rg") || !have("python3") || !have("gzip")) {
    GTEST_SKIP() << "no ripgrep, python or gzip";
  }
  Fixture fx;
  fx.file("check.py", kCheckJsonPlaces);
  std::mt19937 random(7);
  std::string text;
  int needles = 0;
  for (int l = 0; l < 12; ++l) {
    // Up to 200 pieces, so that some lines' pieces wait in a spill file.
    const size_t size = l == 5 ? 1000000 : 100 + random() % 30000;
    std::string line(size, 'x');
    for (int n = static_cast<int>(random() % 6); n > 0; --n) {
      const size_t at = random() % (size - 6);
      // Not across a cut, where the match is no place of either piece.
      if (at % 5001 > 5001 - 8 || line.compare(at, 1, "x") != 0 ||
          line.find("needle", at > 6 ? at - 6 : 0) < at + 6) {
        continue;
      }
      line.replace(at, 6, "needle");
      ++needles;
    }
    text += line + (l == 11 ? "" : "\n");
  }
  fx.file("t/long.txt", text);
  ASSERT_EQ(0, shell(fx, "mkdir -p z && gzip -c t/long.txt > z/long.txt.gz"));
  shell(fx, "rg --vimgrep needle t/long.txt | cut -d: -f2,3 > rg.out");
  const std::string expected = Fixture::read(fx.path("rg.out"));
  ASSERT_NE("", expected);
  for (const int threads : {1, 4}) {
    RunResult r = run_ok(
        fx, {"--vimgrep", "/TEXT=needle", "--", fx.path("t") + "/long.txt"},
        with_threads(threads));
    // Line and column of each match.
    std::string places;
    for (size_t at = 0; at < r.out.size();) {
      const size_t end = r.out.find('\n', at);
      const size_t line = r.out.find(':', at) + 1;
      const size_t column_end = r.out.find(':', r.out.find(':', line) + 1);
      places += r.out.substr(line, column_end - line) + "\n";
      at = end == std::string::npos ? r.out.size() : end + 1;
    }
    EXPECT_EQ(sorted_lines(expected), sorted_lines(places)) << threads;
    for (const char* file : {"t/long.txt", "z/long.txt.gz"}) {
      r = run_ok(fx, {"--json", "/IC", "/TEXT=needle", "--", fx.path(file)},
                 with_threads(threads));
      fx.file("out.json", r.out);
      EXPECT_EQ(0, shell(fx, "python3 check.py " + std::string(file) +
                                 " < out.json > count.out"))
          << file << " " << threads;
      EXPECT_EQ(std::to_string(needles) + "\n",
                Fixture::read(fx.path("count.out")))
          << file << " " << threads;
    }
  }
}

// One thread or four, archive members among the files: the same bytes.
TEST(EditorOutputE2E, ThreadsAndArchivesGiveTheSameOutput) {
  Fixture fx;
  std::mt19937 random(5);
  for (int i = 0; i < 60; ++i) {
    std::string text;
    for (int l = static_cast<int>(random() % 20); l > 0; --l) {
      text += random() % 7 == 0 ? "a mine line\n" : "plain line\n";
    }
    if (i % 10 == 0) text += "bin\0ary mine\n"s;
    fx.file("t/d" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".txt",
            text);
  }
  ASSERT_EQ(0, shell(fx, "cd t && tar cf pack.tar d1 d2"));
  const std::string t = fx.path("t") + "/";
  const Args forms[] = {
      {"--vimgrep"},
      {"--json"},
      {"--vimgrep", "--binary=skip"},
      {"--json", "--binary=notice"},
      {"--binary=notice", "/LINE#"},
      {"--binary=skip", "--color=always"},
      {"--binary=skip", "-l", "/OF$U"},
  };
  for (const Args& form : forms) {
    Args args = form;
    for (const char* a : {"/IC", "/TEXT=mine", "--"}) args.push_back(a);
    args.push_back(t);
    const ThreadRuns runs = run_on_one_and_four_threads(fx, args);
    const RunResult& r1 = runs.one;
    const RunResult& r4 = runs.four;
    // The timings of --json differ from run to run.
    auto timeless = [](std::string text) {
      for (size_t at = 0;
           (at = text.find("\"elapsed", at)) != std::string::npos; ++at) {
        text.erase(at, text.find('}', at) - at);
      }
      return text;
    };
    EXPECT_EQ(timeless(r1.out), timeless(r4.out)) << label_of(args);
    if (form[0] == std::string("--vimgrep") || form[0] == "--json") {
      // Members are named by their native name (escaped in JSON), never
      // in colour.
      const char* member = form[0] == std::string("--json")
                               ? "pack.tar\\\\\\\\d1/f"
                               : "pack.tar\\\\d1/f";
      EXPECT_NE(std::string::npos, r1.out.find(member)) << label_of(args);
      EXPECT_EQ(std::string::npos, r1.out.find("\x1b[")) << label_of(args);
    }
  }
}

TEST(EditorOutputE2E, BinaryFiles) {
  Fixture fx;
  fx.file("b/bin.dat", "head\0er mine\nmine again\n"s);
  fx.file("b/text.txt", "one mine\n");
  // A zero byte beyond the first read does not make a file binary.
  fx.file("b/late.txt", std::string(300000, 'a') + "\0\nmine\n"s);
  const std::string b = fx.path("b") + "/";
  const std::string bin = fx.path("b/bin.dat");
  const std::string txt = fx.path("b/text.txt");
  const std::string late = fx.path("b/late.txt");
  const struct {
    Args args;
    Lines out;  // sorted
    int status = 0;
  } rows[] = {
      {{"--vimgrep", "--binary=text"},
       {bin + ":1:9:head\0er mine"s, bin + ":2:1:mine again",
        txt + ":1:5:one mine", late + ":2:1:mine"}},
      {{"--vimgrep", "--binary=skip"},
       {txt + ":1:5:one mine", late + ":2:1:mine"}},
      {{"--vimgrep", "--binary=notice"},
       {bin + ": binary file matches", txt + ":1:5:one mine",
        late + ":2:1:mine"}},
      {{"--count", "--native", "--binary=skip"}, {txt + ":1", late + ":1"}},
      // A file left out is not one searched without a hit.
      {{"--files-without-match", "/OF$U", "--binary=skip", "/TEXT=zzz"},
       {txt, late},
       1},
  };
  for (const auto& row : rows) {
    Args args = row.args;
    if (args.back().rfind("/TEXT=", 0) != 0) args.push_back("/TEXT=mine");
    args.push_back("--");
    args.push_back(b);
    const RunResult r = run_jex(fx, args);
    EXPECT_EQ(row.status, r.status) << label_of(args) << "\n" << r.err;
    Lines lines;
    size_t from = 0;
    for (size_t at; (at = r.out.find('\n', from)) != std::string::npos;
         from = at + 1) {
      lines.push_back(r.out.substr(from, at - from));
    }
    EXPECT_EQ(sorted_lines(row.out), sorted_lines(lines)) << label_of(args);
  }
  // In the default layout the notice stands in the hit lines' place, and
  // the file counts one hit.
  RunResult r = run_ok(
      fx, {"--native", "--binary=notice", "/TEXT=mine", "C:\\B\\BIN.DAT"});
  EXPECT_NE(std::string::npos,
            r.out.find("***FILE-NAME: " + bin + "\n" + bin +
                       ": binary file matches\n1 hits found in 1 files.\n"))
      << r.out;
  // The notice is GNU grep's line, less grep's name.
  if (shell(fx, "grep --version | grep -q GNU") == 0) {
    shell(fx, "grep mine '" + bin + "' > grep.out 2> grep.err");
    EXPECT_EQ("grep: " + bin + ": binary file matches\n",
              Fixture::read(fx.path("grep.err")));
  }
  // A value that means nothing: one console line, status 2.
  r = run_jex(fx, {"--binary=never", "/TEXT=mine", "--", b});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(1u, count_of(r.err, "--binary=never"));
}

// Without a search text --json writes an entry message per listed entry;
// --vimgrep needs a search text.
TEST(EditorOutputE2E, JsonEntriesOfAListing) {
  if (!have("python3")) GTEST_SKIP() << "no python";
  Fixture fx;
  fx.file("l/x.txt", "12345", utc_time(2021, 3, 4, 5, 6, 8));
  ASSERT_EQ(0, shell(fx, "cd l && tar cf p.tar x.txt"));
  const RunResult r = run_ok(fx, {"--json", "/IC", "--", fx.path("l") + "/"});
  fx.file("entries.json", r.out);
  fx.file("check.py",
          "import json, sys\n"
          "found = {}\n"
          "for line in open('entries.json'):\n"
          "    m = json.loads(line)\n"
          "    assert m['type'] == 'entry', m\n"
          "    found[m['data']['path']['text']] = m['data']\n"
          "x = found[sys.argv[1] + '/x.txt']\n"
          "assert x['size'] == 5 and x['archive'] is None, x\n"
          "assert x['date'] == '2021-03-04T05:06:08', x\n"
          "m = found[sys.argv[1] + '/p.tar\\\\\\\\x.txt']\n"
          "assert m['archive'] == {'text': sys.argv[1] + '/p.tar'}, m\n"
          "assert m['member'] == {'text': 'x.txt'} and m['size'] == 5, m\n");
  EXPECT_EQ(0, shell(fx, "python3 check.py '" + fx.path("l") + "'")) << r.out;
  const RunResult v = run_jex(fx, {"--vimgrep", "--", fx.path("l") + "/"});
  EXPECT_EQ(2, v.status);
}

}  // namespace
}  // namespace jex_test
