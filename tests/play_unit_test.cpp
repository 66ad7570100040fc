// framepoke-play's parts in-process: the frame steps, the player's sizes and
// cycles, the costs of routine parts, the option scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tool_error.h"
#include "frame_steps.h"
#include "play_layout.h"
#include "play_options.h"
#include "play_plan.h"
#include "play_player.h"

namespace {

// Writes each step as one bracketed group of "file.routine " entries. The space after every entry
// is why the expected strings read "[0.0 1.0 ]", with a blank before the bracket.
std::string steps_text(const std::vector<std::vector<step_member>>& steps) {
  std::string text;
  for (const auto& step : steps) {
    text += "[";
    for (const step_member& m : step) text += std::to_string(m.file) + "." + std::to_string(m.routine) + " ";
    text += "]";
  }
  return text;
}

TEST(FrameSteps, DefaultRunsRoutineKOfEveryFileAlternateTakesTurns) {
  struct row {
    std::size_t files, routines;
    bool alternate;
    std::string expected;
  };
  // Without alternate, step k groups routine k of every file, so 2 files of 2 routines give 2
  // steps. With it each step holds a single routine and the file index runs fastest: 0.0, 1.0,
  // 0.1, 1.1, which makes 4 steps.
  for (const row& r : std::vector<row>{
           {1, 3, false, "[0.0 ][0.1 ][0.2 ]"},
           {2, 2, false, "[0.0 1.0 ][0.1 1.1 ]"},
           {2, 2, true, "[0.0 ][1.0 ][0.1 ][1.1 ]"},
           {3, 1, true, "[0.0 ][1.0 ][2.0 ]"},
       })
    EXPECT_EQ(r.expected, steps_text(frame_steps(r.files, r.routines, r.alternate)))
        << r.files << " files, " << r.routines << " routines, alternate " << r.alternate;
}

TEST(FrameSteps, UnequalCountsNameTheFirstFileThatDiffers) {
  // Equal counts give an empty optional, which tests as false.
  EXPECT_FALSE(unequal_routine_counts({{"a", 2}, {"b", 2}}));
  // Counts are held against the first file's: b matches a and is passed over, c is the first to
  // differ, and d is not mentioned though it differs too. value_or("") turns a missing message
  // into a plain mismatch.
  EXPECT_EQ("cannot add up the frame steps: a holds 1 routine, c holds 3",
            unequal_routine_counts({{"a", 1}, {"b", 1}, {"c", 3}, {"d", 4}}).value_or(""));
}

TEST(Player, CyclesPerCallCountPageCrossings) {
  struct row {
    std::uint32_t org, lo, hi;
    std::uint64_t cycles;
  };
  // In the first row and the two bne rows lo is org + $35 and hi is org + $39, so only the origin
  // shifts the code against the page boundary. There $110d and $1111 cross no page themselves, and
  // the one extra cycle is what a 6502 branch costs when it is taken into another page. The middle
  // rows keep the origin and move the pointers instead.
  for (const row& r : std::vector<row>{
           {0x1000, 0x1035, 0x1039, player_best_cycles},
           {0x1000, 0x10ff, 0x1039, player_best_cycles + 5},  // the low pointer crosses
           {0x1000, 0x10ff, 0x11ff, player_worst_cycles},     // both do
           {0x10d8, 0x110d, 0x1111, player_best_cycles + 1},  // the first bne crosses a page
           {0x10d0, 0x1105, 0x1109, player_best_cycles + 1},  // the second one does
       })
    EXPECT_EQ(r.cycles, player_cycles(r.org, r.lo, r.hi)) << std::hex << r.org << " " << r.lo;
}

// The part that keeps the registers comes after play's body, so that the
// body's offsets, and with them its page crossings, stay as they are.
TEST(Player, KeptRegistersFollowTheBodyAndPlayLandsOnThem) {
  // Adds up instruction sizes from the text alone: one byte for the three implied instructions
  // listed, two for an immediate operand or a bne, three for whatever is left, taken as absolute.
  // A player line of another kind, such as inx or a zero page access, would be counted as three,
  // so this must grow along with player_text.
  const auto size = [](const std::vector<player_line>& lines) {
    std::uint32_t bytes = 0;
    for (const player_line& l : lines) {
      const std::string& i = l.instruction;
      // A line may carry no instruction, and then takes no bytes.
      if (i.empty()) continue;
      if (i == "rts" || i == "sec" || i == "clc") bytes += 1;
      else if (i.find('#') != std::string::npos || i.rfind("bne", 0) == 0) bytes += 2;
      else bytes += 3;
    }
    return bytes;
  };
  const std::vector<player_line> plain = player_text("p", false, false);
  const std::vector<player_line> kept = player_text("p", false, true);
  EXPECT_EQ(player_bytes, size(plain));
  EXPECT_EQ(player_bytes + keep_bytes, size(kept));
  // Has to be an ASSERT: the loop indexes kept by plain's positions, and kept[plain.size()] is
  // read after it.
  ASSERT_LT(plain.size(), kept.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].instruction, kept[i].instruction) << i;
    // The public label p has to sit on the code that callers enter. With registers kept that is
    // the part behind the body, so the body's own start is called p_run there and its other labels
    // stay the same.
    EXPECT_EQ(plain[i].label == "p" ? "p_run" : plain[i].label, kept[i].label) << i;
  }
  EXPECT_EQ("p", kept[plain.size()].label);
  EXPECT_EQ("rts", kept.back().instruction);
  struct row {
    bool moves, keeps;
    std::uint32_t offset;
  };
  // Without kept registers play is entered just past the init code. With them the entry is the
  // first byte after the body, at player_bytes. Moving code adds player_move_bytes in both cases,
  // so the two choices are independent of each other.
  for (const row& r : std::vector<row>{{false, false, play_init_bytes},
                                       {true, false, play_init_bytes + player_move_bytes},
                                       {false, true, player_bytes},
                                       {true, true, player_bytes + player_move_bytes}})
    EXPECT_EQ(r.offset, play_entry_offset(r.moves, r.keeps)) << r.moves << r.keeps;
}

TEST(Player, StubsForSeveralRoutinesCutStepsAndTheLastCall) {
  struct row {
    std::size_t pieces;
    bool completes, last;
    std::uint32_t bytes;
    std::uint64_t cycles;
  };
  // A stub calls all pieces but its last with jsr (3 bytes, 6 cycles) and enters the last with jmp
  // (3 bytes, 3 cycles). An uncompleted step adds clc (1 byte, 2 cycles), and the last call adds a
  // jsr to play_init, 36 cycles with what it runs. Three pieces with both take 3 + 1 + 2*3 + 3 =
  // 13 bytes and 36 + 2 + 12 + 3 = 53 cycles. The pieces' own cycles are not in these sums.
  for (const row& r : std::vector<row>{
           {1, true, false, 0, 0},         // the table names the routine
           {2, true, false, 6, 9},         // jsr, jmp
           {1, false, false, 4, 5},        // clc, jmp
           {1, true, true, 6, 39},         // jsr play_init, jmp
           {3, false, true, 13, 36 + 2 + 12 + 3},
       }) {
    EXPECT_EQ(r.bytes, stub_bytes(r.pieces, r.completes, r.last)) << r.pieces;
    EXPECT_EQ(r.cycles, stub_cycles(r.pieces, r.completes, r.last)) << r.pieces;
  }
}

TEST(RoutineParts, APartLaterThanTheFirstReloadsAndOneBeforeTheLastEndsInRts) {
  // lda #$01, sta, sta, inx-less: lda #$02, sta; rts. Lines: 0 load, 1 store,
  // 2 store, 3 load, 4 store, 5 rts.
  play_routine r;
  for (auto [what, text] : std::vector<std::pair<speedcode_line::kind, std::string>>{
           {speedcode_line::kind::load, "lda #$01"},
           {speedcode_line::kind::store, "sta S+$0000"},
           {speedcode_line::kind::store, "sta S+$0001"},
           {speedcode_line::kind::load, "lda #$02"},
           {speedcode_line::kind::store, "sta S+$0002"},
           {speedcode_line::kind::rts, "rts"}}) {
    play_line line;
    line.what = what;
    line.label = "S";
    line.text = text;
    r.lines.push_back(line);
  }
  play_settings settings;
  // An address above page zero makes each sta 3 bytes and 4 cycles, so the whole routine is
  // 2+3+3+2+3+1 = 14 bytes and 2+4+4+2+4+6 = 22 cycles.
  settings.defines.set("S", 0x400);
  const routine_shape shape = shape_of(r, settings);
  struct row {
    std::size_t first, end;
    std::uint64_t bytes, cycles;
  };
  // first and end count stores, not lines, and end is exclusive. Part 1-3 starts at the second
  // sta, so it needs the register loaded again: 2+3+2+3+1 = 11 bytes. In part 2-3 the reload takes
  // the place of the lda that stands before that store, so the load is counted once.
  for (const row& p : std::vector<row>{
           {0, 3, 14, 22},  // the whole routine
           {0, 1, 6, 12},   // lda, sta, rts
           {1, 2, 6, 12},   // reload, sta, rts
           {1, 3, 11, 18},  // reload, sta, lda, sta, rts
           {2, 3, 6, 12},   // its own load, sta, rts
       }) {
    EXPECT_EQ(p.bytes, part_bytes(shape, p.first, p.end)) << p.first << "-" << p.end;
    EXPECT_EQ(p.cycles, part_cycles(shape, p.first, p.end)) << p.first << "-" << p.end;
  }
  // Zero page, as all but ACME assemble it.
  settings.defines.set("S", 0x10);
  // In zero page a sta shrinks to 2 bytes, giving 2+2+2+2+2+1 = 11. The ACME case keeps the
  // absolute size of 14 for the same address, so the syntax is part of the cost and shape_of has
  // to be run again after it changes.
  settings.syntax = assembler::ca65;
  EXPECT_EQ(11u, part_bytes(shape_of(r, settings), 0, 3));
  settings.syntax = assembler::acme;
  EXPECT_EQ(14u, part_bytes(shape_of(r, settings), 0, 3));
}

// The running sums of a routine's shape against the plain sums of the lines
// each part runs, for every part of routines of every kind of line.
TEST(RoutineParts, RunningSumsGiveThePlainSumsOfEveryPart) {
  using kind = speedcode_line::kind;
  // A fixed seed makes every run test the same routines. The unsigned multiplication wraps at 32
  // bits, and the upper half is used because the low bits of such a generator repeat after short
  // periods.
  std::uint32_t seed = 99;
  auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  play_settings settings;
  // One label above page zero and one inside it give both store sizes. The syntax must be one that
  // uses the short form, or the zero page cost expected below would not hold.
  settings.defines.set("S", 0x400);
  settings.defines.set("Z", 0x10);
  settings.syntax = assembler::xa;
  for (int routine = 0; routine < 40; ++routine) {
    play_routine r;
    const char reg = "axy"[next(3)];
    // The label comes as a string moved in: assigned from a const char*,
    // g++ 12 at -O3 raises a false -Wrestrict alarm (GCC bug 105651).
    auto add = [&](kind what, std::uint8_t value, std::string label) {
      play_line line;
      line.what = what;
      // Blank lines carry no register, while the closing rts does. A routine of blank lines and an
      // rts therefore still tells shape_of its register, which is compared below for every
      // routine.
      line.reg = what == kind::blank ? 0 : reg;
      line.value = value;
      line.label = std::move(label);
      // Offsets of 0 to 7 keep Z's stores at $10 to $17, inside page zero, so the label alone
      // decides which store cost applies.
      line.offset = next(8);
      r.lines.push_back(line);
    };
    const std::uint32_t lines = next(30);
    for (std::uint32_t i = 0; i < lines; ++i) {
      switch (next(5)) {
        case 0: add(kind::load, static_cast<std::uint8_t>(next(256)), ""); break;
        // The 6502 has inx and iny but no one-instruction increment of A, so a routine on A gets a
        // blank line in place of a step.
        case 1: add(reg == 'a' ? kind::blank : kind::step, 0, ""); break;
        case 2: add(kind::blank, 0, ""); break;
        // Takes the draws 3 and 4, so about two lines in five are stores.
        default: add(kind::store, 0, next(2) ? "S" : "Z"); break;
      }
    }
    add(kind::rts, 0, "");
    // What each line costs, and the register's value at each store, the
    // plain way.
    std::vector<instruction_cost> cost;
    // Positions of the stores among the lines. They also index cost, since every line pushes an
    // entry there, blank ones with zero.
    std::vector<std::size_t> stores;
    std::vector<std::uint8_t> held;
    // Stores that come before any load are expected to hold 0.
    std::uint8_t value = 0;
    for (const play_line& l : r.lines) {
      instruction_cost c{0, 0};
      if (l.what == kind::load) {
        c = cost_of(instruction::load);
        value = l.value;
      } else if (l.what == kind::step) {
        c = cost_of(instruction::step);
        // Eight bits wide, so 255 steps to 0 as the register does.
        ++value;
      } else if (l.what == kind::rts) {
        c = cost_of(instruction::rts);
      } else if (l.what == kind::store) {
        c = cost_of(l.label == "Z" ? instruction::zero_page_store : instruction::absolute_store);
        stores.push_back(cost.size());
        held.push_back(value);
      }
      cost.push_back(c);
    }
    auto plain = [&](std::size_t first, std::size_t end, std::uint64_t instruction_cost::*field) {
      std::uint64_t total = 0;
      const std::size_t from = first == 0 ? 0 : stores[first];
      const std::size_t to = end == stores.size() ? cost.size() : stores[end - 1] + 1;
      for (std::size_t i = from; i < to; ++i) total += cost[i].*field;
      if (first > 0) total += cost_of(instruction::load).*field;
      if (end < stores.size()) total += cost_of(instruction::rts).*field;
      return total;
    };
    const routine_shape shape = shape_of(r, settings);
    // An ASSERT, because the part numbers used below mean the same lines in both sums only when
    // the stores agree.
    ASSERT_EQ(stores, shape.stores);
    EXPECT_EQ(held, shape.held);
    EXPECT_EQ(reg, shape.reg);
    // The loops below run no part at all when there are no stores, so the one part such a routine
    // has is checked here.
    if (stores.empty()) {
      EXPECT_EQ(plain(0, 0, &instruction_cost::cycles), part_cycles(shape, 0, 0));
      EXPECT_EQ(plain(0, 0, &instruction_cost::bytes), part_bytes(shape, 0, 0));
    }
    for (std::size_t first = 0; first < stores.size(); ++first)
      for (std::size_t end = first + 1; end <= stores.size(); ++end) {
        EXPECT_EQ(plain(first, end, &instruction_cost::cycles), part_cycles(shape, first, end))
            << routine << ": " << first << "-" << end;
        EXPECT_EQ(plain(first, end, &instruction_cost::bytes), part_bytes(shape, first, end))
            << routine << ": " << first << "-" << end;
      }
  }
}

// Defines found by name, the last address given counting, in the order
// first given: against a plain search of the command line.
TEST(PlayOptions, DefinesAreFoundByNameAndKeepTheirFirstPlace) {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::uint32_t>> plain;  // in the order first given
  std::uint32_t seed = 7;
  // 3000 defines over at most 1000 names are bound to repeat names, so later addresses have to
  // replace earlier ones without moving the entry. The value i differs each time, which shows
  // which define won.
  for (std::uint32_t i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::string name = "L" + std::to_string((seed >> 16) % 1000);
    args.push_back("--define=" + name + "=" + std::to_string(i));
    const auto same = std::find_if(plain.begin(), plain.end(),
                                   [&](const auto& d) { return d.first == name; });
    if (same == plain.end())
      plain.emplace_back(name, i);
    else
      same->second = i;
  }
  args.push_back("f");
  const play_settings settings = parse_play_options(args);
  ASSERT_EQ(plain.size(), settings.defines.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].first, settings.defines[i].name);
    EXPECT_EQ(plain[i].second, settings.defines[i].address) << plain[i].first;
    const play_define* found = settings.defines.find(plain[i].first);
    ASSERT_NE(nullptr, found) << plain[i].first;
    // Compares addresses, not contents: find has to point at the entry in the list itself, the
    // same one the index gives.
    EXPECT_EQ(&settings.defines[i], found);
  }
  // Near misses: the first number past those drawn, a bare prefix, the wrong case, the empty name
  // and a trailing blank. Only the exact name may match.
  for (const char* none : {"L1000", "L", "l1", "", "L1 "})
    EXPECT_EQ(nullptr, settings.defines.find(none)) << none;
}

TEST(PlayOptions, ValuesAndDefaults) {
  const play_settings none = parse_play_options({"f"});
  EXPECT_EQ(assembler::acme, none.syntax);
  EXPECT_EQ(0x1000u, none.org);
  // The limit is exclusive, one past the last usable address, so it needs 17 bits and does not fit
  // a 16-bit type.
  EXPECT_EQ(0x10000u, none.limit);
  EXPECT_EQ("play", none.prefix);
  EXPECT_EQ("CODE", none.segment);
  // No value means no map was asked for. An empty string, as tested below, means a map without a
  // file name.
  EXPECT_EQ(std::nullopt, none.map);

  // Mixes the ways to write a value: as the next argument, joined to the short option, or after an
  // equals sign, with numbers in decimal, $ or 0x. 53248 is $d000. Everything after "--" is a
  // file, so the final "--map" is a name and not an option.
  const play_settings all = parse_play_options(
      {"--syntax", "ca65", "-oout.s", "--define=A=$10", "--define", "B=0x2000", "--define=A=5",
       "--org=$0800", "--limit", "53248", "--segment=PLAY", "--alternate", "--frame-budget=0x100",
       "--csv", "--prefix=fx", "--", "-", "--map"});
  EXPECT_EQ(assembler::ca65, all.syntax);
  EXPECT_EQ("out.s", all.output);
  ASSERT_EQ(2u, all.defines.size());
  EXPECT_EQ("A", all.defines[0].name);
  EXPECT_EQ(5u, all.defines[0].address);
  EXPECT_EQ(0x2000u, all.defines[1].address);
  EXPECT_EQ(0x800u, all.org);
  EXPECT_EQ(0xd000u, all.limit);
  EXPECT_EQ("PLAY", all.segment);
  EXPECT_TRUE(all.alternate);
  EXPECT_EQ(256u, all.frame_budget.value_or(0));
  EXPECT_EQ("", all.map.value_or("none"));  // --csv asks for the map
  EXPECT_EQ("fx", all.prefix);
  EXPECT_EQ((std::vector<std::string>{"-", "--map"}), all.files);

  const play_settings map = parse_play_options({"--map=m.txt", "f", "--map", "g"});
  EXPECT_EQ("", map.map.value_or("none"));  // the last one counts; --map takes no next argument
  EXPECT_EQ((std::vector<std::string>{"f", "g"}), map.files);
}

TEST(PlayOptions, RegionsReservesAndTheMachine) {
  const play_settings none = parse_play_options({"f"});
  // Without --region, org and limit form the single region. A region's end is inclusive and the
  // limit is not, so a limit of $d000 ends it at $cfff and the default limit at $ffff.
  EXPECT_EQ((std::vector<address_range>{{0x1000, 0xffff}}), none.regions);
  EXPECT_EQ(play_machine::c64, none.machine);
  EXPECT_EQ((std::vector<address_range>{{0x0800, 0xcfff}}),
            parse_play_options({"--org=$0800", "--limit=$d000", "f"}).regions);
  // 49152-53247 is $c000-$cfff, so decimal and hex ranges mix freely. A range of a single address,
  // as in the second reserve, is valid.
  const play_settings some = parse_play_options(
      {"--region=$0801-$9fff", "--region", "49152-53247", "--reserve=$0801-$0fff",
       "--reserve=0xc000-0xc000", "--machine=6502", "--syntax=ca65", "--ld65-config=l.cfg", "f"});
  EXPECT_EQ((std::vector<address_range>{{0x0801, 0x9fff}, {0xc000, 0xcfff}}), some.regions);
  EXPECT_EQ((std::vector<address_range>{{0x0801, 0x0fff}, {0xc000, 0xc000}}), some.reserves);
  EXPECT_EQ(0x0801u, some.org);  // the first region's start, for the map
  EXPECT_EQ(play_machine::plain_6502, some.machine);
  EXPECT_EQ("l.cfg", some.ld65_config);
  // Regions that touch do not overlap; $0200 is the first address taken.
  EXPECT_EQ(2u, parse_play_options({"--region=$0200-$02ff", "--region=$0300-$03ff", "f"})
                    .regions.size());
}

// What each region asks of $01, from the bytes it holds.
TEST(Layout, RegionNeedsNameTheRomsAndTheIoArea) {
  struct row {
    std::uint32_t first, end, fill, placed;
    std::string needs;
  };
  // end, fill and placed are exclusive, so $a001 means one byte at $a000, enough to need BASIC
  // out, while $a000 as the end of a region needs nothing. A fill of $c000 from $bf00 still has
  // its last bytes under BASIC. A region reaching from $df00 into the KERNAL gets only the
  // strictest demand, $01 = $34. The last two rows show that placed decides, not fill.
  for (const row& r : std::vector<row>{
           {0x0801, 0xa000, 0x9fff, 0x9fff, ""},
           {0x0801, 0xa000, 0x0801, 0x0801, ""},  // unused
           {0x9000, 0xc000, 0xa001, 0xa001, "BASIC ROM banked out, $01 = $36, $35 or $34"},
           {0xbf00, 0xd000, 0xc000, 0xc000, "BASIC ROM banked out, $01 = $36, $35 or $34"},
           {0xc000, 0xd000, 0xcfff, 0xcfff, ""},
           {0xe000, 0xfffa, 0xe001, 0xe001, "KERNAL ROM banked out, $01 = $35 or $34"},
           {0xd000, 0xe000, 0xd001, 0xd001, "RAM at $d000-$dfff: ROMs and I/O banked out, $01 = $34"},
           {0xdf00, 0xffff, 0xf000, 0xf000, "RAM at $d000-$dfff: ROMs and I/O banked out, $01 = $34"},
           // Past what fits lies what did not, which needs nothing.
           {0xc000, 0xd000, 0xe000, 0xc000, ""},
           {0x9000, 0xc000, 0xc100, 0x9800, ""},
       }) {
    // The first check relies on a fresh layout standing for the C64; the flag is cleared only
    // afterwards.
    play_layout layout;
    layout.regions.push_back({r.first, r.end, false, r.fill, r.placed});
    EXPECT_EQ(r.needs, region_needs(layout, 0)) << address_text(r.first) << " to " << address_text(r.fill);
    // Another 6502 machine has no ROM or I/O over its RAM.
    layout.c64 = false;
    EXPECT_EQ("", region_needs(layout, 0)) << address_text(r.first) << " to " << address_text(r.fill);
  }
}

// Regions filled first fit, in step order; on the C64 one is cut at $d000.
TEST(Layout, EachPieceGoesIntoTheFirstRegionWhereItFitsWhole) {
  // Only the sizes, 40, 20, 30 and 10 bytes, matter to where the pieces go.
  play_plan plan;
  for (const unsigned bytes : {40u, 20u, 30u, 10u})
    plan.pieces.push_back({0, 0, 1, 1, 0, 0, bytes, 10, std::nullopt});
  plan.calls.push_back({0, {0, 1, 2, 3}, true});
  play_settings settings;
  settings.machine = play_machine::plain_6502;
  // The player's 53, tables 2 and call list 15 leave 30 in the first; the
  // last piece takes its last 10.
  settings.regions = {{0x1000, 0x1063}, {0x2000, 0x2031}, {0x3000, 0x30ff}};
  play_layout layout = lay_out(plan, settings);
  EXPECT_FALSE(layout.unplaced);
  // The regions hold 100, 50 and 256 bytes. 40 does not fit the 30 left in the first and goes to
  // $2000; 20 goes back to the first at $1046, leaving 10; 30 fits neither remainder of 10 and
  // goes to $3000; 10 then fills the first from $105a to $1063. The search starts from the first
  // region for each piece.
  EXPECT_EQ((std::vector<std::uint32_t>{0x2000, 0x1046, 0x3000, 0x105a}), layout.piece_address);
  EXPECT_EQ((std::vector<std::size_t>{1, 0, 2, 0}), layout.piece_region);
  EXPECT_FALSE(layout.moves);

  settings.machine = play_machine::c64;
  // The cut leaves $cfb0-$cfff with 80 bytes. Player, tables and call list take 56 + 2 + 15 = 73
  // of them, and the 7 left are too few for the smallest piece, so piece 0 starts the region at
  // $d000.
  settings.regions = {{0xcfb0, 0xd0ff}, {0x3000, 0x30ff}};
  layout = lay_out(plan, settings);
  ASSERT_EQ(3u, layout.regions.size());
  EXPECT_EQ(0xd000u, layout.regions[1].first);
  EXPECT_TRUE(layout.regions[1].moved);
  EXPECT_TRUE(layout.moves);
  // The player grew by the move's jsr; the move and the image went into
  // the region that is not moved.
  EXPECT_EQ(0xcfb0u + 56 + 2 + 15, layout.pieces);
  EXPECT_EQ(1u, layout.piece_region[0]);
  EXPECT_EQ(0x3000u, layout.move_at);
  ASSERT_EQ(1u, layout.move_list.size());
  EXPECT_EQ(0xd000u, layout.move_list[0].run);
  EXPECT_EQ(layout.regions[1].fill - 0xd000, layout.move_list[0].bytes);
  // The image is loaded right behind the code that moves it, so its load address depends on that
  // code's size, while run is the address the bytes are moved to and execute at.
  EXPECT_EQ(0x3000u + move_bytes(layout.move_list), layout.move_list[0].load);
}

TEST(PlayOptions, HelpNamesEveryOptionAndThePlayersCycles) {
  // The leading blanks and the one after each option tie a match to the option column and to the
  // full spelling. The cycle counts are literals, and one entry spans a line break, so a change to
  // the player's costs or to the wrapping of the help has to be made here as well.
  for (const char* option :
       {"  -o, --output=FILE ", "      --syntax=NAME ", "      --prefix=NAME ",
        "      --define=NAME=ADDR ", "      --org=ADDR ", "      --segment=NAME ",
        "      --limit=ADDR ", "      --alternate ", "      --frame-budget=CYCLES ",
        "      --map[=FILE] ", "      --csv ", "      --help ", "      --version ",
        "      --region=START-END ", "      --reserve=START-END ", "      --machine=NAME ",
        "      --ld65-config=FILE ", "      --keep-registers ", "      --raster-line=LINE ",
        "      --screen=WHAT ", "      --line-budget=LINES ", "      --labels=FILE ",
        "45 to 55", "30 more\nwith --keep-registers", "36 more in the loop's last call"})
    EXPECT_NE(std::string::npos, play_help_text.find(option)) << option;
}

TEST(PlayOptions, UsageErrors) {
  struct row {
    std::vector<std::string> args;
    std::string message;
  };
  // Messages are compared whole, so the limits in them are fixed here too. $01ff is 511, one below
  // the lowest origin, while --limit accepts 65536 because it is exclusive. An origin equal to the
  // limit would leave no room and is refused. "--mapfile" must not be read as --map with something
  // attached.
  for (const row& r : std::vector<row>{
           {{"-", "-"}, "'-' (standard input) given twice"},
           {{"-o"}, "option requires an argument -- 'o'"},
           {{"--output="}, "invalid --output value '' (a file name)"},
           {{"--map=", "f"}, "invalid --map value '' (a file name)"},
           {{"--prefix=1x", "f"}, "invalid --prefix value '1x' (a letter or '_' first, then letters, digits and '_')"},
           {{"--define=A", "f"}, "invalid --define value 'A' (NAME=ADDRESS: a letter or '_' first, then letters, digits and '_'; an address from 0 to 65535, decimal or hex after $ or 0x)"},
           {{"--org=255", "f"}, "invalid --org value '255' (an address from 512 to 65535, decimal or hex after $ or 0x)"},
           // The stack is the 6502's, as for --region.
           {{"--org=$01ff", "f"}, "invalid --org value '$01ff' (an address from 512 to 65535, decimal or hex after $ or 0x)"},
           {{"--limit=65537", "f"}, "invalid --limit value '65537' (an address from 0 to 65536, decimal or hex after $ or 0x)"},
           {{"--org=$c000", "--limit=$c000", "f"}, "--limit $c000 is not above --org $c000"},
           {{"--mapfile", "f"}, "unrecognized option '--mapfile'"},
           // Controls from the command line reach no terminal, as framepoke-cost's.
           {{"-\x9b", "f"}, "invalid option -- '\\x9b'"},
           {{"--x\x1b[2J", "f"}, "unrecognized option '--x\\x1b[2J'"},
           {{"--syntax=\x1b", "f"}, "invalid --syntax value '\\x1b' (acme, ca65, 64tass, xa or dasm)"},
       }) {
    // A row that raises no error is reported without ending the test, so the remaining rows still
    // run. Only usage_error is caught; an exception of another type leaves the loop and fails the
    // test.
    try {
      parse_play_options(r.args);
      ADD_FAILURE() << r.message << ": no error";
    } catch (const usage_error& e) {
      EXPECT_EQ(r.message, e.what());
    }
  }
}

}  // namespace
