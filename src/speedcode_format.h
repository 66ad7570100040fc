// The text of framepoke's speedcode, in one place: framepoke writes it,
// framepoke-cost and the fuzz targets read it back, and all of them take
// every mnemonic part and separator from here.
#ifndef FRAMEPOKE_SPEEDCODE_FORMAT_H_
#define FRAMEPOKE_SPEEDCODE_FORMAT_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace speedcode {

/// A load's mnemonic is `load_part` and the register's letter ("lda").
inline constexpr std::string_view load_part = "ld";
/// A store's mnemonic is `store_part` and the register's letter ("stx").
inline constexpr std::string_view store_part = "st";
/// An increment's mnemonic is `step_part` and the register's letter ("iny").
inline constexpr std::string_view step_part = "in";
/// Between a load's mnemonic and its two lowercase hex digits.
inline constexpr std::string_view immediate = " #$";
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

namespace detail {

template <std::size_t N>
constexpr std::array<char, N> join(std::string_view part, char letter, std::string_view tail) {
  std::array<char, N> text{};
  std::size_t at = 0;
  for (char c : part) text[at++] = c;
  text[at++] = letter;
  for (char c : tail) text[at++] = c;
  return text;
}

}  // namespace detail

/// The texts of register `Letter`'s instructions, made from the parts above.
template <char Letter>
struct register_text {
  static constexpr auto load_chars =
      detail::join<load_part.size() + 1 + immediate.size()>(load_part, Letter, immediate);
  static constexpr auto store_chars = detail::join<store_part.size() + 1>(store_part, Letter, "");
  static constexpr auto step_chars = detail::join<step_part.size() + 1>(step_part, Letter, "");
  /// "ldR #$": what stands in front of a load's two hex digits.
  static constexpr std::string_view load{load_chars.data(), load_chars.size()};
  /// "stR": the store mnemonic.
  static constexpr std::string_view store{store_chars.data(), store_chars.size()};
  /// "inR": the increment mnemonic (the 6502 has none for a).
  static constexpr std::string_view step{step_chars.data(), step_chars.size()};
};

}  // namespace speedcode

#endif  // FRAMEPOKE_SPEEDCODE_FORMAT_H_
