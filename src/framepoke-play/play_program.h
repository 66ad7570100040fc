// framepoke-play's whole program (--program): the BASIC line that starts
// it, the copy of the first frames, the banking, and the raster interrupt
// that runs play. Its size and the interrupt's cycles live here beside its
// text, so that the layout, the budgets and the map count what is written.
#ifndef FRAMEPOKE_PLAY_PROGRAM_H_
#define FRAMEPOKE_PLAY_PROGRAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "play_input.h"
#include "play_options.h"
#include "play_player.h"

/// Where the C64's BASIC loads a program, and so where the BASIC line lies.
inline constexpr std::uint32_t program_load = 0x0801;

/// The bytes of the BASIC line "10 SYS NNNN" and the end of the program's
/// BASIC text, NNNN being `start`, for $0801 on.
std::vector<std::uint8_t> basic_line(std::uint32_t start);
/// Its size, so that the code after it starts at program_load plus it.
inline constexpr std::uint32_t basic_line_bytes = 12;

/// Cycles of the interrupt around one call of play, the 7 of the
/// interrupt sequence included and play's own (from its jsr on) not: the
/// registers saved and restored, $01 set for play and back, the frame
/// counter with --steps-every above 1, the acknowledgement, the rti, and
/// every --each-frame routine's jsr and CYCLES.
std::uint64_t interrupt_cycles(const play_settings& settings);

/// The cycle of --raster-line (counted from 1) that a call of play starts
/// on: call_start_cycle's, or with --program, after its own handler's
/// cycles before jsr play.
std::uint32_t play_start_cycle(const play_settings& settings);

/// The program's code, from the BASIC line's end: the start (interrupts
/// off, $01 = $35, every --first copied into place with $01 = `play_bank`,
/// play_init, the CIAs' interrupts off, the NMI and IRQ vectors at $fffa
/// and $fffe, the raster interrupt on the line); the idle loop; the
/// interrupt. Then come, from the source's writer, which knows each
/// syntax's directives, PREFIX_wait (the frame counter's byte, with
/// --steps-every above 1) and PREFIX_first_K, the K-th --first's frame.
std::vector<player_line> program_text(const play_settings& settings, std::uint8_t play_bank);
/// One past the last byte of the program's own: the BASIC line, its code
/// and the --first frames after it.
std::uint32_t program_end(const play_settings& settings);

/// Reads each --first's FILE into its `frame`, at most 65536 bytes; throws
/// tool_error (status 2) "FILE: REASON" for a file that cannot be read,
/// and "--first=NAME=FILE: ..." for an empty one or a NAME that no
/// --define gives.
void read_first_frames(play_settings& settings);

/// With --program and no --region or --org, starts the first region at
/// program_end. Then throws play_overflow (status 1) when the program's
/// own bytes, from $0801 to program_end, meet a region or a --reserve
/// ("no room for the BASIC line..."), when a --first's frame passes $ffff,
/// meets another --first's memory, or reaches memory that a routine
/// stores into for another label.
void place_program(play_settings& settings, const std::vector<play_file>& files);

#endif  // FRAMEPOKE_PLAY_PROGRAM_H_
