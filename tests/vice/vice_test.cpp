// framepoke-play's player on a cycle-exact C64: VICE's x64sc, headless
// under Xvfb, with the project's own ROM images. The example's player and
// routines, with a 6502 program of the tests' own (play_proof.asm), run
// through two loops of the animation; after every call the monitor logs
// every file's label and the call's cycles, timed with a CIA timer, which
// must equal the map's plus the timer's own. Planted faults must fail it.
// Also: the ROM images, the runner on VICE 3.7's and 3.9's monitor logs,
// and the script that adds Debian's contrib (where VICE is) to apt.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string_view>

#include "../asm/asm_support.h"
#include "c64_roms.h"
#include "raster_time.h"
#include "x64sc_runner.h"

namespace {

namespace fs = std::filesystem;
using c64::bytes;

// The pieces joined by appends: g++ 12 at -O3 takes the insert that
// `"f" + std::to_string(i)` makes for a copy that may overlap itself (a
// false -Wrestrict alarm, GCC bug 105651).
std::string cat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value & 0xffff);
  return text;
}

bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
}

// A folder of the running test's own below the build folder (on the
// checkout's disk, not a tmpfs), made with mkdtemp so that two runs of the
// suite never share one; removed when the test passes, kept (and named)
// when it fails, for its monitor log and VICE's console.
class vice_folder_test : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(VICE_WORK_DIR);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');  // a parameterised test's
    std::string pattern = (fs::path(VICE_WORK_DIR) / name).string();
    pattern += ".XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override {
    if (HasFailure()) {
      std::cout << "the run's files are kept in " << dir_ << '\n';
      return;
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

// acme for the 6502 programs, and x64sc under Xvfb.
std::string missing_for_x64sc() {
  std::string missing = c64::missing_x64sc_tools();
  if (!tool_exists("acme"))
    missing += cat({missing.empty() ? "" : ", ", "acme (Debian package acme)"});
  return missing;
}

#define REQUIRE_X64SC()                                               \
  do {                                                                \
    const std::string missing_ = missing_for_x64sc();                 \
    if (!missing_.empty()) SKIP_OR_FAIL_IN_CI("needs " + missing_);   \
  } while (false)

// Assembles `source` in `dir` into `prg`, with ACME's label list in
// `labels`; a failure fails the calling test.
void assemble(const fs::path& dir, const std::string& source, const std::string& prg,
              const std::string& labels) {
  const outcome result =
      run_command(dir, {"acme", "-f", "cbm", "-o", prg, "--vicelabels", labels, source});
  EXPECT_EQ(0, result.status) << "acme " << source << ":\n" << result.out << result.err;
}

// The address of `.name` in an ACME label list (`al C:0810 .name`).
unsigned label_address(const fs::path& labels, const std::string& name) {
  std::istringstream lines(read_file(labels));
  for (std::string line; std::getline(lines, line);) {
    const std::string tail = " ." + name;
    if (line.size() > tail.size() && line.compare(0, 5, "al C:") == 0 &&
        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
      return static_cast<unsigned>(std::stoul(line.substr(5, 4), nullptr, 16));
  }
  ADD_FAILURE() << "no label " << name << " in " << labels;
  return 0;
}

// --- The ROM images ----------------------------------------------------------

TEST(C64Roms, TheImagesHoldTheirSizesVectorsAndCharacters) {
  const bytes kernal = c64::kernal_image(), basic = c64::basic_image(),
              chargen = c64::chargen_image();
  auto word = [&](unsigned address) {
    return static_cast<unsigned>(kernal[address - 0xe000] | kernal[address - 0xe000 + 1] << 8);
  };
  EXPECT_EQ(8192u, kernal.size());
  EXPECT_EQ(8192u, basic.size());
  EXPECT_EQ(4096u, chargen.size());
  EXPECT_EQ(c64::kernal_nmi, word(0xfffa));
  EXPECT_EQ(c64::kernal_reset, word(0xfffc));
  EXPECT_EQ(c64::kernal_irq, word(0xfffe));
  EXPECT_EQ(0x4cu, kernal[c64::kernal_wait - 0xe000]);  // jmp to itself
  EXPECT_EQ(c64::kernal_wait, word(c64::kernal_wait + 1));
  EXPECT_EQ(0x40u, kernal[c64::kernal_irq_end + 5 - 0xe000]);  // rti
  // The space is blank and its reverse solid; $21 shows "21", one pixel
  // lower in the second set, and $a1 is its reverse.
  const bytes twenty_one = {0x00, 0xe4, 0x2c, 0xe4, 0x84, 0xee, 0x00, 0x00};
  auto glyph = [&](unsigned set, unsigned code) {
    const auto at = chargen.begin() + static_cast<std::ptrdiff_t>(set * 2048 + code * 8);
    return bytes(at, at + 8);
  };
  EXPECT_EQ(bytes(8, 0x00), glyph(0, 0x20));
  EXPECT_EQ(bytes(8, 0xff), glyph(0, 0xa0));
  EXPECT_EQ(twenty_one, glyph(0, 0x21));
  EXPECT_EQ((bytes{0x00, 0x00, 0xe4, 0x2c, 0xe4, 0x84, 0xee, 0x00}), glyph(1, 0x21));
  bytes reversed = twenty_one;
  for (std::uint8_t& row : reversed) row = static_cast<std::uint8_t>(~row);
  EXPECT_EQ(reversed, glyph(0, 0xa1));
}

// --- The monitor's log, as each VICE writes it ---------------------------------

TEST(MonitorLog, ReadsTheStopsAndMemoryOfVice37AndVice39) {
  using namespace std::string_literals;
  // VICE 3.7.1: 16 bytes a line, the text column as dots. VICE 3.9: 4 bytes
  // a line, the text column raw, here with a line feed ($0a) and a byte
  // that reads as hex digits in it.
  const std::string vice37 =
      "BREAK: 1  C:$0822  (Stop on exec)\n"
      "#1 (Stop on  exec 0822)  251/$0fb,   9/$09\n"
      ".C:0822  EA          NOP            - A:FB X:00 Y:00 SP:00 ..-..IZC      15822\n"
      "Executing: m 0400 0412 ; x\n"
      ">C:0400  00 01 ff ff  ff ff 00 00  00 00 ff ff  ff ff 00 0a   ................\n"
      ">C:0410  03 00 fb                                              ...\n"
      "#2 (Stop on  exec e025)    0/$000,  54/$36\n"
      ">C:0314  30 e0                                                 0.\n";
  const std::string vice39 =
      "#1 (Stop on  exec 0822)  251/$0fb,   5/$05\n"
      ".C:0822  EA          NOP            - A:FB X:00 Y:00 SP:00 ..-..IZC      15818\n"
      "Executing: m 0400 0407 ; x\n"
      ">C:0400  0a 41 20 32   \n"
      "A 2\n"
      ">C:0404  ff ff 00 00   \xff\xff\x00\x00\n"
      "#1 (Stop on  exec 0822)  252/$0fc,  26/$1a\n"
      ">C:0400  01                                  \x01\n"s;
  struct row {
    std::string log;
    std::vector<c64::monitor_stop> stops;
  };
  const std::vector<row> rows = {
      {vice37,
       {{1, 0x0822, 251, 9, {{0x0400, 0x00}, {0x0401, 0x01}, {0x0402, 0xff}, {0x0403, 0xff},
                          {0x0404, 0xff}, {0x0405, 0xff}, {0x0406, 0x00}, {0x0407, 0x00},
                          {0x0408, 0x00}, {0x0409, 0x00}, {0x040a, 0xff}, {0x040b, 0xff},
                          {0x040c, 0xff}, {0x040d, 0xff}, {0x040e, 0x00}, {0x040f, 0x0a},
                          {0x0410, 0x03}, {0x0411, 0x00}, {0x0412, 0xfb}}},
        {2, 0xe025, 0, 54, {{0x0314, 0x30}, {0x0315, 0xe0}}}}},
      {vice39,
       {{1, 0x0822, 251, 5, {{0x0400, 0x0a}, {0x0401, 0x41}, {0x0402, 0x20}, {0x0403, 0x32},
                          {0x0404, 0xff}, {0x0405, 0xff}, {0x0406, 0x00}, {0x0407, 0x00}}},
        {1, 0x0822, 252, 26, {{0x0400, 0x01}}}}},
  };
  for (const row& r : rows) {
    const std::vector<c64::monitor_stop> stops = c64::read_monitor_log(r.log);
    ASSERT_EQ(r.stops.size(), stops.size()) << r.log;
    for (std::size_t i = 0; i < stops.size(); ++i) {
      EXPECT_EQ(r.stops[i].checkpoint, stops[i].checkpoint) << i;
      EXPECT_EQ(r.stops[i].address, stops[i].address) << i;
      EXPECT_EQ(r.stops[i].raster_line, stops[i].raster_line) << i;
      EXPECT_EQ(r.stops[i].line_cycle, stops[i].line_cycle) << i;
      EXPECT_EQ(r.stops[i].memory, stops[i].memory) << i;
    }
  }
}

// --- The runner on x64sc ----------------------------------------------------------

using X64sc = vice_folder_test;

// The KERNAL's reset runs (the monitor stops in its wait loop, with the
// stack, the memory configuration and the vectors set), the monitor starts
// the loaded program from there, and the debug cartridge ends VICE with the
// value the program wrote: its stack pointer.
TEST_F(X64sc, TheOwnKernalResetsAndTheDebugCartridgeEndsTheRun) {
  REQUIRE_X64SC();
  write_file(dir_ / "exit.asm", "* = $0810\n  tsx\n  stx $d7ff\n  jmp *\n");
  assemble(dir_, "exit.asm", "exit.prg", "exit.lbl");
  c64::x64sc_run run{dir_, "exit.prg",
                     {"break exec " + hex4(c64::kernal_wait),
                      "command 1 \"m 0000 0001 ; m 0314 0319 ; g 0810\""},
                     std::nullopt, 1'000'000, {}};
  const c64::x64sc_outcome result = c64::run_x64sc(run);
  ASSERT_EQ(std::optional<int>(0xff), result.debug_exit) << result.summary() << '\n'
                                                         << result.process.out;
  EXPECT_EQ(0xff, result.process.status);
  EXPECT_FALSE(result.cycle_limit_reached);
  const std::vector<c64::monitor_stop> stops = c64::read_monitor_log(result.monitor_log);
  ASSERT_EQ(1u, stops.size()) << result.monitor_log;
  EXPECT_EQ(c64::kernal_wait, stops[0].address);
  const std::uint8_t end_lo = c64::kernal_irq_end & 0xff, end_hi = c64::kernal_irq_end >> 8;
  EXPECT_EQ((std::map<unsigned, std::uint8_t>{{0x0000, 0x2f}, {0x0001, 0x37},
                                              {0x0314, end_lo}, {0x0315, end_hi},
                                              {0x0316, 0x00}, {0x0317, 0x00},
                                              {0x0318, end_lo}, {0x0319, end_hi}}),
            stops[0].memory);
}

// A program that never writes $d7ff ends at the cycle limit, with a status
// other than 0 and no debug exit.
TEST_F(X64sc, TheCycleLimitEndsARunThatNeverEnds) {
  REQUIRE_X64SC();
  write_file(dir_ / "loop.asm", "* = $0810\n  jmp *\n");
  assemble(dir_, "loop.asm", "loop.prg", "loop.lbl");
  const c64::x64sc_outcome result =
      c64::run_x64sc({dir_, "loop.prg", {}, 0x0810, 200'000, {}});
  EXPECT_TRUE(result.cycle_limit_reached) << result.summary() << '\n' << result.process.out;
  EXPECT_FALSE(result.debug_exit.has_value());
  EXPECT_NE(0, result.process.status);
}

// --- framepoke-play's player on x64sc ------------------------------------------------

// The C64's colour RAM holds 4 bits; the upper 4 read back as whatever
// the bus held.
bool colour_ram(unsigned address) { return address >= 0xd800 && address < 0xdc00; }

struct play_file {
  std::string label;
  unsigned address;
  std::vector<bytes> frames;
};

// What framepoke and framepoke-play are asked for.
struct play_case {
  std::string name;
  std::vector<play_file> files;
  std::string options;  // framepoke-play's, beside --define, --org, the map and the output
  unsigned org;
  bool alternate = false;  // --alternate is among the options: the files take turns
};

void PrintTo(const play_case& c, std::ostream* os) { *os << c.name; }

play_case example_case() {
  auto frames = [](const std::string& stem) {
    std::vector<bytes> list;
    for (int k = 0; k < 4; ++k)
      list.push_back(read_bytes(fs::path(EXAMPLES_DIR) / (stem + std::to_string(k) + ".bin")));
    return list;
  };
  return {"example",
          {{"SCREEN", 0x0400, frames("screen")}, {"COLOUR", 0xd800, frames("colour")}},
          "--limit=0xd000",
          0x1000};
}

// Two files of 4 frames of 512 bytes, played in turns, each step cut into
// parts by a budget far below any routine's cycles.
play_case cut_case() {
  play_case c{"alternate_cut", {}, "--alternate --frame-budget=400", 0x4000, true};
  asm_test::random_source random(25);
  for (unsigned f = 0; f < 2; ++f) {
    c.files.push_back({f == 0 ? "BUF_A" : "BUF_B", 0x2000 + 0x400 * f, {}});
    bytes frame(512);
    for (auto& b : frame) b = random.byte();
    for (int k = 0; k < 4; ++k) {
      c.files[f].frames.push_back(frame);
      asm_test::scribble(frame, 300, random);
    }
  }
  return c;
}

// What one proof run showed, call by call.
struct call_seen {
  unsigned line = 0;      // the raster line it started on
  unsigned start_line = 0, start_cycle = 0;  // where jsr play began, as the monitor saw it
  unsigned end_line = 0;  // the raster line read just after it
  unsigned cycles = 0;    // timed, the timer's own cycles included
  unsigned overhead = 0;  // the timer's own cycles
  bool carry = false;
  std::map<unsigned, std::uint8_t> memory;
};

struct proof_result {
  c64::x64sc_outcome vice;
  std::size_t loops = 3;             // of the animation: two on line 251, one on 60, the rest
  std::vector<unsigned> map_cycles;  // each call of a loop, from the map
  std::vector<call_seen> calls;
  std::vector<c64::monitor_stop> other_stops;  // at the checkpoints of `commands`
};

// Builds `c` with framepoke, framepoke-play (its source changed by `plant`)
// and play_proof.asm, and runs it on x64sc.
// With `lines`, one more loop started on each; `more` options for
// framepoke-play, and `commands` for the monitor after the proof's own.
proof_result run_proof(const fs::path& dir, const play_case& c,
                       const std::function<void(std::string&)>& plant = {},
                       const std::vector<unsigned>& lines = {}, const std::string& more = "",
                       const std::vector<std::string>& commands = {}) {
  proof_result result;
  result.loops = 3 + lines.size();
  std::string defines, speedcode, first_frames;
  for (std::size_t f = 0; f < c.files.size(); ++f) {
    const play_file& file = c.files[f];
    std::vector<std::string> words = {FRAMEPOKE_BINARY, "-l", file.label, "-o",
                                      cat({"s", std::to_string(f), ".asm"})};
    for (std::size_t k = 0; k <= file.frames.size(); ++k) {
      const std::string name =
          cat({"f", std::to_string(f), "_", std::to_string(k % file.frames.size()), ".bin"});
      if (k < file.frames.size()) write_bytes(dir / name, file.frames[k]);
      words.push_back(name);
    }
    const outcome made = run_command(dir, words);
    EXPECT_EQ(0, made.status) << made.out << made.err;
    defines += cat({" --define=", file.label, "=0x", hex4(file.address)});
    speedcode += cat({" s", std::to_string(f), ".asm"});
    first_frames += cat({"        !word ", file.label, ", proof_first_", std::to_string(f), ", ",
                         std::to_string(file.frames[0].size()), "\n"});
  }
  const outcome played = run_shell(
      dir, shell_quote(FRAMEPOKE_PLAY_BINARY) + defines + " --org=0x" + hex4(c.org) + " " +
               c.options + more + " --map=play.csv --csv -o play.asm" + speedcode);
  EXPECT_EQ(0, played.status) << played.out;
  {
    std::istringstream rows(read_file(dir / "play.csv"));
    for (std::string row; std::getline(rows, row);)
      if (row.compare(0, 5, "call,") == 0)
        result.map_cycles.push_back(
            static_cast<unsigned>(std::stoul(row.substr(row.rfind(',') + 1))));
  }
  if (plant) {
    std::string source = read_file(dir / "play.asm");
    plant(source);
    write_file(dir / "play.asm", source);
  }
  std::string include = "CALLS = " + std::to_string(result.map_cycles.size()) + "\nproof_files:\n" +
                        first_frames + "proof_files_end:\nproof_raster_lines:\n";
  for (const unsigned line : lines) include += cat({"        !word ", std::to_string(line), "\n"});
  include += "proof_raster_lines_end:\n";
  for (std::size_t f = 0; f < c.files.size(); ++f)
    include += cat({"proof_first_", std::to_string(f), ":\n        !binary \"f", std::to_string(f),
                    "_0.bin\"\n"});
  write_file(dir / "proof.inc", include);
  fs::copy_file(fs::path(VICE_DIR) / "play_proof.asm", dir / "play_proof.asm",
                fs::copy_options::overwrite_existing);
  assemble(dir, "play_proof.asm", "proof.prg", "proof.lbl");
  if (::testing::Test::HasFailure()) return result;

  // At every call's stop: the figures, then every file's memory.
  const fs::path labels = dir / "proof.lbl";
  const unsigned overhead_at = label_address(labels, "proof_overhead"),
                 line_at = label_address(labels, "proof_line"),
                 cycles_at = label_address(labels, "proof_cycles"),
                 carry_at = label_address(labels, "proof_carry"),
                 end_line_at = label_address(labels, "proof_end_line");
  std::string command = cat({"command 1 \"m ", hex4(end_line_at), " ", hex4(carry_at)});
  for (const play_file& file : c.files)
    command += cat({" ; m ", hex4(file.address), " ",
                    hex4(file.address + static_cast<unsigned>(file.frames[0].size()) - 1)});
  command += " ; x\"";
  const std::size_t calls = result.loops * result.map_cycles.size();
  // Each call waits for its raster line, at most a frame; the first frames'
  // copy takes some 40 cycles a byte.
  const unsigned long limit = 19'656ul * (calls + 4) + 100'000ul * c.files.size();
  std::vector<std::string> monitor = {"break exec " + hex4(label_address(labels, "proof_stepped")),
                                      command,
                                      "break exec " + hex4(label_address(labels, "proof_jsr")),
                                      "command 2 \"x\""};
  monitor.insert(monitor.end(), commands.begin(), commands.end());
  result.vice = c64::run_x64sc({dir,
                                "proof.prg",
                                monitor,
                                label_address(labels, "proof_start"),
                                limit,
                                {}});
  unsigned start_line = 0, start_cycle = 0;
  for (c64::monitor_stop& stop : c64::read_monitor_log(result.vice.monitor_log)) {
    if (stop.checkpoint > 2) {
      result.other_stops.push_back(stop);
      continue;
    }
    if (stop.checkpoint == 2) {
      start_line = stop.raster_line;
      start_cycle = stop.line_cycle;
      continue;
    }
    auto word = [&](unsigned at) { return stop.memory[at] | stop.memory[at + 1] << 8; };
    call_seen seen;
    seen.start_line = start_line;
    seen.start_cycle = start_cycle;
    seen.end_line = static_cast<unsigned>(word(end_line_at));
    seen.overhead = static_cast<unsigned>(word(overhead_at));
    seen.line = static_cast<unsigned>(word(line_at));
    seen.cycles = static_cast<unsigned>(word(cycles_at));
    seen.carry = stop.memory[carry_at] != 0;
    seen.memory = std::move(stop.memory);
    result.calls.push_back(std::move(seen));
  }
  return result;
}

// What the proof run found wrong: the run not ended by the program, a call
// missing, memory that is not the next frame after a completed step, a
// call started outside the display window whose cycles are not the map's
// plus the timer's own.
std::vector<std::string> findings(const play_case& c, const proof_result& r) {
  std::vector<std::string> found;
  if (r.vice.debug_exit != std::optional<int>(0)) found.push_back(r.vice.summary());
  const std::size_t per_loop = r.map_cycles.size();
  if (per_loop == 0 || r.calls.size() != r.loops * per_loop) {
    found.push_back("the monitor logged " + std::to_string(r.calls.size()) + " calls, not " +
                    std::to_string(r.loops * per_loop));
    return found;
  }
  std::vector<std::size_t> frame(c.files.size(), 0);  // the frame each file shows
  std::size_t steps = 0;
  for (std::size_t i = 0; i < r.calls.size(); ++i) {
    const call_seen& call = r.calls[i];
    const std::string name =
        cat({"call ", std::to_string(i + 1), " (line ", std::to_string(call.line), ")"});
    if (i < 2 * per_loop && call.cycles != r.map_cycles[i % per_loop] + call.overhead)
      found.push_back(name + " took " + std::to_string(call.cycles) + " cycles, not the map's " +
                      std::to_string(r.map_cycles[i % per_loop]) + " and the timer's " +
                      std::to_string(call.overhead));
    if (!call.carry) continue;
    // A completed step: every file's next routine, or the next file's.
    for (std::size_t f = 0; f < c.files.size(); ++f)
      if (!c.alternate || steps % c.files.size() == f)
        frame[f] = (frame[f] + 1) % c.files[f].frames.size();
    ++steps;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
      const play_file& file = c.files[f];
      const bytes& expected = file.frames[frame[f]];
      std::string wrong;
      std::size_t count = 0;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        const unsigned address = file.address + static_cast<unsigned>(k);
        const auto held = call.memory.find(address);
        const unsigned mask = colour_ram(address) ? 0x0f : 0xff;
        if (held != call.memory.end() && (held->second & mask) == (expected[k] & mask))
          continue;
        if (++count <= 4)
          wrong += cat({" $", hex4(address),
                        held == call.memory.end() ? std::string(" not logged")
                                                  : cat({" ", std::to_string(held->second)})});
      }
      if (count)
        found.push_back(name + ": " + file.label + " differs from frame " +
                        std::to_string(frame[f]) +
                        " in " + std::to_string(count) + " bytes:" + wrong);
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

class PlayOnX64sc : public vice_folder_test, public ::testing::WithParamInterface<play_case> {};

// Two loops of the animation started on raster line 251, outside the
// display window: every completed step leaves every file's next frame, and
// every call takes the map's cycles. The third loop, started on line 60,
// inside the window, is shown as data: there the badlines take cycles too.
TEST_P(PlayOnX64sc, EveryStepLeavesTheNextFramesInTheMapsCycles) {
  REQUIRE_X64SC();
  const play_case& c = GetParam();
  const proof_result r = run_proof(dir_, c);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ("", joined(findings(c, r))) << r.vice.summary() << '\n' << r.vice.process.out;
  const std::size_t per_loop = r.map_cycles.size();
  ASSERT_EQ(3 * per_loop, r.calls.size());
  EXPECT_EQ(251u, r.calls.front().line);
  std::string more;  // each call's cycles past the map's, on line 60
  for (std::size_t i = 2 * per_loop; i < r.calls.size(); ++i) {
    const call_seen& call = r.calls[i];
    const unsigned map = r.map_cycles[i % per_loop];
    EXPECT_EQ(60u, call.line);
    const long past = static_cast<long>(call.cycles - call.overhead) - static_cast<long>(map);
    more += cat({more.empty() ? "" : " ", std::to_string(past)});
    RecordProperty(cat({"line_60_call_", std::to_string(i % per_loop + 1)}),
                   cat({std::to_string(map), " + ", std::to_string(past)}));
  }
  std::cout << c.name << ", started on raster line 60, each call's cycles past the map's: " << more
            << " (the timer's own cycles, not counted: " << r.calls.front().overhead << ")\n";
  RecordProperty("timer_cycles", static_cast<int>(r.calls.front().overhead));
}

std::string case_name(const ::testing::TestParamInfo<play_case>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, PlayOnX64sc, ::testing::Values(example_case(), cut_case()),
                         case_name);

// Calls started on lines before, inside and after the display window, some
// of them across badlines (51, the window's first, 243 its last): each
// call's cycles as the CIA timer measured them, and the raster line read
// just after it, equal what the raster-line model gives from the line and
// cycle where the monitor saw jsr play begin: the lines exactly, the cycles
// but for the badline's 3 cycles in which a CPU that is writing goes on,
// which the model counts whole (so never fewer than the C64 takes).
class RasterLinesOnX64sc : public vice_folder_test,
                           public ::testing::WithParamInterface<play_case> {};

TEST_P(RasterLinesOnX64sc, EveryCallsCyclesAndEndLineAreTheModels) {
  REQUIRE_X64SC();
  const play_case& c = GetParam();
  const std::vector<unsigned> lines = {20, 46, 56, 104, 240, 300};
  const proof_result r = run_proof(dir_, c, {}, lines);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ("", joined(findings(c, r))) << r.vice.summary() << '\n' << r.vice.process.out;
  const std::size_t per_loop = r.map_cycles.size();
  ASSERT_EQ(r.loops * per_loop, r.calls.size());
  // Where in its line each call began, counted from 1 as the model counts:
  // VICE's monitor counts from 0 in 3.7.1, and 3.9 logs a cycle 4 off from
  // 3.7.1's for the same program, so the offset is the one that fits every
  // call, of the 10 tried. Calls that start near a badline's stolen cycles
  // or end near a line's end pin it down: the cut case's leave one, 1 on
  // 3.7.1, the example's fewer calls several, 1 among them.
  auto fits = [&](const call_seen& call, unsigned map, int offset) {
    const int start = static_cast<int>(call.start_cycle) + offset;
    if (start < 1 || start > 63) return false;
    const auto from = static_cast<std::uint32_t>(start);
    const raster_span span =
        raster_span_from(video_standard::pal, screen_mode::on, call.start_line, from, map);
    const raster_span read =
        raster_span_from(video_standard::pal, screen_mode::on, call.start_line, from, map + 8);
    const unsigned measured = call.cycles - call.overhead;
    return measured <= span.elapsed && span.elapsed <= measured + 3 &&
           (call.start_line + read.lines - 1) % frame_lines(video_standard::pal) == call.end_line;
  };
  std::vector<int> fitting;
  for (int offset = -4; offset <= 5; ++offset) {
    bool all = true;
    for (std::size_t i = 0; i < r.calls.size() && all; ++i)
      all = fits(r.calls[i], r.map_cycles[i % per_loop], offset);
    if (all) fitting.push_back(offset);
  }
  std::string offsets;
  for (const int offset : fitting) offsets += cat({offsets.empty() ? "" : " ", std::to_string(offset)});
  std::cout << c.name << ": VICE's cycle in the line, plus any of " << offsets
            << ", is the model's\n";
  RecordProperty("vice_cycle_offsets", offsets);
  ASSERT_FALSE(fitting.empty()) << "no offset of VICE's cycles fits every call";
  const int vice_cycle_offset =
      std::find(fitting.begin(), fitting.end(), 1) != fitting.end() ? 1 : fitting.front();
  std::string table;  // the calls where the model's cycles are not the timer's
  std::size_t badline_calls = 0, writing = 0;
  std::map<unsigned, std::size_t> into_badlines;  // by the line the calls started on
  for (std::size_t i = 0; i < r.calls.size(); ++i) {
    const call_seen& call = r.calls[i];
    const unsigned map = r.map_cycles[i % per_loop];
    const auto start = static_cast<unsigned>(static_cast<int>(call.start_cycle) + vice_cycle_offset);
    const raster_span span =
        raster_span_from(video_standard::pal, screen_mode::on, call.start_line, start, map);
    // ldx $d012 reads in the 8th cycle after the call's last.
    const raster_span read =
        raster_span_from(video_standard::pal, screen_mode::on, call.start_line, start, map + 8);
    const unsigned model_end =
        static_cast<unsigned>((call.start_line + read.lines - 1) % frame_lines(video_standard::pal));
    const unsigned measured = call.cycles - call.overhead;
    if (measured != map) {
      ++badline_calls;
      ++into_badlines[call.line];
    }
    const std::string row = cat({"call ", std::to_string(i + 1), " from line ",
                                 std::to_string(call.start_line), " cycle ", std::to_string(start),
                                 ": ", std::to_string(map), " cycles, timed ",
                                 std::to_string(measured), ", model ",
                                 std::to_string(span.elapsed), "; read line ",
                                 std::to_string(call.end_line), ", model ",
                                 std::to_string(model_end)});
    if (span.elapsed != measured) {
      table += row + "\n";
      ++writing;
    }
    EXPECT_LE(measured, span.elapsed) << row;
    EXPECT_GE(measured + 3, span.elapsed) << row;
    EXPECT_EQ(model_end, call.end_line) << row;
  }
  // Outside the display window the timer gives the map's cycles; from each
  // line in it or before it, some calls ran into a badline and took more,
  // which a model without badlines would have missed.
  for (const unsigned line : {20u, 251u, 300u}) EXPECT_EQ(0u, into_badlines[line]) << line;
  for (const unsigned line : {46u, 56u, 104u, 240u}) EXPECT_LT(0u, into_badlines[line]) << line;
  std::cout << c.name << ": " << r.calls.size() << " calls, " << badline_calls
            << " of them into a badline; every end line the model's; the model's cycles 1 to 3 "
               "more than the timer's, the CPU writing as the VIC-II took the bus, in "
            << writing << ":\n"
            << table;
  RecordProperty("calls", static_cast<int>(r.calls.size()));
  RecordProperty("badline_calls", static_cast<int>(badline_calls));
  RecordProperty("model_cycles_above_timer", static_cast<int>(writing));
}

INSTANTIATE_TEST_SUITE_P(Cases, RasterLinesOnX64sc, ::testing::Values(example_case(), cut_case()),
                         case_name);

using LabelsOnX64sc = vice_folder_test;

// framepoke-play's --labels, loaded into x64sc's monitor with ll: a break
// on .play, on a routine and on a cut part stops at each, at the address
// the map gives, as often as the calls run it.
TEST_F(LabelsOnX64sc, TheMonitorLoadsThemAndBreaksOnThem) {
  REQUIRE_X64SC();
  const play_case c = cut_case();
  const std::vector<std::string> names = {"play", "f0_1_bin_to_f0_2_bin_part2",
                                          "f1_2_bin_to_f1_3_bin"};
  std::vector<std::string> commands = {"ll \"play.lbl\""};
  for (std::size_t k = 0; k < names.size(); ++k) {
    commands.push_back("break exec ." + names[k]);
    commands.push_back(cat({"command ", std::to_string(k + 3), " \"x\""}));
  }
  const proof_result r = run_proof(dir_, c, {}, {}, " --labels=play.lbl", commands);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ("", joined(findings(c, r))) << r.vice.summary() << '\n' << r.vice.process.out;
  const std::string labels = read_file(dir_ / "play.lbl");
  EXPECT_EQ(0u, labels.find("al C:4000 .play_init\n"));
  std::map<unsigned, std::size_t> stops;  // by checkpoint
  for (const c64::monitor_stop& stop : r.other_stops) {
    ASSERT_LE(3u, stop.checkpoint);
    ASSERT_GE(2u + names.size(), stop.checkpoint);
    EXPECT_EQ(label_address(dir_ / "play.lbl", names[stop.checkpoint - 3]), stop.address)
        << names[stop.checkpoint - 3];
    ++stops[stop.checkpoint];
  }
  // play runs in every call; a routine or part in one call of each loop.
  EXPECT_EQ(r.calls.size(), stops[3]);
  EXPECT_EQ(r.loops, stops[4]);
  EXPECT_EQ(r.loops, stops[5]);
  // The map's addresses for the routine and the part.
  std::istringstream rows(read_file(dir_ / "play.csv"));
  std::size_t held = 0;
  for (std::string row; std::getline(rows, row);)
    for (const std::string& name : {names[1], names[2]}) {
      const std::size_t part = name.find("_part");
      const std::string routine = name.substr(0, part);
      const std::string k = part == std::string::npos ? "1" : name.substr(part + 5);
      const std::string start = cat({"routine,s", routine[1] == '0' ? "0" : "1", ".asm,",
                                     routine, ",", k, ","});
      if (row.compare(0, start.size(), start) != 0) continue;
      std::istringstream fields(row);
      std::string field;
      for (int f = 0; f <= 6; ++f) std::getline(fields, field, ',');
      EXPECT_EQ(cat({"$", hex4(label_address(dir_ / "play.lbl", name))}), field) << name;
      ++held;
    }
  EXPECT_EQ(2u, held);
}

using PlantedFaults = vice_folder_test;

// A wrong byte in a routine fails the memory check; a routine two cycles
// longer than the map says fails the cycle check.
TEST_F(PlantedFaults, EachFailsTheProofOnX64sc) {
  REQUIRE_X64SC();
  struct fault {
    std::string name;  // also its folder's
    std::function<void(std::string&)> plant;
    std::string finding;  // a piece of the finding it must give
  };
  // The first routine's first load, after the player's tables and lists.
  auto first_routine = [](const std::string& source) {
    return source.find("\nf0_0_bin_to_f0_1_bin:");
  };
  const std::vector<fault> faults = {
      {"wrong-byte",
       [&](std::string& source) {
         const std::size_t at = source.find("lda #$", first_routine(source));
         ASSERT_NE(std::string::npos, at);
         source[at + 7] = source[at + 7] == '0' ? '1' : '0';
       },
       "SCREEN differs from frame 1"},
      {"two-cycles-more",
       [&](std::string& source) {
         const std::size_t at = source.find('\n', first_routine(source) + 1);
         ASSERT_NE(std::string::npos, at);
         source.insert(at + 1, "    nop\n");
       },
       "call 1 (line 251) took"},
  };
  const play_case c = example_case();
  for (const fault& f : faults) {
    const fs::path dir = dir_ / f.name;
    fs::create_directories(dir);
    const proof_result r = run_proof(dir, c, f.plant);
    const std::string found = joined(findings(c, r));
    EXPECT_NE(std::string::npos, found.find(f.finding)) << f.name << ":\n" << found;
  }
}

// --- framepoke-play --program on x64sc ------------------------------------------------

// What --program is asked for: the files, framepoke-play's options beside
// the defines, the --first frames and the output, and the budget each
// call, the interrupt's cycles included, must keep to (0: none).
struct program_case {
  std::string name;
  std::vector<play_file> files;
  std::string options;
  bool alternate = false;
  unsigned budget = 0;
  unsigned line_budget = 0;
  unsigned raster_line = 251;  // --raster-line's, the program's default
  /// A folder where a Makefile made program.asm and program.map from the
  /// files' frames: proven as made, instead of made here.
  fs::path made_in = {};
};

void PrintTo(const program_case& c, std::ostream* os) { *os << c.name; }

program_case program_example() {
  const play_case e = example_case();
  return {"example", e.files, "--limit=0xd000"};
}

// Two buffers of 1000 bytes shown in turns: each step writes the buffer
// not shown, which the next step shows.
program_case program_double_buffer() {
  program_case c{"double_buffer", {}, "--alternate", true};
  asm_test::random_source random(33);
  for (unsigned f = 0; f < 2; ++f) {
    c.files.push_back({f == 0 ? "BUF_A" : "BUF_B", 0x8000 + 0x400 * f, {}});
    bytes frame(1000);
    for (auto& b : frame) b = random.byte();
    for (int k = 0; k < 4; ++k) {
      c.files[f].frames.push_back(frame);
      asm_test::scribble(frame, 200, random);
    }
  }
  return c;
}

// The example with a budget that cuts every step into parts.
program_case program_cut() {
  program_case c = program_example();
  c.name = "cut_step";
  c.options += " --frame-budget=420";
  c.budget = 420;
  return c;
}

// The example with a budget of raster lines that cuts every step.
program_case program_line_cut() {
  program_case c = program_example();
  c.name = "line_budget";
  c.options += " --line-budget=5";
  c.line_budget = 5;
  return c;
}

// What a --program run showed, call by call of play.
struct program_seen {
  unsigned start_line = 0;   // the raster line the program's jsr play began on
  unsigned start_cycle = 0;  // and its cycle in that line, as VICE counts it
  unsigned end_line = 0;     // the low byte of the raster line read after play returned
  /// From the raster interrupt's signal, at the first cycle of its line,
  /// to the end of its rti, less play's jsr and the proof's own code.
  unsigned interrupt = 0;
  unsigned cycles = 0;     // timed, the timer's own cycles included
  bool carry = false;
  std::map<unsigned, std::uint8_t> memory;
};

struct program_result {
  c64::x64sc_outcome vice;
  std::vector<unsigned> map_cycles;  // each call of a loop, from the map
  std::vector<unsigned> map_lines;   // and its PAL raster lines
  unsigned interrupt = 0;            // the interrupt's cycles, from the map
  unsigned overhead = 0;             // the timer's own cycles
  /// What to add to VICE's cycle in the line for the model's, counted from
  /// 1: VICE 3.7.1's monitor counts from 0 (see RasterLinesOnX64sc).
  unsigned vice_cycle_offset = 1;
  std::vector<program_seen> calls;
};

// Where the proof's figures go: clear of the program, whose own code uses
// no zero page.
constexpr unsigned seen_carry = 0xf0, seen_timer = 0xf1, seen_overhead = 0xf3,
                   seen_left = 0xf5, seen_end_line = 0xf6;
// From the program's jsr play, now jsr proof_play, to play's first cycle:
// that jsr and proof_play's 18 cycles that start the timer.
constexpr unsigned proof_jump = 6 + 18;
// The latest cycle of its line the program's jsr play begins on, as the
// map counts: the line's first, at most 4 to the end of the idle loop's jmp
// (or proof_idle's branches), the interrupt sequence's 7 and the handler's
// 18 before the jsr.
constexpr unsigned latest_play_cycle = 1 + 4 + 7 + 18;

// `from` replaced once in `text`; a failure when it is not there.
void plant_once(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(std::string::npos, at) << from;
  text.replace(at, from.size(), to);
}

// Builds `c` with framepoke and framepoke-play --program, plants the
// proof's timing and checks into the program (then `fault`), and runs it on
// x64sc, started by the monitor from the KERNAL's wait, after the VIC-II is
// set up as the C64's KERNAL leaves it.
program_result run_program(const fs::path& dir, const program_case& c,
                           const std::function<void(std::string&)>& fault = {}) {
  program_result result;
  if (!c.made_in.empty()) {
    // The program a Makefile made (make -C examples check-vice): its
    // source, its text map and the first frames it includes, as they are.
    for (const char* name : {"program.asm", "program.map", "screen0.bin", "colour0.bin"})
      fs::copy_file(c.made_in / name, dir / name, fs::copy_options::overwrite_existing);
    std::istringstream lines(read_file(dir / "program.map"));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      unsigned call = 0, step = 0, routines = 0, player = 0, cycles = 0, pal = 0, ntsc = 0;
      std::string carry, rest;
      // A map made without --raster-line has no lines: 0 for them.
      if (words >> call >> step >> routines >> player >> cycles >> carry &&
          (carry == "set" || carry == "clear") && (!(words >> pal) || words >> ntsc) &&
          !(words >> rest)) {
        result.map_cycles.push_back(cycles);
        result.map_lines.push_back(pal);
      }
      const std::size_t adds = line.find(" adds ");
      if (line.compare(0, 13, "the interrupt") == 0 && adds != std::string::npos)
        result.interrupt = static_cast<unsigned>(std::stoul(line.substr(adds + 6)));
      // The proof's code goes at $c000, which the output must leave free.
      const std::size_t end = line.find("-$");
      if (line.compare(0, 6, "total ") == 0 && end != std::string::npos &&
          std::stoul(line.substr(end + 2, 4), nullptr, 16) >= 0xc000)
        ADD_FAILURE() << "the output reaches $c000, where the proof's code goes: " << line;
    }
  }
  std::string defines, speedcode, firsts;
  for (std::size_t f = 0; f < c.files.size() && c.made_in.empty(); ++f) {
    const play_file& file = c.files[f];
    std::vector<std::string> words = {FRAMEPOKE_BINARY, "-l", file.label, "-o",
                                      cat({"s", std::to_string(f), ".asm"})};
    for (std::size_t k = 0; k <= file.frames.size(); ++k) {
      const std::string name =
          cat({"f", std::to_string(f), "_", std::to_string(k % file.frames.size()), ".bin"});
      if (k < file.frames.size()) write_bytes(dir / name, file.frames[k]);
      words.push_back(name);
    }
    const outcome made = run_command(dir, words);
    EXPECT_EQ(0, made.status) << made.out << made.err;
    defines += cat({" --define=", file.label, "=0x", hex4(file.address)});
    firsts += cat({" --first=", file.label, "=f", std::to_string(f), "_0.bin"});
    speedcode += cat({" s", std::to_string(f), ".asm"});
  }
  if (c.made_in.empty()) {
    const outcome played = run_shell(
        dir, shell_quote(FRAMEPOKE_PLAY_BINARY) + " --program" + defines + firsts + " " +
                 c.options + " --raster-line=" + std::to_string(c.raster_line) +
                 " --reserve=0xc000-0xcfff --map=play.csv --csv -o program.asm" +
                 speedcode);
    EXPECT_EQ(0, played.status) << played.out << played.err;
    std::istringstream rows(read_file(dir / "play.csv"));
    // what,file,routine,part,step,call,first,last,bytes,cycles,pal_lines,ntsc_lines
    for (std::string row; std::getline(rows, row);) {
      std::vector<std::string> fields;
      std::istringstream cells(row);
      for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
      auto field = [&](std::size_t k) {
        return k < fields.size() ? static_cast<unsigned>(std::stoul("0" + fields[k])) : 0u;
      };
      if (fields.empty()) continue;
      if (fields[0] == "call") {
        result.map_cycles.push_back(field(9));
        result.map_lines.push_back(field(10));
      }
      if (fields[0] == "interrupt") result.interrupt = field(9);
    }
  }
  std::string source = read_file(dir / "program.asm");
  const std::size_t calls = result.map_cycles.size();
  // The proof's code lies at $c000, kept from the output by a --reserve,
  // and is reached by jumps of the size of what they replace, so that
  // nothing of the program moves. The idle loop's jump goes to proof_idle,
  // which times the timer's own cycles once, counts two loops' worth of
  // calls, and holds A, X and Y at values of its own, ending the run with
  // status 1 when the interrupt has changed one. play's jsr goes to
  // proof_play, which times it as play_proof.asm does and keeps its carry
  // and the timer for the monitor's stop; after two loops the debug
  // cartridge ends the run with status 0.
  plant_once(source, "        jmp play_idle\n", "        jmp proof_idle\n");
  plant_once(source, "        jsr play\n", "proof_call:\n        jsr proof_play\nproof_back:\n");
  auto zp = [](unsigned at) { return hex4(at).substr(2); };
  source += cat({"* = $c000\n"
                 "proof_idle:\n"
                 "        lda #$ff\n        sta $dc04\n        sta $dc05\n"
                 "        ldx #$11\n        ldy #$00\n        stx $dc0e\n        sty $dc0e\n"
                 "        lda $dc04\n        sta $", zp(seen_overhead),
                 "\n        lda $dc05\n        sta $", zp(seen_overhead + 1),
                 "\n        lda #", std::to_string(2 * calls), "\n        sta $", zp(seen_left),
                 "\n        lda #$5a\n        ldx #$a5\n        ldy #$3c\n"
                 "proof_check:\n"
                 "        cmp #$5a\n        bne proof_changed\n        cpx #$a5\n"
                 "        bne proof_changed\n        cpy #$3c\n        beq proof_check\n"
                 "proof_changed:\n        lda #1\n        sta $d7ff\n        jmp proof_changed\n"
                 "proof_play:\n"
                 "        lda #$ff\n        sta $dc04\n        sta $dc05\n"
                 "        ldx #$11\n        ldy #$00\n        stx $dc0e\n        jsr play\n"
                 "        sty $dc0e\n        ldx $d012\n        stx $", zp(seen_end_line),
                 "\n        lda #0\n        rol\n        sta $", zp(seen_carry),
                 "\n        lda $dc04\n        sta $", zp(seen_timer),
                 "\n        lda $dc05\n        sta $", zp(seen_timer + 1),
                 "\nproof_stepped:\n        dec $", zp(seen_left),
                 "\n        bne proof_more\n        lda #0\n        sta $d7ff\n"
                 "proof_more:\n        rts\n"});
  if (fault) fault(source);
  write_file(dir / "program.asm", source);
  assemble(dir, "program.asm", "program.prg", "program.lbl");
  if (::testing::Test::HasFailure()) return result;

  const fs::path labels = dir / "program.lbl";
  std::string command = cat({"command 2 \"m ", hex4(seen_carry), " ", hex4(seen_end_line)});
  for (const play_file& file : c.files)
    command += cat({" ; m ", hex4(file.address), " ",
                    hex4(file.address + static_cast<unsigned>(file.frames[0].size()) - 1)});
  command += " ; x\"";
  const unsigned long limit = 19'656ul * (2 * calls + 10) + 200'000ul;
  result.vice = c64::run_x64sc(
      {dir,
       "program.prg",
       {"break exec " + hex4(c64::kernal_wait),
        // The VIC-II as the C64's KERNAL leaves it: text on, 25 rows,
        // vertical scroll 3, the screen at $0400, the character set's
        // first half.
        cat({"command 1 \"> d011 1b ; > d016 c8 ; > d018 15 ; > d020 0e ; > d021 06 ; g ",
             hex4(label_address(labels, "play_start")), "\""}),
        "break exec " + hex4(label_address(labels, "proof_stepped")), command,
        "break exec " + hex4(label_address(labels, "proof_call")), "command 3 \"x\"",
        "break exec " + hex4(label_address(labels, "play_irq")), "command 4 \"x\"",
        "break exec " + hex4(label_address(labels, "proof_back")), "command 5 \"x\"",
        "break exec " + hex4(label_address(labels, "play_nmi")), "command 6 \"x\""},
       std::nullopt,
       limit,
       {"-exitscreenshot", "program.png"}});
  // The cycles from one stop to another: no badline comes after line 251
  // before the frame's end, nor in its first lines.
  auto since = [](const c64::monitor_stop& from, const c64::monitor_stop& to) {
    const unsigned lines = (to.raster_line + 312 - from.raster_line) % 312;
    return lines * 63 + to.line_cycle - from.line_cycle;
  };
  unsigned start_line = 0, start_cycle = 0;
  c64::monitor_stop entry, call, back;
  for (c64::monitor_stop& stop : c64::read_monitor_log(result.vice.monitor_log)) {
    if (stop.checkpoint == 3) {
      start_line = stop.raster_line;
      start_cycle = stop.line_cycle;
      call = stop;
    }
    if (stop.checkpoint == 4) entry = stop;
    if (stop.checkpoint == 5) back = stop;
    // The signal at cycle 1, VICE's cycle plus 1 at the handler's first
    // instruction, to the jsr, and from after it to the rti, and its 6.
    if (stop.checkpoint == 6 && !result.calls.empty())
      result.calls.back().interrupt = entry.line_cycle + result.vice_cycle_offset - 1 +
                                      since(entry, call) + since(back, stop) + 6;
    if (stop.checkpoint != 2) continue;
    auto word = [&](unsigned at) { return stop.memory[at] | stop.memory[at + 1] << 8; };
    program_seen seen;
    seen.start_line = start_line;
    seen.start_cycle = start_cycle;
    seen.end_line = stop.memory[seen_end_line];
    seen.cycles = static_cast<unsigned>(0xffff - word(seen_timer));
    result.overhead = static_cast<unsigned>(0xffff - word(seen_overhead));
    seen.carry = stop.memory[seen_carry] != 0;
    seen.memory = std::move(stop.memory);
    result.calls.push_back(std::move(seen));
  }
  return result;
}

// What a --program run found wrong: the run not ended by the program's
// two loops, a call missing, memory that is not the next frame after a
// completed step, a call whose cycles are not the map's plus the timer's
// own, a call that with the interrupt's cycles passes the budget.
std::vector<std::string> program_findings(const program_case& c, const program_result& r) {
  std::vector<std::string> found;
  if (r.vice.debug_exit != std::optional<int>(0)) found.push_back(r.vice.summary());
  const std::size_t per_loop = r.map_cycles.size();
  if (per_loop == 0 || r.calls.size() != 2 * per_loop) {
    found.push_back("the monitor logged " + std::to_string(r.calls.size()) + " calls, not " +
                    std::to_string(2 * per_loop));
    return found;
  }
  std::vector<std::size_t> frame(c.files.size(), 0);
  std::size_t steps = 0;
  for (std::size_t i = 0; i < r.calls.size(); ++i) {
    const program_seen& call = r.calls[i];
    const std::string name = cat({"call ", std::to_string(i + 1)});
    const unsigned played = call.cycles - r.overhead;
    if (played != r.map_cycles[i % per_loop])
      found.push_back(name + " took " + std::to_string(played) + " cycles, not the map's " +
                      std::to_string(r.map_cycles[i % per_loop]));
    if (c.budget && played + r.interrupt > c.budget)
      found.push_back(name + " took " + std::to_string(played) + " cycles and the interrupt " +
                      std::to_string(r.interrupt) + ", over the budget of " +
                      std::to_string(c.budget));
    // The lines, from where the program's jsr play began: the one the map
    // counts from, and in it the cycle VICE logged there. play itself ran
    // proof_jump cycles later, and ldx $d012 read 8 cycles after its last,
    // so the line read there is the model's for that stretch; the call's
    // own lines are the model's for its timed cycles from the jsr.
    if (call.start_line != c.raster_line)
      found.push_back(name + " began on raster line " + std::to_string(call.start_line) +
                      ", not the map's " + std::to_string(c.raster_line));
    const unsigned from = call.start_cycle + r.vice_cycle_offset;
    const raster_span read = raster_span_from(video_standard::pal, screen_mode::on,
                                              call.start_line, from + proof_jump, played + 8);
    const unsigned read_line = static_cast<unsigned>(
        (call.start_line + read.lines - 1) % frame_lines(video_standard::pal));
    if ((read_line & 0xff) != call.end_line)
      found.push_back(name + " from cycle " + std::to_string(from) + ": the raster line read " +
                      "after it ends in $" + hex4(call.end_line).substr(2) + ", the model's $" +
                      hex4(read_line).substr(2));
    // The map counts from the latest cycle the program's jsr play can
    // begin on: the lines from there are the map's, and those from where
    // it began on x64sc, never earlier, no more.
    if (from > latest_play_cycle)
      found.push_back(name + " began on cycle " + std::to_string(from) + ", after the map's " +
                      std::to_string(latest_play_cycle));
    const auto lines = static_cast<unsigned>(
        raster_span_from(video_standard::pal, screen_mode::on, call.start_line, from, played)
            .lines);
    const auto latest = static_cast<unsigned>(
        raster_span_from(video_standard::pal, screen_mode::on, c.raster_line, latest_play_cycle,
                         played)
            .lines);
    if (lines > latest || (r.map_lines[i % per_loop] && latest != r.map_lines[i % per_loop]))
      found.push_back(name + " from cycle " + std::to_string(from) + " took " +
                      std::to_string(lines) + " raster lines, " + std::to_string(latest) +
                      " from cycle " + std::to_string(latest_play_cycle) + ", the map " +
                      std::to_string(r.map_lines[i % per_loop]));
    // The map's figure has the interrupt sequence's 7 but not the wait for
    // the instruction the signal finds in progress: up to 7 more. The last
    // call ends the run before its rti.
    if (i + 1 < r.calls.size() &&
        (call.interrupt < r.interrupt || call.interrupt > r.interrupt + 7))
      found.push_back(name + ": the interrupt took " + std::to_string(call.interrupt) +
                      " cycles from its signal, not the map's " + std::to_string(r.interrupt) +
                      " and at most 7 of the instruction in progress");
    if (c.line_budget && lines > c.line_budget)
      found.push_back(name + " took " + std::to_string(lines) + " raster lines, over the " +
                      "line budget of " + std::to_string(c.line_budget));
    if (!call.carry) continue;
    for (std::size_t f = 0; f < c.files.size(); ++f)
      if (!c.alternate || steps % c.files.size() == f)
        frame[f] = (frame[f] + 1) % c.files[f].frames.size();
    ++steps;
    for (std::size_t f = 0; f < c.files.size(); ++f) {
      const play_file& file = c.files[f];
      const bytes& expected = file.frames[frame[f]];
      std::size_t count = 0;
      for (std::size_t k = 0; k < expected.size(); ++k) {
        const unsigned address = file.address + static_cast<unsigned>(k);
        const auto held = call.memory.find(address);
        const unsigned mask = colour_ram(address) ? 0x0f : 0xff;
        if (held == call.memory.end() || (held->second & mask) != (expected[k] & mask)) ++count;
      }
      if (count)
        found.push_back(name + ": " + file.label + " differs from frame " +
                        std::to_string(frame[f]) + " in " + std::to_string(count) + " bytes");
    }
  }
  return found;
}

class ProgramOnX64sc : public vice_folder_test,
                       public ::testing::WithParamInterface<program_case> {};

// The program as framepoke-play writes it runs two loops of the animation
// from its own interrupt: every completed step leaves every file's next
// frame, every call of play takes the map's cycles, and A, X and Y are
// kept for the code the interrupt breaks into.
TEST_P(ProgramOnX64sc, EveryStepLeavesTheNextFramesInTheMapsCycles) {
  REQUIRE_X64SC();
  program_case c = GetParam();
  // make -C examples check-vice: the example as its Makefile made it.
  const char* made = std::getenv("FRAMEPOKE_VICE_EXAMPLE");
  if (made && *made && c.name == "example") {
    c.made_in = made;
    for (play_file& file : c.files)
      for (std::size_t k = 0; k < file.frames.size(); ++k)
        file.frames[k] = read_bytes(c.made_in / cat({file.label == "SCREEN" ? "screen" : "colour",
                                                     std::to_string(k), ".bin"}));
  }
  const program_result r = run_program(dir_, c);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ("", joined(program_findings(c, r))) << r.vice.summary() << '\n'
                                                << r.vice.process.out;
  std::map<unsigned, unsigned> interrupts;
  for (std::size_t i = 0; i + 1 < r.calls.size(); ++i) ++interrupts[r.calls[i].interrupt];
  std::cout << c.name << ": the interrupt's cycles per call " << r.interrupt
            << ", the timer's own " << r.overhead << "; on x64sc from the signal:";
  for (const auto& [cycles, calls] : interrupts) std::cout << ' ' << cycles << " in " << calls;
  std::cout << '\n';
  // make -C examples screenshot: the picture VICE took at the end, for the
  // README.
  const char* keep = std::getenv("FRAMEPOKE_VICE_SCREENSHOT");
  if (keep && *keep && c.name == "example" && !HasFailure())
    fs::copy_file(dir_ / "program.png", keep, fs::copy_options::overwrite_existing);
}

std::string program_name(const ::testing::TestParamInfo<program_case>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramOnX64sc,
                         ::testing::Values(program_example(), program_double_buffer(),
                                           program_cut(), program_line_cut()),
                         program_name);

using ProgramFaults = vice_folder_test;

// A wrong byte in a routine fails the memory check, the interrupt's
// restore of Y taken out fails the registers' check, and a part made too
// long for its budget fails the cycles' and the budget's, and one made too
// long for its budget of raster lines the lines' on x64sc; 4 nops in the
// interrupt after play, 8 cycles, its cycles'.
TEST_F(ProgramFaults, EachFailsTheProofOnX64sc) {
  REQUIRE_X64SC();
  struct fault {
    std::string name;
    program_case c;
    std::function<void(std::string&)> plant;
    std::string finding;
  };
  auto first_routine = [](const std::string& source) {
    return source.find("\nf0_0_bin_to_f0_1_bin:");
  };
  const std::vector<fault> faults = {
      {"wrong-byte", program_example(),
       [&](std::string& source) {
         const std::size_t at = source.find("lda #$", first_routine(source));
         ASSERT_NE(std::string::npos, at);
         source[at + 7] = source[at + 7] == '0' ? '1' : '0';
       },
       "SCREEN differs from frame 1"},
      {"register-not-kept", program_example(),
       [](std::string& source) {
         plant_once(source, "        pla\n        tay\n", "        pla\n        nop\n");
       },
       "the debug cartridge's exit 1"},
      {"step-too-long", program_cut(),
       [&](std::string& source) {
         const std::size_t at = source.find('\n', first_routine(source) + 1);
         ASSERT_NE(std::string::npos, at);
         std::string nops;
         for (int i = 0; i < 40; ++i) nops += "        nop\n";
         source.insert(at + 1, nops);
       },
       "over the budget"},
      {"step-too-many-lines", program_line_cut(),
       [&](std::string& source) {
         const std::size_t at = source.find('\n', first_routine(source) + 1);
         ASSERT_NE(std::string::npos, at);
         std::string nops;
         for (int i = 0; i < 100; ++i) nops += "        nop\n";
         source.insert(at + 1, nops);
       },
       "over the line budget of 5"},
      {"interrupt-too-long", program_example(),
       [](std::string& source) {
         plant_once(source, "        lda #1\n        sta $d019\n        pla\n",
                    "        nop\n        nop\n        nop\n        nop\n"
                    "        lda #1\n        sta $d019\n        pla\n");
       },
       "the interrupt took"},
  };
  for (const fault& f : faults) {
    const fs::path dir = dir_ / f.name;
    fs::create_directories(dir);
    const program_result r = run_program(dir, f.c, f.plant);
    const std::string found = joined(program_findings(f.c, r));
    EXPECT_NE(std::string::npos, found.find(f.finding)) << f.name << ":\n" << found;
  }
}

// --- Debian's contrib, where VICE is -------------------------------------------------

using DebianContrib = vice_folder_test;

// Every entry of the release's own suites that names main gains contrib,
// in both formats; another release's, another archive's, one that has
// contrib, a disabled stanza and comments stay as they were. A second run
// changes nothing.
TEST_F(DebianContrib, TheReleasesOwnEntriesGainContrib) {
  const std::string one_line_in =
      "deb http://deb.debian.org/debian trixie main\n"
      "# deb http://deb.debian.org/debian trixie main\n"
      "deb [arch=amd64 signed-by=/usr/share/keyrings/a b.gpg] http://m/debian trixie-updates main non-free # near\n"
      "deb http://deb.debian.org/debian-security trixie-security main contrib\n"
      "deb http://deb.debian.org/debian bookworm main\n"
      "deb https://vendor.example/apt trixie-vendor-stable main\n";
  const std::string one_line_out =
      "deb http://deb.debian.org/debian trixie main contrib\n"
      "# deb http://deb.debian.org/debian trixie main\n"
      "deb [arch=amd64 signed-by=/usr/share/keyrings/a b.gpg] http://m/debian trixie-updates main non-free contrib # near\n"
      "deb http://deb.debian.org/debian-security trixie-security main contrib\n"
      "deb http://deb.debian.org/debian bookworm main\n"
      "deb https://vendor.example/apt trixie-vendor-stable main\n";
  const std::string deb822_in =
      "Types: deb\n"
      "URIs: http://deb.debian.org/debian\n"
      "Components: main non-free-firmware\n"
      "Suites: trixie trixie-updates\n"
      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
      "\n"
      "Types: deb\n"
      "URIs: http://deb.debian.org/debian\n"
      "Suites: trixie-backports\n"
      "Components: main\n"
      "Enabled: no\n"
      "\n"
      "Types: deb\n"
      "URIs: https://other.example/debian\n"
      "Suites: stable\n"
      "Components: main\n";
  std::string deb822_out = deb822_in;
  deb822_out.replace(deb822_out.find("main non-free-firmware"), 22,
                     "main non-free-firmware contrib");
  write_file(dir_ / "sources.list", one_line_in);
  fs::create_directories(dir_ / "sources.list.d");
  write_file(dir_ / "sources.list.d" / "debian.sources", deb822_in);
  write_file(dir_ / "sources.list.d" / "other.list", "deb http://x/debian bookworm main\n");
  const std::string script = (fs::path(VICE_DIR) / "debian_contrib.sh").string();
  const outcome first = run_command(dir_, {"bash", script, "trixie", dir_.string()});
  EXPECT_EQ(0, first.status) << first.err;
  EXPECT_EQ((dir_ / "sources.list").string() + "\n" +
                (dir_ / "sources.list.d" / "debian.sources").string() + "\n",
            first.out);
  EXPECT_EQ(one_line_out, read_file(dir_ / "sources.list"));
  EXPECT_EQ(deb822_out, read_file(dir_ / "sources.list.d" / "debian.sources"));
  EXPECT_EQ("deb http://x/debian bookworm main\n",
            read_file(dir_ / "sources.list.d" / "other.list"));
  const outcome second = run_command(dir_, {"bash", script, "trixie", dir_.string()});
  EXPECT_EQ(0, second.status) << second.err;
  EXPECT_EQ("", second.out);
}

}  // namespace
