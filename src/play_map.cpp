#include "play_map.h"

#include <algorithm>
#include <array>
#include <string>

#include "cost_text.h"
#include "play_player.h"

namespace {

// Lines of columns, the first ones aligned on the left, the rest on the
// right; a row's note, if any, follows its last column as it is.
class columns {
 public:
  columns(std::size_t left, std::vector<std::string> header) : left_(left) { add(std::move(header)); }
  void add(std::vector<std::string> row, std::string note = "") {
    rows_.push_back({std::move(row), std::move(note)});
  }
  void write(std::ostream& out) const {
    std::vector<std::size_t> width;
    for (const auto& [row, note] : rows_) {
      width.resize(std::max(width.size(), row.size()));
      for (std::size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
    }
    for (const auto& [row, note] : rows_) {
      std::string line;
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0) line += "  ";
        const std::string pad(width[c] - row[c].size(), ' ');
        line += c < left_ ? row[c] + (c + 1 < row.size() ? pad : "") : pad + row[c];
      }
      if (!note.empty()) line += "  " + note;
      out << line << '\n';
    }
  }

 private:
  struct noted_row {
    std::vector<std::string> cells;
    std::string note;
  };
  std::size_t left_;
  std::vector<noted_row> rows_;
};

std::string range(std::uint32_t first, std::uint32_t end) {
  if (end == first) return address_text(first) + " (none)";
  return address_text(first) + "-" + address_text(end - 1);
}

// The map's figures, worked out once for the text and the CSV.
struct map_facts {
  std::vector<std::size_t> call_of;  // per piece
  std::uint64_t best = ~std::uint64_t{0}, worst = 0;
  std::uint32_t player_end = 0;
};

map_facts facts_of(const play_plan& plan, const play_layout& layout) {
  map_facts facts;
  facts.call_of.resize(plan.pieces.size());
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t i : plan.calls[c].pieces) facts.call_of[i] = c;
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    facts.best = std::min(facts.best, layout.calls[c].own_cycles);
    facts.worst = std::max(facts.worst, layout.calls[c].own_cycles);
  }
  facts.player_end = layout.org + player_bytes;
  return facts;
}

// What a piece adds to the output: nothing when it runs another's copy.
std::uint64_t own_bytes(const play_plan& plan, std::size_t i) {
  return plan.pieces[i].copy == i ? plan.pieces[i].bytes : 0;
}

// A piece's first and last address, "-" for one without a place.
std::pair<std::string, std::string> piece_range(const play_plan& plan, const play_layout& layout,
                                                std::size_t i, const play_settings& settings) {
  if (!is_placed(layout, plan, i, settings)) return {"-", "-"};
  const std::uint32_t first = layout.piece_address[i];
  return {address_text(first),
          address_text(first + static_cast<std::uint32_t>(plan.pieces[i].bytes) - 1)};
}

// What the output lacks to fit, named as the message names it.
std::string over_text(const play_settings& settings) {
  return settings.limit == 0x10000 ? std::string("past $ffff")
                                   : "over --limit " + address_text(settings.limit);
}

}  // namespace

void write_play_map(std::ostream& out, const std::vector<play_file>& files,
                    const play_plan& plan, const play_layout& layout,
                    const play_settings& settings) {
  const map_facts facts = facts_of(plan, layout);
  const std::uint32_t limit = settings.limit;
  const bool fits = layout.end <= limit;
  // An area's addresses, or "-" when it does not fit.
  auto area = [&](std::uint32_t first, std::uint32_t end) {
    return end <= limit ? range(first, end) : std::string("-");
  };
  auto same_as = [&](std::size_t i) {
    const play_piece& copy = plan.pieces[plan.pieces[i].copy];
    std::string text = shown_text(files[copy.file].name) + " " +
                       shown_text(files[copy.file].routines[copy.routine].name);
    if (copy.parts > 1) text += " part " + std::to_string(copy.part);
    return text;
  };

  if (settings.csv) {
    auto csv_area = [&](std::uint32_t first, std::uint32_t end) {
      return end <= limit ? address_text(first) + "," + address_text(end - 1) : std::string("-,-");
    };
    out << "what,file,routine,part,step,call,first,last,bytes,cycles\n";
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      const play_piece& p = plan.pieces[i];
      const auto [first, last] = piece_range(plan, layout, i, settings);
      out << "routine," << csv_field(files[p.file].name) << ","
          << csv_field(files[p.file].routines[p.routine].name) << "," << p.part << ","
          << plan.calls[facts.call_of[i]].step + 1 << "," << facts.call_of[i] + 1 << "," << first
          << "," << last << "," << own_bytes(plan, i) << "," << p.cycles << "\n";
      if (p.copy == i) continue;
      // The piece whose copy the routine above runs.
      const play_piece& copy = plan.pieces[p.copy];
      out << "same," << csv_field(files[copy.file].name) << ","
          << csv_field(files[copy.file].routines[copy.routine].name) << "," << copy.part
          << ",,,,,,\n";
    }
    for (std::size_t c = 0; c < plan.calls.size(); ++c)
      out << "call,,," << (plan.calls[c].completes ? "last" : "more") << ","
          << plan.calls[c].step + 1 << "," << c + 1 << ",,,," << layout.calls[c].cycles << "\n";
    out << "player,,,,,," << csv_area(layout.org, facts.player_end) << "," << player_bytes << ","
        << facts.best << "-" << facts.worst << "\n";
    out << "tables,,,,,," << csv_area(layout.lo_table, layout.stubs) << ","
        << layout.stubs - layout.lo_table << ",\n";
    out << "calls,,,,,," << csv_area(layout.stubs, layout.pieces) << ","
        << layout.pieces - layout.stubs << ",\n";
    out << "total,,,,,," << csv_area(layout.org, layout.end) << "," << layout.end - layout.org
        << ",\n";
    if (fits)
      out << "left,,,,,," << address_text(layout.end) << "," << address_text(limit - 1) << ","
          << limit - layout.end << ",\n";
    else
      out << "over,,,,,,-,-," << layout.end - limit << ",\n";
    return;
  }

  columns pieces(2, {"file", "routine", "part", "step", "call", "first", "last", "bytes",
                     "cycles"});
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const play_piece& p = plan.pieces[i];
    const auto [first, last] = piece_range(plan, layout, i, settings);
    pieces.add({shown_text(files[p.file].name), shown_text(files[p.file].routines[p.routine].name),
                p.parts == 1 ? "-" : std::to_string(p.part) + "/" + std::to_string(p.parts),
                std::to_string(plan.calls[facts.call_of[i]].step + 1),
                std::to_string(facts.call_of[i] + 1), first, last,
                std::to_string(own_bytes(plan, i)), std::to_string(p.cycles)},
               p.copy == i ? "" : "same as " + same_as(i));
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
  totals.add({"player", area(layout.org, facts.player_end), std::to_string(player_bytes)});
  totals.add({"tables", area(layout.lo_table, layout.stubs),
              std::to_string(layout.stubs - layout.lo_table)});
  totals.add({"call lists", area(layout.stubs, layout.pieces),
              std::to_string(layout.pieces - layout.stubs)});
  totals.add({"routines", area(layout.pieces, layout.end),
              std::to_string(layout.end - layout.pieces)});
  totals.add({"total", area(layout.org, layout.end), std::to_string(layout.end - layout.org)});
  if (fits)
    totals.add({"left below " + address_text(limit),
                layout.end < limit ? range(layout.end, limit) : "-",
                std::to_string(limit - layout.end)});
  else
    totals.add({over_text(settings), "-", std::to_string(layout.end - limit)});
  totals.write(out);
  out << "the player's own cycles per call, jsr play and call lists included: " << facts.best
      << " at best, " << facts.worst << " at worst\n";
}
