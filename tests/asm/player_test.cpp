// The C64 example player (examples/player.asm) built the way its comment and
// the README tell a user to: framepoke, then acme into a .prg.

#include <regex>

#include "asm_support.h"

namespace asm_test {
namespace {

TEST(ExamplePlayer, AssemblesIntoAPrgThatHoldsTheSpeedcode) {
  ASM_TEST_REQUIRE((std::vector<tool_need>{{"acme", "acme"}}));
  const fs::path dir = fresh_dir();
  const fs::path examples = EXAMPLES_DIR;
  for (const char* name : {"player.asm", "frame0.bin", "frame1.bin", "frame2.bin", "frame3.bin"})
    fs::copy_file(examples / name, dir / name);

  run_framepoke(dir, "-l SCREEN -o frames.asm frame0.bin frame1.bin frame2.bin frame3.bin frame0.bin");
  const command_result built =
      run_in(dir, "acme -f cbm -o player.prg -l symbols.txt player.asm");
  ASSERT_EQ(0, built.status) << built.output;

  const bytes prg = read_file(dir / "player.prg");
  ASSERT_LT(2u + 12u, prg.size());
  // Load address $0801, then the BASIC line 10 SYS 2061.
  EXPECT_EQ("01 08", hex(bytes(prg.begin(), prg.begin() + 2)));
  EXPECT_EQ("0a 00 9e 32 30 36 31 00", hex(bytes(prg.begin() + 4, prg.begin() + 12)));

  // The speedcode assembled on its own at the address where the player has
  // its first routine must be found there in the .prg, byte for byte.
  const std::string symbols = ::read_file(dir / "symbols.txt");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(symbols, found,
                                std::regex(R"(frame0_bin_to_frame1_bin\s*=\s*\$([0-9a-fA-F]+))")))
      << symbols;
  const unsigned first = static_cast<unsigned>(std::stoul(found[1].str(), nullptr, 16));
  for (const char* routine :
       {"frame1_bin_to_frame2_bin", "frame2_bin_to_frame3_bin", "frame3_bin_to_frame0_bin"})
    EXPECT_NE(std::string::npos, symbols.find(routine)) << routine;

  char origin[32];
  std::snprintf(origin, sizeof origin, "* = $%04x\n", first);
  ::write_file(dir / "alone.a", std::string("SCREEN = $0400\n") + origin + "!source \"frames.asm\"\n");
  const command_result alone = run_in(dir, "acme -f plain -o alone.bin alone.a");
  ASSERT_EQ(0, alone.status) << alone.output;
  const bytes speedcode = read_file(dir / "alone.bin");
  ASSERT_FALSE(speedcode.empty());
  const std::size_t at = 2 + first - 0x0801;
  ASSERT_LE(at + speedcode.size(), prg.size());
  EXPECT_EQ(hex(speedcode),
            hex(bytes(prg.begin() + static_cast<std::ptrdiff_t>(at),
                      prg.begin() + static_cast<std::ptrdiff_t>(at + speedcode.size()))));
}

}  // namespace
}  // namespace asm_test
