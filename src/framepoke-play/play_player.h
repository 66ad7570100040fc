// framepoke-play's player: play_init and play, as the 6502 runs them. Its
// size and cycles live here beside its text, so that the budgets and the
// map count what is written.
#ifndef FRAMEPOKE_PLAY_PLAYER_H_
#define FRAMEPOKE_PLAY_PLAYER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Bytes of play_init and play together; play_init comes first.
inline constexpr std::uint32_t player_bytes = 53;
/// Bytes of play_init alone, where play's body begins.
inline constexpr std::uint32_t play_init_bytes = 21;
/// What a player whose play_init moves regions into place adds in front:
/// a jsr to the move (move_text), PREFIX_reset being the rest of play_init.
inline constexpr std::uint32_t player_move_bytes = 3;
/// What --keep-registers adds after play's body: PREFIX, which keeps A, X
/// and Y in the operands of its own immediate loads around a jsr to the
/// body, PREFIX_run. Stores to its own bytes take 12 cycles and the loads
/// back 6, where pushing and pulling through the stack would take 29; the
/// player is self-modifying and runs from RAM already.
inline constexpr std::uint32_t keep_bytes = 19;
/// Its cycles: the stores and loads, the jsr to the body and the rts back.
inline constexpr std::uint64_t keep_cycles = 12 + 6 + 6 + 6;
/// Cycles of one call of play up to its jump, the jsr play included: at
/// best (no table pointer crosses a page, no branch either) and at worst
/// (both table pointers cross a page).
inline constexpr std::uint64_t player_best_cycles = 45;
inline constexpr std::uint64_t player_worst_cycles = 55;
/// Cycles of a `jsr play_init` and its run, in the loop's last call.
inline constexpr std::uint64_t init_call_cycles = 36;

/// The bytes of a call's list of its own, a stub the table points to:
/// [jsr play_init] [clc] jsr ... jmp last; 0 for none. A call needs one for
/// several routines, for completing no step (clc) and as the loop's last
/// call (jsr play_init); a single routine that completes a step is jumped
/// to straight from the table.
std::uint32_t stub_bytes(std::size_t pieces, bool completes, bool last);
/// The stub's cycles, its pieces' own not counted; 0 for none.
std::uint64_t stub_cycles(std::size_t pieces, bool completes, bool last);

/// Cycles of play up to its jump, the jsr play included, for the player
/// at `org` reading the table entries at `lo_entry` and `hi_entry`: exact,
/// page crossings of its branches and of its table pointers counted.
std::uint64_t player_cycles(std::uint32_t org, std::uint32_t lo_entry, std::uint32_t hi_entry);

/// Where `jsr play` lands, from the player's start: play's body after
/// play_init (and the move's jsr), or with `keeps` the part that keeps the
/// registers, after the body.
std::uint32_t play_entry_offset(bool moves, bool keeps);

/// One line of the player: its label (empty: none), or its instruction.
struct player_line {
  std::string label;
  std::string instruction;
};

/// The player's lines, its labels starting with `prefix`. With `moves`,
/// play_init first calls PREFIX_move (player_move_bytes), and PREFIX_reset,
/// the rest of play_init, is where the loop's last call starts the loop
/// again, without the move. With `keeps`, play keeps A, X and Y
/// (keep_bytes, after the rest, so that the body's offsets stay as they
/// are).
std::vector<player_line> player_text(const std::string& prefix, bool moves, bool keeps);

/// A copy in runs of up to copy_run bytes, each a loop of its own that
/// counts down in X, so that one register does for index and count, and
/// names no zero-page pointer the program may use: ldx #n, then lda, sta,
/// dex, bne.
inline constexpr std::uint32_t copy_run = 255;
inline constexpr std::uint32_t copy_loop_bytes = 2 + 3 + 3 + 1 + 2;
/// How many loops copy `bytes` bytes.
inline std::size_t copy_loops(std::size_t bytes) {
  return (bytes + copy_run - 1) / copy_run;
}
/// Appends the loop `label` that copies `n` bytes, 1 to copy_run, to
/// `to` + 1 on from `from` + 1 on, each the operand that X indexes.
void add_copy_loop(std::vector<player_line>& lines, const std::string& label,
                   const std::string& from, const std::string& to, std::uint32_t n);

/// One copy play_init's move makes: `bytes` bytes from `load` to `run`.
struct region_move {
  std::uint32_t load = 0, run = 0, bytes = 0;
};

/// The label the move starts at, and its bytes: it banks ROM and I/O out
/// ($01 = $34) with interrupts held, copies each region in copy loops
/// (PREFIX_move_K) and puts $01 and the interrupt flag back.
std::uint32_t move_bytes(const std::vector<region_move>& moves);
std::vector<player_line> move_text(const std::string& prefix,
                                   const std::vector<region_move>& moves);
/// How many loops move_text writes, for the labels it defines.
std::size_t move_loops(const std::vector<region_move>& moves);

#endif  // FRAMEPOKE_PLAY_PLAYER_H_
