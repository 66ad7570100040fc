#include "assembler_labels.h"

#include <algorithm>

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_case(std::string_view name, std::string_view word) {
  if (name.size() != word.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(name[i]) != word[i]) return false;
  return true;
}

bool refuses(const reserved_label_words& row, assembler a) {
  return std::find(row.refused_by.begin(), row.refused_by.end(), a) != row.refused_by.end();
}

constexpr std::string_view local_label = "a local label (a '_' first)";

// Found by assembling every name of one to three letters, and a few longer
// ones, in each form framepoke-play writes a label. dasm refuses none: it
// takes whatever starts in column 0 for a label. 64tass takes a mnemonic as
// a code label but not in "NAME = $hhhh"; ca65 takes "f" and "z" there but
// not as "f:", its far and zero-page prefixes.
constexpr assembler all_but_dasm[] = {assembler::acme, assembler::ca65, assembler::tass64,
                                      assembler::xa};
constexpr assembler only_acme[] = {assembler::acme};
constexpr assembler only_ca65[] = {assembler::ca65};
constexpr assembler only_tass64[] = {assembler::tass64};
constexpr assembler only_xa[] = {assembler::xa};

constexpr std::string_view mnemonics_6502[] = {
    "adc", "and", "asl", "bcc", "bcs", "beq", "bit", "bmi", "bne", "bpl", "brk", "bvc",
    "bvs", "clc", "cld", "cli", "clv", "cmp", "cpx", "cpy", "dec", "dex", "dey", "eor",
    "inc", "inx", "iny", "jmp", "jsr", "lda", "ldx", "ldy", "lsr", "nop", "ora", "pha",
    "php", "pla", "plp", "rol", "ror", "rti", "rts", "sbc", "sec", "sed", "sei", "sta",
    "stx", "sty", "tax", "tay", "tsx", "txa", "txs", "tya"};
// 64tass's other names of 6502 instructions, and its long branches.
constexpr std::string_view mnemonics_64tass[] = {"bge", "blt", "cpa", "gcc", "gcs",
                                                 "geq", "gge", "glt", "gmi", "gne",
                                                 "gpl", "gvc", "gvs", "shl", "shr"};
// xa knows the 65C02's and the 65816's instructions unless told not to.
constexpr std::string_view mnemonics_xa[] = {
    "bbr", "bbs", "bra", "brl", "cop", "mvn", "mvp", "pea", "pei", "per", "phb", "phd", "phk",
    "phx", "phy", "plb", "pld", "plx", "ply", "rep", "rmb", "rtl", "sep", "smb", "stp", "stz",
    "tcd", "tcs", "tdc", "trb", "tsb", "tsc", "txy", "tyx", "wai", "wdb", "xba", "xce"};
constexpr std::string_view registers_ca65[] = {"a", "x", "y"};
constexpr std::string_view prefixes_ca65[] = {"f", "z"};
constexpr std::string_view operators_acme[] = {"not"};

constexpr reserved_label_words table[] = {
    {all_but_dasm, "a mnemonic", mnemonics_6502},
    {only_tass64, "a mnemonic", mnemonics_64tass},
    {only_xa, "a mnemonic", mnemonics_xa},
    {only_ca65, "a register name", registers_ca65},
    {only_ca65, "an address-size prefix", prefixes_ca65},
    {only_acme, "an operator", operators_acme},
};

constexpr std::size_t longest_word = [] {
  std::size_t n = 0;
  for (const reserved_label_words& row : table)
    for (std::string_view word : row.words) n = std::max(n, word.size());
  return n;
}();

}  // namespace

std::span<const reserved_label_words> reserved_label_table() { return table; }

std::string_view assembler_name(assembler a) {
  switch (a) {
    case assembler::acme: return "ACME";
    case assembler::ca65: return "ca65";
    case assembler::tass64: return "64tass";
    case assembler::xa: return "xa";
    case assembler::dasm: return "dasm";
  }
  return "";
}

bool underscore_first_is_local(assembler a) { return a == assembler::tass64; }

bool ignores_label_case(assembler a) { return a == assembler::tass64; }

bool is_label_shape(std::string_view name) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string_view label_refusal(assembler a, std::string_view name) {
  if (underscore_first_is_local(a) && !name.empty() && name[0] == '_') return local_label;
  if (name.size() > longest_word) return {};
  for (const reserved_label_words& row : reserved_label_table()) {
    if (!refuses(row, a)) continue;
    for (std::string_view word : row.words)
      if (same_but_case(name, word)) return row.what;
  }
  return {};
}

std::string label_key(assembler a, std::string_view name) {
  std::string key(name);
  if (ignores_label_case(a)) std::transform(key.begin(), key.end(), key.begin(), lower);
  return key;
}

std::string label_refusals(std::string_view name) {
  // framepoke-cost asks this of every routine: most names are longer than
  // any reserved word, and cost one comparison.
  if (name.size() > longest_word && name[0] != '_') return {};
  std::string_view why[std::size(every_assembler)];
  for (std::size_t i = 0; i < std::size(every_assembler); ++i)
    why[i] = label_refusal(every_assembler[i], name);
  std::string text;
  // Each reason once, with the assemblers that give it.
  for (std::size_t i = 0; i < std::size(every_assembler); ++i) {
    if (why[i].empty() || std::find(why, why + i, why[i]) != why + i) continue;
    const auto total = static_cast<std::size_t>(std::count(why + i, std::end(why), why[i]));
    if (!text.empty()) text += "; ";
    std::size_t named = 0;
    for (std::size_t j = i; j < std::size(every_assembler); ++j) {
      if (why[j] != why[i]) continue;
      if (named > 0) text += named + 1 == total ? " and " : ", ";
      text += assembler_name(every_assembler[j]);
      ++named;
    }
    text += total == 1 ? " reads it as " : " read it as ";
    text += why[i];
  }
  return text;
}
