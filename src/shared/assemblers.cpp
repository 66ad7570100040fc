#include "assemblers.h"

#include <algorithm>
#include <vector>

#include "speedcode_line.h"

namespace {

constexpr std::string_view local_label = "a local label (a '_' first)";

// Found by assembling every name of one to three letters, and a few longer
// ones, in each form framepoke-play writes a label. dasm refuses none: it
// takes whatever starts in column 0 for a label. 64tass takes a mnemonic as
// a code label but not in "NAME = $hhhh"; ca65 takes "f" and "z" there but
// not as "f:", its far and zero-page prefixes.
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

constexpr reserved_label_words mnemonic_6502{"a mnemonic", mnemonics_6502};
constexpr reserved_label_words reserved_acme[] = {mnemonic_6502, {"an operator", operators_acme}};
constexpr reserved_label_words reserved_ca65[] = {
    mnemonic_6502, {"a register name", registers_ca65}, {"an address-size prefix", prefixes_ca65}};
constexpr reserved_label_words reserved_64tass[] = {mnemonic_6502,
                                                    {"a mnemonic", mnemonics_64tass}};
constexpr reserved_label_words reserved_xa[] = {mnemonic_6502, {"a mnemonic", mnemonics_xa}};

// In the order of `assembler`, which assembler_of reads it by.
constexpr assembler_row table[] = {
    {.option = "acme", .name = "ACME", .byte = "!byte", .binary = "!binary ",
     .reserved = reserved_acme, .place = "* = %a", .run_at = "!pseudopc %a {", .run_back = "}"},
    {.option = "ca65", .byte = ".byte", .binary = ".incbin ", .exports = "\t.export %s",
     .zero_page = true, .segments = true, .reserved = reserved_ca65, .place = "\t.segment \"%s\"",
     .run_at = "\t.segment \"%s\"", .run_back = "\t.segment \"%s\"",
     .program = "\t.segment \"%s_LOAD\"\n\t.word %a\n\t.segment \"%s_PROGRAM\""},
    {.option = "64tass", .byte = ".byte", .binary = ".binary ", .zero_page = true,
     .underscore_local = true, .ignores_case = true, .reserved = reserved_64tass, .place = "* = %a",
     .run_at = "\t.logical %a", .run_back = "\t.here"},
    // xa only counts on from an org: the gap before a region is filled.
    {.option = "xa", .byte = ".byt", .binary = ".bin 0, 0, ", .zero_page = true,
     .reserved = reserved_xa, .place = "*=%a", .gap_fill = "\t.dsb %n, 0", .run_at = "*=%a",
     .run_back = "*=%a", .program = "\t.word %a\n*=%a"},
    // dasm fills a gap with $ff unless told, the others with 0; its -f1
    // writes the .prg's load address.
    {.option = "dasm", .byte = ".byte", .binary = "incbin ", .head = "\tprocessor 6502",
     .zero_page = true, .column_0_label = true, .place = "\torg %a", .place_next = "\torg %a,0",
     .run_at = "\trorg %a", .run_back = "\trend"},
};

constexpr std::size_t longest_word = [] {
  std::size_t n = 0;
  for (const assembler_row& row : table)
    for (const reserved_label_words& group : row.reserved)
      for (std::string_view word : group.words) n = std::max(n, word.size());
  return n;
}();

}  // namespace

const assembler_row& assembler_of(assembler a) { return table[static_cast<int>(a)]; }

void write_form(std::string& out, std::string_view form, std::string_view address,
                std::string_view segment, std::uint32_t count) {
  if (form.empty()) return;
  for (std::size_t at = 0; at < form.size(); ++at) {
    if (form[at] == '\t' && (at == 0 || form[at - 1] == '\n')) out += source_indent;
    else if (form[at] != '%' || at + 1 == form.size()) out += form[at];
    else if (form[++at] == 'a') out += address;
    else if (form[at] == 's') out += segment;
    else out += std::to_string(count);
  }
  out += '\n';
}

std::span<const reserved_label_words> reserved_label_table() {
  static const std::vector<reserved_label_words> groups = [] {
    std::vector<reserved_label_words> all;
    for (const assembler_row& row : table)
      for (const reserved_label_words& group : row.reserved)
        if (std::none_of(all.begin(), all.end(),
                         [&](auto& g) { return g.words.data() == group.words.data(); }))
          all.push_back(group);
    return all;
  }();
  return groups;
}

bool is_label_shape(std::string_view name) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string_view label_refusal(assembler a, std::string_view name) {
  if (assembler_of(a).underscore_local && !name.empty() && name[0] == '_') return local_label;
  if (name.size() > longest_word) return {};
  for (const reserved_label_words& group : assembler_of(a).reserved)
    for (std::string_view word : group.words)
      if (same_but_case(name, word)) return group.what;
  return {};
}

std::string label_key(assembler a, std::string_view name) {
  std::string key(name);
  if (assembler_of(a).ignores_case)
    std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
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
