#include "column_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct table {
  std::string align;
  std::size_t widest;
  std::vector<table_row> rows;
  std::string expected;
};

std::string text_of(const table& t) {
  std::ostringstream out;
  column_writer writer(out, table_form::text, t.align, t.widest);
  for (const table_row& row : t.rows) writer.measure(row);
  for (const table_row& row : t.rows) writer.write(row);
  return out.str();
}

std::string csv_of(const std::vector<table_row>& rows) {
  std::ostringstream out;
  column_writer writer(out, table_form::csv);
  for (const table_row& row : rows) writer.measure(row);
  for (const table_row& row : rows) writer.write(row);
  return out.str();
}

constexpr std::size_t any = std::numeric_limits<std::size_t>::max();

}  // namespace

TEST(ColumnWriter, AlignsEachColumnToItsWidestCell) {
  for (const table& t : std::vector<table>{
           // Names on the left, figures on the right, two spaces between.
           {"ll", any, {{"file", "routine", "bytes"}, {"a.asm", "x", "7"}, {"b", "long_one", "123"}},
            "file   routine   bytes\n"
            "a.asm  x             7\n"
            "b      long_one    123\n"},
           // All on the right, past the end of `align` too.
           {"", any, {{"call", "cycles"}, {"1", "94"}, {"12", "126000"}},
            "call  cycles\n"
            "   1      94\n"
            "  12  126000\n"},
           // A left cell last in its row is not padded; a shorter row stops
           // where its cells do; an empty cell on the left is padded.
           {"lrl", any, {{"", "addresses", "note"}, {"total", "-"}, {"x", "$1000", "same as y"}},
            "       addresses  note\n"
            "total          -\n"
            "x          $1000  same as y\n"},
           // A left cell longer than `widest` leaves the width as it is: the
           // row's left cells go on a line of their own first.
           {"ll", 6, {{"file", "name", "n"}, {"a", "abcdef", "1"}, {"b", "abcdefg", "22"}, {"c", "d", "3"}},
            "file  name     n\n"
            "a     abcdef   1\n"
            "b  abcdefg\n"
            "              22\n"
            "c     d        3\n"},
           // Controls shown, not sent, and counted as shown.
           {"l", any, {{"name", "n"}, {"e\x1b[2J", "1"}, {"\x7f", "2"}},
            "name      n\n"
            "e\\x1b[2J  1\n"
            "\\x7f      2\n"},
       })
    EXPECT_EQ(t.expected, text_of(t)) << t.expected;
}

TEST(ColumnWriter, WritesCsvWithQuotesOnlyWhereNeededAndEveryFieldOfTheHeader) {
  EXPECT_EQ(
      "what,file,routine,bytes\n"
      "routine,\"a,b.asm\",x,7\n"
      "same,\"say \"\"hi\"\".asm\",e\x1b\xc2\x9b,\n"
      "total,,,12\n"
      "left,,,\n"
      ",,,\n"
      "line,\"two\nlines\",\"cr\r\",\n"
      "wider,than,the,header,row\n",
      csv_of({{"what", "file", "routine", "bytes"},
              {"routine", "a,b.asm", "x", "7"},
              {"same", "say \"hi\".asm", "e\x1b\xc2\x9b"},
              {"total", "", "", "12"},
              {"left", "", ""},
              {},
              {"line", "two\nlines", "cr\r"},
              {"wider", "than", "the", "header", "row"}}));
}
