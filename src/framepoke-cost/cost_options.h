// framepoke-cost's command line: GNU-style long options and file names.
#ifndef FRAMEPOKE_COST_OPTIONS_H_
#define FRAMEPOKE_COST_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "option_table.h"  // read_option_number, which reads the options' numbers

/// What the command line asks for.
struct cost_settings {
  enum class action { report, help, version };
  action what = action::report;
  /// --csv: comma-separated values instead of the aligned table.
  bool csv = false;
  /// --address: where the stores' label lies, at most $ffff.
  std::optional<std::uint32_t> label_address;
  /// --budget: the most cycles a routine may take.
  std::optional<std::uint64_t> budget;
  /// --step-budget: the most cycles one frame step may take, a step being
  /// routine k of every file.
  std::optional<std::uint64_t> step_budget;
  /// --alternate: the files take turns, one routine per step (see
  /// frame_steps).
  bool alternate = false;
  /// --raster-line: the raster line each routine and step starts on, from
  /// which its raster lines on PAL and on NTSC are counted.
  std::optional<std::uint32_t> raster_line;
  /// --screen: what the screen shows, for the raster lines.
  screen_mode screen = screen_mode::on;
  /// --line-budget: the most raster lines from --raster-line one frame step
  /// may take, on PAL and on NTSC.
  std::optional<std::uint64_t> line_budget;
  /// --bytes-budget: the most bytes all routines together may take.
  std::optional<std::uint64_t> bytes_budget;
  /// The files to read, in command-line order; "-" is standard input.
  std::vector<std::string> files;
};

/// Reads the arguments after the program's name by read_options's rules
/// (option_table.h), an option given twice counting as the last. Throws
/// usage_error as read_options does, for a bad value ("invalid --address
/// value 'V' ...", likewise --budget, --step-budget, --bytes-budget,
/// --raster-line, --screen and --line-budget), for --line-budget without
/// --raster-line, and when no file is named ("missing file operand").
cost_settings parse_cost_options(const std::vector<std::string>& args);

/// The text --help prints.
extern const std::string cost_help_text;

#endif  // FRAMEPOKE_COST_OPTIONS_H_
