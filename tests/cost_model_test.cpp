/*
 * Pins down the size, time and spelling of 6502 instructions, the choice between the two store
 * forms, a routine's totals and the share of a frame that a cycle count takes. The table-driven
 * tests stream the row's input into the failure message, so a failing row can be told from its
 * neighbours. No test depends on state left by another.
 */
#include "cost_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

TEST(CostModel, EveryInstructionCostsWhatThe6502Takes) {
  struct row {
    instruction i;
    std::uint64_t bytes, cycles;
  };
  for (const row& r : {row{instruction::load, 2, 2}, row{instruction::absolute_store, 3, 4},
                       row{instruction::zero_page_store, 2, 3}, row{instruction::step, 1, 2},
                       row{instruction::rts, 1, 6}}) {
    EXPECT_EQ(r.bytes, cost_of(r.i).bytes) << static_cast<int>(r.i);
    EXPECT_EQ(r.cycles, cost_of(r.i).cycles) << static_cast<int>(r.i);
  }
}

// The zero-page rule of the reader and the planner: a label's address known,
// the byte below $0100; the offset alone past it never wraps around.
TEST(CostModel, AStoreIsZeroPageWhereItsByteIsKnownToLieBelow0100) {
  struct row {
    std::optional<std::uint64_t> label;
    std::uint64_t offset;
    instruction expected;
  };
  constexpr instruction zp = instruction::zero_page_store, abs = instruction::absolute_store;
  // With the label at $10, offset $ef reaches $ff, the last zero-page byte, and $f0 reaches $0100.
  // Label 0 is a known address, unlike no label. In the last row label plus offset would wrap to 0
  // in 64 bits and look like zero page, so the sum alone cannot decide.
  for (const row& r : {row{0x10, 0, zp}, row{0x10, 0xef, zp}, row{0x10, 0xf0, abs},
                       row{0, 0xff, zp}, row{0, 0x100, abs}, row{0x400, 0, abs},
                       row{std::nullopt, 0, abs}, row{0x10, ~std::uint64_t{0} - 0xf, abs}})
    EXPECT_EQ(r.expected, store_to(r.label, r.offset))
        << (r.label ? std::to_string(*r.label) : "none") << "+" << r.offset;
}

// Each line's instruction and text, against the register table and the
// mnemonics framepoke writes.
TEST(CostModel, EachLineHoldsItsInstructionSpelledAsFramepokeWritesIt) {
  using kind = speedcode_line::kind;
  struct row {
    kind what;
    std::optional<instruction> expected;
    char reg;
    const char* text;
  };
  // The same store form is passed with every row but may show only in the store row. Blank lines
  // and labels yield no instruction, so their register and text are not compared. For rts the
  // register must leave no trace.
  for (const row& r : {row{kind::load, instruction::load, 'a', "lda #$"},
                       row{kind::load, instruction::load, 'y', "ldy #$"},
                       row{kind::store, instruction::zero_page_store, 'x', "stx"},
                       row{kind::step, instruction::step, 'y', "iny"},
                       row{kind::rts, instruction::rts, 'x', "rts"},
                       row{kind::blank, std::nullopt, 0, ""},
                       row{kind::label, std::nullopt, 0, ""}}) {
    EXPECT_EQ(r.expected, instruction_of(r.what, instruction::zero_page_store))
        << static_cast<int>(r.what);
    if (r.expected) {
      EXPECT_EQ(r.text, instruction_text(*r.expected, r.reg)) << r.text;
    }
  }
  EXPECT_EQ(instruction::absolute_store,
            instruction_of(kind::store, instruction::absolute_store));
  EXPECT_EQ("sta", instruction_text(instruction::absolute_store, 'a'));
}

TEST(CostModel, ARoutineSumsItsInstructions) {
  // The worked example with -r x: ldx, stx, inx, stx, stx, ldx, stx, rts.
  routine_cost r;
  // Bytes are 2 loads * 2 + 4 stores * 3 + 1 + 1 = 18, and cycles are 2 * 2 + 4 * 4 + 2 + 6 = 28.
  for (instruction i : {instruction::load, instruction::absolute_store, instruction::step,
                        instruction::absolute_store, instruction::absolute_store,
                        instruction::load, instruction::absolute_store, instruction::rts})
    r.add(i);
  EXPECT_EQ(4u, r.stores());
  EXPECT_EQ(2u, r.loads);
  EXPECT_EQ(1u, r.steps);
  EXPECT_EQ(18u, r.bytes());
  EXPECT_EQ(28u, r.cycles());

  // Both store forms count in stores() but keep their own costs.
  routine_cost zero_page;
  zero_page.add(instruction::load);
  zero_page.add(instruction::zero_page_store);
  zero_page.add(instruction::absolute_store);
  zero_page.add(instruction::rts);
  EXPECT_EQ(2u, zero_page.stores());
  EXPECT_EQ(2u + 2 + 3 + 1, zero_page.bytes());
  EXPECT_EQ(2u + 3 + 4 + 6, zero_page.cycles());

  // Adding routines sums their counts and leaves the name on the left alone.
  routine_cost sum;
  sum.name = "total";
  sum += r;
  sum += zero_page;
  EXPECT_EQ("total", sum.name);
  EXPECT_EQ(r.bytes() + zero_page.bytes(), sum.bytes());
  EXPECT_EQ(r.cycles() + zero_page.cycles(), sum.cycles());
  EXPECT_EQ(6u, sum.stores());
}

TEST(CostModel, FrameShareRoundsHalfUpToTwoDecimals) {
  EXPECT_EQ(19656u, pal_frame_cycles);
  EXPECT_EQ(17095u, ntsc_frame_cycles);
  struct row {
    std::uint64_t cycles, frame;
    const char* expected;
  };
  // The result is a percentage: 170 / 19656 gives 0.86. In the last row the cycles fit in 64 bits
  // but a hundred times as many do not, so scaling in plain 64-bit arithmetic before dividing
  // would fail.
  for (const row& r : {
           row{0, pal_frame_cycles, "0.00"},
           row{170, pal_frame_cycles, "0.86"},    // 0.8649
           row{170, ntsc_frame_cycles, "0.99"},   // 0.9944
           row{6, pal_frame_cycles, "0.03"},      // 0.0305
           row{19656, pal_frame_cycles, "100.00"},
           row{19655, pal_frame_cycles, "99.99"},  // 99.9949
           row{1, 200, "0.50"},
           row{1, 400, "0.25"},
           row{1, 800, "0.13"},                   // 0.125 rounds up
           row{1, 20000, "0.01"},                 // 0.005 rounds up
           row{1, 20001, "0.00"},
           row{2722620, pal_frame_cycles, "13851.34"},  // beyond one frame
           row{19656 * std::uint64_t{100000000000000}, pal_frame_cycles,
               "10000000000000000.00"},
       })
    EXPECT_EQ(r.expected, frame_share(r.cycles, r.frame)) << r.cycles << " / " << r.frame;
}
