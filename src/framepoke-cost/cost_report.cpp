/*
 * Turns routine costs into rows of cells and prints them as an aligned table or as CSV. Both
 * writers draw on for_each_row, which passes each finished row to a callback, so the two forms
 * keep the same column order. The table generates its rows twice, because its widths have to be
 * known before the first line goes out; CSV needs one pass.
 */
#include "cost_report.h"

#include "column_writer.h"
#include "shown_text.h"

namespace {

// Calls `each(row)` for the header and every line after it: each
// routine's, the total (in the table only) and each step's.
template <typename Each>
void for_each_row(const std::vector<cost_file>& files, const std::vector<routine_cost>& steps,
                  const std::optional<raster_start>& raster, bool csv, Each each) {
  // CSV has the file column even for one file, so its layout does not depend on the number of
  // files.
  const bool file_column = csv || files.size() > 1;
  table_row header{"file", "routine", "stores", "loads", "incs", "bytes", "cycles"};
  const table_row frames = csv ? table_row{"pal_percent", "ntsc_percent", "pal_lines", "ntsc_lines"}
                               : table_row{"PAL %", "NTSC %", "PAL lines", "NTSC lines"};
  // The two raster columns stand last in `frames`, so without `raster` cutting two entries drops
  // just them; the order has to match the cells pushed in `row`.
  header.insert(header.end(), frames.begin(), frames.end() - (raster ? 0 : 2));
  if (!file_column) header.erase(header.begin());
  each(header);
  table_row cells;  // kept from line to line
  auto row = [&](const std::string& file, const std::string& name, const routine_cost& r) {
    cells.clear();
    if (file_column) cells.push_back(file);
    cells.insert(cells.end(), {name, std::to_string(r.stores()), std::to_string(r.loads),
                               std::to_string(r.steps), std::to_string(r.bytes()),
                               std::to_string(r.cycles()),
                               frame_share(r.cycles(), pal_frame_cycles),
                               frame_share(r.cycles(), ntsc_frame_cycles)});
    if (raster)
      for (const video_standard standard : {video_standard::pal, video_standard::ntsc})
        cells.push_back(
            std::to_string(raster_lines(standard, raster->screen, raster->line, r.cycles())));
    // `cells` is refilled for the next row, so `each` may use the reference only during the call.
    each(cells);
  };
  // The total's and the steps' names: in the table's first column.
  auto named = [&](const routine_cost& r) {
    // In a table of several files the name goes under "file" and "routine" stays empty: {"total",
    // "", ...}. In CSV it is the other way round, and a one-file table ignores the file argument.
    file_column && !csv ? row(r.name, "", r) : row("", r.name, r);
  };
  for (const cost_file& file : files)
    for (const routine_cost& r : file.routines) row(file.name, r.name, r);
  if (!csv) named(total_of(files));
  for (const routine_cost& step : steps) named(step);
}

}  // namespace

routine_cost total_of(const std::vector<cost_file>& files) {
  routine_cost total;
  total.name = "total";
  for (const cost_file& file : files)
    for (const routine_cost& r : file.routines) total += r;
  return total;
}

void write_cost_table(std::ostream& out, const std::vector<cost_file>& files,
                      const std::vector<routine_cost>& steps,
                      const std::optional<raster_start>& raster) {
  // One "l" per name column; the test has to agree with file_column in for_each_row.
  column_writer table(out, table_form::text, files.size() > 1 ? "ll" : "l", max_table_name);
  for_each_row(files, steps, raster, false, [&](const table_row& row) { table.measure(row); });
  for_each_row(files, steps, raster, false, [&](const table_row& row) { table.write(row); });
}

void write_cost_csv(std::ostream& out, const std::vector<cost_file>& files,
                    const std::vector<routine_cost>& steps,
                    const std::optional<raster_start>& raster) {
  column_writer csv(out, table_form::csv);
  for_each_row(files, steps, raster, true, [&](const table_row& row) { csv.write(row); });
}
