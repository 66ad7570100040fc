#include "cost_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

routine_cost routine(const std::string& name, std::uint64_t loads, std::uint64_t stores,
                     std::uint64_t steps, std::uint64_t zero_page = 0) {
  routine_cost r;
  r.name = name;
  r.loads = loads;
  r.absolute_stores = stores;
  r.zero_page_stores = zero_page;
  r.steps = steps;
  r.returns = 1;
  return r;
}

}  // namespace

TEST(CostReport, AlignsTheTableLikeSize) {
  struct row {
    std::vector<routine_cost> routines;
    std::string expected;
  };
  for (const row& r : {
           row{{},
               "routine  stores  loads  steps  bytes  cycles  PAL %  NTSC %\n"
               "total         0      0      0      0       0   0.00    0.00\n"},
           row{{routine("a_bin_to_b_bin", 2, 4, 1)},
               "routine         stores  loads  steps  bytes  cycles  PAL %  NTSC %\n"
               "a_bin_to_b_bin       4      2      1     18      28   0.14    0.16\n"
               "total                4      2      1     18      28   0.14    0.16\n"},
           row{{routine("a", 0, 0, 0), routine("big_to_small", 256, 671088, 0, 3)},
               "routine       stores  loads  steps    bytes   cycles     PAL %    NTSC %\n"
               "a                  0      0      0        1        6      0.03      0.04\n"
               "big_to_small  671091    256      0  2013783  2684879  13659.34  15705.64\n"
               "total         671091    256      0  2013784  2684885  13659.37  15705.67\n"},
       })
    EXPECT_EQ(r.expected, format_cost_table(r.routines));
}

TEST(CostReport, WritesCsvWithQuotesOnlyWhereNeeded) {
  EXPECT_EQ("routine,stores,loads,steps,bytes,cycles,pal_percent,ntsc_percent\n",
            format_cost_csv({}));
  EXPECT_EQ(
      "routine,stores,loads,steps,bytes,cycles,pal_percent,ntsc_percent\n"
      "a_bin_to_b_bin,4,2,1,18,28,0.14,0.16\n"
      "my file_to_b,0,0,0,1,6,0.03,0.04\n"
      "\"a,b_to_c\",0,0,0,1,6,0.03,0.04\n"
      "\"say \"\"hi\"\"_to_c\",0,0,0,1,6,0.03,0.04\n",
      format_cost_csv({routine("a_bin_to_b_bin", 2, 4, 1), routine("my file_to_b", 0, 0, 0),
                       routine("a,b_to_c", 0, 0, 0), routine("say \"hi\"_to_c", 0, 0, 0)}));
}
