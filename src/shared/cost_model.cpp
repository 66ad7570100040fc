/*
 * Prices routines from one table, whose rows tie an instruction to its line kind, text, cost and
 * the routine_cost field that counts it. add raises the field its row points to; bytes and cycles
 * multiply the counts by the row costs on each call, so no total is stored. instruction_of leaves
 * the form of a store to its caller, and store_to chooses one by address.
 */
#include "cost_model.h"

#include "speedcode_format.h"

namespace {

// One instruction: the line that holds it; its text up to its operand (the
// register table's where it has a register); its cost; its count in a
// routine.
struct instruction_row {
  instruction what;
  speedcode_line::kind line;
  // Null for rts, whose text needs no register; instruction_text tests this before using it.
  std::string_view reg_mode::*register_text;
  std::string_view text;
  instruction_cost cost;
  std::uint64_t routine_cost::*count;
};

constexpr instruction_row instruction_table[] = {
    {instruction::load, speedcode_line::kind::load, &reg_mode::load, "", {2, 2},
     &routine_cost::loads},
    {instruction::absolute_store, speedcode_line::kind::store, &reg_mode::store, "", {3, 4},
     &routine_cost::absolute_stores},
    {instruction::zero_page_store, speedcode_line::kind::store, &reg_mode::store, "", {2, 3},
     &routine_cost::zero_page_stores},
    {instruction::step, speedcode_line::kind::step, &reg_mode::step, "", {1, 2},
     &routine_cost::steps},
    {instruction::rts, speedcode_line::kind::rts, nullptr, speedcode::return_mnemonic, {1, 6},
     &routine_cost::returns},
};

// The table is in the order of `instruction`.
const instruction_row& row_of(instruction i) { return instruction_table[static_cast<int>(i)]; }

// One load, one absolute store and one rts give 2 + 3 + 1 = 6 bytes, or 2 + 4 + 6 = 12 cycles.
std::uint64_t total(const routine_cost& r, std::uint64_t instruction_cost::*field) {
  std::uint64_t sum = 0;
  for (const instruction_row& row : instruction_table) sum += r.*row.count * (row.cost.*field);
  return sum;
}

}  // namespace

instruction_cost cost_of(instruction i) { return row_of(i).cost; }

std::string_view instruction_text(instruction i, char reg) {
  const instruction_row& row = row_of(i);
  for (const reg_mode& mode : reg_modes)
    if (row.register_text && mode.letter == reg) return mode.*row.register_text;
  return row.text;
}

std::optional<instruction> instruction_of(speedcode_line::kind what, instruction store) {
  // Two rows share the store kind, so a search would always stop at the absolute one.
  if (what == speedcode_line::kind::store) return store;
  for (const instruction_row& row : instruction_table)
    if (row.line == what) return row.what;
  return std::nullopt;
}

instruction store_to(std::optional<std::uint64_t> label, std::uint64_t offset) {
  // With a label at $00F0, offset $0F reaches $00FF and is zero-page; offset $10 reaches $0100 and
  // is absolute.
  const bool zero_page = label && offset < 0x100 && *label + offset < 0x100;
  return zero_page ? instruction::zero_page_store : instruction::absolute_store;
}

void routine_cost::add(instruction i) { ++(this->*row_of(i).count); }

routine_cost& routine_cost::operator+=(const routine_cost& other) {
  for (const instruction_row& row : instruction_table) this->*row.count += other.*row.count;
  return *this;
}

std::uint64_t routine_cost::bytes() const { return total(*this, &instruction_cost::bytes); }

std::uint64_t routine_cost::cycles() const { return total(*this, &instruction_cost::cycles); }

// `frame` must not be 0. For 170 cycles of 19656, (3400000 + 19656) / 39312 gives 86 hundredths,
// written "0.86".
std::string frame_share(std::uint64_t cycles, std::uint64_t frame) {
  // Hundredths of a percent: 10000 * cycles / frame, rounded half up, with
  // the whole frames taken out first so that nothing overflows.
  const std::uint64_t hundredths =
      cycles / frame * 10000 + (cycles % frame * 20000 + frame) / (2 * frame);
  std::string text = std::to_string(hundredths / 100) + ".";
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}
