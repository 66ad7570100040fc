// One line of speedcode as framepoke writes it, or as a person may have
// touched it, told apart from any other.
#ifndef FRAMEPOKE_SPEEDCODE_LINE_H_
#define FRAMEPOKE_SPEEDCODE_LINE_H_

#include <cstdint>
#include <string_view>

/// What a line of speedcode holds.
struct speedcode_line {
  enum class kind { label, load, store, step, rts, blank, other };
  kind what = kind::other;
  /// The routine's name for a label line: the line less its final ':'.
  std::string_view name;
  /// 'a', 'x' or 'y' for a load, store or step, always lowercase; 0 otherwise.
  char reg = 0;
  /// A store's offset from the label.
  std::uint64_t offset = 0;
  /// For a line that ends in ':' but reads as a comment or an instruction:
  /// the whole line less its final ':' (trailing blanks aside), for it is
  /// also framepoke's label line for a file whose name holds ';' (";a.bin",
  /// "rts;a.bin"). Which reading stands depends on where the line is, which
  /// only the reader knows. Empty otherwise.
  std::string_view whole_label;
  /// A load's value.
  std::uint8_t value = 0;
  /// A store's label, the text between the mnemonic's gap and the offset.
  std::string_view label;
};

/// Reads `line` (without its line end) as framepoke writes it:
/// - a label line: any text ending in ':' (no instruction line ends so);
/// - after an indent, "ldR #$hh" (R a, x or y; two hex digits),
///   "stR LABEL+$hhhh" (LABEL any text, even empty; the offset in hex, four
///   digits or more without leading zeros, at most 16), "inx", "iny" or
///   "rts";
/// and also with what people add by hand and assemblers take: blanks and
/// tabs in any mix as the indent and after the line, mnemonics, register
/// letters and hex digits in either case, and a comment from ';' to the
/// line's end, on a line of its own or after a label or instruction. A line
/// of blanks and comment only is kind::blank. The code ends at the first
/// ';', as for an assembler; only when that leaves no instruction, label or
/// blank is the whole line read, so that a label line holding ';' (from a
/// file name) still counts. When the code is a comment or an instruction
/// and the whole line ends in ':', `whole_label` holds the other reading.
/// Anything else is kind::other.
speedcode_line parse_speedcode_line(std::string_view line);

/// `c`, made lowercase where it is an ASCII capital, whatever the locale.
char ascii_lower(char c);

/// Whether `text` is `word`, which is lowercase, but for the case of its
/// ASCII letters: how mnemonics are read, and assemblers' reserved words.
bool same_but_case(std::string_view text, std::string_view word);

#endif  // FRAMEPOKE_SPEEDCODE_LINE_H_
