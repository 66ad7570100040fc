// framepoke-play's memory map: where each routine and part lands, what each
// call of the player takes, and how much memory is left.
#ifndef FRAMEPOKE_PLAY_MAP_H_
#define FRAMEPOKE_PLAY_MAP_H_

#include <ostream>
#include <vector>

#include "play_layout.h"

/// Writes the map to `out`: a line per routine and part (file, routine,
/// part "K/N" or "-", step, call, first and last address, bytes, cycles);
/// a line per call (its step, its pieces, the player's own cycles, all its
/// cycles, and whether it completes its step); then the player's bytes and
/// cycles per call at best and worst, the tables', the call lists', the
/// routines', the total and what is left below --limit, or, when the output
/// does not fit, the bytes over it; "-" for the addresses of a piece or an
/// area without a place (is_placed). A piece that runs an earlier one's copy
/// shows that copy's addresses, 0 bytes and "same as FILE ROUTINE" (the CSV
/// a "same" line after it). With `csv`, the
/// same lines as comma-separated values, a header line first and a first
/// column naming each line's kind.
void write_play_map(std::ostream& out, const std::vector<play_file>& files,
                    const play_plan& plan, const play_layout& layout,
                    const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_MAP_H_
