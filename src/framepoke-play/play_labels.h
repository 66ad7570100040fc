// VICE's monitor labels for what framepoke-play writes, so that a user can
// break on the player, its tables and each routine and part in x64sc.
#ifndef FRAMEPOKE_PLAY_LABELS_H_
#define FRAMEPOKE_PLAY_LABELS_H_

#include <string>
#include <vector>

#include "play_layout.h"

/// The labels as VICE's monitor reads them (`ll "FILE"`), a line each,
/// "al C:hhhh .NAME": PREFIX_init, PREFIX, PREFIX_lo and PREFIX_hi, each
/// call list (PREFIX_call_K), play_init's move when there is one, and
/// every routine and part where it runs, in that order; one that runs
/// another's copy (play_plan's `shares`) at the copy's address.
std::string vice_labels(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_LABELS_H_
