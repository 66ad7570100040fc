#include "play_map.h"

#include <algorithm>
#include <array>
#include <string>

#include "cost_text.h"
#include "play_player.h"
#include "play_program.h"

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

// What the interrupt adds to every call of play, and what of it is the
// user's.
std::string interrupt_line(const play_settings& settings) {
  std::uint64_t user = 0;
  for (const play_each_frame& e : settings.each_frame) user += 6 + e.cycles;
  std::string line = "the interrupt on raster line " +
                     std::to_string(settings.raster_line.value_or(default_raster_line)) +
                     " adds " + std::to_string(interrupt_cycles(settings)) +
                     " cycles to each call";
  if (user) line += ", " + std::to_string(user) + " of them --each-frame's with their jsr";
  if (settings.steps_every > 1)
    line += "; it calls play every " + std::to_string(settings.steps_every) + " frames";
  return line + "\n";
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
  const std::uint32_t player_end = layout.lo_table;
  const std::uint32_t player_size = player_end - layout.org;
  // One region says it all in its totals; several, or one that asks for
  // something of the machine, get a line each.
  const bool one = layout.one_region;
  bool needs = false;
  for (std::size_t r = 0; r < layout.regions.size(); ++r)
    needs = needs || !region_needs(layout, r).empty();
  const std::uint32_t limit = layout.limit;
  std::uint64_t routines = 0, left = 0;
  for (const play_piece& p : plan.pieces) routines += p.bytes;
  const std::uint64_t moving = layout.moves ? move_bytes(layout.move_list) : 0;
  std::uint64_t images = 0;
  for (const region_move& m : layout.move_list) images += m.bytes;
  for (const layout_region& r : layout.regions)
    if (r.fill < r.end) left += r.end - r.fill;
  const std::uint64_t total = (layout.pieces - layout.org) + routines + moving + images;
  auto used = [&](const layout_region& r) { return r.fill > r.first; };
  auto run_range = [&](const layout_region& r) {
    return used(r) ? range(r.first, r.fill) : std::string("-");
  };
  auto load_range = [&](const layout_region& r) {
    if (!r.moved) return std::string("here");
    return used(r) ? range(r.load, r.load + (r.fill - r.first)) : std::string("-");
  };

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
    if (settings.program)
      out << "interrupt,,,,,,,,," << interrupt_cycles(settings) << "\n";
    out << "player,,,,,," << address_text(layout.org) << "," << address_text(player_end - 1)
        << "," << player_size << "," << best << "-" << worst << "\n";
    out << "tables,,,,,," << address_text(layout.lo_table) << ","
        << address_text(layout.stubs - 1) << "," << layout.stubs - layout.lo_table << ",\n";
    out << "calls,,,,,," << address_text(layout.stubs) << "," << address_text(layout.pieces - 1)
        << "," << layout.pieces - layout.stubs << ",\n";
    if (layout.moves)
      out << "move,,,,,," << address_text(layout.move_at) << ","
          << address_text(layout.move_at + static_cast<std::uint32_t>(moving) - 1) << ","
          << moving << ",\n";
    if (one && !needs) {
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
    // A region's line: what must hold in the file column, where it runs;
    // a moved one's load line after it.
    for (std::size_t r = 0; r < layout.regions.size(); ++r) {
      const layout_region& region = layout.regions[r];
      out << "region," << csv_field(region_needs(layout, r)) << ",,,,,"
          << address_text(region.first) << "," << address_text(region.end - 1) << ","
          << region.fill - region.first << ",\n";
      if (region.moved && used(region))
        out << "load,,,,,," << address_text(region.load) << ","
            << address_text(region.load + (region.fill - region.first) - 1) << ","
            << region.fill - region.first << ",\n";
    }
    out << "total,,,,,,,," << total << ",\n";
    out << "left,,,,,,,," << left << ",\n";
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
  if (settings.program) out << interrupt_line(settings);
  out << '\n';
  columns totals(1, {"", "addresses", "bytes"});
  totals.add({"player", range(layout.org, player_end), std::to_string(player_size)});
  totals.add({"tables", range(layout.lo_table, layout.stubs),
              std::to_string(layout.stubs - layout.lo_table)});
  totals.add({"call lists", range(layout.stubs, layout.pieces),
              std::to_string(layout.pieces - layout.stubs)});
  if (one) {
    totals.add({"routines", range(layout.pieces, layout.end),
                std::to_string(layout.end - layout.pieces)});
    totals.add({"total", range(layout.org, layout.end), std::to_string(layout.end - layout.org)});
    totals.add({"left below " + address_text(limit),
                layout.end < limit ? range(layout.end, limit) : "-", std::to_string(left)});
  } else {
    totals.add({"routines", "-", std::to_string(routines)});
    if (layout.moves) {
      totals.add({"play_init's move",
                  range(layout.move_at, layout.move_at + static_cast<std::uint32_t>(moving)),
                  std::to_string(moving)});
      totals.add({"load images", "-", std::to_string(images)});
    }
    totals.add({"total", "-", std::to_string(total)});
    totals.add({"left in the regions", "-", std::to_string(left)});
  }
  totals.write(out);
  out << "the player's own cycles per call, jsr play and call lists included: " << best
      << " at best, " << worst << " at worst\n";
  if (one && !needs) return;
  out << '\n';
  columns regions(4, {"region", "needs", "runs at", "loads at", "bytes", "left"});
  for (std::size_t r = 0; r < layout.regions.size(); ++r) {
    const layout_region& region = layout.regions[r];
    const std::string need = region_needs(layout, r);
    regions.add({range(region.first, region.end), need.empty() ? "-" : need, run_range(region),
                 load_range(region), std::to_string(region.fill - region.first),
                 std::to_string(region.fill < region.end ? region.end - region.fill : 0)});
  }
  regions.write(out);
  if (layout.moves)
    out << "play_init moves each region loaded elsewhere into place, with ROMs and I/O banked "
           "out and interrupts held, then puts $01 back\n";
}
