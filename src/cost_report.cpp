/*
 * Writes routine costs as an aligned table or as comma-separated lines. Both forms take their
 * numbers from `figures`, so a routine reads the same in either. The table goes through
 * for_each_line twice, first to measure the columns and then to print, and both passes must see
 * the same lines in the same order. A raster start, when given, adds two columns to both forms.
 */
#include "cost_report.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cost_text.h"

namespace {

using figure_row = std::vector<std::string>;

// The order of the columns must agree with `figures` and with the header line in write_cost_csv.
figure_row figure_header(const std::optional<raster_start>& raster) {
  figure_row header = {"stores", "loads", "incs", "bytes", "cycles", "PAL %", "NTSC %"};
  if (raster) header.insert(header.end(), {"PAL lines", "NTSC lines"});
  return header;
}

figure_row figures(const routine_cost& r, const std::optional<raster_start>& raster) {
  figure_row row = {std::to_string(r.stores()),
                    std::to_string(r.loads),
                    std::to_string(r.steps),
                    std::to_string(r.bytes()),
                    std::to_string(r.cycles()),
                    frame_share(r.cycles(), pal_frame_cycles),
                    frame_share(r.cycles(), ntsc_frame_cycles)};
  // The same condition as in figure_header, so a row is as long as its header; the table indexes
  // both with one column count.
  if (raster)
    for (const video_standard standard : {video_standard::pal, video_standard::ntsc})
      row.push_back(
          std::to_string(raster_lines(standard, raster->screen, raster->line, r.cycles())));
  return row;
}

// Calls `each(file_name, routine_name, figures)` for every line of the
// table after the header, the names as they are shown.
template <typename Each>
void for_each_line(const std::vector<cost_file>& files, const std::vector<routine_cost>& steps,
                   Each each) {
  // Summed while the routines pass, so it can be given out only after them. The steps follow it
  // and are not added.
  routine_cost total;
  for (const cost_file& file : files) {
    const std::string file_name = shown_text(file.name);
    for (const routine_cost& r : file.routines) {
      each(file_name, shown_text(r.name), r);
      total += r;
    }
  }
  const bool file_column = files.size() > 1;
  // The word goes in the leftmost column there is: the file column with several files, otherwise
  // the routine column, because the table then leaves the file text out.
  each(file_column ? "total" : "", file_column ? "" : "total", total);
  for (const routine_cost& step : steps)
    each(file_column ? step.name : "", file_column ? "" : step.name, step);
}

}  // namespace

void write_cost_table(std::ostream& out, const std::vector<cost_file>& files,
                      const std::vector<routine_cost>& steps,
                      const std::optional<raster_start>& raster) {
  const figure_row header = figure_header(raster);
  const std::size_t figure_columns = header.size();
  const bool file_column = files.size() > 1;
  std::size_t file_width = file_column ? 4 : 0;  // "file"
  std::size_t name_width = 7;                    // "routine"
  std::vector<std::size_t> width(figure_columns);
  for (std::size_t c = 0; c < figure_columns; ++c) width[c] = header[c].size();
  for_each_line(files, steps,
                [&](const std::string& file, const std::string& name, const routine_cost& r) {
                  // A name over max_table_name doesn't widen its column, so one very long name
                  // cannot push every figure to the right.
                  if (file_column && file.size() <= max_table_name)
                    file_width = std::max(file_width, file.size());
                  if (name.size() <= max_table_name) name_width = std::max(name_width, name.size());
                  const figure_row row = figures(r, raster);
                  for (std::size_t c = 0; c < figure_columns; ++c)
                    width[c] = std::max(width[c], row[c].size());
                });

  std::string line;
  // Neither text may be longer than its column: the subtraction is unsigned and would wrap to an
  // enormous padding. The second pass tests this before it calls.
  auto put_names = [&](std::string_view file, std::string_view name) {
    if (file_column) {
      line.append(file);
      line.append(file_width - file.size() + 2, ' ');
    }
    line.append(name);
    line.append(name_width - name.size(), ' ');
  };
  auto put_figures = [&](const auto& row) {
    for (std::size_t c = 0; c < figure_columns; ++c) {
      // Aligns to the right after a gap of two: "24" in a column of width 6 gets 2 + 6 - 2 = 6
      // spaces before it.
      line.append(2 + width[c] - row[c].size(), ' ');
      line.append(row[c]);
    }
    line += '\n';
    out << line;
    // put_names appends to the same string, so it must be empty before the next row.
    line.clear();
  };
  put_names("file", "routine");
  put_figures(header);
  for_each_line(files, steps,
                [&](const std::string& file, const std::string& name, const routine_cost& r) {
                  // Without a file column file_width is 0, so the length of the file name may
                  // count only when there is one.
                  if ((file_column && file.size() > file_width) || name.size() > name_width) {
                    // Too long for the columns: the names have a line of their own.
                    if (file_column) line.append(file).append("  ");
                    line.append(name).append("\n");
                    out << line;
                    line.clear();
                    // Empty names still fill their columns with spaces, which keeps the figures
                    // under their headings.
                    put_names("", "");
                  } else {
                    put_names(file, name);
                  }
                  put_figures(figures(r, raster));
                });
}

void write_cost_csv(std::ostream& out, const std::vector<cost_file>& files,
                    const std::vector<routine_cost>& steps,
                    const std::optional<raster_start>& raster) {
  out << "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent"
      << (raster ? ",pal_lines,ntsc_lines\n" : "\n");
  // Names go to csv_field as they were read, not through shown_text as in the table.
  auto put = [&](const std::string& file, const routine_cost& r) {
    std::string line = csv_field(file) + "," + csv_field(r.name);
    for (const std::string& figure : figures(r, raster)) line.append(",").append(figure);
    line += '\n';
    out << line;
  };
  for (const cost_file& file : files)
    for (const routine_cost& r : file.routines) put(file.name, r);
  // A step belongs to no single file, so its file name is empty. No total line is written in this
  // form.
  for (const routine_cost& step : steps) put("", step);
}
