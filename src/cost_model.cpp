/*
 * Prices routines from instruction_table, whose rows tie each instruction to its text, its cost
 * and the routine_cost member that counts it. Counts go in through add or +=, and bytes and cycles
 * weigh them by the row costs when asked. store_to picks the form of a store that is then counted
 * or priced.
 */
#include "cost_model.h"

#include <algorithm>

// The functions below index the table by an instruction's value, so the rows must stand in the
// enum's order.
static_assert(std::ranges::all_of(instruction_table, [](const instruction_row& row) {
  return &row - instruction_table == static_cast<std::ptrdiff_t>(row.what);
}));

std::string_view instruction_text(instruction i, char reg) {
  const instruction_row& row = instruction_table[static_cast<std::size_t>(i)];
  if (!row.register_text) return row.text;
  // The match is dereferenced unchecked, so reg must be the letter of some mode in reg_modes.
  return *std::find_if(reg_modes.begin(), reg_modes.end(), [&](const reg_mode& mode) {
    return mode.letter == reg;
  }).*row.register_text;
}

// A store's line kind does not tell its addressing form, so the caller supplies it; a kind without
// a row costs nothing.
instruction_cost cost_of_line(speedcode_line::kind what, instruction store) {
  if (what == speedcode_line::kind::store) return cost_of(store);
  for (const instruction_row& row : instruction_table)
    if (row.line == what) return row.cost;
  return {0, 0};
}

instruction store_to(std::optional<std::uint64_t> label, std::uint64_t offset) {
  // The sum is taken only for an offset below $0100, so that it cannot
  // wrap around.
  const bool zero_page = label && offset < 0x100 && *label + offset < 0x100;
  // With the label at $00f0, offset $0f gives $ff, still zero page, while $10 gives $100,
  // absolute. An unknown label also means absolute.
  constexpr instruction absolute = instruction::absolute_store;
  return zero_page ? instruction_table[static_cast<std::size_t>(absolute)].zero_page_form : absolute;
}

void routine_cost::add(instruction i) {
  ++(this->*instruction_table[static_cast<std::size_t>(i)].count);
}

routine_cost& routine_cost::operator+=(const routine_cost& other) {
  for (const instruction_row& row : instruction_table) this->*row.count += other.*row.count;
  return *this;
}

namespace {

std::uint64_t total(const routine_cost& r, std::uint64_t instruction_cost::*field) {
  std::uint64_t sum = 0;
  for (const instruction_row& row : instruction_table) sum += r.*row.count * (row.cost.*field);
  return sum;
}

}  // namespace

std::uint64_t routine_cost::bytes() const { return total(*this, &instruction_cost::bytes); }

std::uint64_t routine_cost::cycles() const { return total(*this, &instruction_cost::cycles); }

// The frame must not be zero. For 2 cycles of a frame of 3, (40000 + 3) / 6 gives 6667, shown as
// "66.67".
std::string frame_share(std::uint64_t cycles, std::uint64_t frame) {
  // Hundredths of a percent: 10000 * cycles / frame, rounded half up, with
  // the whole frames taken out first so that nothing overflows.
  const std::uint64_t hundredths =
      cycles / frame * 10000 + (cycles % frame * 20000 + frame) / (2 * frame);
  std::string text = std::to_string(hundredths / 100) + ".";
  // Digits are added singly to keep a zero after the point: 1005 becomes "10.05".
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}
