// A whole run of framepoke-cost, kept apart from main so that tests can run
// it in-process.
#ifndef FRAMEPOKE_COST_RUN_H_
#define FRAMEPOKE_COST_RUN_H_

#include <ostream>

/// Runs framepoke-cost with the command line as main gets it (argv[0], the
/// program's name, is not read): reads every file, prints the table (or
/// CSV) of the routines of the files that read correctly on `out`, and
/// every fault, every budget not met and every warning on `err`, each line
/// starting with "framepoke-cost: " and handed to `err` in one write as soon
/// as it is complete (line_buffer). Nothing goes to `out` when no file reads
/// correctly. Returns the exit status: 0, also after warnings; 1 when
/// a routine, a frame step or all routines together are over a budget
/// given; 2 for a usage error, a file that cannot be read or used, files of
/// unequal routine counts under --step-budget, memory running out, or an
/// `out` that cannot be written.
int run_framepoke_cost(int argc, const char* const argv[], std::ostream& out,
                       std::ostream& err);

#endif  // FRAMEPOKE_COST_RUN_H_
