#include "speedcode_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tool_error.h"
#include "expected_text.h"
#include "file_contents.h"
#include "cost_test_folder.h"

namespace {

// A routine as "name stores/zero-page loads steps returns", for comparing.
std::string describe(const std::vector<routine_cost>& routines) {
  std::ostringstream text;
  for (const routine_cost& r : routines)
    text << r.name << " " << r.absolute_stores << "/" << r.zero_page_stores << " " << r.loads
         << " " << r.steps << " " << r.returns << "\n";
  return text.str();
}

// Reads `text` in pieces of `piece` bytes (all at once for 0); the routines,
// or "error: MESSAGE".
std::string read_text(const std::string& text, std::size_t piece = 0,
                      std::optional<std::uint32_t> address = std::nullopt) {
  try {
    speedcode_reader reader("f.asm", address);
    if (piece == 0) {
      reader.feed(text);
    } else {
      for (std::size_t at = 0; at < text.size(); at += piece)
        reader.feed(std::string_view(text).substr(at, piece));
    }
    return describe(reader.finish());
  } catch (const tool_error& e) {
    return std::string("error: ") + e.what();
  }
}

struct row {
  std::string input;
  std::string expected;
};

}  // namespace

TEST(CostReader, CountsEveryRoutineInFileOrder) {
  for (const row& r : {
           row{example_x, "a_bin_to_b_bin 4/0 2 1 1\n"},
           // The worked example as a person may have touched it.
           row{"; screen, then colour\n\na_bin_to_b_bin: ; the first step\n\tLDX #$01\n"
               "\tSTX screen+$0000 ; top left\n\n  \t INX\t\n    Stx SCREEN+$0001\n"
               "    stx screen+$0002  \n\tldx #$0A\n    stx Screen+$000a\n    rts ; back\n\n; end\n",
               "a_bin_to_b_bin 4/0 2 1 1\n"},
           row{"a_to_b:\n\n    rts\n\n", "a_to_b 0/0 0 0 1\n"},
           row{"a_to_a:\n    rts\n", "a_to_a 0/0 0 0 1\n"},
           row{"a_to_a:\nrts\nb_to_c:\nlda #$00\nsta L+$0000\nrts\n",  // indent 0
               "a_to_a 0/0 0 0 1\nb_to_c 1/0 1 0 1\n"},
           row{"b_to_c:\n  ldy #$10\n  sty +$12345\n  iny\n  sty +$0000\n  rts",  // no final LF
               "b_to_c 2/0 1 1 1\n"},
           row{example_x + "b_bin_to_a_bin:\n    ldx #$00\n    stx screen+$0000\n"
                          "    stx screen+$0001\n    stx screen+$0002\n    stx screen+$0004\n"
                          "    rts\n",
               "a_bin_to_b_bin 4/0 2 1 1\nb_bin_to_a_bin 4/0 1 0 1\n"},
           row{"x_to_y:\n        lda #$01\n        sta some label+$0001\n        rts\n",
               "x_to_y 1/0 1 0 1\n"},
           // framepoke's label lines for frames whose names hold ';', which
           // read as a comment or an instruction too; indents 4 and 0.
           row{";a_bin_to_b_bin:\n    lda #$01\n    sta L+$0000\n    rts\n",
               ";a_bin_to_b_bin 1/0 1 0 1\n"},
           row{"; note_bin_to_b_bin:\nrts\nb_bin_to_; note_bin:\nrts\n",
               "; note_bin_to_b_bin 0/0 0 0 1\nb_bin_to_; note_bin 0/0 0 0 1\n"},
           row{"rts;a_bin_to_b_bin:\nldx #$01\nstx L+$0000\nrts\nb_bin_to_rts;a_bin:\nrts\n",
               "rts;a_bin_to_b_bin 1/0 1 0 1\nb_bin_to_rts;a_bin 0/0 0 0 1\n"},
           row{"a;rts_bin_to_b_bin:\n    rts\n", "a;rts_bin_to_b_bin 0/0 0 0 1\n"},
           // By hand: comments that end in ':' outside a routine and inside,
           // instructions with such a comment inside.
           row{"; part one:\n\na_to_b: ; first:\n; colours:\nlda #$01 ; white:\n"
               "sta L+$0000 ; top:\ninx ; no x here:\nrts ; back:\n; end:\n",
               "error: f.asm:7: register x in a routine of register a: \"inx ; no x here:\""},
           row{"; part one:\n\na_to_b: ; first:\n; colours:\nlda #$01 ; white:\n"
               "sta L+$0000 ; top:\nrts ; back:\n; end:\n",
               "a_to_b 1/0 1 0 1\n"},
           // A UTF-8 byte-order mark at the start is nothing.
           row{"\xef\xbb\xbf" + example_x, "a_bin_to_b_bin 4/0 2 1 1\n"},
           row{"\xef\xbb\xbf;a_to_b:\nrts\n", ";a_to_b 0/0 0 0 1\n"},
           row{"\xef\xbb\xbf\n\xef\xbb\xbf" "a_to_b:\nrts\n", "\xef\xbb\xbf" "a_to_b 0/0 0 0 1\n"},
           // A comment ending in ':' before the instructions is the label.
           row{"; a_to_b:\n\n; the frame\n    rts\n", "; a_to_b 0/0 0 0 1\n"},
       }) {
    EXPECT_EQ(r.expected, read_text(r.input)) << r.input;
    EXPECT_EQ(r.expected, read_text(crlf(r.input))) << "CR LF:\n" << r.input;
    // The pieces a stream arrives in change nothing, wherever they end.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u})
      EXPECT_EQ(r.expected, read_text(r.input, piece)) << "pieces of " << piece << ":\n" << r.input;
  }
}

TEST(CostReader, CountsStoresBelowPageOneAsZeroPageOnlyWithTheLabelsAddress) {
  const std::string routine =
      "z_to_w:\n    lda #$01\n    sta zp+$0000\n    sta zp+$0003\n    sta zp+$0004\n"
      "    sta zp+$00ff\n    sta zp+$0100\n    sta zp+$10000\n    rts\n";
  struct address_row {
    std::optional<std::uint32_t> address;
    const char* expected;
  };
  for (const address_row& r : {
           address_row{std::nullopt, "z_to_w 6/0 1 0 1\n"},
           address_row{0x0000, "z_to_w 2/4 1 0 1\n"},  // $00, $03, $04, $ff
           address_row{0x00fc, "z_to_w 4/2 1 0 1\n"},  // $fc, $ff; $0100 on
           address_row{0x00fb, "z_to_w 3/3 1 0 1\n"},  // $fb, $fe, $ff
           address_row{0x00ff, "z_to_w 5/1 1 0 1\n"},
           address_row{0x0100, "z_to_w 6/0 1 0 1\n"},
           address_row{0xffff, "z_to_w 6/0 1 0 1\n"},
       })
    EXPECT_EQ(r.expected, read_text(routine, 0, r.address))
        << (r.address ? std::to_string(*r.address) : "no address");
}

TEST(CostReader, NamesTheFileTheLineAndTheFault) {
  const std::string long_line(max_speedcode_line + 1, ' ');
  const std::string too_long =
      "line longer than the 65536 bytes framepoke-cost reads (an indent, -i, that large?)";
  for (const row& r : {
           row{"a_to_b:\n    lda #$01\n    sta L+$001\n    rts\n",
               "error: f.asm:3: not a line framepoke writes: \"    sta L+$001\""},
           row{"a_to_b:\n    lda #$01 x\n    rts\n",
               "error: f.asm:2: not a line framepoke writes: \"    lda #$01 x\""},
           // No routine at all: an empty file, or one of blanks and comments.
           row{"", "error: f.asm: holds no routine"},
           row{"\n; nothing yet\n\t\n", "error: f.asm: holds no routine"},
           row{"; to do:\n", "error: f.asm: holds no routine"},
           row{"\xef\xbb\xbf", "error: f.asm: holds no routine"},
           // UTF-16, as Windows PowerShell 5 writes it, in either byte order.
           row{std::string("\xff\xfe" "a\0_\0t\0o\0_\0b\0:\0\n\0", 18),
               "error: f.asm: is UTF-16; save it as UTF-8 or ASCII"},
           row{std::string("\xfe\xff\0a\0_\0t\0o\0_\0b\0:\0\n", 18),
               "error: f.asm: is UTF-16; save it as UTF-8 or ASCII"},
           row{"\xff\xfe", "error: f.asm: is UTF-16; save it as UTF-8 or ASCII"},
           row{"\xfe\xff\n", "error: f.asm: is UTF-16; save it as UTF-8 or ASCII"},
           row{"a_to_b:\n    rts\n; next:\nb_to_c:\n    lda #$01\n; more:\nc_to_d:\n    rts\n",
               "error: f.asm:4: routine b_to_c has no rts: the next routine begins at line 7"},
           // a routine cut inside its rts, and a file of zero bytes
           row{"a_to_b:\n    lda #$01\n    sta L+$0000\n    r",
               "error: f.asm:4: not a line framepoke writes: \"    r\""},
           row{std::string(5, '\0'),
               "error: f.asm:1: not a line framepoke writes: \"\\x00\\x00\\x00\\x00\\x00\""},
           row{std::string("\x7f" "ELF\x02\x01\x01\0\tx", 10),
               "error: f.asm:1: not a line framepoke writes: \"\\x7fELF\\x02\\x01\\x01\\x00\\x09x\""},
           row{std::string(150, 'x') + "\n",
               "error: f.asm:1: not a line framepoke writes: \"" + std::string(100, 'x') + "\"..."},
           // framepoke writes such a line for an indent of nearly the limit:
           // the message says what is wrong, not that the line is foreign.
           row{"a_to_b:\n" + long_line + "\n", "error: f.asm:2: " + too_long},
           row{"a_to_b:\n" + long_line, "error: f.asm:2: " + too_long},
           row{"a_to_b:\n" + long_line + "    rts\n", "error: f.asm:2: " + too_long},
           row{"    lda #$01\n", "error: f.asm:1: instruction outside a routine: \"    lda #$01\""},
           row{"a_to_b:\n    rts\n    rts\n",
               "error: f.asm:3: instruction outside a routine: \"    rts\""},
           row{"a_to_b:\n    sta L+$0000\n    rts\n",
               "error: f.asm:2: store before any load: \"    sta L+$0000\""},
           row{"a_to_b:\n    inx\n    rts\n", "error: f.asm:2: step before any load: \"    inx\""},
           row{"a_to_b:\n    lda #$00\n    sta L+$0000\n    rts\nb_to_c:\n    stx L+$0000\n",
               "error: f.asm:6: store before any load: \"    stx L+$0000\""},
           row{"a_to_b:\n    ldx #$00\n    sty L+$0000\n    rts\n",
               "error: f.asm:3: register y in a routine of register x: \"    sty L+$0000\""},
           row{"a_to_b:\n    ldx #$00\n    stx L+$0000\n    iny\n",
               "error: f.asm:4: register y in a routine of register x: \"    iny\""},
           row{"a_to_b:\n    lda #$01\n    sta L+$0000\n",
               "error: f.asm:1: routine a_to_b has no rts: the file ends at line 3 (cut short?)"},
           row{"a_to_b:\n", "error: f.asm:1: routine a_to_b has no rts: the file ends at line 1 (cut short?)"},
           row{"a\x1b[2J_to_b:\n",
               "error: f.asm:1: routine a\\x1b[2J_to_b has no rts: the file ends at line 1 (cut short?)"},
           row{"a\xc2\x9b" "2J\x9b_to_b:\n",
               "error: f.asm:1: routine a\\xc2\\x9b2J\\x9b_to_b has no rts: the file ends at line 1 "
               "(cut short?)"},
           row{"a_to_b:\n    lda #$01 \x9b" "2J\n",
               "error: f.asm:2: not a line framepoke writes: \"    lda #$01 \\x9b2J\""},
           row{"a_to_b:\n    rts\nb_to_c:\n    lda #$01\nc_to_d:\n    rts\n",
               "error: f.asm:3: routine b_to_c has no rts: the next routine begins at line 5"},
       }) {
    EXPECT_EQ(r.expected, read_text(r.input)) << r.input.substr(0, 80);
    for (std::size_t piece : {1u, 5u, 4096u})
      EXPECT_EQ(r.expected, read_text(r.input, piece)) << "pieces of " << piece;
  }
  // The longest line taken, CR and LF aside, is exactly the limit.
  const std::string longest = "a_to_b:\n" + std::string(max_speedcode_line - 3, ' ') + "rts\r\n";
  EXPECT_EQ("a_to_b 0/0 0 0 1\n", read_text(longest));
  EXPECT_EQ("a_to_b 0/0 0 0 1\n", read_text(longest, 1000));
}

TEST(CostReader, KeepsTheLineOfEachLabel) {
  speedcode_reader reader("f.asm", std::nullopt);
  // A comment line that is also a label line is the label when an
  // instruction follows, and the last such line before it counts.
  reader.feed("; two routines\na_to_b:\n    rts\n\nb_to_a:\n    rts\n"
              "; c_to_a:\n;a_to_c:\n\n    rts\n");
  const std::vector<routine_cost> routines = reader.finish();
  ASSERT_EQ(3u, routines.size());
  EXPECT_EQ(2u, routines[0].line);
  EXPECT_EQ(5u, routines[1].line);
  EXPECT_EQ(8u, routines[2].line);
}

TEST(CostReader, ReadsAFileAndReportsOneItCannotRead) {
  // A folder of this run's own, so that two runs of the suite at once keep
  // apart.
  const test_folder folder;
  const std::filesystem::path& dir = folder.path();
  // More than one block of the reader, so that lines span two blocks.
  std::string text = "a_to_b:\n    ldy #$00\n";
  for (int i = 0; i < 5000; ++i) text += "    sty Frame_Buf2+$1234\n";
  text += "    iny\n    sty Frame_Buf2+$0000\n    rts\n";
  write_file(dir / "big.asm", text);
  const std::vector<routine_cost> routines =
      read_speedcode_file((dir / "big.asm").string(), std::nullopt);
  EXPECT_EQ("a_to_b 5001/0 1 1 1\n", describe(routines));

  const std::string missing = (dir / "missing.asm").string();
  try {
    read_speedcode_file(missing, std::nullopt);
    ADD_FAILURE() << "no error for " << missing;
  } catch (const tool_error& e) {
    EXPECT_EQ(missing + ": No such file or directory", std::string(e.what()));
  }
  try {
    read_speedcode_file(dir.string(), std::nullopt);
    ADD_FAILURE() << "no error for the folder " << dir;
  } catch (const tool_error& e) {
    EXPECT_EQ(dir.string() + ": Is a directory", std::string(e.what()));
  }
}
