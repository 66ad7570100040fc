// Where everything framepoke-play writes lands, and what each call of the
// player takes.
#ifndef FRAMEPOKE_PLAY_LAYOUT_H_
#define FRAMEPOKE_PLAY_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "play_plan.h"

/// The output's addresses, in the order it is written: the player at
/// --org, the tables of the calls' low and high bytes, the stubs, the
/// pieces. Addresses past $ffff are kept as they are, for the message.
struct play_layout {
  std::uint32_t org = 0;
  std::uint32_t lo_table = 0, hi_table = 0, stubs = 0, pieces = 0, end = 0;
  /// Where a call's stub lies and what the call takes.
  struct call_place {
    std::uint32_t stub;        ///< 0: none, the table names its piece
    std::uint64_t own_cycles;  ///< the player's and its stub's
    std::uint64_t cycles;      ///< all, the pieces' included
  };
  std::vector<call_place> calls;             ///< per call
  std::vector<std::uint32_t> piece_address;  ///< per piece
};

/// Lays `plan` out from `settings.org` and counts each call's cycles.
play_layout lay_out(const play_plan& plan, const play_settings& settings);

/// Throws play_overflow when the output reaches --limit (or passes $ffff):
/// "the output ends at $E, N bytes over --limit $L; the first that does not
/// fit: FILE: ROUTINE part K at $A" (or "the player", "the player's
/// tables and call lists").
void check_limit(const play_layout& layout, const play_plan& plan,
                 const std::vector<play_file>& files, const play_settings& settings);

/// Throws cost_error when a part's or a stub's label is one --syntax's
/// assembler refuses (check_label_for_syntax), or would be defined twice,
/// among themselves or with the output's other `labels` (check_play_files),
/// by their label_key.
void check_piece_labels(const play_plan& plan, const std::vector<play_file>& files,
                        const play_settings& settings, output_labels labels);

#endif  // FRAMEPOKE_PLAY_LAYOUT_H_
