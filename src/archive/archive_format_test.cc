#include "archive/archive_format.h"

#include <gtest/gtest.h>

#include <string>

#include "archive/member_collector_test_util.h"

namespace jex {
namespace {

// The number of members |format| lists in the committed fixture |fixture|.
size_t count_members(const ArchiveFormat* format, const char* fixture) {
  const std::string bytes = read_fixture(fixture);
  auto file = memory_read_file(bytes.data(), bytes.size());
  FileEntry entry;
  size_t count = 0;
  std::string err;
  EXPECT_EQ(0, format->list(
                   file.get(), "x", entry,
                   [&count](const char*, FileEntry&) { ++count; }, &err))
      << err;
  return count;
}

// Packages, documents and e-books that are ZIP archives under their own
// names are read as ZIP archives, in any case; .lha is LZH.
TEST(ArchiveFormatTest, KnowsZipAndLzhArchivesByTheirUsualNames) {
  const ArchiveFormat* zip = archive_format_for("a.zip");
  const ArchiveFormat* lzh = archive_format_for("a.lzh");
  ASSERT_NE(nullptr, zip);
  ASSERT_NE(nullptr, lzh);
  EXPECT_NE(zip, lzh);
  EXPECT_EQ(5u, count_members(zip, "dirs.zip"));
  EXPECT_EQ(5u, count_members(lzh, "level2.lzh"));

  for (const char* name :
       {"DATA.ZIP", "app.jar", "app.war", "app.ear", "app.apk", "lib.aar",
        "pkg-1.0-py3-none-any.whl", "pkg.egg", "Pkg.1.0.nupkg", "book.epub",
        "addon.xpi", "Report.DOCX", "sheet.xlsx", "talk.pptx", "text.odt",
        "sheet.ods", "talk.odp", "map.kmz", "x.y.Zip"}) {
    EXPECT_EQ(zip, archive_format_for(name)) << name;
  }
  for (const char* name : {"OLD.LZH", "old.lha", "Old.Lha"}) {
    EXPECT_EQ(lzh, archive_format_for(name)) << name;
  }
  // Names that only contain an ending, or are nothing but one.
  for (const char* name : {"DATA.ZIP.BAK", "zip", ".zip", ".jar", "a.jarx",
                           "a_docx", "lha", "a.zip/"}) {
    const ArchiveFormat* format = archive_format_for(name);
    EXPECT_NE(zip, format) << name;
    EXPECT_NE(lzh, format) << name;
  }
}

}  // namespace
}  // namespace jex
