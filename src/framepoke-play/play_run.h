// A whole run of framepoke-play, kept apart from main so that tests can run
// it in-process.
#ifndef FRAMEPOKE_PLAY_RUN_H_
#define FRAMEPOKE_PLAY_RUN_H_

#include <ostream>

/// Runs framepoke-play with the command line as main gets it (argv[0], the
/// program's name, is not read): reads every file, plans the calls, lays
/// them out and writes the source to -o's file or to `out`, and the map
/// (--map) to its file or to `err`; every fault on `err`, each line
/// starting with "framepoke-play: ". Returns the exit status: 0 when the
/// source is written; 1 when it would reach --limit or pass $ffff, or
/// --frame-budget is too small (the map, where there is a layout, is
/// written, however far over, the source not); 2 for a usage error, a file that cannot be
/// read or used, unequal routine counts, a label undefined or not every
/// assembler's, memory running out, or an output that cannot be written. No
/// source is written unless the status is 0.
int run_framepoke_play(int argc, const char* const argv[], std::ostream& out,
                       std::ostream& err);

#endif  // FRAMEPOKE_PLAY_RUN_H_
