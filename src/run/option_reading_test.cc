#include "run/option_reading.h"

#include <gtest/gtest.h>

#include <string>

namespace jex {
namespace {

// The first row whose head fits decides, so the order of the rows is part
// of the table: /TEXT without '=' is /T, /PAUSE is no /PRE, /STAT no row.
TEST(OptionRow, TheFirstFittingHeadDecides) {
  using R = OptionRow;
  const struct {
    const char* arg;
    R row;
  } rows[] = {
      {"/TEXT=A", R::text},     {"/TEXT", R::totals},
      {"/T", R::totals},        {"/LINE#", R::line_numbers},
      {"/LINE", R::date_to},    {"/CASEX", R::case_sensitive},
      {"/CAES", R::unknown},    {"/CD", R::cd},
      {"/REGEXP=X", R::regexp}, {"/REGEXP", R::unknown},
      {"/NOLIST", R::no_list},  {"/NET", R::network},
      {"/NUL", R::nul},         {"/N", R::unknown},
      {"/OF$F", R::format},     {"/O", R::unknown},
      {"/DIRS", R::dirs_only},  {"/+", R::include_dirs},
      {"/STATSX", R::stats},    {"/STAT", R::unknown},
      {"/250", R::rows_25},     {"/50", R::rows_50},
      {"/PAUSED", R::pause},    {"/PREX", R::pre},
      {"/POST", R::post},       {"/P", R::unknown},
      {"/FILE", R::file},       {"/W3", R::weekday},
      {"/ICX", R::archives},    {"/I", R::unknown},
      {"/SL1", R::size_max},    {"/SG1", R::size_min},
      {"/S", R::unknown},       {"/ZR", R::attributes},
      {"/!*.BAK", R::exclude},  {"/G1-1-94", R::date_from},
      {"/=1-1-94", R::date_on}, {"/#7", R::age},
      {"/", R::unknown},        {"/?", R::unknown},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.row, option_row(row.arg)) << row.arg;
  }
}

}  // namespace
}  // namespace jex
