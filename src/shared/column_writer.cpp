/*
 * Lays out a table in two passes: measure gathers the column widths, then write pads each cell to
 * them, so a width that grew midway would misalign the rows already out. CSV needs no widths; the
 * first row written sets the least number of fields. Each line is built in line_ before it goes
 * out.
 */
#include "column_writer.h"

#include "shown_text.h"

void column_writer::measure(const table_row& row) {
  if (csv_) return;
  width_.resize(std::max(width_.size(), row.size()));
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::size_t size = plain(row[c]) ? row[c].size() : shown_text(row[c]).size();
    if (!left(c) || size <= widest_) width_[c] = std::max(width_[c], size);
  }
}

void column_writer::write(const table_row& row) {
  line_.clear();
  if (csv_) {
    if (fields_ == 0) fields_ = row.size();
    for (std::size_t c = 0; c < std::max(fields_, row.size()); ++c) {
      if (c > 0) line_ += ',';
      if (c < row.size()) line_ += csv_field(row[c]);
    }
    out_ << (line_ += '\n');
    return;
  }
  shown_.resize(row.size());
  bool wide = false;
  for (std::size_t c = 0; c < row.size(); ++c) {
    shown_[c] = plain(row[c]) ? row[c] : shown_text(row[c]);
    wide = wide || (left(c) && shown_[c].size() > width_[c]);
  }
  // One long name would widen every line: it gets a line of its own.
  if (wide) {
    // exchange empties each left cell as it moves up, so the aligned line below shows blanks
    // there.
    for (std::size_t c = 0, n = 0; c < row.size(); ++c)
      if (left(c)) line_.append(n++ > 0 ? "  " : "").append(std::exchange(shown_[c], ""));
    out_ << (line_ += '\n');
    line_.clear();
  }
  for (std::size_t c = 0; c < row.size(); ++c) {
    // The max keeps this unsigned difference from wrapping.
    const std::size_t pad = std::max(width_[c], shown_[c].size()) - shown_[c].size();
    if (c > 0) line_ += "  ";
    if (!left(c)) line_.append(pad, ' ');
    line_ += shown_[c];
    if (left(c) && c + 1 < row.size()) line_.append(pad, ' ');
  }
  out_ << (line_ += '\n');
}
