#include "play_map.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "column_writer.h"
#include "play_player.h"
#include "play_program.h"
#include "raster_time.h"

namespace {

// The text's parts in their order: each a table, then its notes, lines of
// their own; and the CSV's lines that are none of the text's.
enum class map_part { pieces, calls, totals, regions, csv_only };

// One line of the map in both forms, made at once from the same figures:
// its cells in its part's table of the text, and its fields in the CSV;
// none where that form leaves it out. A note follows its part's table.
// Cells are moved in, never copied: g++ 12 compiles the copy of a vector of
// strings here into a call of std::__throw_bad_array_new_length, which
// would raise the package's libstdc++6 dependency from 9 to 11.
struct map_row {
  map_part part;
  table_row text, csv;
  bool note = false;
};

// Where a line of the map lies: from `first` to `end` - 1, nowhere (no
// place, "-"), or nothing to tell (the text's "-", the CSV's empty fields).
struct map_area {
  enum class kind { none, nowhere, at } is = kind::none;
  std::uint32_t first = 0, end = 0;
};

map_area span(std::uint32_t first, std::uint32_t end) { return {map_area::kind::at, first, end}; }
constexpr map_area nowhere{map_area::kind::nowhere};

// The text's addresses of an area.
std::string range(const map_area& a) {
  if (a.is != map_area::kind::at) return "-";
  if (a.end == a.first) return address_text(a.first) + " (none)";
  return span_text(a.first, a.end);
}

// An area's first and last address, as the CSV's fields and the pieces'
// columns give them.
std::array<std::string, 2> ends(const map_area& a) {
  if (a.is == map_area::kind::none) return {"", ""};
  if (a.is == map_area::kind::nowhere) return {"-", "-"};
  return {address_text(a.first), address_text(a.end - 1)};
}

// The CSV's line of an area: its kind, what it needs, where it lies, its
// bytes and cycles.
table_row area_fields(const std::string& what, const map_area& area, std::uint64_t bytes,
                      const std::string& needs = "", const std::string& cycles = "") {
  const auto at = ends(area);
  return {what, needs, "", "", "", "", at[0], at[1], std::to_string(bytes), cycles};
}

// Every line of the map, in the CSV's order; the form written (--csv) decides
// only whether one region's totals give their addresses.
std::vector<map_row> map_rows(const std::vector<play_file>& files, const play_plan& plan,
                              const play_layout& layout, const play_settings& settings) {
  std::vector<map_row> rows;
  auto note = [&](map_part part, std::string text, table_row csv = {}) {
    rows.push_back({part, {std::move(text)}, std::move(csv), true});
  };
  const bool raster = settings.raster_line.has_value();
  table_row header = {"what", "file", "routine", "part", "step", "call", "first", "last",
                      "bytes", "cycles"};
  if (raster) header.insert(header.end(), {"pal_lines", "ntsc_lines"});
  rows.push_back({map_part::pieces,
                  {"file", "routine", "part", "step", "call", "first", "last", "bytes", "cycles"},
                  std::move(header)});
  std::vector<std::size_t> call_of(plan.pieces.size());
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t i : plan.calls[c].pieces) call_of[i] = c;
  std::uint64_t routines = 0;
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const play_piece& p = plan.pieces[i];
    const std::string& file = files[p.file].name;
    const std::string& routine = files[p.file].routines[p.routine].name;
    const std::uint32_t first = layout.piece_address[i];
    const auto at = ends(is_placed(layout, plan, i)
                             ? span(first, first + static_cast<std::uint32_t>(p.bytes))
                             : nowhere);
    // What a piece adds to the output: nothing when it runs another's copy.
    const std::string bytes = std::to_string(p.shares ? 0 : p.bytes),
                      step = std::to_string(plan.calls[call_of[i]].step + 1),
                      call = std::to_string(call_of[i] + 1), cycles = std::to_string(p.cycles);
    if (!p.shares) routines += p.bytes;
    rows.push_back({map_part::pieces,
                    {file, routine,
                     p.parts == 1 ? "-" : std::to_string(p.part) + "/" + std::to_string(p.parts),
                     step, call, at[0], at[1], bytes, cycles},
                    {"routine", file, routine, std::to_string(p.part), step, call, at[0], at[1],
                     bytes, cycles}});
    if (!p.shares) continue;
    // The piece whose copy it runs: the text's note, the CSV's line after it.
    const play_piece& copy = plan.pieces[*p.shares];
    const std::string& copy_file = files[copy.file].name;
    const std::string& copy_routine = files[copy.file].routines[copy.routine].name;
    rows.back().text.push_back("same as " + copy_file + " " + copy_routine +
                               (copy.parts > 1 ? " part " + std::to_string(copy.part) : ""));
    rows.push_back(
        {map_part::csv_only, {}, {"same", copy_file, copy_routine, std::to_string(copy.part)}});
  }

  table_row calls = {"call", "step", "routines", "player", "cycles", "carry"};
  if (raster) calls.insert(calls.end(), {"PAL lines", "NTSC lines"});
  rows.push_back({map_part::calls, std::move(calls), {}});
  std::uint64_t best = ~std::uint64_t{0}, worst = 0;
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    const play_layout::call_place& place = layout.calls[c];
    best = std::min(best, place.own_cycles);
    worst = std::max(worst, place.own_cycles);
    const std::string call = std::to_string(c + 1), step = std::to_string(plan.calls[c].step + 1),
                      cycles = std::to_string(place.cycles);
    const bool completes = plan.calls[c].completes;
    table_row text = {call, step, std::to_string(plan.calls[c].pieces.size()),
                      std::to_string(place.own_cycles), cycles, completes ? "set" : "clear"};
    table_row csv = {"call", "", "", completes ? "last" : "more", step, call, "", "", "", cycles};
    for (const video_standard standard : {video_standard::pal, video_standard::ntsc}) {
      if (!raster) break;
      text.push_back(std::to_string(raster_lines(standard, settings.screen, *settings.raster_line,
                                                 place.cycles, play_start_cycle(settings))));
      csv.push_back(text.back());
    }
    rows.push_back({map_part::calls, std::move(text), std::move(csv)});
  }
  if (raster)
    note(map_part::calls, "raster lines from line " + std::to_string(*settings.raster_line) +
                              ", each call from its cycle " +
                              std::to_string(play_start_cycle(settings)) + " on, " +
                              (settings.screen == screen_mode::on
                                   ? "badlines of text or a bitmap counted"
                                   : "the display blanked"));
  if (settings.program) {
    // What the interrupt adds to every call of play, and what of it is the user's.
    std::uint64_t user = 0;
    for (const play_each_frame& e : settings.each_frame) user += 6 + e.cycles;
    std::string line = "the interrupt on raster line " +
                       std::to_string(settings.raster_line.value_or(default_raster_line)) +
                       " adds " + std::to_string(interrupt_cycles(settings)) +
                       " cycles to each call";
    if (user) line += ", " + std::to_string(user) + " of them --each-frame's with their jsr";
    if (settings.steps_every > 1)
      line += "; it calls play every " + std::to_string(settings.steps_every) + " frames";
    note(map_part::calls, std::move(line),
         {"interrupt", "", "", "", "", "", "", "", "", std::to_string(interrupt_cycles(settings))});
  }

  // A line of the totals: its name in the text and in the CSV, "" where
  // the CSV leaves it out.
  auto total = [&](const std::string& text, const std::string& csv, const map_area& area,
                   std::uint64_t bytes, const std::string& cycles = "") {
    rows.push_back({map_part::totals, {text, range(area), std::to_string(bytes)},
                    csv.empty() ? table_row{} : area_fields(csv, area, bytes, "", cycles)});
  };
  const std::uint32_t limit = layout.limit;
  // What does not fit below the limit has no place; the player, its tables
  // and its call lists have the first region only, however far the last
  // one reaches.
  auto below = [](std::uint32_t first, std::uint32_t end, std::uint32_t bound) {
    return end <= bound ? span(first, end) : nowhere;
  };
  const std::uint32_t head_end = std::min(layout.regions.front().end, limit);
  rows.push_back({map_part::totals, {"", "addresses", "bytes"}, {}});
  total("player", "player", below(layout.org, layout.lo_table, head_end),
        layout.lo_table - layout.org, std::to_string(best) + "-" + std::to_string(worst));
  total("tables", "tables", below(layout.lo_table, layout.stubs, head_end),
        layout.stubs - layout.lo_table);
  total("call lists", "calls", below(layout.stubs, layout.pieces, head_end),
        layout.pieces - layout.stubs);
  // One region says it all in its totals, with their addresses, and lies
  // in its first part end to end; several, or one that asks for something
  // of the machine, get a line each (in the CSV, instead of the addresses).
  bool needs = false;
  for (std::size_t r = 0; r < layout.regions.size(); ++r)
    needs = needs || !region_needs(layout, r).empty();
  const bool whole = layout.one_region && !(settings.csv && needs);
  total("routines", "", whole ? below(layout.pieces, layout.end, limit) : map_area{}, routines);
  std::uint64_t images = 0, left = 0;
  for (const region_move& m : layout.move_list) images += m.bytes;
  for (const layout_region& r : layout.regions) left += r.end - r.placed;
  const std::uint64_t moving = layout.moves ? move_bytes(layout.move_list) : 0;
  if (layout.moves) {
    total("play_init's move", "move",
          below(layout.move_at, layout.move_at + static_cast<std::uint32_t>(moving),
                layout.regions[layout.move_region].end),
          moving);
    total("load images", "", {}, images);
  }
  if (!layout.one_region || needs) {
    rows.push_back(
        {map_part::regions, {"region", "needs", "runs at", "loads at", "bytes", "left"}, {}});
    // A region holds only what fits in it; what fits nowhere lies past an
    // end, and has no place.
    for (std::size_t r = 0; r < layout.regions.size(); ++r) {
      const layout_region& region = layout.regions[r];
      const std::string need = region_needs(layout, r);
      const std::uint32_t used = region.placed - region.first;
      const map_area loaded = used && region.load + used <= layout.regions[region.load_region].end
                                  ? span(region.load, region.load + used)
                                  : nowhere;
      rows.push_back({map_part::regions,
                      {range(span(region.first, region.end)), need.empty() ? "-" : need,
                       range(used ? span(region.first, region.placed) : nowhere),
                       region.moved ? range(loaded) : "here", std::to_string(used),
                       std::to_string(region.end - region.placed)},
                      area_fields("region", span(region.first, region.end), used, need)});
      if (region.moved && used)
        rows.push_back({map_part::csv_only, {}, area_fields("load", loaded, used)});
    }
    if (layout.moves)
      note(map_part::regions,
           "play_init moves each region loaded elsewhere into place, with ROMs and I/O banked "
           "out and interrupts held, then puts $01 back");
  }
  const std::uint64_t all = (layout.pieces - layout.org) + routines + moving + images;
  if (!whole) {
    total("total", "total", {}, all);
    total("left in the regions", "left", {}, left);
    if (layout.unplaced) total("fits nowhere", "nowhere", {}, layout.unplaced_bytes);
  } else {
    total("total", "total", below(layout.org, layout.end, limit), all);
    // What the output lacks to fit, named as the message names it.
    if (layout.end > limit)
      total(limit == 0x10000 ? std::string("past $ffff") : "over --limit " + address_text(limit),
            "over", {}, layout.end - limit);
    else
      total("left below " + address_text(limit), "left",
            layout.end < limit ? span(layout.end, limit) : map_area{}, left);
  }
  note(map_part::totals, "the player's own cycles per call, jsr play and call lists included: " +
                             std::to_string(best) + " at best, " + std::to_string(worst) +
                             " at worst");
  return rows;
}

}  // namespace

void write_play_map(std::ostream& out, const std::vector<play_file>& files,
                    const play_plan& plan, const play_layout& layout,
                    const play_settings& settings) {
  const std::vector<map_row> rows = map_rows(files, plan, layout, settings);
  if (settings.csv) {
    column_writer csv(out, table_form::csv);
    for (const map_row& row : rows)
      if (!row.csv.empty()) csv.write(row.csv);
    return;
  }
  // The pieces' names on the left, their figures on the right, a shared
  // one's copy after them; the calls' figures on the right; the totals'
  // names, the regions' addresses and needs on the left.
  const std::array<std::string, 4> align = {"llrrrrrrrl", "", "lrr", "llll"};
  for (const map_part part :
       {map_part::pieces, map_part::calls, map_part::totals, map_part::regions}) {
    auto in_table = [&](const map_row& row) { return row.part == part && !row.note; };
    if (std::none_of(rows.begin(), rows.end(), in_table)) continue;
    if (part != map_part::pieces) out << '\n';
    column_writer table(out, table_form::text, align[static_cast<std::size_t>(part)]);
    for (const map_row& row : rows)
      if (in_table(row)) table.measure(row.text);
    for (const map_row& row : rows)
      if (in_table(row)) table.write(row.text);
    for (const map_row& row : rows)
      if (row.part == part && row.note) out << row.text.front() + '\n';
  }
}
