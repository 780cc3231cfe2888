/*
 * Compares the JSON text byte for byte, so key order, commas and line feeds count as much as the
 * values. The first two tests take the string and data helpers alone, with a fresh string for each
 * case. The other two append several messages to one string and compare it whole, which also shows
 * that a call leaves earlier output as it was.
 */
#include "text/json_printer.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

using std::string_literals::operator""s;

TEST(JsonPrinterTest, StringsAreEscapedAsSerdeJsonEscapesThem) {
  // The text is a std::string and the zero byte has the s suffix, as a plain literal would end
  // there and the case would lose it.
  const struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      // Other control bytes in lower-case hex; DEL and UTF-8 stay.
      {"\x01\x1f\x7f"s + "\0"s, "\"\\u0001\\u001f\x7f\\u0000\""},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(c.text, &out);
    EXPECT_EQ(c.json, out) << c.json;
  }
}

TEST(JsonPrinterTest, BytesThatAreNoUtf8GoInBase64) {
  // Invalid inputs of one, two and three bytes cover the three ways base64 ends: two padding
  // signs, one, or none. In "ab\xff" the two good letters are encoded along with the bad byte.
  const struct {
    std::string bytes;
    const char* json;
  } cases[] = {
      {"ok", "{\"text\":\"ok\"}"},
      {"", "{\"text\":\"\"}"},
      {"\xff", "{\"bytes\":\"/w==\"}"},
      {"a\xff", "{\"bytes\":\"Yf8=\"}"},
      {"ab\xff", "{\"bytes\":\"YWL/\"}"},
      {"\xc3", "{\"bytes\":\"ww==\"}"},          // a cut character
      {"\xed\xa0\x80", "{\"bytes\":\"7aCA\"}"},  // a surrogate
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_data(c.bytes, &out);
    EXPECT_EQ(c.json, out) << c.json;
  }
}

TEST(JsonPrinterTest, MessagesHaveRipgrepsShapes) {
  std::string out;
  json_begin("a.txt", &out);
  // The match takes bytes 4 up to 9, the end not included. The line is 10 bytes long and starts at
  // 12, so the context line after it starts at 22.
  json_line("match", "a.txt", "foo hello\n", 2, 12, {{4, 9}}, &out);
  json_line("context", "a.txt", "x\n", 3, 22, {}, &out);
  JsonStats stats;
  // The last digits, 123, show that nanos keeps what the six decimals of human drop.
  stats.elapsed_ns = 1500000123;
  stats.searches = stats.searches_with_match = 1;
  stats.bytes_searched = 33;
  // The counts are set by hand and written as given; nothing compares them with the messages
  // above.
  stats.bytes_printed = 466;
  stats.matched_lines = 2;
  stats.matches = 3;
  // The same counts go out twice, so the two end messages differ in path and offset alone: -1
  // gives null, 7 the number.
  json_end("a.txt", -1, stats, &out);
  json_end("b", 7, stats, &out);
  // A total unlike the elapsed time in stats shows that the two are not mixed up, and whole
  // seconds give nanos 0.
  json_summary(2000000000, stats, &out);
  EXPECT_EQ(
      "{\"type\":\"begin\",\"data\":{\"path\":{\"text\":\"a.txt\"}}}\n"
      "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"a.txt\"},\"lines\":{"
      "\"text\":\"foo hello\\n\"},\"line_number\":2,\"absolute_offset\":12,"
      "\"submatches\":[{\"match\":{\"text\":\"hello\"},\"start\":4,\"end\":9}]"
      "}}\n"
      "{\"type\":\"context\",\"data\":{\"path\":{\"text\":\"a.txt\"},\"lines\":"
      "{\"text\":\"x\\n\"},\"line_number\":3,\"absolute_offset\":22,"
      "\"submatches\":[]}}\n"
      "{\"type\":\"end\",\"data\":{\"path\":{\"text\":\"a.txt\"},\"binary_"
      "offset\":null,\"stats\":{\"elapsed\":{\"secs\":1,\"nanos\":500000123,"
      "\"human\":\"1.500000s\"},\"searches\":1,\"searches_with_match\":1,"
      "\"bytes_searched\":33,\"bytes_printed\":466,\"matched_lines\":2,"
      "\"matches\":3}}}\n"
      "{\"type\":\"end\",\"data\":{\"path\":{\"text\":\"b\"},\"binary_offset\":"
      "7,\"stats\":{\"elapsed\":{\"secs\":1,\"nanos\":500000123,\"human\":"
      "\"1.500000s\"},\"searches\":1,\"searches_with_match\":1,\"bytes_"
      "searched\":33,\"bytes_printed\":466,\"matched_lines\":2,\"matches\":3}"
      "}}\n"
      // The summary's keys are sorted, as ripgrep writes them.
      "{\"data\":{\"elapsed_total\":{\"human\":\"2.000000s\",\"nanos\":0,"
      "\"secs\":2},\"stats\":{\"bytes_printed\":466,\"bytes_searched\":33,"
      "\"elapsed\":{\"human\":\"1.500000s\",\"nanos\":500000123,\"secs\":1},"
      "\"matched_lines\":2,\"matches\":3,\"searches\":1,\"searches_with_"
      "match\":1}},\"type\":\"summary\"}\n",
      out);
}

TEST(JsonPrinterTest, EntryOfAMemberAndOfAFile) {
  std::string out;
  JsonEntry member;
  // The byte 0xff makes path and member go out as base64, while the archive's path stays text, as
  // each value is judged by itself. The member's two bytes 0x78 0xff give "eP8=".
  member.path = "/d/a.zip\\\\x\xff";
  member.archive = "/d/a.zip";
  member.member = "x\xff";
  member.size = 5;
  member.date = "2021-03-04T05:06:08";
  member.attributes = "---A";
  json_entry(member, &out);
  // Archive, member and size are left at their defaults, which come out as null, null and 0.
  JsonEntry file;
  file.path = "/d/f";
  file.date = "1980-01-01T00:00:00";
  file.attributes = "R---";
  json_entry(file, &out);
  EXPECT_EQ(
      "{\"type\":\"entry\",\"data\":{\"path\":{\"bytes\":"
      "\"L2QvYS56aXBcXHj/\"},\"archive\":{\"text\":\"/d/a.zip\"},\"member\":{"
      "\"bytes\":\"eP8=\"},\"size\":5,\"date\":\"2021-03-04T05:06:08\","
      "\"attributes\":\"---A\"}}\n"
      "{\"type\":\"entry\",\"data\":{\"path\":{\"text\":\"/d/f\"},\"archive\":"
      "null,\"member\":null,\"size\":0,\"date\":\"1980-01-01T00:00:00\","
      "\"attributes\":\"R---\"}}\n",
      out);
}

}  // namespace
}  // namespace jex
