#include "raster_time.h"

namespace {

// A badline's cycles that the CPU cannot use, counted from 1.
constexpr std::uint32_t stolen_first = 12, stolen_last = 54;

std::uint32_t line_cycles(video_standard standard) {
  return standard == video_standard::pal ? 63 : 65;
}

// The CPU's cycles in `line` from cycle `from` (counted from 1) to the
// line's end.
std::uint32_t cpu_cycles_from(video_standard standard, screen_mode screen, std::uint32_t line,
                              std::uint32_t from) {
  const std::uint32_t length = line_cycles(standard);
  std::uint32_t free = length + 1 - from;
  if (is_badline(standard, screen, line)) {
    const std::uint32_t start = from > stolen_first ? from : stolen_first;
    if (start <= stolen_last) free -= stolen_last + 1 - start;
  }
  return free;
}

// The line's cycle (counted from 1) in which the CPU's `cycles`-th cycle
// from cycle `from` on falls; the line has that many.
std::uint32_t last_cycle(video_standard standard, screen_mode screen, std::uint32_t line,
                         std::uint32_t from, std::uint32_t cycles) {
  if (!is_badline(standard, screen, line) || from > stolen_last) return from + cycles - 1;
  const std::uint32_t before = from < stolen_first ? stolen_first - from : 0;
  if (cycles <= before) return from + cycles - 1;
  return stolen_last + cycles - before;
}

// The CPU's cycles in a whole frame.
std::uint64_t frame_cpu_cycles(video_standard standard, screen_mode screen) {
  std::uint64_t frame = 0;
  for (std::uint32_t l = 0; l < frame_lines(standard); ++l)
    frame += cpu_cycles_from(standard, screen, l, 1);
  return frame;
}

}  // namespace

std::uint32_t frame_lines(video_standard standard) {
  return standard == video_standard::pal ? 312 : 263;
}

bool is_badline(video_standard standard, screen_mode screen, std::uint32_t line) {
  line %= frame_lines(standard);
  return screen == screen_mode::on && line >= 0x30 && line <= 0xf7 && (line & 7) == 3;
}

std::uint64_t raster_lines(video_standard standard, screen_mode screen, std::uint32_t line,
                           std::uint64_t cycles, std::uint32_t start_cycle) {
  return raster_span_from(standard, screen, line, start_cycle, cycles).lines;
}

raster_span raster_span_from(video_standard standard, screen_mode screen, std::uint32_t line,
                             std::uint32_t start_cycle, std::uint64_t cycles) {
  const std::uint32_t in_frame = frame_lines(standard), length = line_cycles(standard);
  raster_span span{1, 0};
  std::uint32_t from = start_cycle;
  std::uint32_t at = line % in_frame;
  // Whole frames go by at once from the second line on, where every line
  // is whole.
  const std::uint64_t frame = frame_cpu_cycles(standard, screen);
  for (;;) {
    const std::uint32_t here = cpu_cycles_from(standard, screen, at, from);
    if (cycles <= here) {
      span.elapsed += last_cycle(standard, screen, at, from, static_cast<std::uint32_t>(cycles)) +
                      1 - from;
      return span;
    }
    cycles -= here;
    span.elapsed += length + 1 - from;
    from = 1;
    at = (at + 1) % in_frame;
    ++span.lines;
    if (cycles > frame) {
      const std::uint64_t frames = (cycles - 1) / frame;
      cycles -= frames * frame;
      span.lines += frames * in_frame;
      span.elapsed += frames * in_frame * length;
    }
  }
}

std::uint64_t cycles_within_lines(video_standard standard, screen_mode screen,
                                  std::uint32_t line, std::uint64_t lines,
                                  std::uint32_t start_cycle) {
  if (lines == 0) return 0;
  const std::uint32_t in_frame = frame_lines(standard);
  std::uint64_t cycles = cpu_cycles_from(standard, screen, line % in_frame, start_cycle);
  std::uint32_t at = (line + 1) % in_frame;
  std::uint64_t rest = lines - 1;
  // Whole frames at once, so that a budget of many frames costs no more
  // than one; a count past 64 bits stays at the most there is.
  const std::uint64_t frames = rest / in_frame;
  if (frames > 0) {
    const std::uint64_t frame = frame_cpu_cycles(standard, screen);
    if (frames > (~std::uint64_t{0} - cycles) / frame) return ~std::uint64_t{0};
    cycles += frames * frame;
    rest %= in_frame;
  }
  for (; rest > 0; --rest) {
    cycles += cpu_cycles_from(standard, screen, at, 1);
    at = (at + 1) % in_frame;
  }
  return cycles;
}
