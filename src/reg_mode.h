// The registers the speedcode can use: how each loads, stores and steps.
#ifndef FRAMEPOKE_REG_MODE_H_
#define FRAMEPOKE_REG_MODE_H_

#include <array>
#include <string_view>

#include "speedcode_format.h"

/// One row of the register table: how a value is loaded and stored and,
/// where the register has an increment, reached from the value one below.
struct reg_mode {
  char letter;             ///< 'a', 'x' or 'y', as -r names it
  std::string_view load;   ///< text in front of the two hex digits of a load
  std::string_view store;  ///< store mnemonic
  std::string_view step;   ///< increment mnemonic; empty for a, which has none
};

/// The register table, the default register 'a' first.
inline constexpr std::array<reg_mode, 3> reg_modes{{
    {'a', speedcode::register_text<'a'>::load, speedcode::register_text<'a'>::store, ""},
    {'x', speedcode::register_text<'x'>::load, speedcode::register_text<'x'>::store,
     speedcode::register_text<'x'>::step},
    {'y', speedcode::register_text<'y'>::load, speedcode::register_text<'y'>::store,
     speedcode::register_text<'y'>::step},
}};

#endif  // FRAMEPOKE_REG_MODE_H_
