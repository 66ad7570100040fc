// The two forms framepoke-cost prints its figures in.
#ifndef FRAMEPOKE_COST_REPORT_H_
#define FRAMEPOKE_COST_REPORT_H_

#include <string>
#include <vector>

#include "cost_model.h"

/// One line per routine and a total line, in columns: the names aligned on
/// the left, the figures on the right, two spaces between columns:
///   routine         stores  loads  steps  bytes  cycles  PAL %  NTSC %
///   a_bin_to_b_bin       4      3      0     19      24   0.12    0.14
///   total                4      3      0     19      24   0.12    0.14
std::string format_cost_table(const std::vector<routine_cost>& routines);

/// A header line, then one comma-separated line per routine with the same
/// columns as the table and no total; a name holding a comma, a double
/// quote or a carriage return is put in double quotes, its quotes doubled.
std::string format_cost_csv(const std::vector<routine_cost>& routines);

#endif  // FRAMEPOKE_COST_REPORT_H_
