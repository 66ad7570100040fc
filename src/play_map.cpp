/*
 * Writes the report on a finished layout: where the pieces run, what the calls cost and how the
 * memory is used. write_play_map first works out the totals and some small formatting helpers that
 * both forms share. The CSV branch then writes its rows and returns; the text branch fills
 * `columns` tables and writes them one after another. Plan and layout are only read, and something
 * without a place is shown with dashes, so a layout that does not fit can be reported as well.
 */
#include "play_map.h"

#include <algorithm>
#include <array>
#include <string>

#include "cost_text.h"
#include "play_player.h"
#include "play_program.h"
#include "raster_time.h"

namespace {

// Lines of columns, the first ones aligned on the left, the rest on the
// right; a row's note, if any, follows its last column as it is.
class columns {
 public:
  // The header is stored as the first row, so its words count towards the column widths like other
  // cells.
  columns(std::size_t left, std::vector<std::string> header) : left_(left) { add(std::move(header)); }
  void add(std::vector<std::string> row, std::string note = "") {
    rows_.push_back({std::move(row), std::move(note)});
  }
  void write(std::ostream& out) const {
    // Widths need a full pass over the rows before the first line can be written. Rows may differ
    // in length; notes are left out of the widths.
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
        // A left-aligned cell that ends its row gets no padding, which avoids trailing spaces. In
        // a column 7 wide, a cell of 3 characters gets 4 spaces, after it on the left side and
        // before it on the right.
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

// Takes `end` as one past the last byte and shows the last byte itself: $c000 and $c010 give $c000
// to $c00f. An empty range is marked, since its end - 1 would lie before its start.
std::string range(std::uint32_t first, std::uint32_t end) {
  if (end == first) return address_text(first) + " (none)";
  return address_text(first) + "-" + address_text(end - 1);
}

// What a piece adds to the output: nothing when it runs another's copy.
std::uint64_t own_bytes(const play_plan& plan, std::size_t i) {
  // Counting a shared copy as 0 lets the sums over the pieces count its bytes once.
  return plan.pieces[i].shares ? 0 : plan.pieces[i].bytes;
}

// A piece's first and last address, "-" for one without a place.
std::pair<std::string, std::string> piece_range(const play_plan& plan, const play_layout& layout,
                                                std::size_t i) {
  // Must be asked first: the address of a piece without a place is not one to show.
  if (!is_placed(layout, plan, i)) return {"-", "-"};
  const std::uint32_t first = layout.piece_address[i];
  return {address_text(first),
          address_text(first + static_cast<std::uint32_t>(plan.pieces[i].bytes) - 1)};
}

// "FILE ROUTINE" or "FILE ROUTINE part K" of the copy piece `i` runs.
std::string same_as(const std::vector<play_file>& files, const play_plan& plan, std::size_t i) {
  // Goes through copy_of to the piece whose bytes really are in the output, so the note names that
  // one.
  const play_piece& copy = plan.pieces[copy_of(plan, i)];
  std::string text = shown_text(files[copy.file].name) + " " +
                     shown_text(files[copy.file].routines[copy.routine].name);
  if (copy.parts > 1) text += " part " + std::to_string(copy.part);
  return text;
}

// What the interrupt adds to every call of play, and what of it is the
// user's.
std::string interrupt_line(const play_settings& settings) {
  std::uint64_t user = 0;
  // The 6 is the jsr that calls the user's routine: two routines of 20 and 30 cycles add 26 + 36 =
  // 62.
  for (const play_each_frame& e : settings.each_frame) user += 6 + e.cycles;
  std::string line = "the interrupt on raster line " +
                     std::to_string(settings.raster_line.value_or(default_raster_line)) +
                     " adds " + std::to_string(interrupt_cycles(settings)) +
                     " cycles to each call";
  // Left out at 0, when there is no --each-frame routine to speak of.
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
  // Turns the plan's lists around, from the pieces of a call to the call of a piece, so the rows
  // below can be written in piece order.
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    for (std::size_t i : plan.calls[c].pieces) call_of[i] = c;
  // `best` starts at the largest value so that the first call replaces it; own_cycles leaves out
  // the pieces' cycles.
  std::uint64_t best = ~std::uint64_t{0}, worst = 0;
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    best = std::min(best, layout.calls[c].own_cycles);
    worst = std::max(worst, layout.calls[c].own_cycles);
  }
  // The tables follow the player directly, so the start of the first table is the player's end.
  const std::uint32_t player_end = layout.lo_table;
  const std::uint32_t player_size = player_end - layout.org;
  // One region says it all in its totals; several, or one that asks for
  // something of the machine, get a line each.
  const bool one = layout.one_region;
  bool needs = false;
  for (std::size_t r = 0; r < layout.regions.size(); ++r)
    needs = needs || !region_needs(layout, r).empty();
  const std::uint32_t limit = layout.limit;
  // An area's addresses, or "-" for one that does not fit below the limit.
  auto area = [&](std::uint32_t first, std::uint32_t end) {
    // `end` is one past the last byte, so an area that ends exactly at the limit still fits.
    return end <= limit ? range(first, end) : std::string("-");
  };
  auto csv_area = [&](std::uint32_t first, std::uint32_t end) {
    // Gives two CSV fields in either case, so the fields after it keep their columns.
    return end <= limit ? address_text(first) + "," + address_text(end - 1) : std::string("-,-");
  };
  // The player, its tables and its call lists have the first region only,
  // however far the last one reaches.
  const std::uint32_t head_end = layout.regions.front().end;
  // Passes the first region's end as a bound before the general limit is tested. An area may lie
  // below the limit and still run past the first region, and then it shows "-".
  auto head_area = [&](std::uint32_t first, std::uint32_t end) {
    return end <= head_end ? area(first, end) : std::string("-");
  };
  auto csv_head_area = [&](std::uint32_t first, std::uint32_t end) {
    return end <= head_end ? csv_area(first, end) : std::string("-,-");
  };
  // What the output lacks to fit, named as the message names it.
  const std::string over = limit == 0x10000 ? std::string("past $ffff")
                                            : "over --limit " + address_text(limit);
  std::uint64_t routines = 0, left = 0;
  // Takes in the pieces that found no place too, so this is what the routines need, not what has
  // been placed.
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) routines += own_bytes(plan, i);
  const std::uint64_t moving = layout.moves ? move_bytes(layout.move_list) : 0;
  std::uint64_t images = 0;
  // A moved region takes room twice, where it is loaded and where it runs; this sums the loaded
  // copies.
  for (const region_move& m : layout.move_list) images += m.bytes;
  // What is free at the end of the regions: one that ends at $a000 and is filled up to $9f00 adds
  // 256.
  for (const layout_region& r : layout.regions) left += r.end - r.placed;
  // With 200 bytes of player, tables and call lists, 1000 of routines, 60 of moving code and 300
  // of load images the total is 1560.
  const std::uint64_t total = (layout.pieces - layout.org) + routines + moving + images;
  // A region holds only what fits in it; what fits nowhere lies past an
  // end, and has no place.
  auto used = [&](const layout_region& r) { return r.placed > r.first; };
  auto run_range = [&](const layout_region& r) {
    return used(r) ? range(r.first, r.placed) : std::string("-");
  };
  // The copy to load must fit in the region that hosts it. A region filled from $e000 to $e200
  // takes 512 bytes; loaded at $9f00 they end at $a100, which does not fit in a host that ends at
  // $a000.
  auto loaded = [&](const layout_region& r) {
    return used(r) && r.load + (r.placed - r.first) <= layout.regions[r.load_region].end;
  };
  auto load_range = [&](const layout_region& r) {
    // A region that is not moved is loaded where it runs, so there is no second range to give.
    if (!r.moved) return std::string("here");
    return loaded(r) ? range(r.load, r.load + (r.placed - r.first)) : std::string("-");
  };
  // The test of `moves` comes first, so move_at and move_region are read only when there is a
  // move.
  const bool move_placed =
      layout.moves && layout.move_at + moving <= layout.regions[layout.move_region].end;

  // With --raster-line, each call's raster lines on PAL and on NTSC.
  const bool raster = settings.raster_line.has_value();
  // With --raster-line the header has two more columns. Rows other than a call's fill them with
  // empty fields, so rows keep the same number of fields.
  const char* const eol = raster ? ",,\n" : "\n";
  auto call_lines = [&](std::size_t c) {
    std::array<std::string, 2> lines;
    // Returns empty texts without --raster-line, which also keeps the code below from reading an
    // option that has no value.
    if (!raster) return lines;
    const std::uint64_t cycles = layout.calls[c].cycles;
    lines[0] = std::to_string(
        raster_lines(video_standard::pal, settings.screen, *settings.raster_line, cycles,
                     play_start_cycle(settings)));
    lines[1] = std::to_string(raster_lines(video_standard::ntsc, settings.screen,
                                           *settings.raster_line, cycles,
                                           play_start_cycle(settings)));
    return lines;
  };

  // Writes the whole CSV report and leaves the function on each of its paths, so nothing of the
  // text form follows it.
  if (settings.csv) {
    out << "what,file,routine,part,step,call,first,last,bytes,cycles"
        << (raster ? ",pal_lines,ntsc_lines\n" : "\n");
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      const play_piece& p = plan.pieces[i];
      const auto [first, last] = piece_range(plan, layout, i);
      // Steps and calls are counted from 0 in the plan and from 1 in the report. A piece that runs
      // another's copy has 0 bytes here but keeps its cycles, as its call still spends them.
      out << "routine," << csv_field(files[p.file].name) << ","
          << csv_field(files[p.file].routines[p.routine].name) << "," << p.part << ","
          << plan.calls[call_of[i]].step + 1 << "," << call_of[i] + 1 << "," << first << ","
          << last << "," << own_bytes(plan, i) << "," << p.cycles << eol;
      if (!p.shares) continue;
      // The piece whose copy the routine above runs.
      const play_piece& copy = plan.pieces[*p.shares];
      // The six commas after the part leave step, call, both addresses, bytes and cycles empty;
      // the row above has the sharing piece's values.
      out << "same," << csv_field(files[copy.file].name) << ","
          << csv_field(files[copy.file].routines[copy.routine].name) << "," << copy.part
          << ",,,,,," << eol;
    }
    for (std::size_t c = 0; c < plan.calls.size(); ++c) {
      // The part column says whether the call ends its step ("last") or more calls of it follow
      // ("more"). Addresses and bytes stay empty, as a call's cycles are what counts here.
      out << "call,,," << (plan.calls[c].completes ? "last" : "more") << ","
          << plan.calls[c].step + 1 << "," << c + 1 << ",,,," << layout.calls[c].cycles;
      if (raster) out << "," << call_lines(c)[0] << "," << call_lines(c)[1];
      out << "\n";
    }
    if (settings.program)
      out << "interrupt,,,,,,,,," << interrupt_cycles(settings) << eol;
    // The cycles column holds a range here, best and worst joined by "-", so it is not a plain
    // number in this row.
    out << "player,,,,,," << csv_head_area(layout.org, player_end) << "," << player_size << ","
        << best << "-" << worst << eol;
    out << "tables,,,,,," << csv_head_area(layout.lo_table, layout.stubs) << ","
        << layout.stubs - layout.lo_table << "," << eol;
    out << "calls,,,,,," << csv_head_area(layout.stubs, layout.pieces) << ","
        << layout.pieces - layout.stubs << "," << eol;
    if (layout.moves) {
      out << "move,,,,,,";
      // Both branches write two fields, so the size that follows stays in the bytes column.
      if (move_placed)
        out << address_text(layout.move_at) << ","
            << address_text(layout.move_at + static_cast<std::uint32_t>(moving) - 1);
      else
        out << "-,-";
      out << "," << moving << "," << eol;
    }
    // A single region with a need skips this short form and goes on to the region rows, the place
    // where the need is shown.
    if (one && !needs) {
      out << "total,,,,,," << csv_area(layout.org, layout.end) << ","
          << layout.end - layout.org << "," << eol;
      // "over" takes the place of "left" and ends the report. The test also keeps limit - end from
      // being taken as free room when the end lies past the limit.
      if (layout.end > limit) {
        out << "over,,,,,,,," << layout.end - limit << "," << eol;
        return;
      }
      // No range when nothing is left, as the text's "-": its fields empty,
      // as a call's.
      out << "left,,,,,,";
      if (layout.end < limit)
        out << address_text(layout.end) << "," << address_text(limit - 1);
      else
        out << ",";
      out << "," << left << "," << eol;
      return;
    }
    // A region's line: what must hold in the file column, where it runs;
    // a moved one's load line after it.
    for (std::size_t r = 0; r < layout.regions.size(); ++r) {
      const layout_region& region = layout.regions[r];
      out << "region," << csv_field(region_needs(layout, r)) << ",,,,,"
          << address_text(region.first) << "," << address_text(region.end - 1) << ","
          << region.placed - region.first << "," << eol;
      // A region that runs where it is loaded, or that holds nothing, gets no load row.
      if (!region.moved || !used(region)) continue;
      out << "load,,,,,,";
      if (loaded(region))
        out << address_text(region.load) << ","
            << address_text(region.load + (region.placed - region.first) - 1);
      else
        out << "-,-";
      out << "," << region.placed - region.first << "," << eol;
    }
    // No addresses here: what is summed lies in several regions and has no single range.
    out << "total,,,,,,,," << total << "," << eol;
    out << "left,,,,,,,," << left << "," << eol;
    if (layout.unplaced) out << "nowhere,,,,,,,," << layout.unplaced_bytes << "," << eol;
    return;
  }

  // File and routine are aligned on the left and the rest on the right. The part is shown as "2/3"
  // for the second of three, "-" for a routine in one piece.
  columns pieces(2, {"file", "routine", "part", "step", "call", "first", "last", "bytes",
                     "cycles"});
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const play_piece& p = plan.pieces[i];
    const auto [first, last] = piece_range(plan, layout, i);
    pieces.add({shown_text(files[p.file].name), shown_text(files[p.file].routines[p.routine].name),
                p.parts == 1 ? "-" : std::to_string(p.part) + "/" + std::to_string(p.parts),
                std::to_string(plan.calls[call_of[i]].step + 1), std::to_string(call_of[i] + 1),
                first, last, std::to_string(own_bytes(plan, i)), std::to_string(p.cycles)},
               !p.shares ? "" : "same as " + same_as(files, plan, i));
  }
  pieces.write(out);
  out << '\n';
  // Each row made whole: g++ 12 compiles a vector of strings grown here
  // into a call of std::__throw_bad_array_new_length, which would raise the
  // package's libstdc++6 dependency from 9 to 11.
  columns calls(0, raster ? std::vector<std::string>{"call", "step", "routines", "player",
                                                     "cycles", "carry", "PAL lines",
                                                     "NTSC lines"}
                          : std::vector<std::string>{"call", "step", "routines", "player",
                                                     "cycles", "carry"});
  // `player` is the call's cost without its pieces and `cycles` the cost with them, so their
  // difference is what the routines take. Carry is shown as set for the call that completes its
  // step.
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    const std::array<std::string, 2> lines = call_lines(c);
    std::string call = std::to_string(c + 1), step = std::to_string(plan.calls[c].step + 1),
                pieces_run = std::to_string(plan.calls[c].pieces.size()),
                own = std::to_string(layout.calls[c].own_cycles),
                cycles = std::to_string(layout.calls[c].cycles),
                carry = plan.calls[c].completes ? "set" : "clear";
    // The row must have as many cells as the header chosen above, 8 with --raster-line and 6
    // without.
    if (raster)
      calls.add({call, step, pieces_run, own, cycles, carry, lines[0], lines[1]});
    else
      calls.add({call, step, pieces_run, own, cycles, carry});
  }
  calls.write(out);
  // States what the line counts rest on: the starting line, the cycle the call begins at and
  // whether badlines are counted.
  if (raster)
    out << "raster lines from line " << *settings.raster_line << ", each call from its cycle "
        << play_start_cycle(settings) << " on, "
        << (settings.screen == screen_mode::on ? "badlines of text or a bitmap counted"
                                               : "the display blanked")
        << "\n";
  if (settings.program) out << interrupt_line(settings);
  out << '\n';
  columns totals(1, {"", "addresses", "bytes"});
  totals.add({"player", head_area(layout.org, player_end), std::to_string(player_size)});
  totals.add({"tables", head_area(layout.lo_table, layout.stubs),
              std::to_string(layout.stubs - layout.lo_table)});
  totals.add({"call lists", head_area(layout.stubs, layout.pieces),
              std::to_string(layout.pieces - layout.stubs)});
  // With one region the pieces follow the call lists without a gap, so differences of addresses
  // give the sizes. With several regions that does not hold, and the sums made above are used with
  // "-" for the range.
  if (one) {
    totals.add({"routines", area(layout.pieces, layout.end),
                std::to_string(layout.end - layout.pieces)});
    totals.add({"total", area(layout.org, layout.end), std::to_string(layout.end - layout.org)});
    if (layout.end <= limit)
      totals.add({"left below " + address_text(limit),
                  layout.end < limit ? range(layout.end, limit) : "-", std::to_string(left)});
    else
      totals.add({over, "-", std::to_string(layout.end - limit)});
  } else {
    totals.add({"routines", "-", std::to_string(routines)});
    if (layout.moves) {
      // The moving code has one place of its own and so can show a range, unlike the load images,
      // which are a sum over several regions.
      totals.add({"play_init's move",
                  move_placed ? range(layout.move_at,
                                      layout.move_at + static_cast<std::uint32_t>(moving))
                              : std::string("-"),
                  std::to_string(moving)});
      totals.add({"load images", "-", std::to_string(images)});
    }
    totals.add({"total", "-", std::to_string(total)});
    totals.add({"left in the regions", "-", std::to_string(left)});
    if (layout.unplaced) totals.add({"fits nowhere", "-", std::to_string(layout.unplaced_bytes)});
  }
  totals.write(out);
  out << "the player's own cycles per call, jsr play and call lists included: " << best
      << " at best, " << worst << " at worst\n";
  // One region without needs has been told in full by the totals. One with a need got the same
  // totals and still goes on to the table, unlike in the CSV form, where the region rows replace
  // them.
  if (one && !needs) return;
  out << '\n';
  columns regions(4, {"region", "needs", "runs at", "loads at", "bytes", "left"});
  for (std::size_t r = 0; r < layout.regions.size(); ++r) {
    const layout_region& region = layout.regions[r];
    const std::string need = region_needs(layout, r);
    // Sizes are counted from the region's start to `placed`, the end of what it holds: a region
    // from $8000 to $a000 with `placed` at $9000 shows 4096 bytes and 4096 left.
    regions.add({range(region.first, region.end), need.empty() ? "-" : need, run_range(region),
                 load_range(region), std::to_string(region.placed - region.first),
                 std::to_string(region.end - region.placed)});
  }
  regions.write(out);
  if (layout.moves)
    out << "play_init moves each region loaded elsewhere into place, with ROMs and I/O banked "
           "out and interrupts held, then puts $01 back\n";
}
