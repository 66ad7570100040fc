/*
 * Prices speedcode from counts: add and += only count instructions, and bytes and cycles are
 * worked out on demand by total from cost_of's table, so a price is changed in one place.
 * frame_share turns cycles into text for a report.
 */
#include "cost_model.h"

#include <cstdlib>

instruction_cost cost_of(instruction i) {
  switch (i) {
    case instruction::load: return {2, 2};
    case instruction::absolute_store: return {3, 4};
    case instruction::zero_page_store: return {2, 3};
    case instruction::step: return {1, 2};
    case instruction::rts: return {1, 6};
  }
  // Reached only by a value outside the enum.
  std::abort();
}

void routine_cost::add(instruction i) {
  switch (i) {
    case instruction::load: ++loads; break;
    case instruction::absolute_store: ++absolute_stores; break;
    case instruction::zero_page_store: ++zero_page_stores; break;
    case instruction::step: ++steps; break;
    case instruction::rts: ++returns; break;
  }
}

routine_cost& routine_cost::operator+=(const routine_cost& other) {
  loads += other.loads;
  absolute_stores += other.absolute_stores;
  zero_page_stores += other.zero_page_stores;
  steps += other.steps;
  returns += other.returns;
  return *this;
}

namespace {

// `field` picks bytes or cycles. Two loads, three absolute stores and an rts give 4 + 9 + 1 = 14
// bytes and 4 + 12 + 6 = 22 cycles.
std::uint64_t total(const routine_cost& r, std::uint64_t instruction_cost::*field) {
  return r.loads * (cost_of(instruction::load).*field) +
         r.absolute_stores * (cost_of(instruction::absolute_store).*field) +
         r.zero_page_stores * (cost_of(instruction::zero_page_store).*field) +
         r.steps * (cost_of(instruction::step).*field) +
         r.returns * (cost_of(instruction::rts).*field);
}

}  // namespace

std::uint64_t routine_cost::bytes() const { return total(*this, &instruction_cost::bytes); }

std::uint64_t routine_cost::cycles() const { return total(*this, &instruction_cost::cycles); }

// `frame` must not be 0, as it divides.
std::string frame_share(std::uint64_t cycles, std::uint64_t frame) {
  // Hundredths of a percent: 10000 * cycles / frame, rounded half up, with
  // the whole frames taken out first so that nothing overflows.
  const std::uint64_t hundredths =
      cycles / frame * 10000 + (cycles % frame * 20000 + frame) / (2 * frame);
  // 169 cycles of 19656 give 86 hundredths: "0.", then 8, then 6.
  std::string text = std::to_string(hundredths / 100) + ".";
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  return text;
}
