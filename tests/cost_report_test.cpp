/*
 * Checks the cost table and the CSV as exact text, feeding the two writers routines built from
 * plain counts, so no assembly is read here. The helpers make routines, add them up and catch each
 * writer's output in a string, which the tests compare byte for byte with what is expected. Files
 * and step sums go in as separate lists: the figures of the total come from the files alone, and
 * the steps are listed after it. Both writers get the same kinds of odd names, because the table
 * escapes control bytes and the CSV does not.
 */
#include "cost_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The counts go in as loads, stores, steps, while the report prints stores before loads:
// routine("a_bin_to_b_bin", 2, 4, 1) appears as 4 2 1. Its 18 bytes are 2*2 for loads, 4*3 for
// stores, 1 for the step and 1 for the rts; its 28 cycles are 2*2 + 4*4 + 2 + 6.
routine_cost routine(const std::string& name, std::uint64_t loads, std::uint64_t stores,
                     std::uint64_t steps, std::uint64_t zero_page = 0) {
  routine_cost r;
  r.name = name;
  r.loads = loads;
  r.absolute_stores = stores;
  // Zero-page stores share the stores column but cost 2 bytes and 3 cycles instead of 3 and 4.
  // That is why 671088 absolute and 3 zero-page stores print as 671091.
  r.zero_page_stores = zero_page;
  r.steps = steps;
  // One rts per routine, so even a routine with no other instruction shows 1 byte and 6 cycles.
  r.returns = 1;
  return r;
}

// Builds a step the way several routines share one: every count is added, the returns included.
// Two routines of one load and one store each give 12 bytes and 24 cycles, which holds two rts and
// not one.
routine_cost sum(const std::string& name, const std::vector<routine_cost>& routines) {
  routine_cost total;
  total.name = name;
  // The name set above has to survive the additions, since the expected row is labelled "step 1"
  // and not after a routine.
  for (const routine_cost& r : routines) total += r;
  return total;
}

// Leaving out the steps gives a table that ends at the total row.
std::string table(const std::vector<cost_file>& files, const std::vector<routine_cost>& steps = {}) {
  std::ostringstream out;
  write_cost_table(out, files, steps);
  return out.str();
}

// Takes the same input as table(), so that both formats can be tried on alike files and steps.
std::string csv(const std::vector<cost_file>& files, const std::vector<routine_cost>& steps = {}) {
  std::ostringstream out;
  write_cost_csv(out, files, steps);
  return out.str();
}

// One case for the table: the files with their routines, the step sums handed in ready made, and
// the complete text expected, blanks and line ends included.
struct row {
  std::vector<cost_file> files;
  std::vector<routine_cost> steps;
  std::string expected;
};

}  // namespace

// The file column appears as soon as there are two files, even if one of them holds no routine, as
// the case with the empty "b" shows. With no files at all the header and a total of zeros remain.
// Column widths follow the text as shown, not the raw bytes: the name with two escaped control
// bytes takes 13 characters, so its header is padded to 13. The step rows are not added into the
// total, which already counts the same routines.
TEST(CostReport, AlignsTheTableLikeSize) {
  // Exactly the longest name that may still widen a column. One more character moves the name to
  // its own line, with the figures below it in the columns set by the shorter names.
  const std::string longest(max_table_name, 'n');
  for (const row& r : {
           row{{}, {},
               "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "total         0      0     0      0       0   0.00    0.00\n"},
           row{{{"f.asm", {routine("a_bin_to_b_bin", 2, 4, 1)}}}, {},
               "routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "a_bin_to_b_bin       4      2     1     18      28   0.14    0.16\n"
               "total                4      2     1     18      28   0.14    0.16\n"},
           row{{{"f.asm", {routine("a", 0, 0, 0), routine("big_to_small", 256, 671088, 0, 3)}}}, {},
               "routine       stores  loads  incs    bytes   cycles     PAL %    NTSC %\n"
               "a                  0      0     0        1        6      0.03      0.04\n"
               "big_to_small  671091    256     0  2013783  2684879  13659.34  15705.64\n"
               "total         671091    256     0  2013784  2684885  13659.37  15705.67\n"},
           // Several files: a file column first.
           row{{{"screen.asm", {routine("s0_to_s1", 1, 2, 0)}}, {"c.asm", {routine("c0_to_c1", 2, 2, 1)}}},
               {},
               "file        routine   stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "screen.asm  s0_to_s1       2      1     0      9      16   0.08    0.09\n"
               "c.asm       c0_to_c1       2      2     1     12      20   0.10    0.12\n"
               "total                      4      3     1     21      36   0.18    0.21\n"},
           // The steps' sums follow the total, named in the first column.
           row{{{"f.asm", {routine("a_to_b", 1, 1, 0), routine("b_to_a", 1, 2, 0)}}},
               {routine("step 1", 1, 1, 0), routine("step 2", 1, 2, 0)},
               "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "a_to_b        1      1     0      6      12   0.06    0.07\n"
               "b_to_a        2      1     0      9      16   0.08    0.09\n"
               "total         3      2     0     15      28   0.14    0.16\n"
               "step 1        1      1     0      6      12   0.06    0.07\n"
               "step 2        2      1     0      9      16   0.08    0.09\n"},
           row{{{"a", {routine("x", 1, 1, 0)}}, {"b", {routine("y", 1, 1, 0)}}},
               {sum("step 1", {routine("x", 1, 1, 0), routine("y", 1, 1, 0)})},
               "file    routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "a       x             1      1     0      6      12   0.06    0.07\n"
               "b       y             1      1     0      6      12   0.06    0.07\n"
               "total                 2      2     0     12      24   0.12    0.14\n"
               "step 1                2      2     0     12      24   0.12    0.14\n"},
           // Control bytes are shown, not sent: the columns stay in place.
           row{{{"f.asm", {routine("e\x1b[2Jx\x1a", 0, 0, 0)}}}, {},
               "routine        stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "e\\x1b[2Jx\\x1a       0      0     0      1       6   0.03    0.04\n"
               "total               0      0     0      1       6   0.03    0.04\n"},
           // C1 controls too, raw and in UTF-8, in names and file names.
           row{{{"c\x9b.asm", {routine("e\xc2\x9b" "2Jx\x9b", 0, 0, 0)}}, {"b", {}}}, {},
               "file       routine           stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "c\\x9b.asm  e\\xc2\\x9b2Jx\\x9b       0      0     0      1       6   0.03    0.04\n"
               "total                             0      0     0      1       6   0.03    0.04\n"},
           // A name up to the limit widens the column; a longer one has a
           // line of its own, and the others stay as narrow as before.
           row{{{"f.asm", {routine(longest, 0, 0, 0)}}}, {},
               "routine" + std::string(max_table_name - 7, ' ') +
                   "  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" + longest +
                   "       0      0     0      1       6   0.03    0.04\n"
                   "total" + std::string(max_table_name - 5, ' ') +
                   "       0      0     0      1       6   0.03    0.04\n"},
           row{{{"f.asm", {routine("a_to_b", 0, 0, 0), routine(longest + "n", 0, 0, 0)}}}, {},
               "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "a_to_b        0      0     0      1       6   0.03    0.04\n" +
                   longest + "n\n"
                   "              0      0     0      1       6   0.03    0.04\n"
                   "total         0      0     0      2      12   0.06    0.07\n"},
           row{{{longest + "f", {routine("x_to_y", 0, 0, 0)}}, {"b", {routine("y_to_x", 0, 0, 0)}}}, {},
               "file   routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" + longest +
                   "f  x_to_y\n"
                   "                     0      0     0      1       6   0.03    0.04\n"
                   "b      y_to_x        0      0     0      1       6   0.03    0.04\n"
                   "total                0      0     0      2      12   0.06    0.07\n"},
       })
    EXPECT_EQ(r.expected, table(r.files, r.steps));
}

// The CSV is meant for other programs, so names keep their raw bytes here, control bytes included,
// where the table would show \x1b. There is also no total row.
TEST(CostReport, WritesCsvWithQuotesOnlyWhereNeeded) {
  // Without files only the header is left, unlike the table, which still prints its total.
  EXPECT_EQ("file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n", csv({}));
  // A comma or a quote puts the field in quotes, and inner quotes are doubled; a space, as in "my
  // file_to_b", does not. The file column is present even for a single file, and a step row leaves
  // that field empty, so each row keeps nine fields.
  EXPECT_EQ(
      "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n"
      "f.asm,a_bin_to_b_bin,4,2,1,18,28,0.14,0.16\n"
      "f.asm,my file_to_b,0,0,0,1,6,0.03,0.04\n"
      "f.asm,\"a,b_to_c\",0,0,0,1,6,0.03,0.04\n"
      "f.asm,\"say \"\"hi\"\"_to_c\",0,0,0,1,6,0.03,0.04\n"
      "\"g,\"\"h\"\".asm\",e\x1b_to_c\x1a,0,0,0,1,6,0.03,0.04\n"
      "c\x9b.asm,e\xc2\x9b_to_c\x9b,0,0,0,1,6,0.03,0.04\n"
      ",step 1,4,2,1,18,28,0.14,0.16\n",
      csv({{"f.asm",
            {routine("a_bin_to_b_bin", 2, 4, 1), routine("my file_to_b", 0, 0, 0),
             routine("a,b_to_c", 0, 0, 0), routine("say \"hi\"_to_c", 0, 0, 0)}},
           {"g,\"h\".asm", {routine("e\x1b_to_c\x1a", 0, 0, 0)}},
           {"c\x9b.asm", {routine("e\xc2\x9b_to_c\x9b", 0, 0, 0)}}},
          {routine("step 1", 2, 4, 1)}));
}
