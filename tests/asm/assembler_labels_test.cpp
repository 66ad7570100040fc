// The table of labels each assembler refuses (src/shared/assemblers.h) held
// against the five assemblers themselves: every word and rule the table
// holds for an assembler must make that assembler fail or misassemble, and
// every label the table lets through must assemble as a label. A row that
// names an assembler wrongly, or a word one of them refuses that the table
// lacks among those tried, fails here.

#include <cctype>
#include <string>
#include <vector>

#include "asm_support.h"
#include "assemblers.h"

namespace asm_test {
namespace {

// asm_test has an `assembler` of its own.
using syntax = ::assembler;

struct syntax_form {
  syntax who;
  std::string name;  // as --syntax takes it
  std::vector<tool_need> needs;
};

const std::vector<syntax_form>& syntaxes() {
  static const std::vector<syntax_form> all = {
      {syntax::acme, "acme", {{"acme", "acme"}}},
      {syntax::ca65, "ca65", {{"ca65", "cc65"}, {"ld65", "cc65"}}},
      {syntax::tass64, "64tass", {{"64tass", "64tass"}}},
      {syntax::xa, "xa", {{"xa", "xa65"}}},
      {syntax::dasm, "dasm", {{"dasm", "dasm"}}},
  };
  return all;
}

void PrintTo(const syntax_form& s, std::ostream* os) { *os << s.name; }

// The lines framepoke-play writes around its labels, in each syntax: the
// head before any "NAME = $hhhh", the origin, and the byte directive.
std::string head(const syntax_form& s) {
  return s.who == syntax::dasm ? "        processor 6502\n" : "";
}

std::string origin(const syntax_form& s) {
  switch (s.who) {
    case syntax::ca65: return "        .segment \"CODE\"\n";
    case syntax::dasm: return "        org $1000\n";
    case syntax::xa: return "*=$1000\n";
    default: return "* = $1000\n";
  }
}

std::string byte_directive(const syntax_form& s) {
  switch (s.who) {
    case syntax::acme: return "!byte";
    case syntax::xa: return ".byt";
    default: return ".byte";
  }
}

// Assembles `source` at $1000; the code, or nothing when the assembler
// fails.
bytes assemble(const fs::path& dir, const syntax_form& s, const std::string& source) {
  ::write_file(dir / "probe.s", source);
  fs::remove(dir / "probe.bin");
  std::string command;
  switch (s.who) {
    case syntax::acme: command = "acme -f plain -o probe.bin probe.s"; break;
    case syntax::tass64: command = "64tass -q -b -o probe.bin probe.s"; break;
    case syntax::xa: command = "xa -o probe.bin probe.s"; break;
    case syntax::dasm: command = "dasm probe.s -f3 -oprobe.bin"; break;
    case syntax::ca65:
      ::write_file(dir / "probe.cfg", "MEMORY { RAM: start = $1000, size = $1000, file = %O; }\n"
                                      "SEGMENTS { CODE: load = RAM, type = rw; }\n");
      command = "ca65 -o probe.o probe.s && ld65 -C probe.cfg -o probe.bin probe.o";
      break;
  }
  if (run_shell(dir, command).status != 0) return {};
  return read_file(dir / "probe.bin");
}

// True when `s` takes `name` in both forms framepoke-play writes: as a code
// label ("NAME:"; a routine's, the player's), used from under another label
// as the tables and stubs use it, and as a --define ("NAME = $0400"), used
// as the stores use it.
bool takes_label(const fs::path& dir, const syntax_form& s, const std::string& name) {
  const std::string code_label = head(s) + origin(s) + name + ":\n        rts\nprobe_use:\n" +
                                 "        lda #<" + name + "\n        sta " + name + "+1\n" +
                                 "        bne " + name + "\n        jmp " + name + "\n        " +
                                 byte_directive(s) + " <" + name + ", >" + name + "\n";
  // rts; lda #$00; sta $1001; bne $1000; jmp $1000; $00, $10
  if (hex(assemble(dir, s, code_label)) != hex({0x60, 0xa9, 0x00, 0x8d, 0x01, 0x10, 0xd0, 0xf8,
                                                0x4c, 0x00, 0x10, 0x00, 0x10}))
    return false;
  const std::string defined = head(s) + name + " = $0400\n" + origin(s) + "probe_use:\n" +
                              "        sta " + name + "+$0010\n        lda #<" + name +
                              "\n        " + byte_directive(s) + " >" + name + "\n";
  // sta $0410; lda #$00; $04
  return hex(assemble(dir, s, defined)) == hex({0x8d, 0x10, 0x04, 0xa9, 0x00, 0x04});
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class AssemblerLabels : public ::testing::TestWithParam<syntax_form> {};

// Every reserved word of the table, in lowercase, in uppercase and with a
// capital first (each assembler matches them whatever their case), against
// every assembler: refused exactly where the table says.
TEST_P(AssemblerLabels, EachReservedWordIsRefusedExactlyWhereTheTableSays) {
  const syntax_form& s = GetParam();
  ASM_TEST_REQUIRE(s.needs);
  const fs::path dir = fresh_dir();
  for (const reserved_label_words& row : reserved_label_table())
    for (std::string_view word : row.words) {
      const std::string lower(word);
      std::string capital = lower;
      capital[0] = upper(capital.substr(0, 1))[0];
      for (const std::string& name : {lower, upper(lower), capital})
        EXPECT_EQ(label_refusal(s.who, name).empty(), takes_label(dir, s, name))
            << s.name << " and " << name << " (" << row.what << ")";
    }
}

// Labels the table lets through, some close to reserved words, and those
// with '_' first, which only the assemblers that make them local refuse.
TEST_P(AssemblerLabels, TheLabelsTheTableLetsThroughAssembleAsLabels) {
  const syntax_form& s = GetParam();
  ASM_TEST_REQUIRE(s.needs);
  const fs::path dir = fresh_dir();
  for (const char* name : {"S", "s", "b", "good", "play", "play_init", "lda_", "ldax", "xy",
                           "a1", "notx", "bra_2", "x_bin_to_y_bin", "frame0_bin_to_frame1_bin",
                           "_S", "_", "__x", "_lda"}) {
    const bool local = name[0] == '_';
    EXPECT_EQ(!(local && assembler_of(s.who).underscore_local), takes_label(dir, s, name))
        << s.name << " and " << name;
    EXPECT_EQ(local && assembler_of(s.who).underscore_local, !label_refusal(s.who, name).empty())
        << s.name << " and " << name;
  }
}

// Two labels equal but for case, once as code labels and once as defines:
// one label, defined twice, exactly where the table says the case is
// ignored.
TEST_P(AssemblerLabels, LabelsEqualButForCaseClashExactlyWhereTheTableSays) {
  const syntax_form& s = GetParam();
  ASM_TEST_REQUIRE(s.needs);
  const fs::path dir = fresh_dir();
  const bytes code_labels = assemble(
      dir, s, head(s) + origin(s) + "Ab:\n        rts\naB:\n        jmp Ab\n        jmp aB\n");
  const bytes defines =
      assemble(dir, s,
               head(s) + "Ab = $0400\naB = $0500\n" + origin(s) +
                   "probe_use:\n        sta Ab+$0010\n        sta aB+$0010\n");
  const bool apart = !assembler_of(s.who).ignores_case;
  EXPECT_EQ(apart, hex(code_labels) == hex({0x60, 0x4c, 0x00, 0x10, 0x4c, 0x01, 0x10})) << s.name;
  EXPECT_EQ(apart, hex(defines) == hex({0x8d, 0x10, 0x04, 0x8d, 0x10, 0x05})) << s.name;
  EXPECT_EQ(apart, label_key(s.who, "Ab") != label_key(s.who, "aB")) << s.name;
}

std::string syntax_name(const ::testing::TestParamInfo<syntax_form>& info) {
  return info.param.name == "64tass" ? "tass64" : info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Syntax, AssemblerLabels, ::testing::ValuesIn(syntaxes()), syntax_name);

}  // namespace
}  // namespace asm_test
