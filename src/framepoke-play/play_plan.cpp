/*
 * Turns steps of routines into the calls that play them, cutting a step between stores when a
 * cycle or raster-line budget asks for it. Each routine is first measured once as running sums of
 * bytes and cycles, so the cost of any candidate part comes from a few subtractions. Planning then
 * works in two passes over the steps: the first finds the smallest workable budget and throws if
 * the given one is below it, and the second relies on that check to fill calls greedily. Calls
 * refer to pieces by index into one list kept in play order. When a piece is written out, its
 * lines must cost what the planner charged for it.
 */
#include "play_plan.h"

#include <algorithm>

#include "tool_error.h"
#include "shown_text.h"
#include "play_player.h"
#include "play_program.h"
#include "raster_time.h"

namespace {

using kind = speedcode_line::kind;

// Sum of `field` over the lines [from, to) of `shape`.
std::uint64_t sum(const routine_shape& shape, std::uint64_t instruction_cost::*field,
                  std::size_t from, std::size_t to) {
  // before[i] covers the lines ahead of line i, so the difference covers from up to but not
  // including to.
  return shape.before[to].*field - shape.before[from].*field;
}

// A part that begins after the routine's first store reloads the register;
// one that ends before its last store returns.
std::uint64_t part_total(const routine_shape& shape, std::uint64_t instruction_cost::*field,
                         std::size_t first, std::size_t end) {
  // Without stores the indices are ignored and the whole routine is charged. Otherwise first < end
  // <= n must hold, since stores[end - 1] is read. For lda, sta, lda, sta, lda, sta, rts with
  // absolute stores, part [1, 2) costs 2 for the reload, 4 for the store and 6 for the added rts:
  // 12 cycles.
  const std::size_t n = shape.stores.size(), lines = shape.before.size() - 1;
  if (n == 0) return sum(shape, field, 0, lines);
  const std::uint64_t head =
      first == 0 ? sum(shape, field, 0, shape.stores[0]) : cost_of(instruction::load).*field;
  const std::uint64_t body = sum(shape, field, shape.stores[first], shape.stores[end - 1] + 1);
  const std::uint64_t tail = end == n ? sum(shape, field, shape.stores[n - 1] + 1, lines)
                                      : cost_of(instruction::rts).*field;
  return head + body + tail;
}

// The worst cycles the player takes for a call of `pieces` pieces, and
// `around`, what --keep-registers and a --program's interrupt add to it.
std::uint64_t overhead(std::size_t pieces, bool completes, bool last, std::uint64_t around) {
  return player_worst_cycles + stub_cycles(pieces, completes, last) + around;
}

// The lines a call of `cycles` takes from --raster-line, the longer of PAL's
// and NTSC's: a line budget holds on both.
std::uint64_t raster_lines_of(const play_settings& settings, std::uint64_t cycles) {
  // Reads raster_line without a test, so it must be set whenever a line budget is.
  const std::uint32_t start = play_start_cycle(settings);
  return std::max(
      raster_lines(video_standard::pal, settings.screen, *settings.raster_line, cycles, start),
      raster_lines(video_standard::ntsc, settings.screen, *settings.raster_line, cycles, start));
}

}  // namespace

routine_shape shape_of(const play_routine& r, const play_settings& settings) {
  routine_shape shape;
  // before already holds its zero entry, so this is room for one more entry per line, and the
  // reference to the last entry below stays valid while the next is pushed.
  shape.before.reserve(r.lines.size() + 1);
  // The source defines the stores' labels before the routines.
  const bool zero_page = assembler_of(settings.syntax).zero_page;
  std::uint8_t value = 0;
  for (const play_line& line : r.lines) {
    instruction store = instruction::absolute_store;
    if (line.what == kind::load) value = line.value;
    // The register wraps as a byte: 255 steps to 0.
    if (line.what == kind::step) value = static_cast<std::uint8_t>(value + 1);
    if (line.what == kind::store) {
      const play_define* d = settings.defines.find(line.label);
      // The address is passed on only if the assembler has a zero-page rule and the label is
      // defined; otherwise the store is costed without a known address.
      store = store_to(zero_page && d ? std::optional<std::uint64_t>(d->address) : std::nullopt,
                       line.offset);
      // One entry is pushed per line, so before.size() - 1 is the index of the line being read.
      shape.stores.push_back(shape.before.size() - 1);
      shape.held.push_back(value);
    }
    const std::optional<instruction> i = instruction_of(line.what, store);
    // A line without an instruction still gets an entry, at no cost, so that indices into before
    // match those into the routine's lines.
    const instruction_cost c = i ? cost_of(*i) : instruction_cost{0, 0};
    if (line.reg != 0) shape.reg = line.reg;
    const instruction_cost& so_far = shape.before.back();
    shape.before.push_back({so_far.bytes + c.bytes, so_far.cycles + c.cycles});
  }
  return shape;
}

std::uint64_t part_cycles(const routine_shape& shape, std::size_t first, std::size_t end) {
  return part_total(shape, &instruction_cost::cycles, first, end);
}

std::uint64_t part_bytes(const routine_shape& shape, std::size_t first, std::size_t end) {
  return part_total(shape, &instruction_cost::bytes, first, end);
}

piece_lines lines_of(const play_routine& r, const routine_shape& shape, const play_piece& piece) {
  const std::vector<play_line>& lines = r.lines;
  const std::size_t n = shape.stores.size();
  piece_lines written;
  if (piece.first_store > 0) {
    // The lead is what stands between the previous store and this part's first one.
    const std::size_t lead_begin = shape.stores[piece.first_store - 1] + 1;
    const std::size_t lead_end = shape.stores[piece.first_store];
    std::size_t loads = 0, others = 0;
    for (std::size_t i = lead_begin; i < lead_end; ++i) {
      if (lines[i].what == kind::load) ++loads;
      else if (lines[i].what != kind::blank) ++others;
    }
    // part_total charges exactly one load here, so the lead is kept only when it costs the same;
    // blank lines are free. An empty lead, two stores of one value in a row, also needs the
    // reload, because the register no longer holds that value when a new part starts.
    if (loads == 1 && others == 0) {
      written.from = lead_begin;
    } else {
      written.reloads = true;
      written.reload_value = shape.held[piece.first_store];
      written.from = lead_end;
    }
  }
  // A part that reaches the last store runs on through the routine's own closing lines and needs
  // no added rts. A routine without stores takes this path too, as end_store and n are both 0.
  written.returns = piece.end_store != n;
  written.to = written.returns ? shape.stores[piece.end_store - 1] + 1 : lines.size();
  return written;
}

std::string piece_label(const std::vector<play_file>& files, const play_piece& piece) {
  const std::string& name = files[piece.file].routines[piece.routine].name;
  return piece.part == 1 ? name : name + "_part" + std::to_string(piece.part);
}

play_plan plan_calls(const std::vector<play_file>& files,
                     const std::vector<std::vector<step_member>>& steps,
                     const play_settings& settings) {
  play_plan plan;
  // Charged once per call, however many pieces the call runs.
  const std::uint64_t around = (settings.program ? interrupt_cycles(settings) : 0) +
                               (settings.keep_registers ? keep_cycles : 0);
  std::vector<std::vector<routine_shape>> shapes(files.size());
  for (std::size_t f = 0; f < files.size(); ++f)
    for (const play_routine& r : files[f].routines) shapes[f].push_back(shape_of(r, settings));

  auto whole = [&](const step_member& m) {
    const routine_shape& s = shapes[m.file][m.routine];
    play_piece p;
    p.file = m.file;
    p.routine = m.routine;
    p.end_store = s.stores.size();
    p.cycles = part_cycles(s, 0, p.end_store);
    p.bytes = part_bytes(s, 0, p.end_store);
    return p;
  };

  // The cycles a call may take: --frame-budget's, and those that end within
  // --line-budget's lines on both machines.
  std::optional<std::uint64_t> cycle_budget = settings.frame_budget;
  std::optional<std::uint64_t> line_cycles_budget;
  if (settings.line_budget) {
    // The stricter of the two standards counts, and then the stricter of the two options. The line
    // budget's own figure is kept apart so that the errors below can tell which option is too
    // small.
    line_cycles_budget = std::min(
        cycles_within_lines(video_standard::pal, settings.screen, *settings.raster_line,
                            *settings.line_budget, play_start_cycle(settings)),
        cycles_within_lines(video_standard::ntsc, settings.screen, *settings.raster_line,
                            *settings.line_budget, play_start_cycle(settings)));
    cycle_budget = std::min(cycle_budget.value_or(*line_cycles_budget), *line_cycles_budget);
  }

  if (cycle_budget) {
    // The smallest budget that works. A step fits whole, or is cut; cut,
    // each store must fit in a call alone, which completes no step (a clc
    // in its stub) unless it is the step's last store, and any budget that
    // fits every such call is met by the cut below.
    std::uint64_t smallest = 0;
    step_member costliest{};
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const bool last = k + 1 == steps.size();
      std::uint64_t whole_step = overhead(steps[k].size(), true, last, around);
      std::uint64_t alone = 0;
      step_member at{};
      for (const step_member& m : steps[k]) {
        const routine_shape& s = shapes[m.file][m.routine];
        whole_step += whole(m).cycles;
        // A routine without stores counts as one unit that cannot be cut.
        const std::size_t n = std::max<std::size_t>(s.stores.size(), 1);
        for (std::size_t i = 0; i < n; ++i) {
          // Only the last store of the step's last routine can complete the step, which spares its
          // stub the clc.
          const bool completes = &m == &steps[k].back() && i + 1 == n;
          const std::uint64_t cost =
              overhead(1, completes, last, around) + part_cycles(s, i, i + 1);
          if (cost > alone) {
            alone = cost;
            at = m;
          }
        }
      }
      // The whole step can be the cheaper one. For lda, sta, sta, rts in a step that is not the
      // last, the whole takes 16 cycles beside the player's, but the first store alone takes 12
      // plus a 5-cycle stub, 17. The largest of these minimums over the steps is what the budget
      // must reach.
      if (std::min(whole_step, alone) > smallest) {
        smallest = std::min(whole_step, alone);
        costliest = at;
      }
    }
    const std::string needs = shown_file_name(files[costliest.file].name) + ": " +
                              shown_text(files[costliest.file].routines[costliest.routine].name) +
                              " needs a call of " + counted(smallest, "cycle");
    // The frame budget is tested first, so it is the one reported when both are too small.
    if (settings.frame_budget && *settings.frame_budget < smallest)
      throw play_overflow("--frame-budget=" + std::to_string(*settings.frame_budget) +
                          " is too small for the player and one store: " + needs +
                          "; the smallest budget that works is " + std::to_string(smallest));
    if (line_cycles_budget && *line_cycles_budget < smallest) {
      const std::uint64_t lines = raster_lines_of(settings, smallest);
      throw tool_error("--line-budget=" + std::to_string(*settings.line_budget) +
                       " is too small for the player and one store: " + needs + ", " +
                       counted(lines, "raster line") + " from line " +
                       std::to_string(*settings.raster_line) +
                       "; the smallest budget that works is " + std::to_string(lines));
    }
  }

  for (std::size_t k = 0; k < steps.size(); ++k) {
    const std::vector<step_member>& members = steps[k];
    const bool last = k + 1 == steps.size();
    std::uint64_t total = 0;
    for (const step_member& m : members) total += whole(m).cycles;
    // A step that fits goes in one call, which keeps the default completes = true. Past this point
    // the budget is below the whole step's cost, so the check above guarantees that it covers each
    // store alone.
    if (!cycle_budget || overhead(members.size(), true, last, around) + total <= *cycle_budget) {
      play_call call;
      call.step = k;
      for (const step_member& m : members) {
        call.pieces.push_back(plan.pieces.size());
        plan.pieces.push_back(whole(m));
      }
      plan.calls.push_back(std::move(call));
      continue;
    }
    const std::uint64_t budget = *cycle_budget;
    play_call call;
    call.step = k;
    std::uint64_t closed = 0;  // cycles of the call's pieces so far
    // Counts the call with one more piece and as not completing its step, the dearer case, because
    // it is not yet known whether the step ends here.
    auto fits = [&](std::uint64_t piece_cycles) {
      return overhead(call.pieces.size() + 1, false, last, around) + closed + piece_cycles <=
             budget;
    };
    auto add = [&](play_piece p) {
      closed += p.cycles;
      call.pieces.push_back(plan.pieces.size());
      plan.pieces.push_back(p);
    };
    auto flush = [&] {
      // More of the step follows, so this call must not report it complete. The moved-from call is
      // then replaced before it is used again.
      call.completes = false;
      plan.calls.push_back(std::move(call));
      call = play_call{};
      call.step = k;
      closed = 0;
    };
    for (const step_member& m : members) {
      const routine_shape& s = shapes[m.file][m.routine];
      const std::size_t n = s.stores.size();
      // The first store alone (a routine without one: the whole routine),
      // then longer while it fits.
      play_piece p = whole(m);
      p.end_store = std::min<std::size_t>(n, 1);
      p.cycles = part_cycles(s, 0, p.end_store);
      // An empty call is never flushed; its first piece goes in without a test, since a store
      // alone is known to fit.
      if (!call.pieces.empty() && !fits(p.cycles)) flush();
      for (std::size_t i = 1; i < n; ++i) {
        // The cost is taken afresh from the part's first store, not added up, because the added
        // rts gives way to the routine's own ending at the last store. With 30 cycles left after
        // the overhead, lda and sta pairs give 12, 18, 24, 30 and then 36, so the part closes
        // after four stores.
        const std::uint64_t longer = part_cycles(s, p.first_store, i + 1);
        if (fits(longer)) {
          p.end_store = i + 1;
          p.cycles = longer;
          continue;
        }
        p.bytes = part_bytes(s, p.first_store, p.end_store);
        // The part must be in the call before the flush sends the call off; store i then opens
        // both a new part and a new call.
        add(p);
        flush();
        p.first_store = i;
        p.end_store = i + 1;
        p.cycles = part_cycles(s, i, i + 1);
      }
      p.bytes = part_bytes(s, p.first_store, p.end_store);
      // The call stays open, so the step's next routine may share it.
      add(p);
    }
    call.completes = true;
    plan.calls.push_back(std::move(call));
  }

  // Number the parts of every routine that was cut.
  for (std::size_t i = 0; i < plan.pieces.size();) {
    // Parts of one routine lie next to each other in play order, so a run of equal file and
    // routine is one cut routine: three such pieces become parts 1, 2 and 3 of 3, and a lone piece
    // stays 1 of 1.
    std::size_t j = i + 1;
    while (j < plan.pieces.size() && plan.pieces[j].file == plan.pieces[i].file &&
           plan.pieces[j].routine == plan.pieces[i].routine)
      ++j;
    for (std::size_t q = i; q < j; ++q) {
      plan.pieces[q].part = q - i + 1;
      plan.pieces[q].parts = j - i;
    }
    i = j;
  }
  return plan;
}
