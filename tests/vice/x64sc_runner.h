// Runs VICE's cycle-exact C64, x64sc, headless under Xvfb with the project's
// own ROM images (c64_roms.h): a .prg loaded and started through the
// monitor, the run bounded by a cycle limit, ended by the debug cartridge,
// and the monitor's log read back as its stops and the memory they showed.
// Works with VICE 3.7 (Debian 12) and 3.9 (Debian 13), whose logs differ
// (see read_monitor_log).
#ifndef FRAMEPOKE_TESTS_VICE_X64SC_RUNNER_H_
#define FRAMEPOKE_TESTS_VICE_X64SC_RUNNER_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_support.h"

namespace c64 {

/// The tools a run needs that are missing, each as "tool (Debian package
/// p)", joined by ", "; empty when all are there.
std::string missing_x64sc_tools();

/// One run of x64sc.
struct x64sc_run {
  std::filesystem::path folder;  ///< where it runs and its files go
  std::string prg;               ///< a .prg in `folder`, loaded at its own address
  /// Monitor commands between the load and the start, such as
  /// `break exec 0822` and `command 1 "m 0400 040f ; x"`.
  std::vector<std::string> commands;
  /// Where the CPU starts (`g`); none: the run goes on from the reset
  /// (`x`), through the KERNAL's reset routine.
  std::optional<unsigned> start;
  unsigned long limit_cycles = 10'000'000;  ///< -limitcycles
  std::vector<std::string> options;         ///< more of x64sc's options
};

/// What a run left.
struct x64sc_outcome {
  outcome process;                  ///< x64sc's (through xvfb-run) console and status
  std::optional<int> debug_exit;    ///< the value written to $d7ff, when one ended the run
  bool cycle_limit_reached = false;  ///< -limitcycles ended it
  std::string monitor_log;          ///< what the monitor logged
  /// A line saying how the run ended, for a failing test's message.
  std::string summary() const;
};

/// Runs x64sc as `run` says: PAL, warp, no sound, no user settings read
/// or saved (its HOME and XDG folders are in `run.folder`), the ROM images
/// written into `run.folder`, the debug cartridge on, the monitor entered
/// at reset to log to monitor.log, load `run.prg`, run `run.commands` and
/// start. A run whose Xvfb fails to start (two runs may pick one display
/// number at once) is tried again, up to three times.
x64sc_outcome run_x64sc(const x64sc_run& run);

/// One stop at a monitor checkpoint, as its log shows it.
struct monitor_stop {
  unsigned checkpoint = 0;   ///< its number
  unsigned address = 0;      ///< the address it stopped at
  unsigned raster_line = 0;  ///< the raster line then
  unsigned line_cycle = 0;   ///< and the cycle in that line, as VICE counts it
  /// Every byte that the commands run at the stop showed with `m`, by
  /// address; a byte shown twice keeps its last value.
  std::map<unsigned, std::uint8_t> memory;
};

/// The stops of a monitor log. A stop starts with a line such as
/// `#1 (Stop on  exec 08f3)  251/$0fb,  62/$3e`; the memory lines after it
/// (`>C:0400  00 01 ...`) hold 16 bytes each in VICE 3.7 and fewer in 3.9
/// (4 or 8), which shows the text column's bytes as they are, line feeds
/// included.
/// So a memory line counts only when its start has that form whole, up to
/// the three spaces before the text column, which is never read.
std::vector<monitor_stop> read_monitor_log(const std::string& log);

}  // namespace c64

#endif  // FRAMEPOKE_TESTS_VICE_X64SC_RUNNER_H_
