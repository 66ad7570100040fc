// One line of the speedcode framepoke writes, told apart from any other.
#ifndef FRAMEPOKE_COST_LINE_H_
#define FRAMEPOKE_COST_LINE_H_

#include <cstdint>
#include <string_view>

/// What a line of speedcode holds.
struct speedcode_line {
  enum class kind { label, load, store, step, rts, other };
  kind what = kind::other;
  /// The routine's name for a label line: the line less its final ':'.
  std::string_view name;
  /// 'a', 'x' or 'y' for a load, store or step; 0 otherwise.
  char reg = 0;
  /// A store's offset from the label.
  std::uint64_t offset = 0;
};

/// Reads `line` (without its line end) as framepoke writes it:
/// - a label line: any text ending in ':' (no instruction line ends so);
/// - after any number of spaces, "ldR #$hh" (R a, x or y; two lowercase hex
///   digits), "stR LABEL+$hhhh" (LABEL any text, even empty; the offset in
///   lowercase hex, four digits or more without leading zeros, at most 16),
///   "inx", "iny" or "rts".
/// Anything else, an empty line included, is kind::other.
speedcode_line parse_speedcode_line(std::string_view line);

#endif  // FRAMEPOKE_COST_LINE_H_
