// What each of the five assemblers framepoke's output is written for refuses
// as a label, in the forms framepoke-play writes labels: "NAME:" and
// "NAME = $hhhh" in column 0, and NAME in operands ("sta NAME+$0010",
// "jmp NAME", "lda #<NAME"). One table serves framepoke-play, which checks
// for the one assembler it writes for, and framepoke-cost, which warns of a
// label that some assembler refuses.
#ifndef FRAMEPOKE_ASSEMBLER_LABELS_H_
#define FRAMEPOKE_ASSEMBLER_LABELS_H_

#include <span>
#include <string>
#include <string_view>

/// The assemblers, in the order messages list them.
enum class assembler { acme, ca65, tass64, xa, dasm };

/// Every assembler, in that order.
inline constexpr assembler every_assembler[] = {assembler::acme, assembler::ca65,
                                                assembler::tass64, assembler::xa,
                                                assembler::dasm};

/// Its name as its own documents write it: "ACME", "ca65", "64tass", "xa",
/// "dasm".
std::string_view assembler_name(assembler a);

/// Words that assemblers read as something other than a label, matched
/// whatever their case, as every one of them matches these.
struct reserved_label_words {
  std::span<const assembler> refused_by;
  std::string_view what;                     ///< "a mnemonic", "a register name", ...
  std::span<const std::string_view> words;  ///< in lowercase
};

/// The table of reserved words, each row's words refused by each of its
/// assemblers. Exposed so that the tests can hold every row against the
/// assemblers themselves.
std::span<const reserved_label_words> reserved_label_table();

/// True for an assembler that takes a label with '_' first as a local
/// label, unknown outside the scope of the label before it: 64tass.
bool underscore_first_is_local(assembler a);

/// True for an assembler that takes two labels equal but for case as one
/// label: 64tass, by default.
bool ignores_label_case(assembler a);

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

#endif  // FRAMEPOKE_ASSEMBLER_LABELS_H_
