// The run as a whole, in-process: what goes to standard output and to
// standard error, and the exit status, for the cases the files decide.
#include "cost_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <new>
#include <streambuf>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cost_options.h"
#include "cost_warnings.h"
#include "file_contents.h"
#include "line_buffer.h"
#include "framepoke_version.h"
#include "cost_test_folder.h"

namespace fs = std::filesystem;

namespace {

// Calls run_framepoke_cost in-process with small assembler sources and compares the exact text of
// both output streams and the exit status. The fixture enters a fresh folder, writes the sources
// there and leaves it again after the test; its run helper turns a list of arguments into an argv
// and captures the result. Most of the tests feed tables of argument lists and expected texts
// through that helper. Those that must see how the output is written call the entry point directly
// with stream buffers of their own, and one drives line_buffer alone. The expected figures follow
// from the sources the fixture writes, so changing one of those means working out the tables
// again.
struct result {
  std::string out, err;
  int status;
};

class CostRun : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so a file that one test adds or overwrites is
  // not seen by the next.
  void SetUp() override {
    // The run works in the folder, so that the names in the table are
    // short whatever the temporary folder's path is.
    before_ = fs::current_path();
    // The relative names that the tests pass as arguments resolve only from here on; the current
    // folder belongs to the whole process, which is why the previous one is saved first.
    fs::current_path(dir_);
    // The costs in the tables come from these instructions: an immediate load is 2 bytes and 2
    // cycles, an absolute store 3 bytes and 4 cycles, rts 1 byte and 6 cycles. So a_to_b is 2+3+1
    // = 6 bytes and 2+4+6 = 12 cycles, and b_to_a, with a second store, is 9 bytes and 16 cycles.
    write_file(dir_ / "good.asm",
               "a_to_b:\n    lda #$01\n    sta L+$0000\n    rts\n"
               "b_to_a:\n    lda #$00\n    sta L+$0000\n    sta L+$0001\n    rts\n");
    // Ends after its third line without an rts, which makes the whole file an error rather than a
    // routine of 6 cycles less.
    write_file(dir_ / "bad.asm", "a_to_b:\n    lda #$01\n    sta L+$0000\n");
    // Two routines, as in good.asm, so that the files pair up into frame steps. c_to_d costs
    // 2+4+2+4+6 = 18 cycles in 10 bytes, inx being 1 byte and 2 cycles; d_to_c is a bare rts.
    write_file(dir_ / "other.asm",
               "c_to_d:\n    ldx #$01\n    stx L+$0000\n    inx\n    stx L+$0001\n    rts\n"
               "d_to_c:\n    rts\n");
    // Holds one routine, so its count does not match that of good.asm, and reuses the name c_to_d,
    // so that it clashes with other.asm.
    write_file(dir_ / "one.asm", "c_to_d:\n    rts\n");
    write_file(dir_ / "empty.asm", "");
    // A copy of good.asm under the name of an option; it has to come after good.asm is written,
    // since it is read back from there.
    write_file(dir_ / "--csv", read_file(dir_ / "good.asm"));
    // The hyphen in the label is what draws the portability warning; the routine itself is valid
    // and costs 6 cycles.
    write_file(dir_ / "odd.asm", "frame-1_to_2:\n    rts\n");
  }

  // Goes back before the fixture is destroyed, so the folder is no longer the current one when
  // folder_ removes it.
  void TearDown() override { fs::current_path(before_); }

  // Gives the name back unchanged, which is enough because SetUp has made the folder the current
  // one.
  std::string path(const std::string& name) const { return name; }

  // Puts the program name in front of args, as a shell would, and collects both streams in memory.
  // The argv entries point into the strings of args, which the caller keeps alive for the whole
  // call. No null pointer follows the last argument, so the count is the only bound.
  result run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"framepoke-cost"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = run_framepoke_cost(static_cast<int>(argv.size()), argv.data(), out, err);
    return {out.str(), err.str(), status};
  }

  // A folder of this run's own: two runs of the suite at once keep apart.
  const test_folder folder_;
  // Refers to the path inside folder_, so folder_ has to be declared before it: members are
  // initialized in the order of declaration.
  const fs::path& dir_ = folder_.path();
  fs::path before_;
};

// The table for good.asm alone, which has no file column. The percentages are shares of a frame:
// PAL has 312 lines of 63 cycles, 19656 in all, so 12 cycles are 0.061 %, shown as 0.06, and the
// total of 28 is 0.142 %, shown as 0.14.
const std::string good_table =
    "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
    "a_to_b        1      1     0      6      12   0.06    0.07\n"
    "b_to_a        2      1     0      9      16   0.08    0.09\n"
    "total         3      2     0     15      28   0.14    0.16\n";

}  // namespace

// Status 0 means that everything fits, 1 that a budget is exceeded and 2 that there is trouble
// with a file or an option; when both happen, 2 wins. Whatever the status, a table is still
// expected for the files that could be read.
TEST_F(CostRun, StatusTellsFitOverBudgetAndTrouble) {
  const std::string good = path("good.asm"), bad = path("bad.asm");
  // Names two lines: 1, where the label of the unfinished routine stands, and 3, the last line of
  // the file.
  const std::string bad_message =
      "framepoke-cost: " + bad + ":1: routine a_to_b has no rts: the file ends at line 3 (cut short?)\n";
  struct row {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  const std::string other = path("other.asm"), one = path("one.asm"), empty = path("empty.asm"),
                    odd = path("odd.asm");
  // The file column of a table of good.asm and other.asm, the longer name.
  auto cell = [&](const std::string& text, std::size_t width = 0) {
    // A default argument cannot use the captured other, so 0 stands for its length, 9. Rows whose
    // longest file name is good.asm pass that width instead.
    if (width == 0) width = other.size();
    // Pads to the width plus the two spaces between columns: "good.asm" gets 9+2-8 = 3 spaces. The
    // subtraction is unsigned, so text must not be longer than width+2, or the count wraps around.
    return text + std::string(width + 2 - text.size(), ' ');
  };
  // Step k adds up routine k of both files: step 1 is a_to_b and c_to_d, 12+18 = 30 cycles, and
  // step 2 is b_to_a and d_to_c, 16+6 = 22. The two steps together give the 52 of the total row,
  // which sums the routines once and not the steps again.
  const std::string steps_table =
      cell("file") + "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" +
      cell(good) + "a_to_b        1      1     0      6      12   0.06    0.07\n" +
      cell(good) + "b_to_a        2      1     0      9      16   0.08    0.09\n" +
      cell(other) + "c_to_d        2      1     1     10      18   0.09    0.11\n" +
      cell(other) + "d_to_c        0      0     0      1       6   0.03    0.04\n" +
      cell("total") + "              5      3     1     26      52   0.26    0.30\n" +
      cell("step 1") + "              3      2     1     16      30   0.15    0.18\n" +
      cell("step 2") + "              2      1     0     10      22   0.11    0.13\n";
  // c_to_d appears twice, once per file, and both count towards the total: 15+1+11 = 27 bytes and
  // 28+6+24 = 58 cycles. The rows keep the order of the arguments, good, one, other.
  const std::string one_table =
      cell("file") + "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" +
      cell(good) + "a_to_b        1      1     0      6      12   0.06    0.07\n" +
      cell(good) + "b_to_a        2      1     0      9      16   0.08    0.09\n" +
      cell(one) + "c_to_d        0      0     0      1       6   0.03    0.04\n" +
      cell(other) + "c_to_d        2      1     1     10      18   0.09    0.11\n" +
      cell(other) + "d_to_c        0      0     0      1       6   0.03    0.04\n" +
      cell("total") + "              5      3     1     27      58   0.30    0.34\n";
  // The routine column grows to the 12 characters of the label, and the header and the total row
  // move with it.
  const std::string odd_table =
      "routine       stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
      "frame-1_to_2       0      0     0      1       6   0.03    0.04\n"
      "total              0      0     0      1       6   0.03    0.04\n";
  // Budgets are tested at the edge: a cost equal to the budget passes, as 16 does against 16, and
  // one above it is reported. On standard error, messages about single files follow the order of
  // the arguments, while the one for the bytes budget comes after them all. With --address=$00ff
  // the store to L+$0000 falls in the zero page and saves a byte and a cycle, but L+$0001 is $0100
  // and stays absolute, so b_to_a drops only from 16 to 15 cycles.
  for (const row& r : {
           // With --alternate the steps are a_to_b, c_to_d, b_to_a, d_to_c, at 12, 18, 16 and 6
           // cycles, so a step budget of 17 catches step 2 alone; without it the same files make
           // two steps of 30 and 22. The CSV form has step rows with an empty file field and no
           // total row.
           row{{good}, good_table, "", 0},
           row{{"--budget", "16", good}, good_table, "", 0},
           row{{"--budget", "15", good}, good_table,
               "framepoke-cost: " + good + ": b_to_a takes 16 cycles, more than the budget of 15\n", 1},
           row{{"--budget=11", good}, good_table,
               "framepoke-cost: " + good + ": a_to_b takes 12 cycles, more than the budget of 11\n"
               "framepoke-cost: " + good + ": b_to_a takes 16 cycles, more than the budget of 11\n", 1},
           row{{"--budget", "0", good}, good_table,
               "framepoke-cost: " + good + ": a_to_b takes 12 cycles, more than the budget of 0\n"
               "framepoke-cost: " + good + ": b_to_a takes 16 cycles, more than the budget of 0\n", 1},
           row{{bad}, "", bad_message, 2},
           // A bad file is left out; the good one is still reported.
           row{{bad, good}, good_table, bad_message, 2},
           row{{"--budget=11", good, bad},  good_table,
               "framepoke-cost: " + good + ": a_to_b takes 12 cycles, more than the budget of 11\n"
               "framepoke-cost: " + good + ": b_to_a takes 16 cycles, more than the budget of 11\n" +
               bad_message, 2},
           row{{"--csv", good},
               "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n" +
                   good + ",a_to_b,1,1,0,6,12,0.06,0.07\n" + good + ",b_to_a,2,1,0,9,16,0.08,0.09\n",
               "", 0},
           row{{"--address=$00ff", good},
               "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "a_to_b        1      1     0      5      11   0.06    0.06\n"
               "b_to_a        2      1     0      8      15   0.08    0.09\n"
               "total         3      2     0     13      26   0.13    0.15\n", "", 0},
           // A frame step runs routine k of every file: their sum must fit.
           row{{"--step-budget=30", good, other}, steps_table, "", 0},
           row{{"--step-budget=29", good, other}, steps_table,
               "framepoke-cost: step 1 takes 30 cycles, more than the step budget of 29: " + good +
                   ": a_to_b (12), " + other + ": c_to_d (18)\n", 1},
           row{{"--step-budget", "21", good, other}, steps_table,
               "framepoke-cost: step 1 takes 30 cycles, more than the step budget of 21: " + good +
                   ": a_to_b (12), " + other + ": c_to_d (18)\n"
               "framepoke-cost: step 2 takes 22 cycles, more than the step budget of 21: " + good +
                   ": b_to_a (16), " + other + ": d_to_c (6)\n", 1},
           row{{"--step-budget=0", "--csv", good, other},
               "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n" +
                   good + ",a_to_b,1,1,0,6,12,0.06,0.07\n" + good + ",b_to_a,2,1,0,9,16,0.08,0.09\n" +
                   other + ",c_to_d,2,1,1,10,18,0.09,0.11\n" + other + ",d_to_c,0,0,0,1,6,0.03,0.04\n"
                   ",step 1,3,2,1,16,30,0.15,0.18\n,step 2,2,1,0,10,22,0.11,0.13\n",
               "framepoke-cost: step 1 takes 30 cycles, more than the step budget of 0: " + good +
                   ": a_to_b (12), " + other + ": c_to_d (18)\n"
               "framepoke-cost: step 2 takes 22 cycles, more than the step budget of 0: " + good +
                   ": b_to_a (16), " + other + ": d_to_c (6)\n", 1},
           // --alternate: the files take turns, one routine per step.
           row{{"--step-budget=17", "--alternate", "--csv", good, other},
               "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n" +
                   good + ",a_to_b,1,1,0,6,12,0.06,0.07\n" + good + ",b_to_a,2,1,0,9,16,0.08,0.09\n" +
                   other + ",c_to_d,2,1,1,10,18,0.09,0.11\n" + other + ",d_to_c,0,0,0,1,6,0.03,0.04\n"
                   ",step 1,1,1,0,6,12,0.06,0.07\n,step 2,2,1,1,10,18,0.09,0.11\n"
                   ",step 3,2,1,0,9,16,0.08,0.09\n,step 4,0,0,0,1,6,0.03,0.04\n",
               "framepoke-cost: step 2 takes 18 cycles, more than the step budget of 17: " + other +
                   ": c_to_d (18)\n", 1},
           // Unequal numbers of routines: no steps to add up.
           row{{"--step-budget=1000", good, one},
               cell("file", good.size()) + "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" +
                   cell(good, good.size()) + "a_to_b        1      1     0      6      12   0.06    0.07\n" +
                   cell(good, good.size()) + "b_to_a        2      1     0      9      16   0.08    0.09\n" +
                   cell(one, good.size()) + "c_to_d        0      0     0      1       6   0.03    0.04\n" +
                   cell("total", good.size()) + "              3      2     0     16      34   0.17    0.20\n",
               "framepoke-cost: cannot add up the frame steps: " + good + " holds 2 routines, " +
                   one + " holds 1\n", 2},
           // A count of one is singular.
           row{{"--step-budget=1000", one, good},
               cell("file", good.size()) + "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" +
                   cell(one, good.size()) + "c_to_d        0      0     0      1       6   0.03    0.04\n" +
                   cell(good, good.size()) + "a_to_b        1      1     0      6      12   0.06    0.07\n" +
                   cell(good, good.size()) + "b_to_a        2      1     0      9      16   0.08    0.09\n" +
                   cell("total", good.size()) + "              3      2     0     16      34   0.17    0.20\n",
               "framepoke-cost: cannot add up the frame steps: " + one + " holds 1 routine, " +
                   good + " holds 2\n", 2},
           row{{"--bytes-budget=0", one},
               "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
               "c_to_d        0      0     0      1       6   0.03    0.04\n"
               "total         0      0     0      1       6   0.03    0.04\n",
               "framepoke-cost: all routines take 1 byte, more than the bytes budget of 0\n", 1},
           // All routines together against the bytes budget.
           row{{"--bytes-budget=15", good}, good_table, "", 0},
           row{{"--bytes-budget=14", good}, good_table,
               "framepoke-cost: all routines take 15 bytes, more than the bytes budget of 14\n", 1},
           row{{"--bytes-budget=14", "--budget=15", good}, good_table,
               "framepoke-cost: " + good + ": b_to_a takes 16 cycles, more than the budget of 15\n"
               "framepoke-cost: all routines take 15 bytes, more than the bytes budget of 14\n", 1},
           row{{"--bytes-budget=14", good, bad}, good_table,
               bad_message + "framepoke-cost: all routines take 15 bytes, more than the bytes budget of 14\n", 2},
           // A file without a routine passes no budget.
           row{{"--budget=1000", empty}, "", "framepoke-cost: " + empty + ": holds no routine\n", 2},
           // Warnings leave the status as it is.
           row{{odd}, odd_table,
               "framepoke-cost: warning: " + odd + ":1: label frame-1_to_2 is not one every "
               "assembler takes (a letter or '_' first, then letters, digits and '_')\n", 0},
           row{{"--budget=18", good, one, other}, one_table,
               "framepoke-cost: warning: " + other + ":1: routine c_to_d is also at " + one +
                   ":1; assembled together, its label is defined twice\n", 0},
           // A file named like an option, after "--".
           row{{"--", "--csv"}, good_table, "", 0},
           row{{"--help"}, std::string(cost_help_text), "", 0},
           row{{"--version"}, std::string("framepoke-cost (framepoke) ") + framepoke_version + "\n",
               "", 0},
           row{{"--frob", good}, "",
               "framepoke-cost: unrecognized option '--frob'\n"
               "Try 'framepoke-cost --help' for more information.\n", 2},
       }) {
    const result got = run(r.args);
    // The expectations do not stop the loop, so one run shows all the rows that fail; the argument
    // list printed with each tells which row it was.
    EXPECT_EQ(r.out, got.out) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.err, got.err) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.status, got.status) << ::testing::PrintToString(r.args);
  }
}

// From badline 51 a call has 9 cycles of the line on PAL and 11 on NTSC
// (cycles 55 on), then the next line's; blanked, 44 and 46 from cycle 20.
TEST_F(CostRun, RasterLinesOfEachRoutineAndStepAndTheLineBudget) {
  const std::string good = path("good.asm"), other = path("other.asm");
  // Pads to the length of other.asm plus two; text must not be longer than that, as the
  // subtraction is unsigned.
  auto cell = [&](const std::string& text) {
    return text + std::string(other.size() + 2 - text.size(), ' ');
  };
  const std::string head = cell("file") +
                           "routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %  PAL lines  "
                           "NTSC lines\n";
  const std::string badline_table =
      head +
      cell(good) + "a_to_b        1      1     0      6      12   0.06    0.07          2           2\n" +
      cell(good) + "b_to_a        2      1     0      9      16   0.08    0.09          2           2\n" +
      cell(other) + "c_to_d        2      1     1     10      18   0.09    0.11          2           2\n" +
      cell(other) + "d_to_c        0      0     0      1       6   0.03    0.04          1           1\n" +
      cell("total") + "              5      3     1     26      52   0.26    0.30          2           2\n" +
      cell("step 1") + "              3      2     1     16      30   0.15    0.18          2           2\n" +
      cell("step 2") + "              2      1     0     10      22   0.11    0.13          2           2\n";
  struct row {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  // The hex value $33 is 51, and the messages print it in decimal. With the screen off, 44 cycles
  // are left on PAL and 46 on NTSC, so step 1 with its 30 cycles fits in one line and a line
  // budget of 1 passes, where it fails with the screen on.
  for (const row& r : {
           row{{"--raster-line=51", good, other}, badline_table, "", 0},
           row{{"--raster-line=51", "--line-budget=2", good, other}, badline_table, "", 0},
           row{{"--raster-line=$33", "--line-budget=1", good, other}, badline_table,
               "framepoke-cost: step 1 takes 2 raster lines on PAL and 2 on NTSC from line 51, "
               "more than the line budget of 1: " + good + ": a_to_b (12), " + other +
                   ": c_to_d (18)\n"
               "framepoke-cost: step 2 takes 2 raster lines on PAL and 2 on NTSC from line 51, "
               "more than the line budget of 1: " + good + ": b_to_a (16), " + other +
                   ": d_to_c (6)\n", 1},
           row{{"--raster-line=51", "--screen=off", "--line-budget=1", "--csv", good, other},
               "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent,pal_lines,"
               "ntsc_lines\n" +
                   good + ",a_to_b,1,1,0,6,12,0.06,0.07,1,1\n" + good +
                   ",b_to_a,2,1,0,9,16,0.08,0.09,1,1\n" + other +
                   ",c_to_d,2,1,1,10,18,0.09,0.11,1,1\n" + other +
                   ",d_to_c,0,0,0,1,6,0.03,0.04,1,1\n"
                   ",step 1,3,2,1,16,30,0.15,0.18,1,1\n,step 2,2,1,0,10,22,0.11,0.13,1,1\n",
               "", 0},
           row{{"--raster-line=312", good}, "",
               "framepoke-cost: invalid --raster-line value '312' (a raster line from 0 to 311, "
               "decimal or hex after $ or 0x)\nTry 'framepoke-cost --help' for more "
               "information.\n", 2},
           row{{"--line-budget=3", good}, "",
               "framepoke-cost: option '--line-budget' needs --raster-line, the line it counts "
               "from\nTry 'framepoke-cost --help' for more information.\n", 2},
           row{{"--screen=blank", good}, "",
               "framepoke-cost: invalid --screen value 'blank' (on, text or a bitmap, or off, the "
               "display blanked)\nTry 'framepoke-cost --help' for more information.\n", 2},
       }) {
    const result got = run(r.args);
    EXPECT_EQ(r.out, got.out) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.err, got.err) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.status, got.status) << ::testing::PrintToString(r.args);
  }
}

namespace {

// A standard output whose every write runs out of memory.
class exhausted_buffer : public std::streambuf {
 protected:
  // A stream may hand over text as single characters or as a block, so both this and xsputn have
  // to throw.
  int_type overflow(int_type) override { throw std::bad_alloc(); }
  std::streamsize xsputn(const char*, std::streamsize) override { throw std::bad_alloc(); }
};

}  // namespace

// The arguments are good, so the failure comes from writing the table. It has to end as a message
// and status 2, with no exception leaving the run.
TEST_F(CostRun, RunningOutOfMemoryIsTroubleNotACrash) {
  exhausted_buffer buffer;
  std::ostream out(&buffer);
  // By default an ostream catches what its buffer throws and merely sets badbit; with badbit in
  // the mask it throws the bad_alloc on, so that the run meets it.
  out.exceptions(std::ios::badbit);  // let the allocation failure through
  // An ordinary stream, so that the message about the failure can still be written.
  std::ostringstream err;
  const char* argv[] = {"framepoke-cost", "good.asm"};
  EXPECT_EQ(2, run_framepoke_cost(2, argv, out, err));
  EXPECT_EQ("framepoke-cost: out of memory\n", err.str());
}

// A stream buffer that keeps each write it gets, a piece or a byte, apart.
class write_log : public std::streambuf {
 public:
  std::vector<std::string> writes;

 protected:
  // The buffer sets up no put area, so a single character written to the stream arrives here and
  // is logged as a string of length one. A call with eof carries no character and logs nothing;
  // not_eof makes the result count as success even then.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof()))
      writes.emplace_back(1, traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  // Returns n to report the whole piece as taken; a smaller number would make the stream set
  // badbit and drop what follows.
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    writes.emplace_back(text, static_cast<std::size_t>(n));
    return n;
  }
};

// Standard error writes every piece it is given at once: a message reaches
// it as one write per line, however many pieces it is made of.
TEST_F(CostRun, EachLineOfStandardErrorIsOneWrite) {
  // Makes 10000 routines, r0 to r9999, each a bare rts of 6 cycles, so that a budget of 1 yields
  // one message per routine.
  std::string many;
  for (int i = 0; i < 10000; ++i) {
    // Piece by piece, against g++ 12's false -Wrestrict alarm on a sum.
    many += 'r';
    many += std::to_string(i);
    many += ":\n    rts\n";
  }
  write_file(dir_ / "many.asm", many);
  struct row {
    std::vector<const char*> argv;
    int status;
    // The number of writes expected, which is also the number of lines. For none.asm and odd.asm
    // it is 2: the error for the missing file and the warning about the label.
    std::size_t lines;
    std::string first;
  };
  for (const row& r : std::vector<row>{
           {{"framepoke-cost", "--budget=1", "many.asm"}, 1, 10000,
            "framepoke-cost: many.asm: r0 takes 6 cycles, more than the budget of 1\n"},
           {{"framepoke-cost", "--bogus"}, 2, 2, "framepoke-cost: unrecognized option '--bogus'\n"},
           {{"framepoke-cost", "none.asm", "odd.asm"}, 2, 2,
            "framepoke-cost: none.asm: No such file or directory\n"},
       }) {
    write_log log;
    // Nothing between this stream and the log gathers text, so any joining of pieces into lines
    // that the log shows was done inside the run.
    std::ostream err(&log);
    std::ostringstream out;
    EXPECT_EQ(r.status, run_framepoke_cost(static_cast<int>(r.argv.size()), r.argv.data(), out, err));
    // An assertion and not an expectation, because the lines below index into the log and would
    // read past the end of an empty one.
    ASSERT_EQ(r.lines, log.writes.size()) << r.argv[1];
    EXPECT_EQ(r.first, log.writes[0]);
    for (const std::string& w : log.writes)
      EXPECT_EQ(1, std::count(w.begin(), w.end(), '\n')) << w;
    // The loop accepts a newline anywhere in a write; this makes sure that the last write ends
    // with its newline and leaves no unfinished text behind.
    EXPECT_EQ('\n', log.writes.back().back());
  }
}

// The line buffer hands on lines as they end, and the rest of a line at a
// flush or when it goes, also when an exception unwinds it.
TEST(LineBuffer, HandsOnWholeLinesAndTheRestAtAFlushOrAtTheEnd) {
  write_log log;
  std::ostream target(&log);
  {
    // Lives in an inner block, so that its destructor has run by the time the log is compared at
    // the end. The stream on top of it is declared later and so goes first.
    line_buffer lines(target);
    std::ostream held(&lines);
    held << "a" << 1 << 'b' << ":";
    EXPECT_TRUE(log.writes.empty());
    // The newline completes the first line, which goes out as one piece although it came in five
    // insertions; "d2" stays behind until the flush.
    held << " c\nd" << 2;
    EXPECT_EQ((std::vector<std::string>{"a1b: c\n"}), log.writes);
    held.flush();
    // Three complete lines in one insertion go on as a single write, up to the last newline; the h
    // is held back.
    held << "e\nf\ng\nh";
    try {
      held << "i";
      throw std::runtime_error("unwound");
    } catch (const std::runtime_error&) {
    }
  }
  // "hi" has no newline and no flush: it is the held h and the later i, handed on when the line
  // buffer is destroyed at the end of the block.
  EXPECT_EQ((std::vector<std::string>{"a1b: c\n", "d2", "e\nf\ng\n", "hi"}), log.writes);
}

// Names that draw a warning, each read twice: "n-1" to "n-21" not one every
// assembler takes, "n_22" a portable one, "n-1" read a third time. Only the
// first shown_warnings of each kind have a line of their own.
TEST_F(CostRun, WarnsOncePerNameAndCountsTheRestBeyondAFixedNumber) {
  // The loop bounds, the names up to 22 and the counts in the closing lines all depend on this
  // number, so a change to shown_warnings should stop the build here.
  static_assert(shown_warnings == 20, "the names below are chosen for 20");
  std::string text;
  // Only 22 gets an underscore, which makes it portable: it counts among the repeated names but
  // not among the labels that draw a portability warning.
  auto name = [](int i) { return (i == 22 ? "n_" : "n-") + std::to_string(i); };
  for (int round = 0; round < 2; ++round)
    for (int i = 1; i <= 22; ++i) text += name(i) + ":\n    rts\n";
  // The third reading of n-1 adds no warning of its own; it only turns "twice" into "3 times" in
  // the one already due for that name.
  text += "n-1:\n    rts\n";
  write_file(dir_ / "many.asm", text);
  std::string expected;
  for (int i = 1; i <= 20; ++i) {
    const std::string first = "many.asm:" + std::to_string(2 * i - 1);
    expected += "framepoke-cost: warning: " + first + ": label " + name(i) +
                " is not one every assembler takes (a letter or '_' first, then letters, digits "
                "and '_')\n";
    expected += "framepoke-cost: warning: many.asm:" + std::to_string(44 + 2 * i - 1) +
                ": routine " + name(i) + " is also at " + first +
                "; assembled together, its label is defined " + (i == 1 ? "3 times" : "twice") +
                "\n";
  }
  // Beyond the first 20 names, n-21 alone is left with an unportable label, while n-21 and n_22
  // are both left as repeated, hence 1 and 2.
  expected +=
      "framepoke-cost: warning: ... and 1 more name that not every assembler takes\n"
      "framepoke-cost: warning: ... and 2 more names that are defined more than once\n";
  // A bare rts costs exactly 6 cycles, so this budget is met and the warnings alone reach standard
  // error.
  const result got = run({"--budget=6", path("many.asm")});
  EXPECT_EQ(expected, got.err);
  EXPECT_EQ(0, got.status);  // warnings leave it as it is
}

// A name of label shape that some assembler refuses: the warning says
// which and why.
TEST_F(CostRun, SaysWhichAssemblersRefuseALabelOfTheRightShape) {
  write_file(dir_ / "names.asm", "lda:\n    rts\nx:\n    rts\n_S:\n    rts\nbra:\n    rts\n"
                                 "ok:\n    rts\n");
  const std::string warning = "framepoke-cost: warning: names.asm:";
  const std::string not_every = " is not one every assembler takes (";
  const result got = run({"--budget=6", path("names.asm")});
  EXPECT_EQ(warning + "1: label lda" + not_every + "ACME, ca65, 64tass and xa read it as a mnemonic)\n" +
                warning + "3: label x" + not_every + "ca65 reads it as a register name)\n" +
                warning + "5: label _S" + not_every +
                "64tass reads it as a local label (a '_' first))\n" + warning + "7: label bra" +
                not_every + "xa reads it as a mnemonic)\n",
            got.err);
  EXPECT_EQ(0, got.status);
}

// Whatever the input, what is written stays a small multiple of what was
// read: a table row of figures for a one-line routine is about nine times
// its input, and the warnings do not grow with the number of routines.
TEST_F(CostRun, OutputStaysASmallMultipleOfTheInput) {
  // The description stands in for the text in failure messages, since the text itself runs to more
  // than a hundred thousand characters.
  struct input_row {
    const char* what;
    std::string text;
  };
  std::string one_name, numbered;
  // One name 20000 times over: a report for each repetition would grow with the input, but the
  // name is to be warned about once.
  for (int i = 0; i < 20000; ++i) one_name += "1:\nrts\n";
  // 10000 different names, each starting with a digit and each read twice, so both kinds of
  // warning go far past the number shown.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 10000; ++i) numbered += std::to_string(i) + ":\nrts\n";
  for (const input_row& r : {input_row{"one name, each routine read again", one_name},
                             input_row{"numbers, each read twice", numbered}}) {
    write_file(dir_ / "hostile.asm", r.text);
    const result got = run({path("hostile.asm")});
    EXPECT_EQ(0, got.status) << r.what;
    // A routine in the first input is 7 bytes, "1:" and "rts" with their newlines, so the limit
    // allows 70 bytes of output for it; a table row of about 60 fits, but a warning per routine on
    // top would not.
    EXPECT_LE(got.out.size() + got.err.size(), 10 * r.text.size()) << r.what;
    // At most shown_warnings lines for each of the two kinds, and one closing line per kind for
    // the rest: 2*20+2 = 42. The cast matches the signed type that std::count returns.
    EXPECT_LE(std::count(got.err.begin(), got.err.end(), '\n'),
              static_cast<std::ptrdiff_t>(2 * shown_warnings + 2))
        << r.what;
  }
}
