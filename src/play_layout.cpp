/*
 * Gives the output its addresses in one pass upwards from --org, then tests the result against the
 * limit and for label clashes. lay_out refuses nothing and may run past the limit; check_limit is
 * what turns that into an error, working on the finished layout. check_piece_labels needs no
 * addresses, just the plan and the labels gathered before.
 */
#include "play_layout.h"

#include "cost_error.h"
#include "cost_text.h"
#include "play_player.h"

play_layout lay_out(const play_plan& plan, const play_settings& settings) {
  play_layout layout;
  const std::size_t calls = plan.calls.size();
  layout.org = settings.org;
  layout.lo_table = settings.org + player_bytes;
  // A table holds one byte per call: with 3 calls the high bytes start 3 after the low ones, and
  // the stubs 6 after.
  layout.hi_table = layout.lo_table + static_cast<std::uint32_t>(calls);
  layout.stubs = layout.hi_table + static_cast<std::uint32_t>(calls);
  std::uint32_t at = layout.stubs;
  for (std::size_t c = 0; c < calls; ++c) {
    const play_call& call = plan.calls[c];
    const bool last = c + 1 == calls;
    const std::uint32_t bytes = stub_bytes(call.pieces.size(), call.completes, last);
    // The player's cycles are asked for with this call's own two table entries, not with the
    // starts of the tables.
    const std::uint64_t own =
        player_cycles(settings.org, layout.lo_table + static_cast<std::uint32_t>(c),
                      layout.hi_table + static_cast<std::uint32_t>(c)) +
        stub_cycles(call.pieces.size(), call.completes, last);
    std::uint64_t all = own;
    for (std::size_t i : call.pieces) all += plan.pieces[i].cycles;
    // A call without a stub gets address 0 and takes no room, so `at` stays where it is for the
    // next call.
    layout.calls.push_back({bytes ? at : 0, own, all});
    at += bytes;
  }
  layout.pieces = at;
  for (const play_piece& p : plan.pieces) {
    layout.piece_address.push_back(at);
    at += static_cast<std::uint32_t>(p.bytes);
  }
  layout.end = at;
  return layout;
}

void check_limit(const play_layout& layout, const play_plan& plan,
                 const std::vector<play_file>& files, const play_settings& settings) {
  // Both values lie one past the last usable byte, so an output that ends exactly at the limit
  // fits.
  if (layout.end <= settings.limit) return;
  std::string first = layout.lo_table > settings.limit ? "the player"
                                                      : "the player's tables and call lists";
  // Runs only when the pieces start within the limit; otherwise the text chosen above stands. With
  // limit $c000, a piece of 32 bytes at $bff0 ends at $c010 and is the one named.
  for (std::size_t i = 0; i < plan.pieces.size() && layout.pieces <= settings.limit; ++i) {
    if (layout.piece_address[i] + plan.pieces[i].bytes <= settings.limit) continue;
    const play_piece& p = plan.pieces[i];
    first = shown_file_name(files[p.file].name) + ": " + shown_text(files[p.file].routines[p.routine].name);
    if (p.parts > 1) first += " part " + std::to_string(p.part);
    first += " at " + address_text(layout.piece_address[i]);
    break;
  }
  const std::string bound = settings.limit == 0x10000 ? std::string("passes $ffff")
                                                      : "reaches --limit " +
                                                            address_text(settings.limit);
  throw play_overflow("the output, " + address_text(layout.org) + " to " +
                      address_text(layout.end - 1) + ", " + bound + ": " +
                      counted(layout.end - settings.limit, "byte") +
                      " over; the first that does not fit: " + first);
}

void check_piece_labels(const play_plan& plan, const std::vector<play_file>& files,
                        const play_settings& settings, output_labels labels) {
  for (const play_piece& p : plan.pieces) {
    if (p.part == 1) continue;
    const std::string label = piece_label(files, p);
    // `labels` is a copy, so what is entered here serves the checks below and does not reach the
    // caller.
    if (!labels.try_emplace(label).second)
      throw cost_error("the label " + label + " of a part of " +
                       shown_file_name(files[p.file].name) + ": " +
                       shown_text(files[p.file].routines[p.routine].name) +
                       " would be defined twice in the output (rename the frames)");
  }
  for (std::size_t c = 0; c < plan.calls.size(); ++c) {
    const std::string label = settings.prefix + "_call_" + std::to_string(c + 1);
    // Looked up but not entered: the numbers differ from call to call, so these names cannot clash
    // among themselves.
    if (labels.count(label))
      throw cost_error("the label " + label + " of the player's call list " +
                       std::to_string(c + 1) +
                       " would be defined twice in the output (give another --prefix)");
  }
}
