// The two forms framepoke-cost prints its figures in.
#ifndef FRAMEPOKE_COST_REPORT_H_
#define FRAMEPOKE_COST_REPORT_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cost_model.h"
#include "raster_time.h"

/// The routines of one file, in file order, and the name it was given by.
struct cost_file {
  std::string name;
  std::vector<routine_cost> routines;
};

/// Where the raster lines of each line of the report are counted from
/// (--raster-line), and what the screen shows (--screen).
struct raster_start {
  std::uint32_t line = 0;
  screen_mode screen = screen_mode::on;
};

/// Longest name the table's name columns are made wide enough for; a
/// longer one is put on a line of its own above its figures, so that one
/// long name cannot widen every line.
inline constexpr std::size_t max_table_name = 48;

/// All the routines of `files` added up, named "total": the table's total
/// line, and what --bytes-budget is held to.
routine_cost total_of(const std::vector<cost_file>& files);

/// Writes one line per routine and a total line to `out`, in columns: the
/// names aligned on the left, the figures on the right, two spaces between
/// columns:
///   routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %
///   a_bin_to_b_bin       4      3     0     19      24   0.12    0.14
///   total                4      3     0     19      24   0.12    0.14
/// With more than one file a "file" column comes first. Then one line per
/// entry of `steps` (their names, "step 1" and on, in the first column).
/// With `raster`, two columns more, "PAL lines" and "NTSC lines": the raster
/// lines each line's cycles take from `raster`'s line (raster_lines).
/// Names show their controls as shown_text does. Memory does not grow with the
/// names' lengths beyond that of the longest one.
void write_cost_table(std::ostream& out, const std::vector<cost_file>& files,
                      const std::vector<routine_cost>& steps,
                      const std::optional<raster_start>& raster = std::nullopt);

/// Writes a header line, then one comma-separated line per routine with a
/// "file" column and the table's other columns and no total; then one line
/// per entry of `steps`, its file field empty; each field as csv_field
/// gives it; with `raster`, the columns pal_lines and ntsc_lines last.
void write_cost_csv(std::ostream& out, const std::vector<cost_file>& files,
                    const std::vector<routine_cost>& steps,
                    const std::optional<raster_start>& raster = std::nullopt);

#endif  // FRAMEPOKE_COST_REPORT_H_
