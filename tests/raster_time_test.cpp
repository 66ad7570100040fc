// The raster-line model: badlines, the CPU's cycles per line, and the lines
// a call takes from call_start_cycle of its first line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster_time.h"

namespace {

constexpr video_standard pal = video_standard::pal, ntsc = video_standard::ntsc;
constexpr screen_mode on = screen_mode::on, off = screen_mode::off;

TEST(RasterTime, BadlinesLieInTheDisplayWindowWhereTheLowBitsAreThree) {
  struct row {
    video_standard standard;
    screen_mode screen;
    std::uint32_t line;
    bool bad;
  };
  for (const row& r : std::vector<row>{
           {pal, on, 51, true}, {pal, on, 50, false}, {pal, on, 59, true},
           {pal, on, 243, true}, {pal, on, 247, false}, {pal, on, 251, false},  // $fb: past the window
           {pal, on, 43, false},                         // $2b: before it
           {pal, off, 51, false}, {ntsc, on, 51, true}, {ntsc, on, 243, true},
           {ntsc, on, 263 + 51, true},  // the next NTSC frame's first
           {pal, on, 263 + 51, false},  // line 2 of the next PAL frame
           {pal, on, 312 + 51, true}})
    EXPECT_EQ(r.bad, is_badline(r.standard, r.screen, r.line))
        << r.line << (r.standard == pal ? " PAL" : " NTSC");
}

TEST(RasterTime, LinesACallTakesFromItsStartCycle) {
  struct row {
    video_standard standard;
    screen_mode screen;
    std::uint32_t line;
    std::uint64_t cycles, lines;
  };
  for (const row& r : std::vector<row>{
           // Line 250 has cycles 20 to 63 for the call, 44; then 63 a line.
           {pal, on, 250, 1, 1}, {pal, on, 250, 44, 1}, {pal, on, 250, 45, 2},
           {pal, on, 250, 44 + 63, 2}, {pal, on, 250, 44 + 63 + 1, 3},
           // The map's fourth call of the example, 494 cycles: 9 lines from
           // line 251, and from line 60, where it runs into badline 67.
           {pal, on, 251, 494, 9}, {pal, on, 60, 494, 9}, {pal, on, 60, 44 + 6 * 63 + 20, 8},
           {pal, off, 60, 44 + 6 * 63 + 21, 8}, {pal, on, 60, 44 + 6 * 63 + 21, 9},
           // Badline 51 leaves the CPU 20 cycles, 11 before the VIC-II's and
           // 9 after.
           {pal, on, 50, 44 + 20, 2}, {pal, on, 50, 44 + 21, 3}, {pal, off, 50, 44 + 21, 2},
           // A call that starts on a badline starts at its cycle 55.
           {pal, on, 51, 9, 1}, {pal, on, 51, 10, 2}, {pal, off, 51, 44, 1},
           // NTSC: 65 cycles a line, 46 from cycle 20, 22 on a badline.
           {ntsc, on, 50, 46, 1}, {ntsc, on, 50, 47, 2}, {ntsc, on, 50, 46 + 22, 2},
           {ntsc, on, 50, 46 + 23, 3},
           // Into the next frame: PAL's line 311 and NTSC's 262 are the last.
           {pal, on, 311, 45, 2}, {ntsc, on, 262, 46 + 65, 2}, {ntsc, on, 262, 46 + 66, 3},
           // A whole frame and more, blanked: 312 lines take 44 + 311 * 63.
           {pal, off, 0, 44 + 311 * 63, 312}, {pal, off, 0, 44 + 311 * 63 + 1, 313},
           {pal, off, 0, 44 + 311 * 63 + 312 * 63, 624}})
    EXPECT_EQ(r.lines, raster_lines(r.standard, r.screen, r.line, r.cycles))
        << r.cycles << " cycles from line " << r.line << (r.standard == pal ? " PAL" : " NTSC")
        << (r.screen == on ? "" : ", blanked");
}

// The cycles that pass, the VIC-II's included, from a start anywhere in a
// line: what the C64's CIA timer shows for a call (x64sc agrees, or takes
// 1 to 3 fewer where the CPU was writing as the VIC-II took the bus).
TEST(RasterTime, ElapsedCyclesCountTheBadlinesStolenCycles) {
  struct row {
    std::uint32_t line, start, cycles;
    std::uint64_t lines, elapsed;
  };
  for (const row& r : std::vector<row>{
           {250, 20, 44, 1, 44}, {250, 20, 45, 2, 45},
           // Line 51's cycles 1 to 11 are the CPU's, 12 to 54 the VIC-II's.
           {50, 20, 44 + 11, 2, 55}, {50, 20, 44 + 12, 2, 44 + 55}, {50, 20, 44 + 20, 2, 44 + 63},
           {50, 20, 44 + 21, 3, 44 + 64},
           // Starting on the badline: inside its stolen cycles, at 55.
           {51, 20, 1, 1, 36}, {51, 5, 7, 1, 7}, {51, 5, 8, 1, 51}, {51, 60, 4, 1, 4},
           {51, 60, 5, 2, 5},
           // The example's fourth call from line 60, as measured: 494 + 43.
           {60, 21, 494, 9, 537}, {251, 19, 494, 9, 494},
           // A frame and more: 312 lines of 63 cycles, 25 badlines.
           {0, 1, 19656 - 25 * 43, 312, 19656}, {0, 1, 19656 - 25 * 43 + 1, 313, 19657}}) {
    const raster_span span = raster_span_from(pal, on, r.line, r.start, r.cycles);
    const std::string from = std::to_string(r.cycles) + " cycles from line " +
                             std::to_string(r.line) + ", cycle " + std::to_string(r.start);
    EXPECT_EQ(r.lines, span.lines) << from;
    EXPECT_EQ(r.elapsed, span.elapsed) << from;
  }
  EXPECT_EQ(46u, raster_span_from(ntsc, on, 50, 20, 46).elapsed);
  EXPECT_EQ(46u + 65, raster_span_from(ntsc, on, 50, 20, 46 + 22).elapsed);
  EXPECT_EQ(46u + 22, raster_span_from(ntsc, off, 50, 20, 46 + 22).elapsed);
}

TEST(RasterTime, CyclesWithinLinesAreTheMostThatEndThere) {
  struct row {
    video_standard standard;
    screen_mode screen;
    std::uint32_t line;
    std::uint64_t lines, cycles;
  };
  for (const row& r : std::vector<row>{
           {pal, on, 50, 0, 0}, {pal, on, 50, 1, 44}, {pal, on, 50, 2, 64}, {pal, on, 50, 3, 127},
           {ntsc, on, 50, 2, 68}, {pal, off, 0, 312, 44 + 311 * 63},
           // A PAL frame showing text: 25 badlines of 43 cycles each, and
           // the 19 cycles before the start.
           {pal, on, 0, 312, 19656 - 25 * 43 - 19},
           {pal, on, 0, 312 * 3, 3 * (19656 - 25 * 43) - 19}})
    EXPECT_EQ(r.cycles, cycles_within_lines(r.standard, r.screen, r.line, r.lines))
        << r.lines << " lines from line " << r.line;
  // Each is the most: one cycle more takes a line more.
  for (const video_standard standard : {pal, ntsc})
    for (const screen_mode screen : {on, off})
      for (std::uint32_t line : {0u, 48u, 50u, 51u, 60u, 243u, 251u, 262u, 311u})
        for (std::uint64_t lines : {1u, 2u, 7u, 8u, 9u, 100u, 263u, 400u}) {
          const std::uint64_t most = cycles_within_lines(standard, screen, line, lines);
          EXPECT_EQ(lines, raster_lines(standard, screen, line, most)) << line << " " << lines;
          EXPECT_EQ(lines + 1, raster_lines(standard, screen, line, most + 1))
              << line << " " << lines;
        }
  EXPECT_EQ(~std::uint64_t{0}, cycles_within_lines(pal, on, 0, ~std::uint64_t{0}));
}

}  // namespace
