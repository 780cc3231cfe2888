/*
 * Checks name matching, the splitting of bracketed pattern lists, the name test of an entry and
 * the pruning of archive folders, mostly through tables of literal inputs. Results are compared
 * together with their side effects: the counters left in the settings and the exact console text.
 * A capture object collects that text and must be alive before the call that prints. The name
 * tests share a fixture whose context points at its own settings, so a test changes the settings
 * and then reads back what the call left there.
 */
#include "search/name_patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"

namespace jex {
namespace {

// Captures the console for the life of a test.
class ConsoleCapture {
 public:
  // The console holds a pointer to this object's own string, so the capture must stay in place
  // while it is active. The destructor takes the pointer back before the string is destroyed.
  ConsoleCapture() { console_capture(&text); }
  ~ConsoleCapture() { console_capture(nullptr); }
  std::string text;
};

TEST(MatchNameTest, Table) {
  static const struct {
    const char* name;
    const char* pattern;
    int expected;
  } kCases[] = {
      {"README", "*.*", 1},  // "*.*" needs no dot
      {"README.TXT", "*.*", 1},
      {"", "*.*", 1},
      {"readme.txt", "README.*", 1},
      {"A.TXT.BAK", "*.TXT", 0},
      // Sound-alike: the name's extension is dropped before its code.
      {"SMYTHE.DOC", "~SMITH", 1},
      {"smythe.txt", "~SMITH", 1},
      {"SMITHSON.TXT", "~SMITH", 0},
      {"SMITH", "~SMYTHE.TXT", 0},  // the pattern's extension counts
      {"FILIP.A.B", "~PHILIP", 1},
      {"123.TXT", "~SMITH", 0},
      // A tilde alone is an ordinary character.
      {"~", "~", 1},
      {"X", "~", 0},
      // A word without letters matches nothing, not even a letterless name.
      {"SMYTHE", "~123", 0},
      {"123", "~123", 0},
  };
  for (const auto& c : kCases) {
    // A new store for each row keeps a code built for one pattern from reaching the next, so rows
    // can be added or reordered freely.
    SoundCodeStore store;
    EXPECT_EQ(match_name(c.name, c.pattern, store, false), c.expected)
        << "name \"" << c.name << "\" pattern \"" << c.pattern << '"';
  }
}

TEST(MatchNameTest, LetterlessWordDoesNotReuseAnEarlierCode) {
  SoundCodeStore store;
  // This call leaves the code of SMITH in the store. Building from "1" then fails, so the
  // comparison is skipped and the result is 0. Were it run anyway, SMYTHE would meet the old code
  // and match.
  ASSERT_EQ(match_name("SMYTHE", "~SMITH", store, false), 1);
  EXPECT_EQ(match_name("SMYTHE", "~1", store, false), 0);
}

TEST(MatchNameTest, SoundAlikeTraceLines) {
  SoundCodeStore store;
  {
    ConsoleCapture console;
    EXPECT_EQ(match_name("SMYTHE.DOC", "~SMITH", store, true), 1);
    EXPECT_EQ(console.text, "meta-rc1=0\nmeta-rc2=0\n");
  }
  {
    ConsoleCapture console;
    EXPECT_EQ(match_name("JONES", "~SMITH", store, true), 0);
    // The pattern built its code (0), but the code of JONES differs, so the comparison gives -1.
    EXPECT_EQ(console.text, "meta-rc1=0\nmeta-rc2=-1\n");
  }
  {
    ConsoleCapture console;
    EXPECT_EQ(match_name("JONES", "~42", store, true), 0);
    // Here the second -1 is not a comparison result: the build failed, and the value is the one
    // set before the skipped comparison.
    EXPECT_EQ(console.text, "meta-rc1=-1\nmeta-rc2=-1\n");
  }
  {
    ConsoleCapture console;  // no trace without debug, none for wildcards
    match_name("SMYTHE", "~SMITH", store, false);
    match_name("SMYTHE", "S*", store, true);
    EXPECT_EQ(console.text, "");
  }
}

TEST(MatchNameTest, LongSubjectIsMatchedWhole) {
  // A directory subject is a full path and may be far longer than a name.
  std::string path = "C:";
  // The path grows to 2 + 100 * 15 + 5 = 1507 characters.
  for (int i = 0; i < 100; ++i) path += "\\SOME_DIRECTORY";
  path += "\\DOCS";
  SoundCodeStore store;
  // This pattern needs the very end of the path, so it fails if the subject is cut anywhere; the
  // next one needs only the start.
  EXPECT_EQ(match_name(path.c_str(), "*\\DOCS", store, false), 1);
  EXPECT_EQ(match_name(path.c_str(), "C:\\SOME*", store, false), 1);
}

// One input with its expected return value, pieces, console text and remaining pattern_part. The
// pieces are compared only when the result is 1.
struct ListCase {
  const char* part;
  int result;
  std::vector<std::string> patterns;
  const char* console;
  const char* part_after;
};

TEST(ParsePatternListTest, Table) {
  // Empty pieces take no slot. In "[A,,B]" the scan stores A, finds the next comma right at its
  // position 3, skips it, and stores B as #1 rather than #2.
  static const ListCase kCases[] = {
      {"[*.TXT,*.DOC]",
       1,
       {"*.TXT", "*.DOC"},
       "build_spec=*.TXT=#0\r\nbuild_spec=*.DOC=#1\r\n",
       "[*.TXT,*.DOC"},
      {"[A,,B]",
       1,
       {"A", "B"},
       "build_spec=A=#0\r\nbuild_spec=B=#1\r\n",
       "[A,,B"},
      {"[,A,]", 1, {"A"}, "build_spec=A=#0\r\n", "[,A,"},
      // Blanks belong to the pieces.
      {"[*.TXT, *.DOC]",
       1,
       {"*.TXT", " *.DOC"},
       "build_spec=*.TXT=#0\r\nbuild_spec= *.DOC=#1\r\n",
       "[*.TXT, *.DOC"},
      // Not lists: nothing changes.
      {"*.TXT", 0, {}, "", "*.TXT"},
      {"[", 0, {}, "", "["},
      {"[*.TXT", 0, {}, "", "[*.TXT"},
      {"*.TXT]", 0, {}, "", "*.TXT]"},
      {"", 0, {}, "", ""},
      // Empty lists lose their "]" and fill nothing.
      {"[]", 0, {}, "", "["},
      {"[,,]", 0, {}, "", "[,,"},
  };
  for (const ListCase& c : kCases) {
    SearchSettings s;
    s.pattern_part = c.part;
    // Nonzero leftovers tell a reset from no change: "[]" must end with 0, while "*.TXT" must
    // still show 7.
    s.pattern_count = 7;  // left by an earlier item
    s.pattx = 5;
    ConsoleCapture console;
    EXPECT_EQ(parse_pattern_list(s), c.result) << c.part;
    EXPECT_EQ(console.text, c.console) << c.part;
    EXPECT_EQ(s.pattern_part, c.part_after) << c.part;
    if (c.result == 1) {
      ASSERT_EQ(s.pattern_count, static_cast<int>(c.patterns.size())) << c.part;
      EXPECT_EQ(s.pattx, s.pattern_count) << c.part;
      for (size_t i = 0; i < c.patterns.size(); ++i) {
        EXPECT_EQ(s.pattern_list[i], c.patterns[i]) << c.part << " #" << i;
      }
    } else if (c.part_after != std::string(c.part)) {
      // The brackets were accepted, so the "]" was removed and both counters were cleared before
      // the scan found no piece.
      EXPECT_EQ(s.pattern_count, 0) << c.part;
      EXPECT_EQ(s.pattx, 0) << c.part;
    } else {
      EXPECT_EQ(s.pattern_count, 7) << c.part;  // untouched
    }
  }
}

// Splitting stops at the tenth stored piece, and the notice depends on whether anything but commas
// follows. A tail of ",," stays silent, while ",K" is reported. With exactly ten pieces the scan
// position is 21, past the size of 20, and is clamped before that search.
TEST(ParsePatternListTest, KeepsTheFirstTenPiecesAndSaysSo) {
  const struct {
    const char* part;
    bool said;
  } cases[] = {
      {"[A,B,C,D,E,F,G,H,I,J,K,L]", true},
      {"[A,B,C,D,E,F,G,H,I,J]", false},
      {"[A,B,C,D,E,F,G,H,I,J,,,]", false},
      {"[A,B,C,D,E,F,G,H,I,J,,K]", true},
  };
  for (const auto& c : cases) {
    SearchSettings s;
    s.pattern_part = c.part;
    ConsoleCapture console;
    EXPECT_EQ(parse_pattern_list(s), 1) << c.part;
    EXPECT_EQ(s.pattern_count, 10) << c.part;
    EXPECT_EQ(s.pattern_list[9], "J") << c.part;
    EXPECT_NE(console.text.find("build_spec=J=#9\r\n"), std::string::npos);
    EXPECT_EQ(console.text.find("=#10"), std::string::npos);
    const bool said = console.text.find(
                          "Only the first 10 patterns of the list are "
                          "used.\r\n") != std::string::npos;
    EXPECT_EQ(c.said, said) << c.part << console.text;
  }
}

TEST(ParsePatternListTest, LongPiecesAreKeptWhole) {
  SearchSettings s;
  // The piece must survive both in its slot and in the printed trace line, so a length limit in
  // either place shows up here.
  const std::string long_piece(3000, 'X');
  s.pattern_part = "[" + long_piece + ",Y]";
  ConsoleCapture console;
  EXPECT_EQ(parse_pattern_list(s), 1);
  EXPECT_EQ(s.pattern_list[0], long_piece);
  EXPECT_EQ(s.pattern_list[1], "Y");
  EXPECT_EQ(console.text,
            "build_spec=" + long_piece + "=#0\r\nbuild_spec=Y=#1\r\n");
}

class NameTestTest : public ::testing::Test {
 protected:
  // The context refers to s_ by pointer, so changes made through it, such as pattx and
  // pattern_matched, are visible in s_ afterwards.
  NameTestTest() { ctx_.settings = &s_; }

  // Replaces the list directly, without parsing. The patterns must fit the slots of pattern_list,
  // and pattx keeps its earlier value.
  void set_patterns(std::initializer_list<const char*> patterns) {
    s_.do_pattern = 1;
    s_.pattern_count = 0;
    for (const char* p : patterns) s_.pattern_list[s_.pattern_count++] = p;
  }
  bool passes(const char* path, const char* name, EntryKind kind) {
    FileEntry entry;
    entry.name = name;
    return passes_name_test(ctx_, path, entry, kind);
  }

  SearchSettings s_;
  SearchContext ctx_;
};

TEST_F(NameTestTest, PatternsAndExclusion) {
  static const struct {
    const char* patterns[2];  // the second may be null
    const char* exclude;
    const char* name;
    bool expected;
  } kCases[] = {
      {{"*.TXT", "*.DOC"}, "", "a.doc", true},
      {{"*.TXT", "*.DOC"}, "", "a.bak", false},
      {{"*.*"}, "*.BAK", "README", true},
      {{"*.*"}, "*.BAK", "old.bak", false},
      {{"*.*"}, "~SMITH", "smythe.txt", false},  // sound-alike exclusion
      {{"*.*"}, "~SMITH", "jones.txt", true},
      {{"~SMITH"}, "", "SMYTHE.DOC", true},
  };
  for (const auto& c : kCases) {
    set_patterns({c.patterns[0]});
    if (c.patterns[1] != nullptr)
      s_.pattern_list[s_.pattern_count++] = c.patterns[1];
    // An empty mask is skipped by the name test, so rows with "" exclude nothing.
    s_.exclude_masks = {c.exclude};
    EXPECT_EQ(passes("C:\\X", c.name, EntryKind::plain_file), c.expected)
        << c.name << " excluding \"" << c.exclude << '"';
  }
}

TEST_F(NameTestTest, WithoutPatternsOnlyTheExclusionApplies) {
  // The switch matters here: with do_pattern set, a count of 0 rejects every entry that has to
  // pass the pattern test.
  s_.do_pattern = 0;
  s_.pattern_count = 0;
  EXPECT_TRUE(passes("C:\\X", "anything", EntryKind::plain_file));
  s_.exclude_masks = {"*.BAK"};
  EXPECT_FALSE(passes("C:\\X", "a.bak", EntryKind::plain_file));
}

TEST_F(NameTestTest, DirectoryIsMatchedByItsFullPath) {
  // The entry name is empty, so a match can only come from the path. "DOCS" fails because a
  // pattern must cover the whole subject.
  for (const auto& [pattern, expected] :
       {std::pair{"*\\DOCS", true}, std::pair{"*DOCS", true},
        std::pair{"DOCS", false}}) {
    set_patterns({pattern});
    EXPECT_EQ(passes("C:\\PROJECTS\\DOCS", "", EntryKind::directory), expected)
        << pattern;
  }
  // A plain entry is matched by its name, not by the directory path.
  set_patterns({"DOCS"});
  EXPECT_TRUE(passes("C:\\ELSEWHERE", "docs", EntryKind::plain_file));
  EXPECT_TRUE(passes("C:\\ELSEWHERE", "docs", EntryKind::archive_member));
  // The exclusion mask uses the same subject.
  set_patterns({"*"});
  s_.exclude_masks = {"*\\DOCS"};
  EXPECT_FALSE(passes("C:\\PROJECTS\\DOCS", "", EntryKind::directory));
}

TEST_F(NameTestTest, PattxAndTraceLines) {
  set_patterns({"*.TXT", "*.DOC"});
  s_.debug = 1;
  // The first trace line prints pattx before the loop overwrites it, hence "pattx=2".
  s_.pattx = 2;
  {
    ConsoleCapture console;
    EXPECT_TRUE(passes("C:\\X", "a.doc", EntryKind::plain_file));
    EXPECT_EQ(console.text,
              "pattx=2 max=2\n"
              "name=a.doc\npatt=*.TXT=#0\n"
              "name=a.doc\npatt=*.DOC=#1\n");
    // A match leaves pattx at the index of the matching pattern, which is why the next call starts
    // its trace with "pattx=1".
    EXPECT_EQ(s_.pattx, 1);
    EXPECT_EQ(s_.pattern_matched, 1);
  }
  {
    ConsoleCapture console;
    EXPECT_FALSE(passes("C:\\X", "a.bak", EntryKind::plain_file));
    EXPECT_EQ(console.text.substr(0, 14), "pattx=1 max=2\n");
    EXPECT_EQ(s_.pattx, 2);  // no match leaves it at the count
    EXPECT_EQ(s_.pattern_matched, 0);
  }
  // With the pattern test on and no patterns, the entry is refused and the stale pattx of 4 is
  // cleared.
  s_.pattern_count = 0;
  s_.pattx = 4;
  s_.debug = 0;
  EXPECT_FALSE(passes("C:\\X", "a.txt", EntryKind::plain_file));
  EXPECT_EQ(s_.pattx, 0);
}

// A folder of a member's stored path, or a directory member itself,
// matching a mask of --exclude-dir leaves the member out.
TEST(ExcludedDirTest, MembersInPrunedFolders) {
  SearchSettings s;
  // "?IT" takes exactly three characters, so "git" matches but ".git" and "gits" do not.
  s.exclude_dirs = {"NODE_*", "?IT"};
  const struct {
    const char* stored;
    uint32_t attributes;
    bool excluded;
  } cases[] = {
      {"node_modules/a/x.js", 0, true},
      {"src/node_x/", kAttrDirectory, true},
      {"src/node_x", 0, false},  // a file named like a folder mask
      {"a/.git/config", 0, false},
      {"a/git/config", 0, true},
      {"a/gits/config", 0, false},
      {"top.c", 0, false},
      {"", 0, false},
      {"/abs//node_/", kAttrDirectory, true},
  };
  // The last part of a path is tested only for a directory member, so "src/node_x" passes as a
  // file. In "/abs//node_/" the empty parts are skipped and "node_" still matches, since '*' may
  // stand for nothing.
  for (const auto& c : cases) {
    FileEntry member;
    member.member_path = c.stored;
    member.attributes = c.attributes;
    EXPECT_EQ(c.excluded, is_in_excluded_dir(s, member)) << c.stored;
  }
  // Without masks the same kind of path that was left out above is kept.
  s.exclude_dirs.clear();
  FileEntry member;
  member.member_path = "node_modules/a";
  EXPECT_FALSE(is_in_excluded_dir(s, member));
}

}  // namespace
}  // namespace jex
