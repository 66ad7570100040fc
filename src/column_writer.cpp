/*
 * Turns table rows into CSV lines or space-padded columns. For columns, the rows go through
 * measure first, because write pads to the widths collected there; in CSV mode measure does
 * nothing.
 */
#include "column_writer.h"

#include <algorithm>

#include "cost_text.h"

void column_writer::measure(const table_row& row) {
  if (csv_) return;
  width_.resize(std::max(width_.size(), row.size()));
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::size_t size = shown_text(row[c]).size();
    // A left-aligned cell longer than widest_ leaves the width alone, and write then gives it a
    // line of its own.
    if (!left(c) || size <= widest_) width_[c] = std::max(width_[c], size);
  }
}

void column_writer::write(const table_row& row) {
  std::string line;
  if (csv_) {
    // The first row fixes the field count: after one of four cells, a row of two ends in two empty
    // fields.
    if (fields_ == 0) fields_ = row.size();
    for (std::size_t c = 0; c < std::max(fields_, row.size()); ++c) {
      if (c > 0) line += ',';
      if (c < row.size()) line += csv_field(row[c]);
    }
    out_ << line + '\n';
    return;
  }
  table_row shown;
  bool wide = false;
  width_.resize(std::max(width_.size(), row.size()));
  for (std::size_t c = 0; c < row.size(); ++c) {
    shown.push_back(shown_text(row[c]));
    wide = wide || (left(c) && shown[c].size() > width_[c]);
  }
  // One long name would widen every line: it gets a line of its own.
  if (wide) {
    // Emptying the cells here makes the line below pad them with blanks, so the other columns stay
    // aligned.
    for (std::size_t c = 0, n = 0; c < row.size(); ++c)
      if (left(c)) line.append(n++ > 0 ? "  " : "").append(std::exchange(shown[c], ""));
    out_ << line + '\n';
    line.clear();
  }
  for (std::size_t c = 0; c < row.size(); ++c) {
    const std::size_t pad = std::max(width_[c], shown[c].size()) - shown[c].size();
    if (c > 0) line += "  ";
    if (!left(c)) line.append(pad, ' ');
    line += shown[c];
    if (left(c) && c + 1 < row.size()) line.append(pad, ' ');
  }
  out_ << line + '\n';
}
