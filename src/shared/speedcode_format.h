// The text of framepoke's speedcode, in one place: framepoke writes it,
// framepoke-cost and the fuzz targets read it back, and all of them take
// every mnemonic and separator from here.
#ifndef FRAMEPOKE_SPEEDCODE_FORMAT_H_
#define FRAMEPOKE_SPEEDCODE_FORMAT_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace speedcode {

/// Between a store's mnemonic and its label.
inline constexpr std::string_view operand_gap = " ";
/// Between a store's label and its offset.
inline constexpr std::string_view offset_separator = "+$";
/// A store's offset: lowercase hex, zero-padded to this many digits...
inline constexpr std::size_t min_offset_digits = 4;
/// ...and never more than this many, the digits of a 64-bit offset.
inline constexpr std::size_t max_offset_digits = 16;
/// Every routine's last line, after the indentation.
inline constexpr std::string_view return_mnemonic = "rts";
/// Between the source's and the destination's base names in a label.
inline constexpr std::string_view label_joiner = "_to_";
/// Ends a label line.
inline constexpr char label_end = ':';

}  // namespace speedcode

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
    {'a', "lda #$", "sta", ""},
    {'x', "ldx #$", "stx", "inx"},
    {'y', "ldy #$", "sty", "iny"},
}};

#endif  // FRAMEPOKE_SPEEDCODE_FORMAT_H_
