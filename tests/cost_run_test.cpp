// The run as a whole, in-process: what goes to standard output and to
// standard error, and the exit status, for the cases the files decide.
#include "cost_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cost_options.h"
#include "file_contents.h"

namespace fs = std::filesystem;

namespace {

struct result {
  std::string out, err;
  int status;
};

class CostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("cost_run_test_" + std::string(::testing::UnitTest::GetInstance()
                                               ->current_test_info()
                                               ->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_file(dir_ / "good.asm",
               "a_to_b:\n    lda #$01\n    sta L+$0000\n    rts\n"
               "b_to_a:\n    lda #$00\n    sta L+$0000\n    sta L+$0001\n    rts\n");
    write_file(dir_ / "bad.asm", "a_to_b:\n    lda #$01\n    sta L+$0000\n");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  result run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = run_framepoke_cost(args, out, err);
    return {out.str(), err.str(), status};
  }

  fs::path dir_;
};

const std::string good_table =
    "routine  stores  loads  steps  bytes  cycles  PAL %  NTSC %\n"
    "a_to_b        1      1      0      6      12   0.06    0.07\n"
    "b_to_a        2      1      0      9      16   0.08    0.09\n"
    "total         3      2      0     15      28   0.14    0.16\n";

}  // namespace

TEST_F(CostRun, StatusTellsFitOverBudgetAndTrouble) {
  const std::string good = path("good.asm"), bad = path("bad.asm");
  const std::string bad_message =
      "framepoke-cost: " + bad + ":1: routine a_to_b has no rts: the file ends at line 3 (cut short?)\n";
  struct row {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  for (const row& r : {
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
               "routine,stores,loads,steps,bytes,cycles,pal_percent,ntsc_percent\n"
               "a_to_b,1,1,0,6,12,0.06,0.07\nb_to_a,2,1,0,9,16,0.08,0.09\n", "", 0},
           row{{"--address=$00ff", good},
               "routine  stores  loads  steps  bytes  cycles  PAL %  NTSC %\n"
               "a_to_b        1      1      0      5      11   0.06    0.06\n"
               "b_to_a        2      1      0      8      15   0.08    0.09\n"
               "total         3      2      0     13      26   0.13    0.15\n", "", 0},
           row{{"--help"}, std::string(cost_help_text), "", 0},
           row{{"--version"}, cost_version_text(), "", 0},
           row{{"--frob", good}, "",
               "framepoke-cost: unrecognized option '--frob'\n"
               "Try 'framepoke-cost --help' for more information.\n", 2},
       }) {
    const result got = run(r.args);
    EXPECT_EQ(r.out, got.out) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.err, got.err) << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.status, got.status) << ::testing::PrintToString(r.args);
  }
}
