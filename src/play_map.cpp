#include "play_map.h"

#include <algorithm>
#include <array>
#include <string>

#include "cost_text.h"
#include "play_player.h"

namespace {

// Lines of columns, the first ones aligned on the left, the rest on the
// right.
class columns {
 public:
  columns(std::size_t left, std::vector<std::string> header) : left_(left) { add(std::move(header)); }
  void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void write(std::ostream& out) const {
    std::vector<std::size_t> width;
    for (const auto& row : rows_) {
      width.resize(std::max(width.size(), row.size()));
      for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    }
    for (const auto& row : rows_) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) line += "  ";
        const std::string pad(width[c] - row[c].size(), ' ');
        line += c < left_ ? row[c] + (c + 1 < row.size() ? pad : "") : pad + row[c];
      }
      out << line << '\n';
    }
  }

 private:
  std::size_t left_;
  std::vector<std::vector<std::string>> rows_;
};

std::string range(std::uint32_t first, std::uint32_t end) {
  if (end == first) return address_text(first) + " (none)";
  return address_text(first) + "-" + address_text(end - 1);
}

}  // namespace

void write_play_map(std::ostream& out, const std::vector<play_file>& files,
                    const play_plan& plan, const play_layout& layout,
                    const play_settings& settings) {
  // The call of each piece.
  std::vector<std::size_t> call_of(plan.pieces.size());
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t i : plan.calls[c].pieces) call_of[i] = c;
  std::uint64_t best = ~std::uint64_t{0}, worst = 0;
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    best = std::min(best, layout.calls[c].own_cycles);
    worst = std::max(worst, layout.calls[c].own_cycles);
  }
  const std::uint32_t player_end = layout.org + player_bytes;
  const std::uint32_t limit = settings.limit;
  const std::string left = layout.end <= limit ? std::to_string(limit - layout.end) : "0";

  if (settings.csv) {
    out << "what,file,routine,part,step,call,first,last,bytes,cycles\n";
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      const play_piece& p = plan.pieces[i];
      out << "routine," << csv_field(files[p.file].name) << ","
          << csv_field(files[p.file].routines[p.routine].name) << "," << p.part << ","
          << plan.calls[call_of[i]].step + 1 << "," << call_of[i] + 1 << ","
          << address_text(layout.piece_address[i]) << ","
          << address_text(layout.piece_address[i] + static_cast<std::uint32_t>(p.bytes) - 1)
          << "," << p.bytes << "," << p.cycles << "\n";
    }
    for (std::size_t c = 0; c < plan.calls.size(); ++c)
      out << "call,,," << (plan.calls[c].completes ? "last" : "more") << ","
          << plan.calls[c].step + 1 << "," << c + 1 << ",,,," << layout.calls[c].cycles << "\n";
    out << "player,,,,,," << address_text(layout.org) << "," << address_text(player_end - 1)
        << "," << player_bytes << "," << best << "-" << worst << "\n";
    out << "tables,,,,,," << address_text(layout.lo_table) << ","
        << address_text(layout.stubs - 1) << "," << layout.stubs - layout.lo_table << ",\n";
    out << "calls,,,,,," << address_text(layout.stubs) << "," << address_text(layout.pieces - 1)
        << "," << layout.pieces - layout.stubs << ",\n";
    out << "total,,,,,," << address_text(layout.org) << "," << address_text(layout.end - 1)
        << "," << layout.end - layout.org << ",\n";
    // No range when nothing is left, as the text's "-": its fields empty,
    // as a call's.
    out << "left,,,,,,";
    if (layout.end < limit)
      out << address_text(layout.end) << "," << address_text(limit - 1);
    else
      out << ",";
    out << "," << left << ",\n";
    return;
  }

  columns pieces(2, {"file", "routine", "part", "step", "call", "first", "last", "bytes",
                     "cycles"});
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const play_piece& p = plan.pieces[i];
    pieces.add({shown_text(files[p.file].name), shown_text(files[p.file].routines[p.routine].name),
                p.parts == 1 ? "-" : std::to_string(p.part) + "/" + std::to_string(p.parts),
                std::to_string(plan.calls[call_of[i]].step + 1), std::to_string(call_of[i] + 1),
                address_text(layout.piece_address[i]),
                address_text(layout.piece_address[i] + static_cast<std::uint32_t>(p.bytes) - 1),
                std::to_string(p.bytes), std::to_string(p.cycles)});
  }
  pieces.write(out);
  out << '\n';
  columns calls(0, {"call", "step", "routines", "player", "cycles", "carry"});
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    calls.add({std::to_string(c + 1), std::to_string(plan.calls[c].step + 1),
               std::to_string(plan.calls[c].pieces.size()), std::to_string(layout.calls[c].own_cycles),
               std::to_string(layout.calls[c].cycles), plan.calls[c].completes ? "set" : "clear"});
  calls.write(out);
  out << '\n';
  columns totals(1, {"", "addresses", "bytes"});
  totals.add({"player", range(layout.org, player_end), std::to_string(player_bytes)});
  totals.add({"tables", range(layout.lo_table, layout.stubs),
              std::to_string(layout.stubs - layout.lo_table)});
  totals.add({"call lists", range(layout.stubs, layout.pieces),
              std::to_string(layout.pieces - layout.stubs)});
  totals.add({"routines", range(layout.pieces, layout.end),
              std::to_string(layout.end - layout.pieces)});
  totals.add({"total", range(layout.org, layout.end), std::to_string(layout.end - layout.org)});
  totals.add({"left below " + address_text(limit),
              layout.end < limit ? range(layout.end, limit) : "-", left});
  totals.write(out);
  out << "the player's own cycles per call, jsr play and call lists included: " << best
      << " at best, " << worst << " at worst\n";
}
