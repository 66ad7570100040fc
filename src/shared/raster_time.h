// Raster time as the C64 spends it: how many raster lines a stretch of the
// CPU's cycles takes from a given line, the cycles the VIC-II takes on each
// badline it runs into counted.
#ifndef FRAMEPOKE_RASTER_TIME_H_
#define FRAMEPOKE_RASTER_TIME_H_

#include <cstdint>

/// The VIC-II of a PAL C64 (6569: 63 cycles a line, 312 lines) or of an
/// NTSC one (6567R8: 65 cycles a line, 263 lines).
enum class video_standard { pal, ntsc };

/// What the screen shows: text or a bitmap with the default vertical scroll
/// (badlines on lines $30-$f7 whose low three bits are 3, the first 51), or
/// nothing (the display blanked, bit 4 of $d011 clear: no badlines).
enum class screen_mode { on, off };

/// The highest raster line a PAL frame has, the range --raster-line takes.
inline constexpr std::uint32_t last_pal_line = 311;

/// Where in its line a call starts, counting a line's cycles from 1: the
/// raster interrupt is signalled at the line's first cycle, the 6502 ends
/// the instruction in progress (up to 7 cycles) and takes the 7 cycles of
/// the interrupt sequence, and the handler's jsr play begins after a few of
/// its own. A call that would start inside a badline's stolen cycles starts
/// when the CPU gets the bus back.
inline constexpr std::uint32_t call_start_cycle = 20;

/// Lines a frame of `standard` has.
std::uint32_t frame_lines(video_standard standard);
/// Whether `line` (taken modulo the frame's lines) is a badline.
bool is_badline(video_standard standard, screen_mode screen, std::uint32_t line);

/// The raster lines that `cycles` of the CPU take when they start at
/// `start_cycle` of `line`: 1 when they end on that line, 2 on the next,
/// and so on across frames. A badline takes the bus from the CPU from its
/// cycle 12 to its cycle 54, 43 cycles: the VIC-II's 40 and the 3 before,
/// in which a CPU that is writing goes on writing. The model counts all 43,
/// as the CPU reads in most of its cycles (a store writes in one cycle of
/// its four) and a count that errs does so towards the longer.
std::uint64_t raster_lines(video_standard standard, screen_mode screen, std::uint32_t line,
                           std::uint64_t cycles, std::uint32_t start_cycle = call_start_cycle);

/// What `cycles` of the CPU take when they start at cycle `start_cycle`
/// (counted from 1) of `line`: the raster lines, as raster_lines counts
/// them, and the cycles that pass from that start to the end of the last,
/// the VIC-II's included.
struct raster_span {
  std::uint64_t lines = 0, elapsed = 0;
};
raster_span raster_span_from(video_standard standard, screen_mode screen, std::uint32_t line,
                             std::uint32_t start_cycle, std::uint64_t cycles);

/// The most cycles of the CPU that end within `lines` raster lines from
/// `start_cycle` of `line` (raster_lines of them is at most `lines`); 0
/// for no lines.
std::uint64_t cycles_within_lines(video_standard standard, screen_mode screen,
                                  std::uint32_t line, std::uint64_t lines,
                                  std::uint32_t start_cycle = call_start_cycle);

#endif  // FRAMEPOKE_RASTER_TIME_H_
