/*
 * Checks how parse_speedcode_line sorts one line of assembly text into a label, load, store, step,
 * rts, blank or other. The first table holds lines it must accept and compares each field of the
 * result; the second holds lines that must come back as other, and there the kind alone is
 * compared. Each line is parsed by itself, with no knowledge of the lines around it, so a line
 * that reads as a comment or instruction and also as a label carries both readings in its result.
 */
#include "speedcode_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kind = speedcode_line::kind;

// One line and the parse expected of it. The defaults stand for the fields a kind does not use,
// and they are compared too: a row that leaves a field out requires the parser to leave it at zero
// or empty.
struct row {
  std::string line;
  kind what;
  char reg = 0;
  // Nonzero in store rows alone: the load of $ff still expects 0 here, so the value loaded is not
  // reported through this field.
  std::uint64_t offset = 0;
  std::string name = {};
  // The line up to its final colon, with blanks after the colon dropped, for a line that reads as
  // a comment or an instruction yet ends like a label. Label rows expect it empty, since their
  // text is in name.
  std::string whole_label = {};
};

}  // namespace

TEST(CostLine, ReadsEveryLineFramepokeWrites) {
  for (const row& r : {
           row{"a_bin_to_b_bin:", kind::label, 0, 0, "a_bin_to_b_bin"},
           row{"my file-1_prg_to_x_y:", kind::label, 0, 0, "my file-1_prg_to_x_y"},
           row{"  spaced name_to_b:", kind::label, 0, 0, "  spaced name_to_b"},  // file " spaced"
           row{"rts_to_inx:", kind::label, 0, 0, "rts_to_inx"},
           row{"a:b_to_c::", kind::label, 0, 0, "a:b_to_c:"},
           row{"    lda #$00", kind::load, 'a'},
           row{"ldx #$ff", kind::load, 'x'},  // indent 0
           row{"        ldy #$7e", kind::load, 'y'},
           row{"    sta INFILE_SRC+$0000", kind::store, 'a', 0},
           row{"stx screen+$001a", kind::store, 'x', 0x1a},
           row{"  sty Frame_Buf2+$ffff", kind::store, 'y', 0xffff},
           row{"    sta INFILE_SRC+$10000", kind::store, 'a', 0x10000},
           row{"    sta INFILE_SRC+$ffffffffffffffff", kind::store, 'a', ~std::uint64_t{0}},
           row{"    sta +$0003", kind::store, 'a', 3},                   // empty label
           row{"    sta my label+$x+$0003", kind::store, 'a', 3},        // label with "+$"
           row{"    inx", kind::step, 'x'},
           row{"iny", kind::step, 'y'},
           row{"    rts", kind::rts},
           row{"rts", kind::rts},
           // What people add by hand and assemblers take.
           row{"", kind::blank},
           row{" \t ", kind::blank},
           row{"; a comment", kind::blank},
           row{"\t  ;; another: with a colon", kind::blank},
           row{"a_to_b: ; first frame", kind::label, 0, 0, "a_to_b"},
           row{"a_to_b:\t ", kind::label, 0, 0, "a_to_b"},
           row{"\tlda #$00", kind::load, 'a'},
           row{" \t ldx #$0A", kind::load, 'x'},
           row{"    LDA #$Ff", kind::load, 'a'},
           row{"    lDy #$7e  ", kind::load, 'y'},
           row{"    lda #$00 ; black:", kind::load, 'a', 0, "", "    lda #$00 ; black"},
           row{"    STA $033A+$033A", kind::store, 'a', 0x33a},
           row{"\tsTx screen+$001A\t", kind::store, 'x', 0x1a},
           row{"    sta L+$0000;+$0001", kind::store, 'a', 0},  // the comment holds "+$"
           row{"    sta a;b+$0003", kind::store, 'a', 3},        // label with ';'
           row{"a;b_bin_to_c:", kind::label, 0, 0, "a;b_bin_to_c"},  // file "a;b.bin"
           row{"    INX", kind::step, 'x'},
           row{"\tiny ;next", kind::step, 'y'},
           row{"    Rts\t\t; done", kind::rts},
           // framepoke's label lines for files whose names hold ';' read as
           // a comment or an instruction too; the reader tells which stands.
           row{";a_bin_to_b_bin:", kind::blank, 0, 0, "", ";a_bin_to_b_bin"},
           row{"; note_bin_to_b_bin:", kind::blank, 0, 0, "", "; note_bin_to_b_bin"},
           row{"rts;a_bin_to_b_bin:", kind::rts, 0, 0, "", "rts;a_bin_to_b_bin"},
           row{"ldx #$00;a_bin_to_b_bin:  ", kind::load, 'x', 0, "", "ldx #$00;a_bin_to_b_bin"},
           row{"\tiny ;next:", kind::step, 'y', 0, "", "\tiny ;next"},
           row{"sta L+$0001;a_bin_to_b:", kind::store, 'a', 1, "", "sta L+$0001;a_bin_to_b"},
           row{"b_bin_to_rts;a_bin:", kind::label, 0, 0, "b_bin_to_rts;a_bin"},
           row{"a:;b_bin_to_c:", kind::label, 0, 0, "a"},  // what an assembler defines
       }) {
    const speedcode_line line = parse_speedcode_line(r.line);
    EXPECT_EQ(r.what, line.what) << r.line;
    EXPECT_EQ(r.reg, line.reg) << r.line;
    EXPECT_EQ(r.offset, line.offset) << r.line;
    EXPECT_EQ(r.name, line.name) << r.line;
    EXPECT_EQ(r.whole_label, line.whole_label) << r.line;
  }
}

// Mostly near misses of the accepted forms. An immediate has exactly two hex digits, and one space
// parts it from the mnemonic. An offset has four digits, or more if the first is not zero, up to
// the sixteen that fit in 64 bits: $10000 is accepted above, while $00000 and the seventeen digits
// of $12345678901234567 are refused.
TEST(CostLine, RefusesEveryOtherLine) {
  for (const std::string line : {
           ":", "    lda #$0", "    lda #$000", "    lda #$0g",
           "    lda #00", "    lda  #$00", "    lda\t#$00", "    ldz #$00", "    lda #$00 x",
           "    sta INFILE_SRC+$000", "    sta INFILE_SRC+$00000", "    sta INFILE_SRC+$001G",
           "    sta INFILE_SRC+$12345678901234567", "    sta INFILE_SRC+0000",
           "    sta INFILE_SRC+$0000 x", "    staINFILE_SRC+$0000", "    stz INFILE_SRC+$0000",
           "    sta INFILE_SRC", "    sta", "    stx+$0000", "    ina", "    dex", "    inx x",
           "    rts x", "    rti", "    nop", "    nop ; rts",
           "    lda #$00\r",  // a line end the reader takes off, not this function
           "\v lda #$00", "    lda #$00\f",  // blanks are spaces and tabs only
       })
    EXPECT_EQ(kind::other, parse_speedcode_line(line).what) << '"' << line << '"';
}
