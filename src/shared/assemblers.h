// Everything framepoke-play and framepoke-cost know of the five assemblers
// framepoke's output is written for, one row each. Labels are checked in
// the forms framepoke-play writes them: "NAME:" and "NAME = $hhhh" in
// column 0, and NAME in operands ("sta NAME+$0010", "jmp NAME", "lda #<NAME").
// A new assembler is a value of `assembler`, in every_assembler too, a row
// of the table in assemblers.cpp, its row in tests/asm's lists of
// assemblers (AssemblerLabels; PlayAssemblers.EverySyntaxGivesTheSameBytes
// AtTheSameOrg and EverySyntaxMakesTheSamePrgOfAProgram; Assemblers), and
// the manual pages and framepoke-cost's --address help, which name them.
#ifndef FRAMEPOKE_ASSEMBLERS_H_
#define FRAMEPOKE_ASSEMBLERS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

/// The assemblers, in the order messages and --help list them.
enum class assembler { acme, ca65, tass64, xa, dasm };

/// Every assembler, in that order.
inline constexpr assembler every_assembler[] = {assembler::acme, assembler::ca65, assembler::tass64,
                                                assembler::xa, assembler::dasm};

/// Words that an assembler reads as something other than a label, matched
/// whatever their case, as every one of them matches these.
struct reserved_label_words {
  std::string_view what;                     ///< "a mnemonic", "a register name", ...
  std::span<const std::string_view> words;  ///< in lowercase
};

/// The indent of the source's instruction and directive lines.
inline constexpr std::string_view source_indent = "        ";

/// What is known of one assembler, "" or false where it has none of a
/// thing. Its forms are lines joined by '\n', a line starting with '\t'
/// written after source_indent (see write_form).
struct assembler_row {
  std::string_view option;        ///< as --syntax takes it: "acme"
  std::string_view name = option;  ///< as its documents, messages and the source write it: "ACME"
  std::string_view byte;          ///< its byte directive: "!byte"
  std::string_view binary;        ///< in front of a quoted file name: ".bin 0, 0, "
  std::string_view head = "";     ///< the source's first line: "\tprocessor 6502"
  std::string_view exports = "";  ///< a module's exports (%s), where it is one: "\t.export %s"
  bool zero_page = false;  ///< a store below $0100, its label defined before, is a zero-page one
  bool column_0_label = false;    ///< a word in column 0 is a label: an instruction needs an indent
  bool segments = false;          ///< it places code by segments (--segment, --ld65-config)
  bool underscore_local = false;  ///< a label with '_' first is local to the one before
  bool ignores_case = false;      ///< labels equal but for case are one label
  std::span<const reserved_label_words> reserved = {};
  /// Where a region's bytes go (%a its address, %s its segment): the first
  /// region's; each later one's (place's unless given), after `gap_fill`
  /// where the region before ends %n bytes below it.
  std::string_view place, place_next = place, gap_fill = "";
  /// A moved region assembled where it runs (%a, segment %s), then back to
  /// its load image's end (%a, in that image's segment %s).
  std::string_view run_at, run_back;
  /// A .prg from %a on (%s: --segment), place's unless its load address
  /// must be written too.
  std::string_view program = place;
};

/// Appends `form` (an assembler_row form; nothing when empty) to `out`,
/// each "%a" written as `address`, "%s" as `segment`, "%n" as `count`.
void write_form(std::string& out, std::string_view form, std::string_view address,
                std::string_view segment, std::uint32_t count = 0);

/// The row of `a`.
const assembler_row& assembler_of(assembler a);

/// Its name as its own documents write it: "ACME", "ca65", "64tass", "xa",
/// "dasm".
inline std::string_view assembler_name(assembler a) { return assembler_of(a).name; }

/// Every group of reserved words of every assembler, each once. Exposed so
/// that the tests can hold every word against the assemblers themselves.
std::span<const reserved_label_words> reserved_label_table();

/// True for a name of the shape every assembler's labels take: an ASCII
/// letter or '_' first, then ASCII letters, digits and '_'. Says nothing of
/// the reserved words.
bool is_label_shape(std::string_view name);

/// Empty when `a` takes `name`, a name of label shape, as a label;
/// otherwise what `a` reads it as: "a mnemonic", "a register name", "an
/// address-size prefix", "an operator", "a local label (a '_' first)".
std::string_view label_refusal(assembler a, std::string_view name);

/// The text under which `a` knows the label `name`: lowercased where `a`
/// ignores case, else `name` itself. Two labels with one key are one label.
std::string label_key(assembler a, std::string_view name);

/// Empty when every assembler takes `name`, a name of label shape, as a
/// label; otherwise which refuse it and why, each reason once:
/// "ACME, ca65, 64tass and xa read it as a mnemonic", reasons joined by
/// "; ".
std::string label_refusals(std::string_view name);

/// True for a label every assembler takes: of label shape, refused by none.
inline bool is_portable_label(std::string_view name) {
  return is_label_shape(name) && label_refusals(name).empty();
}

#endif  // FRAMEPOKE_ASSEMBLERS_H_
