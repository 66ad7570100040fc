// Rows of cells written as aligned columns of text or as comma-separated
// values: the one layout of framepoke-cost's table and framepoke-play's map.
#ifndef FRAMEPOKE_COLUMN_WRITER_H_
#define FRAMEPOKE_COLUMN_WRITER_H_

#include <algorithm>
#include <cstddef>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

/// One line of a table: a cell per column, as the input or the figures
/// give it; the writer shows it as its form needs.
using table_row = std::vector<std::string>;

/// The two forms of a table.
enum class table_form { text, csv };

/// Writes rows to `out`, each line in one insertion into it.
/// As text, in columns, two spaces between: column c on the left where
/// align[c] is 'l' (padded, but for a row's last cell), else, past the end
/// of `align` too, on the right. Each column is as wide as its widest cell
/// measured, but that a cell of a left column longer than `widest` does
/// not count: a row with such a cell first gets its left cells, two spaces
/// between, on a line of their own, and is then written with them empty.
/// Every cell is shown as shown_text shows it. As CSV, each cell is as
/// csv_field gives it, and a row shorter than the first one written (the
/// header) gets empty fields up to its length.
class column_writer {
 public:
  column_writer(std::ostream& out, table_form form, std::string align = "",
                std::size_t widest = std::numeric_limits<std::size_t>::max())
      : out_(out), csv_(form == table_form::csv), align_(std::move(align)), widest_(widest) {}

  /// Counts `row` in the text's column widths (nothing for CSV). Every row
  /// is measured before the first one is written.
  void measure(const table_row& row);

  /// Writes `row`; as text, in the columns measured.
  void write(const table_row& row);

 private:
  bool left(std::size_t column) const { return column < align_.size() && align_[column] == 'l'; }
  // Shown as it is, as every figure and address and most names are.
  static bool plain(const std::string& cell) {
    return std::all_of(cell.begin(), cell.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
  }

  std::ostream& out_;
  bool csv_;
  std::string align_;
  std::size_t widest_;
  std::vector<std::size_t> width_;  // text: per column
  std::size_t fields_ = 0;          // CSV: the header's
  std::string line_;                // kept from line to line, as its cells
  table_row shown_;
};

#endif  // FRAMEPOKE_COLUMN_WRITER_H_
