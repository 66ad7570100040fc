// What the instructions of framepoke's speedcode are and cost on the 6502,
// in one table, and what a whole routine costs.
#ifndef FRAMEPOKE_COST_MODEL_H_
#define FRAMEPOKE_COST_MODEL_H_

#include <cstdint>
#include <optional>
#include <string>

#include "speedcode_line.h"

/// The five instructions speedcode is made of.
enum class instruction { load, absolute_store, zero_page_store, step, rts };

/// Size and time of one instruction.
struct instruction_cost {
  std::uint64_t bytes;
  std::uint64_t cycles;
};

/// Cycles of one video frame: PAL 312 lines of 63 cycles, NTSC 263 of 65.
inline constexpr std::uint64_t pal_frame_cycles = 312 * 63;
inline constexpr std::uint64_t ntsc_frame_cycles = 263 * 65;

/// One routine's name and the instructions it holds, counted by kind; also
/// the sum of several routines.
struct routine_cost {
  std::string name;
  /// The line of the routine's label in its file; 0 for a sum.
  std::uint64_t line = 0;
  std::uint64_t loads = 0;
  std::uint64_t absolute_stores = 0;
  std::uint64_t zero_page_stores = 0;
  /// The inx and iny, the column "incs" of the report.
  std::uint64_t steps = 0;
  std::uint64_t returns = 0;

  /// Counts one more instruction `i`.
  void add(instruction i);
  /// Adds every count of `other`; the name stays.
  routine_cost& operator+=(const routine_cost& other);

  /// Stores of either addressing mode.
  std::uint64_t stores() const { return absolute_stores + zero_page_stores; }
  /// Size of the code in bytes.
  std::uint64_t bytes() const;
  /// Cycles from the first instruction to the end of the rts.
  std::uint64_t cycles() const;
};

/// Bytes and cycles of `i`, from the instruction table (cost_model.cpp).
instruction_cost cost_of(instruction i);

/// The text of `i` up to its operand in a routine of register `reg` ('a',
/// 'x' or 'y'): "lda #$", "stx", "iny", "rts".
std::string_view instruction_text(instruction i, char reg);

/// The instruction of a line of kind `what`, `store` for a store; nothing
/// for a line that holds none.
std::optional<instruction> instruction_of(speedcode_line::kind what, instruction store);

/// The store of a byte `offset` past a label whose address the assembler
/// knows when it reads the store, `label` (nothing where it does not): the
/// zero-page form where that byte lies below $0100, else absolute.
instruction store_to(std::optional<std::uint64_t> label, std::uint64_t offset);

/// `cycles` as a percentage of `frame` cycles, rounded half up to two
/// decimals: "0.86", "100.00", "13851.65". Worked out in whole numbers, so
/// that every platform prints the same digits.
std::string frame_share(std::uint64_t cycles, std::uint64_t frame);

#endif  // FRAMEPOKE_COST_MODEL_H_
