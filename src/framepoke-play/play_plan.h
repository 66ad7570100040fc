// Which routines, or parts of routines, each call of the player runs: the
// steps of frame_steps, each cut into parts where --frame-budget asks for it.
#ifndef FRAMEPOKE_PLAY_PLAN_H_
#define FRAMEPOKE_PLAY_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cost_model.h"
#include "frame_steps.h"
#include "play_error.h"
#include "play_input.h"

/// What a routine's lines cost, as the chosen assembler assembles them
/// (its zero-page rule), kept as running sums so that what any
/// run of its lines costs is one subtraction: worked out once per routine,
/// however many parts it is cut into.
struct routine_shape {
  /// before[i]: the bytes and cycles of lines [0, i), blank lines costing
  /// nothing; one entry more than the routine has lines.
  std::vector<instruction_cost> before{{0, 0}};
  std::vector<std::size_t> stores;  ///< indices of its store lines
  /// Per store: the value its register holds there, which a part that
  /// begins with that store loads again.
  std::vector<std::uint8_t> held;
  char reg = 'a';  ///< its register
};

/// The shape of `r` for `settings` (its --syntax and --define values).
routine_shape shape_of(const play_routine& r, const play_settings& settings);

/// A routine, or one part of it: the stores [first_store, end_store) and
/// what goes with them.
struct play_piece {
  std::size_t file = 0, routine = 0;
  std::size_t part = 1, parts = 1;  ///< 1-based; parts == 1: the whole routine
  std::size_t first_store = 0, end_store = 0;
  std::uint64_t bytes = 0, cycles = 0;  ///< from its first instruction to its rts
  /// The earlier piece, written with the same code, whose copy the calls
  /// run for this one (see share_pieces); none: it is written itself, as
  /// plan_calls makes every piece.
  std::optional<std::size_t> shares;
};

/// One call of the player: the pieces it runs, in order, and its step.
struct play_call {
  std::size_t step = 0;  ///< 0-based
  std::vector<std::size_t> pieces;  ///< indices into play_plan::pieces
  bool completes = true;  ///< the call completes its step: the carry is set
};

/// Every piece in play order, and the calls that run them.
struct play_plan {
  std::vector<play_piece> pieces;
  std::vector<play_call> calls;
};

/// Cycles and bytes of the stores [first, end) of a routine of `shape` as
/// one part: the routine's own start for a part that begins with its first
/// store, a reload (2 bytes, 2 cycles) for one that begins later; an rts
/// (1 byte, 6 cycles) for one that ends before its last store. For a
/// routine without stores, the whole routine.
std::uint64_t part_cycles(const routine_shape& shape, std::size_t first, std::size_t end);
std::uint64_t part_bytes(const routine_shape& shape, std::size_t first, std::size_t end);

/// Plans the calls of `steps` over `files`. Without --frame-budget each
/// step is one call. With it, a step whose routines and the player's own
/// cycles (its worst case) take more than the budget is cut between stores
/// into parts, each call within the budget. A budget below the smallest
/// that works throws play_overflow naming that smallest: over all steps,
/// the larger of what each step needs, which is the smaller of the step in
/// one call and its costliest store in a call alone (a call that completes
/// no step but for the step's last store), the player counted at its worst.
play_plan plan_calls(const std::vector<play_file>& files,
                     const std::vector<std::vector<step_member>>& steps,
                     const play_settings& settings);

/// The piece whose code the calls run for piece `i` of `plan`: itself, or
/// the one it shares.
inline std::size_t copy_of(const play_plan& plan, std::size_t i) {
  return plan.pieces[i].shares.value_or(i);
}

/// How a piece is written: a load of `reload_value` into the register
/// first when `reloads`, then the routine's lines [from, to) as read, then
/// an rts when `returns` (a part that ends before the routine's last
/// store).
struct piece_lines {
  bool reloads = false;
  std::uint8_t reload_value = 0;
  std::size_t from = 0, to = 0;
  bool returns = false;
};

/// The lines of `piece`, a piece of routine `r` of `shape`: a part that
/// begins after the routine's first store keeps the lines since the
/// previous store when they are one load, else it reloads the value the
/// register holds there.
piece_lines lines_of(const play_routine& r, const routine_shape& shape, const play_piece& piece);

/// The label of a piece: the routine's name for its first part, the name
/// and "_partK" for part K.
std::string piece_label(const std::vector<play_file>& files, const play_piece& piece);

#endif  // FRAMEPOKE_PLAY_PLAN_H_
