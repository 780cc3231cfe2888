// Case-free text search beyond ASCII seen from outside: French, German,
// Greek, Cyrillic and Turkish text; characters that fold to a letter of
// another byte length, on wide lines and past the first block of a large
// file; and the expressions, which stay byte-based.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace jex_test {
namespace {

std::string hits(const std::string& phrase, const std::string& file,
                 const std::string& lines, int count) {
  return "Searching for [" + phrase + "] \n***FILE-NAME: C:\\" + file + "\n" +
         lines + std::to_string(count) + " hits found in 1 files.\n";
}

TEST(CaseFreeE2E, PhrasesFoldEveryScript) {
  Fixture fx;
  fx.file("FR.TXT", "un caf\xC3\xA9 cr\xC3\xA8me\nun cafe\nCAF\xC3\x89 NOIR\n");
  fx.file("DE.TXT",
          "Stra\xC3\x9F"
          "e\nStrasse\nSTRA\xE1\xBA\x9E"
          "E\n");
  fx.file("EL.TXT",
          "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82\n"    // οδός
          "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3\n"    // ΟΔΌΣ
          "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82\n");  // οδος: no accent
  fx.file("RU.TXT",
          "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n"
          "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n");
  fx.file("TR.TXT",
          "\xC4\xB1\xC5\x9F\xC4\xB1k\n"  // ışık
          "I\xC5\x9EIK\n"                // IŞIK
          "\xC4\xB0zmir\n"               // İzmir
          "izmir\n");
  const struct {
    const char* phrase;
    const char* file;
    const char* lines;
    int count;
  } rows[] = {
      {"CAF\xC3\x89", "FR.TXT",
       "un caf\xC3\xA9 cr\xC3\xA8me\nCAF\xC3\x89 NOIR\n", 2},
      {"stra\xC3\x9F"
       "e",
       "DE.TXT",
       "Stra\xC3\x9F"
       "e\nSTRA\xE1\xBA\x9E"
       "E\n",
       2},
      {"\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3", "EL.TXT",
       "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82\n\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3\n",
       2},
      {"\xD0\x9C\xD0\x9E\xD0\xA1\xD0\x9A\xD0\x92\xD0\x90", "RU.TXT",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n"
       "\xD0\xBC\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n",
       2},
      {"I\xC5\x9EIK", "TR.TXT", "\xC4\xB1\xC5\x9F\xC4\xB1k\nI\xC5\x9EIK\n", 2},
      {"\xC4\xB0ZMIR", "TR.TXT", "\xC4\xB0zmir\n", 1},  // İ is not i
  };
  for (const auto& row : rows) {
    const RunResult r = run_ok(fx, {std::string("/TEXT=") + row.phrase,
                                    std::string("C:\\") + row.file});
    EXPECT_EQ(hits(row.phrase, row.file, row.lines, row.count), r.out)
        << row.phrase;
  }
}

// "\xC5\xBF" is the long s (two bytes, folds to S), "\xE2\x84\xAA" the
// Kelvin sign (three bytes, folds to K), "\xC3\xA9" e-acute. A wide line
// of UTF-8 text shows 78 characters from the hit, however many bytes they
// take, and never a part of one.
TEST(CaseFreeE2E, WideLinesShowSeventyEightCharactersFromTheHit) {
  Fixture fx;
  const std::string pad(80, '.');
  const std::string tail(80, '-');
  std::string accents;
  for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";
  fx.file("WIDE.TXT", pad + "\xC5\xBFun" + tail + "\n" + pad + "\xE2\x84\xAA" +
                          "ey" + tail + "\n" + pad + "note" + accents + "\n");
  const RunResult sun = run_ok(fx, {"/TEXT=SUN", "C:\\WIDE.TXT"});
  EXPECT_EQ(
      hits("SUN", "WIDE.TXT", "\xC5\xBFun" + tail.substr(0, 75) + "\n", 1),
      sun.out);
  const RunResult key = run_ok(fx, {"/TEXT=key", "C:\\WIDE.TXT"});
  EXPECT_EQ(hits("key", "WIDE.TXT",
                 "\xE2\x84\xAA"
                 "ey" +
                     tail.substr(0, 75) + "\n",
                 1),
            key.out);
  // 78 bytes would end in the middle of the 38th e-acute.
  const RunResult note = run_ok(fx, {"/TEXT=note", "C:\\WIDE.TXT"});
  EXPECT_EQ(
      hits("note", "WIDE.TXT", "note" + accents.substr(0, 2 * 74) + "\n", 1),
      note.out);
}

// A line of 5,000 bytes and then a character that folds to a phrase of
// fewer bytes: the hit starts in the last bytes of the first piece and is
// found there, alone and in both pairing modes, on one thread and two.
TEST(CaseFreeE2E, WiderCharacterAcrossTheCutOfALongLineIsFound) {
  const struct {
    const char* file;
    const char* text;
    const char* phrase;
  } rows[] = {
      {"SHARP.TXT", "\xE1\xBA\x9E", "\xC3\x9F"},                    // ẞ, ß
      {"DOTLESS.TXT", "\xC4\xB1\xC4\xB1\xC4\xB1\xC4\xB1", "IIII"},  // ıııı
      {"KELVIN.TXT", "\xE2\x84\xAA\xE2\x84\xAA\xE2\x84\xAA", "kkk"},  // KKK
      {"LONGS.TXT", "\xC5\xBF", "s"},                                 // ſ
      {"OHM.TXT", "\xE2\x84\xA6", "\xCF\x89"},                        // Ω, ω
  };
  Fixture fx;
  for (const auto& row : rows) {
    fx.file(std::string("CUT/") + row.file,
            std::string(5000, 'z') + row.text + "\n");
  }
  for (const auto& row : rows) {
    const std::string phrase = row.phrase;
    for (const std::string& typed :
         {phrase, "z&" + phrase, "q|" + phrase, phrase + "|q"}) {
      std::string first;
      for (const char* threads : {"JEX_THREADS=1", "JEX_THREADS=2"}) {
        RunOptions options;
        options.env = {threads};
        const RunResult r =
            run_ok(fx, {"/TEXT=" + typed, "/LINE#", "C:\\CUT\\"}, options);
        EXPECT_EQ(1u, count_of(r.out, std::string("***FILE-NAME: C:\\CUT\\") +
                                          row.file + "\n"))
            << typed << " " << threads << "\n"
            << r.out;
        EXPECT_EQ(1u, count_of(r.out, "\n000001: ")) << typed << r.out;
        EXPECT_EQ(1u, count_of(r.out, "\n1 hits found in 1 files.\n"))
            << typed << " " << threads << "\n"
            << r.out;
        if (first.empty()) first = r.out;
        EXPECT_EQ(first, r.out) << typed;
      }
    }
  }
}

// The hits after many blocks of plain text come out with their line
// numbers, whether the phrase or the text holds the wider character; the
// plain ASCII lines are found as before.
TEST(CaseFreeE2E, HitsPastTheFirstBlocksOfALargeFile) {
  Fixture fx;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "plain line of text\n";
  text += "the \xC5\xBFun\nthe SUN\n";
  for (int i = 0; i < 20000; ++i) text += "plain line of text\n";
  text += "caf\xC3\xA9\n";
  fx.file("BIG.TXT", text);
  const RunResult sun = run_ok(fx, {"/TEXT=the sun", "/LINE#", "C:\\BIG.TXT"});
  EXPECT_EQ(hits("the sun", "BIG.TXT",
                 "020001: the \xC5\xBFun\n020002: the SUN\n", 2),
            sun.out);
  const RunResult cafe =
      run_ok(fx, {"/TEXT=CAF\xC3\x89", "/LINE#", "C:\\BIG.TXT"});
  EXPECT_EQ(hits("CAF\xC3\x89", "BIG.TXT", "040003: caf\xC3\xA9\n", 1),
            cafe.out);
}

// With /CASE letters beyond ASCII are compared as typed; expressions fold
// only A-Z, whatever the text.
TEST(CaseFreeE2E, CaseAndExpressionsStayByteBased) {
  Fixture fx;
  fx.file("FR.TXT", "caf\xC3\xA9\nCAF\xC3\x89\n");
  const RunResult exact =
      run_ok(fx, {"/TEXT=CAF\xC3\x89", "/CASE", "C:\\FR.TXT"});
  EXPECT_EQ(hits("CAF\xC3\x89", "FR.TXT", "CAF\xC3\x89\n", 1), exact.out);
  const RunResult expression =
      run_ok(fx, {"/REGEXP=caf\xC3\xA9", "C:\\FR.TXT"});
  EXPECT_EQ(1u, count_of(expression.out, " hits found in 1 files."))
      << expression.out;
  EXPECT_EQ(std::string::npos, expression.out.find("CAF\xC3\x89\n"))
      << expression.out;
}

}  // namespace
}  // namespace jex_test
