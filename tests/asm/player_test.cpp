// The C64 example (examples/) built the way the README tells a user to:
// `make -C examples`, whose Makefile runs framepoke on the screen frames and
// on the colour frames, framepoke-cost on its output with a cycle budget,
// framepoke-play for the player and its tables, and ACME on player.asm;
// and `make -C examples check`, which runs it all on sim65. It runs on a copy of the folder, so that the
// source tree stays as it is.

#include <chrono>
#include <regex>
#include <set>

#include "asm_support.h"

namespace asm_test {
namespace {

const std::vector<tool_need> make_needs = {{"make", "make"}, {"acme", "acme"}};

// What `make` writes: the two speedcode files, the player and the program.
const std::vector<std::string> made_files = {"screen.asm", "colour.asm", "play.asm", "player.prg"};

// A copy of examples/ in a fresh folder, with copies of the built framepoke
// and framepoke-cost beside it, so that the test may set the times of every
// file make looks at.
struct example_copy {
  fs::path root = fresh_dir();
  fs::path examples = root / "examples";
  fs::path framepoke = root / "framepoke";
  fs::path framepoke_cost = root / "framepoke-cost";
  fs::path framepoke_play = root / "framepoke-play";

  example_copy() {
    fs::copy(EXAMPLES_DIR, examples, fs::copy_options::recursive);
    fs::copy_file(FRAMEPOKE_BINARY, framepoke);
    fs::copy_file(FRAMEPOKE_COST_BINARY, framepoke_cost);
    fs::copy_file(FRAMEPOKE_PLAY_BINARY, framepoke_play);
  }

  outcome make(const std::string& target = "") const {
    return run_shell(root, "make -C examples FRAMEPOKE=" + shell_quote(framepoke.string()) +
                            " FRAMEPOKE_COST=" + shell_quote(framepoke_cost.string()) +
                            " FRAMEPOKE_PLAY=" + shell_quote(framepoke_play.string()) + " " +
                            target);
  }
};

TEST(ExampleMakefile, BuildsAPrgThatHoldsTheScreenAndTheColourRoutines) {
  ASM_TEST_REQUIRE(make_needs);
  const example_copy copy;
  // make clean first: the source folder may hold a user's own build.
  ASSERT_EQ(0, copy.make("clean").status);
  const outcome built = copy.make();
  ASSERT_EQ(0, built.status) << built.out;

  const fs::path& dir = copy.examples;
  const bytes prg = read_file(dir / "player.prg");
  ASSERT_LT(2u + 12u, prg.size());
  // Load address $0801, then the BASIC line 10 SYS 2061.
  EXPECT_EQ("01 08", hex(bytes(prg.begin(), prg.begin() + 2)));
  EXPECT_EQ("0a 00 9e 32 30 36 31 00", hex(bytes(prg.begin() + 4, prg.begin() + 12)));

  // The same source with a symbol list, for the routines' addresses.
  const outcome listed =
      run_shell(dir, "acme -f cbm -o listed.prg -l symbols.txt player.asm");
  ASSERT_EQ(0, listed.status) << listed.out;
  ASSERT_EQ(hex(prg), hex(read_file(dir / "listed.prg")));
  const std::string symbols = ::read_file(dir / "symbols.txt");
  const auto address_of = [&symbols](const std::string& symbol) -> long {
    std::smatch found;
    if (!std::regex_search(symbols, found, std::regex(symbol + R"(\s*=\s*\$([0-9a-fA-F]+))")))
      return -1;
    return std::stol(found[1].str(), nullptr, 16);
  };

  struct speedcode_set {
    std::string file, label, address;
    std::vector<std::string> routines;
  };
  const std::vector<speedcode_set> sets = {
      {"screen.asm", "SCREEN", "$0400",
       {"screen0_bin_to_screen1_bin", "screen1_bin_to_screen2_bin", "screen2_bin_to_screen3_bin",
        "screen3_bin_to_screen0_bin"}},
      {"colour.asm", "COLOUR", "$d800",
       {"colour0_bin_to_colour1_bin", "colour1_bin_to_colour2_bin", "colour2_bin_to_colour3_bin",
        "colour3_bin_to_colour0_bin"}},
  };
  for (const speedcode_set& set : sets) {
    SCOPED_TRACE(set.file);
    // The player calls every routine through its call lists: jsr or jmp
    // and the routine's address.
    for (const std::string& routine : set.routines) {
      const long address = address_of(routine);
      ASSERT_LE(0, address) << "no " << routine << " in\n" << symbols;
      const std::string operand = hex({static_cast<std::uint8_t>(address & 0xff),
                                       static_cast<std::uint8_t>(address >> 8)});
      EXPECT_TRUE(hex(prg).find("20 " + operand) != std::string::npos ||
                  hex(prg).find("4c " + operand) != std::string::npos)
          << "no jsr or jmp " << routine;
    }

    // Each routine of the speedcode file, assembled on its own at the
    // address where the player has it, must be found there byte for byte.
    const std::vector<std::string> routines = split_routines(::read_file(dir / set.file));
    ASSERT_EQ(set.routines.size(), routines.size());
    for (std::size_t i = 0; i < routines.size(); ++i) {
      const long first = address_of(set.routines[i]);
      char origin[32];
      std::snprintf(origin, sizeof origin, "* = $%04lx\n", first);
      ::write_file(dir / "routine.asm", routines[i]);
      ::write_file(dir / "alone.a", set.label + " = " + set.address + "\n" + origin +
                                        "!source \"routine.asm\"\n");
      const outcome alone = run_shell(dir, "acme -f plain -o alone.bin alone.a");
      ASSERT_EQ(0, alone.status) << alone.out;
      const bytes speedcode = read_file(dir / "alone.bin");
      ASSERT_FALSE(speedcode.empty());
      const std::size_t at = 2 + static_cast<std::size_t>(first) - 0x0801;
      ASSERT_LE(at + speedcode.size(), prg.size());
      EXPECT_EQ(hex(speedcode),
                hex(bytes(prg.begin() + static_cast<std::ptrdiff_t>(at),
                          prg.begin() + static_cast<std::ptrdiff_t>(at + speedcode.size()))))
          << set.routines[i];
    }
  }
  // The map framepoke-play wrote beside the player.
  EXPECT_NE(std::string::npos, ::read_file(dir / "play.map").find("left below $d000"));
}

// make program.prg: the whole program framepoke-play --program writes,
// the BASIC line first, which make clean removes with its source and map.
TEST(ExampleMakefile, ProgramPrgIsTheWholeProgramAndCleanRemovesIt) {
  ASM_TEST_REQUIRE(make_needs);
  const example_copy copy;
  ASSERT_EQ(0, copy.make("clean").status);
  const outcome built = copy.make("program.prg");
  ASSERT_EQ(0, built.status) << built.out;
  const fs::path& dir = copy.examples;
  const bytes prg = read_file(dir / "program.prg");
  ASSERT_LT(14u, prg.size());
  EXPECT_EQ("01 08 0b 08 0a 00 9e 32 30 36 31 00 00 00",
            hex(bytes(prg.begin(), prg.begin() + 14)));
  const std::string map = ::read_file(dir / "program.map");
  EXPECT_NE(std::string::npos, map.find("the interrupt on raster line 251 adds 58 cycles"));
  EXPECT_NE(std::string::npos, ::read_file(dir / "program.asm").find("!binary \"screen0.bin\""));
  ASSERT_EQ(0, copy.make("clean").status);
  for (const char* name : {"program.prg", "program.asm", "program.map"})
    EXPECT_FALSE(fs::exists(dir / name)) << name;
}

TEST(ExampleMakefile, RemakesExactlyWhatAChangedFileGoesInto) {
  ASM_TEST_REQUIRE(make_needs);
  const example_copy copy;
  ASSERT_EQ(0, copy.make("clean").status);
  const outcome first = copy.make();
  ASSERT_EQ(0, first.status) << first.out;
  const bytes prg = read_file(copy.examples / "player.prg");

  struct row {
    std::string changed;  // path below the copy's root; empty: nothing changed
    std::vector<std::string> remade;
  };
  const std::vector<row> rows = {
      {"", {}},
      {"examples/screen2.bin", {"screen.asm", "play.asm", "player.prg"}},
      {"examples/colour3.bin", {"colour.asm", "play.asm", "player.prg"}},
      {"examples/player.asm", {"player.prg"}},
      {"framepoke", {"screen.asm", "colour.asm", "play.asm", "player.prg"}},
      {"framepoke-play", {"play.asm", "player.prg"}},
  };
  // Every file make looks at gets the same time in the past, the changed one
  // a later one (still in the past, so that make sees no clock skew); a file
  // that make writes anew then has the present time.
  const fs::file_time_type before = fs::file_time_type::clock::now() - std::chrono::minutes(10);
  for (const row& r : rows) {
    SCOPED_TRACE("changed: " + (r.changed.empty() ? std::string("nothing") : r.changed));
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(copy.root))
      fs::last_write_time(entry.path(), before);
    if (!r.changed.empty())
      fs::last_write_time(copy.root / r.changed, before + std::chrono::minutes(1));
    // As the file system keeps it, which may be coarser than the clock.
    const fs::file_time_type kept = fs::last_write_time(copy.examples / made_files.front());
    const outcome made = copy.make();
    ASSERT_EQ(0, made.status) << made.out;
    std::vector<std::string> remade;
    for (const std::string& name : made_files)
      if (fs::last_write_time(copy.examples / name) != kept) remade.push_back(name);
    EXPECT_EQ(r.remade, remade) << made.out;
  }
  EXPECT_EQ(hex(prg), hex(read_file(copy.examples / "player.prg")));

  // make clean removes what make wrote, and only that.
  ASSERT_EQ(0, copy.make("clean").status);
  std::set<std::string> left, sources;
  for (const fs::directory_entry& entry : fs::directory_iterator(copy.examples))
    left.insert(entry.path().filename().string());
  for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR))
    sources.insert(entry.path().filename().string());
  for (const std::string& name : made_files) sources.erase(name);
  EXPECT_EQ(sources, left);
}

// The Makefile's budget stops the build, before ACME, when a frame step
// takes more cycles than STEP_BUDGET, and names the step and its routines;
// the player's longest step, screen1 to screen2 and colour1 to colour2 with
// 406 cycles, meets the default budget.
TEST(ExampleMakefile, StopsTheBuildWhenARoutineNoLongerFitsTheBudget) {
  ASM_TEST_REQUIRE(make_needs);
  const example_copy copy;
  ASSERT_EQ(0, copy.make("clean").status);
  const std::string over =
      "framepoke-cost: step 2 takes 406 cycles, more than the step budget of 405: screen.asm: "
      "screen1_bin_to_screen2_bin (178), colour.asm: colour1_bin_to_colour2_bin (228)\n";

  outcome made = copy.make("STEP_BUDGET=405");
  EXPECT_NE(0, made.status) << made.out;
  EXPECT_NE(std::string::npos, made.out.find(over)) << made.out;
  EXPECT_FALSE(fs::exists(copy.examples / "player.prg")) << "ACME ran after the failed budget";
  EXPECT_TRUE(fs::exists(copy.examples / "colour.asm")) << "the speedcode itself stays";

  made = copy.make("STEP_BUDGET=406");
  ASSERT_EQ(0, made.status) << made.out;
  EXPECT_TRUE(fs::exists(copy.examples / "player.prg"));
  EXPECT_EQ(std::string::npos, made.out.find("more than the step budget")) << made.out;

  // A budget lowered later is checked although nothing else changed; the
  // program built before stays as it was.
  const bytes prg = read_file(copy.examples / "player.prg");
  made = copy.make("STEP_BUDGET=405");
  EXPECT_NE(0, made.status) << made.out;
  EXPECT_NE(std::string::npos, made.out.find(over)) << made.out;
  EXPECT_EQ(hex(prg), hex(read_file(copy.examples / "player.prg")));

  made = copy.make();  // the Makefile's own budget
  ASSERT_EQ(0, made.status) << made.out;
  EXPECT_NE(std::string::npos, made.out.find("--step-budget 4005 ")) << made.out;
}

// make check runs the player and its routines on sim65 through two loops;
// a routine edited by hand into a wrong store fails it, naming the step.
TEST(ExampleMakefile, CheckRunsThePlayerOnSim65AndFailsOnAWrongStore) {
  ASM_TEST_REQUIRE((std::vector<tool_need>{{"make", "make"}, {"cl65", "cc65"}, {"sim65", "cc65"}}));
  const example_copy copy;
  ASSERT_EQ(0, copy.make("clean").status);
  outcome made = copy.make("check");
  ASSERT_EQ(0, made.status) << made.out;
  EXPECT_NE(std::string::npos,
            made.out.find("check: every step left the next frames, twice round the loop"))
      << made.out;

  const fs::path colour = copy.examples / "colour.asm";
  std::string text = ::read_file(colour);
  const std::size_t second = text.find("    sta", text.find("colour1_bin_to_colour2_bin:"));
  ASSERT_NE(std::string::npos, second);
  text.replace(text.find('+', second), 2, "+$03e7 ;");  // the last cell, not the one meant
  ::write_file(colour, text);
  made = copy.make("check");
  EXPECT_NE(0, made.status) << made.out;
  EXPECT_NE(std::string::npos, made.out.find("check: the memory differs after step 2")) << made.out;
  ASSERT_EQ(0, copy.make("clean").status);
}

}  // namespace
}  // namespace asm_test
