#include "cost_report.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t columns = 8;
using row = std::array<std::string, columns>;

row header() {
  return {"routine", "stores", "loads", "steps", "bytes", "cycles", "PAL %", "NTSC %"};
}

row figures(const std::string& name, const routine_cost& r) {
  return {name,
          std::to_string(r.stores()),
          std::to_string(r.loads),
          std::to_string(r.steps),
          std::to_string(r.bytes()),
          std::to_string(r.cycles()),
          frame_share(r.cycles(), pal_frame_cycles),
          frame_share(r.cycles(), ntsc_frame_cycles)};
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string format_cost_table(const std::vector<routine_cost>& routines) {
  std::vector<row> rows = {header()};
  routine_cost total;
  for (const routine_cost& r : routines) {
    rows.push_back(figures(r.name, r));
    total += r;
  }
  rows.push_back(figures("total", total));

  std::array<std::size_t, columns> width{};
  for (const row& r : rows)
    for (std::size_t c = 0; c < columns; ++c) width[c] = std::max(width[c], r[c].size());
  std::string text;
  for (const row& r : rows) {
    text += r[0];
    text.append(width[0] - r[0].size(), ' ');
    for (std::size_t c = 1; c < columns; ++c) {
      text.append(2 + width[c] - r[c].size(), ' ');
      text += r[c];
    }
    text += '\n';
  }
  return text;
}

std::string format_cost_csv(const std::vector<routine_cost>& routines) {
  std::string text = "routine,stores,loads,steps,bytes,cycles,pal_percent,ntsc_percent\n";
  for (const routine_cost& r : routines) {
    const row fields = figures(csv_field(r.name), r);
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) text += ',';
      text += fields[c];
    }
    text += '\n';
  }
  return text;
}
