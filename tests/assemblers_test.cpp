// What the table of refused labels answers for each assembler, and how
// framepoke-cost's warning words it. tests/asm holds the table itself
// against the assemblers.
#include "assemblers.h"

#include <gtest/gtest.h>

#include <string>

#include "shown_text.h"

namespace {

// Rows set one name against several assemblers, since a refusal holds for one and not the next:
// "shl" is a mnemonic to 64tass and free in ACME, "bra" one to xa and free in ca65. Mnemonics,
// registers and operators match in either case ("LdA", "A", "Not"), but only as the whole name, so
// "ldax", "xx" and "a_lda" are taken.
TEST(AssemblerLabels, WhatEachAssemblerReadsALabelAs) {
  struct row {
    assembler who;
    const char* name;
    const char* refusal;  // empty: taken
  };
  constexpr const char* mnemonic = "a mnemonic";
  constexpr const char* local = "a local label (a '_' first)";
  for (const row& r : {
           row{assembler::acme, "lda", mnemonic}, row{assembler::acme, "LdA", mnemonic},
           row{assembler::ca65, "RTS", mnemonic}, row{assembler::tass64, "jmp", mnemonic},
           row{assembler::xa, "rts", mnemonic}, row{assembler::dasm, "lda", ""},
           row{assembler::ca65, "x", "a register name"}, row{assembler::ca65, "A", "a register name"},
           row{assembler::ca65, "z", "an address-size prefix"}, row{assembler::acme, "x", ""},
           row{assembler::tass64, "_S", local}, row{assembler::tass64, "_", local},
           row{assembler::acme, "_S", ""}, row{assembler::tass64, "shl", mnemonic},
           row{assembler::acme, "shl", ""}, row{assembler::xa, "bra", mnemonic},
           row{assembler::ca65, "bra", ""}, row{assembler::acme, "Not", "an operator"},
           row{assembler::tass64, "not", ""}, row{assembler::acme, "ldax", ""},
           row{assembler::ca65, "xx", ""}, row{assembler::tass64, "a_lda", ""},
       })
    EXPECT_EQ(r.refusal, label_refusal(r.who, r.name)) << assembler_name(r.who) << " " << r.name;
}

// Where case is ignored, two labels that differ only in case are the same label, so the key must
// bring them together; elsewhere it must leave the name as written.
TEST(AssemblerLabels, OnlyIn64tassAreLabelsOfOtherCaseOneLabel) {
  for (assembler a : every_assembler) {
    // An assembler added to every_assembler is expected to keep case apart unless this line names
    // it too.
    const bool folds = a == assembler::tass64;
    EXPECT_EQ(folds, assembler_of(a).ignores_case) << assembler_name(a);
    EXPECT_EQ(folds ? "b_bin_to_a_bin" : "b_bin_to_A_bin", label_key(a, "b_bin_to_A_bin"))
        << assembler_name(a);
  }
}

// The answers per assembler are gathered into one phrase: assemblers with the same reason share
// it, and the verb follows their number, "read" for four and "reads" for one. A label that none
// refuses gives an empty string.
TEST(AssemblerLabels, WhichAssemblersRefuseALabelAndWhy) {
  struct row {
    const char* name;
    const char* refusals;
  };
  // In "_S_to_lda" the leading '_' alone decides; the "lda" at its end counts for nothing.
  for (const row& r : {
           row{"lda", "ACME, ca65, 64tass and xa read it as a mnemonic"},
           row{"X", "ca65 reads it as a register name"},
           row{"_S", "64tass reads it as a local label (a '_' first)"},
           row{"_S_to_lda", "64tass reads it as a local label (a '_' first)"},
           row{"bra", "xa reads it as a mnemonic"},
           row{"not", "ACME reads it as an operator"},
           row{"a_bin_to_b_bin", ""},
           row{"play", ""},
       })
    EXPECT_EQ(r.refusals, label_refusals(r.name)) << r.name;
}

// The forms of the rows: '\t' at a line's start the source's indent, the
// placeholders filled, an empty form nothing.
TEST(AssemblerRows, AFormIsWrittenAsItsLinesWithTheirPlaceholdersFilled) {
  struct row {
    const char* form;
    std::uint32_t count;
    const char* expected;
  };
  // The address comes with its own '$', so a form writes only %a. A tab inside a line and a '%'
  // with no placeholder letter stay as they are.
  for (const row& r : {
           row{"* = %a", 0, "* = $4000\n"},
           row{"\torg %a,0", 0, "        org $4000,0\n"},
           row{"\t.segment \"%s_LOAD\"\n\t.word %a\n*=%a", 0,
               "        .segment \"PLAY_LOAD\"\n        .word $4000\n*=$4000\n"},
           row{"\t.dsb %n, 0", 17, "        .dsb 17, 0\n"},
           row{"a\tb %", 0, "a\tb %\n"},
           row{"", 0, ""},
       }) {
    // Text already in `out` shows that write_form appends, and that an empty form adds not even a
    // line feed.
    std::string out = "x\n";
    write_form(out, r.form, "$4000", "PLAY", r.count);
    EXPECT_EQ("x\n" + std::string(r.expected), out) << r.form;
  }
}

// Every row in its place, and the names as --syntax and messages give them.
TEST(AssemblerRows, EachAssemblerHasItsRowAndItsNames) {
  struct row {
    assembler who;
    const char* option;
    const char* name;
    bool zero_page;
  };
  // Each row is looked up by its enumerator, so table rows in another order than the enumerators
  // fail here.
  for (const row& r : {row{assembler::acme, "acme", "ACME", false},
                       row{assembler::ca65, "ca65", "ca65", true},
                       row{assembler::tass64, "64tass", "64tass", true},
                       row{assembler::xa, "xa", "xa", true},
                       row{assembler::dasm, "dasm", "dasm", true}}) {
    EXPECT_EQ(r.option, assembler_of(r.who).option) << r.name;
    EXPECT_EQ(r.name, assembler_name(r.who));
    EXPECT_EQ(r.zero_page, assembler_of(r.who).zero_page) << r.name;
  }
}

// framepoke-cost's rule: the shape, and no assembler refusing.
TEST(AssemblerLabels, APortableLabelHasTheShapeAndNoAssemblerRefusesIt) {
  struct row {
    const char* name;
    bool shape, portable;
  };
  // "x", "_S" and "Rts" are well shaped yet refused by at least one assembler, while "S" shows
  // that a single letter is not refused as such.
  for (const row& r : {row{"a_to_b", true, true}, row{"x", true, false}, row{"_S", true, false},
                       row{"Rts", true, false}, row{"1_to_2", false, false},
                       row{"a-b", false, false}, row{"", false, false}, row{"S", true, true}}) {
    EXPECT_EQ(r.shape, is_label_shape(r.name)) << r.name;
    EXPECT_EQ(r.portable, is_portable_label(r.name)) << r.name;
  }
}

}  // namespace
