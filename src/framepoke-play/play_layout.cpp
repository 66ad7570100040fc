/*
 * Turns a plan of calls and pieces into addresses, then checks that the output can lie there.
 * lay_out runs place_all once or twice; place_all sets the player, its tables and stubs at the
 * start of the first region and hands the rest one by one to place, which takes the first region
 * with room. Running out of room does not throw there: it is noted in the layout, and check_limit
 * turns it into an error later. The other checks read the finished layout and throw at the first
 * clash they meet.
 */
#include "play_layout.h"

#include <algorithm>
#include <bitset>
#include <memory>

#include "assemblers.h"
#include "tool_error.h"
#include "shown_text.h"

namespace {

constexpr std::uint32_t io_first = 0xd000, io_end = 0xe000;

// The regions as the layout fills them: on the C64 the part of a region at
// or above $d000 cannot be loaded in place, and is moved by play_init.
std::vector<layout_region> regions_of(const play_settings& settings) {
  // An address_range counts its last address in, hence limit - 1 here and last + 1 below. Without
  // --region this one range remains, so front() and back() can rely on a region.
  const std::vector<address_range> implied = {{settings.org, settings.limit - 1}};
  const std::vector<address_range>& given = settings.regions.empty() ? implied : settings.regions;
  const bool c64 = settings.machine == play_machine::c64;
  std::vector<layout_region> regions;
  for (const address_range& r : given) {
    const std::uint32_t end = r.last + 1;
    // $c000-$dfff becomes $c000 to $d000, loaded in place, and $d000 to $e000, moved. A region
    // that stops at $cfff or starts at $d000 is kept whole. Each begins empty, with fill and
    // placed at its first address.
    if (c64 && r.first < io_first && end > io_first) {
      regions.push_back({r.first, io_first, false, r.first, r.first});
      regions.push_back({io_first, end, true, io_first, io_first});
    } else {
      regions.push_back({r.first, end, c64 && r.first >= io_first, r.first, r.first});
    }
  }
  return regions;
}

// Places `bytes` in the first region of `layout` where they fit whole (one
// that is not moved, for what play_init's move needs); past the last
// region's end when none has room. Returns the address and the region.
std::pair<std::uint32_t, std::size_t> place(play_layout& layout, std::uint64_t bytes,
                                            bool unmoved_only, const layout_item& item) {
  std::vector<layout_region>& regions = layout.regions;
  for (std::size_t r = 0; r < regions.size(); ++r) {
    if (unmoved_only && regions[r].moved) continue;
    // An exact fit counts: with fill at $cf80 and end at $d000, $80 bytes go here and $81 go on to
    // the next region. A smaller item that comes later may still take the rest.
    if (regions[r].fill + bytes > regions[r].end) continue;
    const std::uint32_t at = regions[r].fill;
    regions[r].fill += static_cast<std::uint32_t>(bytes);
    regions[r].placed = regions[r].fill;
    return {at, r};
  }
  if (!layout.unplaced) layout.unplaced = item;
  layout.unplaced_bytes += bytes;
  layout_region& last = regions.back();
  // A moved region may have room for what the move needs, which must not
  // lie there all the same: past its end, it is seen to have no place.
  const std::uint32_t at = unmoved_only && last.moved ? std::max(last.fill, last.end) : last.fill;
  // fill is raised but placed is not, so placed still marks the end of what fits. With fill past
  // the end, later items find no room here either, even those that the space left would have held.
  last.fill = at + static_cast<std::uint32_t>(bytes);
  return {at, regions.size() - 1};
}

// Makes one whole layout for a fixed answer to whether play_init moves anything. The order
// matters: the pieces start where the stubs end, the images need the moved regions to be filled,
// and the move's size needs the list of images.
play_layout place_all(const play_plan& plan, const play_settings& settings, bool moves) {
  play_layout layout;
  layout.moves = moves;
  layout.c64 = settings.machine == play_machine::c64;
  layout.regions = regions_of(settings);
  layout_region& head = layout.regions.front();
  const std::size_t calls = plan.calls.size();
  const std::uint32_t player = player_bytes + (moves ? player_move_bytes : 0) +
                               (settings.keep_registers ? keep_bytes : 0);
  // play's own offsets are those of the player without the move's jsr.
  const std::uint32_t play_base = head.first + (moves ? player_move_bytes : 0);
  layout.org = head.first;
  layout.lo_table = layout.org + player;
  layout.hi_table = layout.lo_table + static_cast<std::uint32_t>(calls);
  layout.stubs = layout.hi_table + static_cast<std::uint32_t>(calls);
  std::uint32_t at = layout.stubs;
  for (std::size_t c = 0; c < calls; ++c) {
    const play_call& call = plan.calls[c];
    const bool last = c + 1 == calls;
    // A call for which stub_bytes gives 0 gets no stub address and takes no room, but its cycles
    // are still counted.
    const std::uint32_t bytes = stub_bytes(call.pieces.size(), call.completes, last);
    const std::uint64_t own =
        player_cycles(play_base, layout.lo_table + static_cast<std::uint32_t>(c),
                      layout.hi_table + static_cast<std::uint32_t>(c)) +
        stub_cycles(call.pieces.size(), call.completes, last) +
        (settings.keep_registers ? keep_cycles : 0);
    std::uint64_t all = own;
    for (std::size_t i : call.pieces) all += plan.pieces[i].cycles;
    layout.calls.push_back({bytes ? std::optional<std::uint32_t>(at) : std::nullopt, own, all});
    at += bytes;
  }
  layout.pieces = at;
  head.fill = at;
  // Whole blocks are counted: all of the head, else the player alone, else nothing. With end at
  // $1100, lo_table at $10f0 and stubs up to $1120, placed is $10f0 and the overrun below is $20
  // bytes.
  head.placed = at <= head.end ? at : layout.lo_table <= head.end ? layout.lo_table : head.first;
  if (at > head.end) {
    layout.unplaced = layout_item{layout.lo_table > head.end ? layout_item::kind::player
                                                             : layout_item::kind::lists};
    layout.unplaced_bytes = at - head.end;
  }
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const std::size_t copy = copy_of(plan, i);
    if (copy != i) {
      // Pieces are shared with earlier ones only, already placed.
      layout.piece_address.push_back(layout.piece_address[copy]);
      layout.piece_region.push_back(layout.piece_region[copy]);
      continue;
    }
    const auto [address, region] =
        place(layout, plan.pieces[i].bytes, false, {layout_item::kind::piece, i});
    layout.piece_address.push_back(address);
    layout.piece_region.push_back(region);
  }
  if (moves) {
    // This has to follow the pieces, whose placing settles how much each moved region holds. One
    // filled from $d000 up to $d234 gives an entry of $234 bytes, with a load address of 0 until
    // its image is placed.
    for (std::size_t r = 0; r < layout.regions.size(); ++r) {
      const layout_region& region = layout.regions[r];
      // What fits nowhere was put past a region's end, not into its image.
      if (!region.moved || region.placed == region.first) continue;
      layout.moved_regions.push_back(r);
      layout.move_list.push_back({0, region.first, region.placed - region.first});
    }
    // The move is sized before the load addresses are known, and place_of asks for its size again
    // afterwards, so move_bytes must not depend on them.
    const auto [move_at, move_region] =
        place(layout, move_bytes(layout.move_list), true, {layout_item::kind::move});
    layout.move_at = move_at;
    layout.move_region = move_region;
    // Entry k of move_list and entry k of moved_regions mean the same region. The load address
    // goes into both the list and the region, which must agree.
    for (std::size_t k = 0; k < layout.moved_regions.size(); ++k) {
      const auto [load, region] =
          place(layout, layout.move_list[k].bytes, true, {layout_item::kind::image, k});
      layout.move_list[k].load = load;
      layout.regions[layout.moved_regions[k]].load = load;
      layout.regions[layout.moved_regions[k]].load_region = region;
    }
  }
  layout.end = layout.regions.back().fill;
  const bool one_given = settings.regions.size() <= 1;
  layout.limit = layout.regions.back().end;
  // With one region given, a second entry can only be its moved half from $d000 up, and it has to
  // be untouched. A piece without room raises that half's fill, so it ends the one-region case as
  // well.
  layout.one_region =
      one_given && std::all_of(layout.regions.begin() + 1, layout.regions.end(),
                               [](const layout_region& r) { return r.fill == r.first; });
  if (layout.one_region) layout.end = head.fill;
  return layout;
}

// The first store of any routine into `address`: its file and line, and
// the store as written.
std::string store_into(const std::vector<play_file>& files, const play_settings& settings,
                       std::uint32_t address) {
  // Each call walks the lines from the start and stops at the first match, so it is kept for
  // wording a message; check_overlaps finds clashes with its bit set instead.
  for (const play_file& file : files)
    for (const play_routine& r : file.routines)
      for (const play_line& line : r.lines) {
        if (line.what != speedcode_line::kind::store) continue;
        const play_define* d = settings.defines.find(line.label);
        if (d && d->address + line.offset == address) {
          // Leading blanks are dropped. For a text of blanks alone the search gives npos, which
          // substr would reject by throwing, so the whole text is kept.
          const std::size_t code = line.text.find_first_not_of(" \t");
          return file_line(file.name, line.number) + " (" +
                 shown_text(line.text.substr(code == std::string::npos ? 0 : code)) + ")";
        }
      }
  return "";
}

// Every item in the order the output is written for messages: the player,
// its lists, the pieces in play order, the move and the images.
std::vector<layout_item> items_of(const play_layout& layout, const play_plan& plan) {
  std::vector<layout_item> items = {{layout_item::kind::player}, {layout_item::kind::lists}};
  for (std::size_t i = 0; i < plan.pieces.size(); ++i)
    if (!plan.pieces[i].shares) items.push_back({layout_item::kind::piece, i});
  if (layout.moves) {
    items.push_back({layout_item::kind::move});
    for (std::size_t k = 0; k < layout.move_list.size(); ++k)
      items.push_back({layout_item::kind::image, k});
  }
  return items;
}

// Each item's address (for an image, where it is loaded) and bytes.
struct item_place {
  std::uint32_t address = 0, bytes = 0;
};

// The player and the lists end where the next block starts: with org at $1000, lo_table at $1040
// and pieces at $1060 they take $40 and $20 bytes.
item_place place_of(const play_layout& layout, const play_plan& plan, const layout_item& item) {
  switch (item.what) {
    case layout_item::kind::player: return {layout.org, layout.lo_table - layout.org};
    case layout_item::kind::lists: return {layout.lo_table, layout.pieces - layout.lo_table};
    case layout_item::kind::piece:
      return {layout.piece_address[item.index],
              static_cast<std::uint32_t>(plan.pieces[item.index].bytes)};
    case layout_item::kind::move: return {layout.move_at, move_bytes(layout.move_list)};
    // The index counts in move_list, not in regions. This gives the load address and a piece gives
    // its run address, so check_overlaps looks at both places the moved bytes occupy.
    case layout_item::kind::image:
      return {layout.move_list[item.index].load, layout.move_list[item.index].bytes};
  }
  return {};
}

// The name of an item in messages: "FILE: ROUTINE part K", "the player",
// "play_init's move", "the load image of $e000-$e0ff".
std::string item_name(const play_layout& layout, const play_plan& plan,
                      const std::vector<play_file>& files, const layout_item& item) {
  switch (item.what) {
    case layout_item::kind::player: return "the player";
    case layout_item::kind::lists: return "the player's tables and call lists";
    case layout_item::kind::piece: {
      const play_piece& p = plan.pieces[item.index];
      std::string name = shown_file_name(files[p.file].name) + ": " +
                         shown_text(files[p.file].routines[p.routine].name);
      if (p.parts > 1) name += " part " + std::to_string(p.part);
      return name;
    }
    case layout_item::kind::move: return "play_init's move";
    case layout_item::kind::image: {
      const region_move& m = layout.move_list[item.index];
      return "the load image of " + span_text(m.run, m.run + m.bytes);
    }
  }
  return "";
}

}  // namespace

play_layout lay_out(const play_plan& plan, const play_settings& settings) {
  // The move's jsr makes the player longer, which can push pieces along:
  // the player gets it when the layout without it moves anything.
  play_layout layout = place_all(plan, settings, false);
  // A piece without room is recorded under the last region, so it too brings on the second pass
  // when that region is moved. The second result stands, even if the longer player has changed
  // which pieces are moved.
  if (std::any_of(layout.piece_region.begin(), layout.piece_region.end(),
                  [&](std::size_t r) { return layout.regions[r].moved; }))
    layout = place_all(plan, settings, true);
  return layout;
}

bool is_placed(const play_layout& layout, const play_plan& plan, std::size_t i) {
  const std::size_t copy = copy_of(plan, i);
  // A piece may end right at the region's end: $cf00 plus $100 bytes gives $d000, which still fits
  // a region that ends there.
  return layout.piece_address[copy] + plan.pieces[copy].bytes <=
         layout.regions[layout.piece_region[copy]].end;
}

void check_limit(const play_layout& layout, const play_plan& plan,
                 const std::vector<play_file>& files) {
  if (!layout.unplaced) return;
  const layout_item& item = *layout.unplaced;
  std::string first = item_name(layout, plan, files, item);
  if (!layout.one_region) {
    throw play_overflow("the output does not fit its regions: " +
                        counted(layout.unplaced_bytes, "byte") +
                        " fit nowhere; the first that does not fit: " + first + " (" +
                        counted(place_of(layout, plan, item).bytes, "byte") + ")");
  }
  if (item.what == layout_item::kind::piece)
    first += " at " + address_text(layout.piece_address[item.index]);
  const std::uint32_t limit = layout.limit;
  const std::string bound = limit == 0x10000 ? std::string("passes $ffff")
                                             : "reaches --limit " + address_text(limit);
  // end is one past the last byte: with end at $c120 and limit at $c000, the message shows $c11f
  // and 288 bytes over.
  throw play_overflow("the output, " + address_text(layout.org) + " to " +
                      address_text(layout.end - 1) + ", " + bound + ": " +
                      counted(layout.end - limit, "byte") +
                      " over; the first that does not fit: " + first);
}

void check_overlaps(const play_layout& layout, const play_plan& plan,
                    const std::vector<play_file>& files, const play_settings& settings) {
  // One bit per address of the 6502, so that memory stays bounded however
  // many stores there are.
  const auto stored = std::make_unique<std::bitset<0x10000>>();
  for (const play_file& file : files)
    for (const play_routine& r : file.routines)
      for (const play_line& line : r.lines)
        if (line.what == speedcode_line::kind::store)
          if (const play_define* d = settings.defines.find(line.label))
            stored->set(static_cast<std::size_t>((d->address + line.offset) & 0xffff));
  for (const layout_item& item : items_of(layout, plan)) {
    const item_place at = place_of(layout, plan, item);
    // Addresses in the layout may pass $ffff, where the bit set ends and test would throw, so the
    // walk stops there.
    for (std::uint32_t a = at.address; a < at.address + at.bytes && a <= 0xffff; ++a) {
      std::string what;
      // The causes are tried in turn and the `what.empty()` tests keep the first that holds, so a
      // store is named even where a --reserve covers the byte too.
      if (stored->test(a)) what = "which " + store_into(files, settings, a) + " stores into";
      for (const address_range& r : settings.reserves)
        if (what.empty() && r.first <= a && a <= r.last)
          what = "kept by --reserve=" + span_text(r.first, r.last + 1);
      // The frame's range leaves out its end: $400 bytes copied to $0400 cover $07ff but not
      // $0800.
      for (const play_first& f : settings.firsts) {
        const play_define* d = settings.defines.find(f.name);
        if (what.empty() && d && d->address <= a && a < d->address + f.frame.size())
          what = "where --first=" + f.name + "=" + shown_file_name(f.file) + " is copied";
      }
      if (what.empty() && settings.program && a >= 0xfffa)
        what = "where --program sets the 6502's NMI and IRQ vectors";
      // Code there would be the vectors themselves whenever the KERNAL is
      // banked out, as it must be for anything under it to run.
      if (what.empty() && settings.machine == play_machine::c64 && a >= 0xfffa)
        what = "where the 6502 reads its NMI, reset and IRQ vectors, the C64's RAM while the "
               "KERNAL is banked out (end the region at $fff9)";
      if (what.empty()) continue;
      throw play_overflow(item_name(layout, plan, files, item) + " at " +
                          span_text(at.address, at.address + at.bytes) + " would lie over " +
                          address_text(a) + ", " + what);
    }
  }
  if (settings.machine != play_machine::c64) return;
  // With a routine under the I/O area, the area is banked out whenever play
  // runs, so that every store into it reaches RAM instead.
  std::optional<std::size_t> under;
  // The first such piece is enough for the message. One of $100 bytes at $cf00 ends at $d000 and
  // does not count, as both comparisons leave out the end address.
  for (std::size_t i = 0; i < plan.pieces.size() && !under; ++i) {
    const item_place at = place_of(layout, plan, {layout_item::kind::piece, i});
    if (at.address < io_end && at.address + at.bytes > io_first) under = i;
  }
  if (!under) return;
  for (const play_file& file : files)
    for (const play_routine& r : file.routines)
      for (const play_line& line : r.lines) {
        if (line.what != speedcode_line::kind::store) continue;
        const play_define* d = settings.defines.find(line.label);
        const std::uint64_t a = d ? d->address + line.offset : 0;
        if (a < io_first || a >= io_end) continue;
        const item_place at = place_of(layout, plan, {layout_item::kind::piece, *under});
        throw play_overflow(item_name(layout, plan, files, {layout_item::kind::piece, *under}) +
                            " at " + span_text(at.address, at.address + at.bytes) +
                            " lies under the I/O area, which must then be banked out while "
                            "play runs, and " +
                            store_into(files, settings, static_cast<std::uint32_t>(a)) +
                            " stores into " + address_text(static_cast<std::uint32_t>(a)) +
                            ": it would reach RAM, not the I/O (give the region another place, "
                            "or --machine=6502 for another machine)");
      }
}

std::string region_needs(const play_layout& layout, std::size_t index) {
  const layout_region& region = layout.regions[index];
  if (!layout.c64 || region.placed == region.first) return "";
  // What passed the end did not fit, and is not asked for.
  const std::uint32_t first = region.first, end = region.placed;
  auto meets = [&](std::uint32_t from, std::uint32_t to) { return first < to && end > from; };
  // The strictest need is tested first: its $34 appears in the two later answers as well, so it
  // also serves a region that reaches into a lower range. Ends are left out, so bytes from $9f00
  // up to $a000 need nothing, and one byte more needs BASIC banked out.
  if (meets(io_first, io_end)) return "RAM at $d000-$dfff: ROMs and I/O banked out, $01 = $34";
  if (meets(0xe000, 0x10000)) return "KERNAL ROM banked out, $01 = $35 or $34";
  if (meets(0xa000, 0xc000)) return "BASIC ROM banked out, $01 = $36, $35 or $34";
  return "";
}

void check_piece_labels(const play_plan& plan, const play_layout& layout,
                        const std::vector<play_file>& files, const play_settings& settings,
                        output_labels labels) {
  // A label of `of`, one the syntax takes where `given_by` names its origin,
  // defined nowhere else; `kept` where these must differ among themselves.
  auto own = [&](const std::string& label, const std::string& given_by, const std::string& of,
                 std::string_view hint, bool kept) {
    if (!given_by.empty()) check_label_for_syntax(settings, label, given_by);
    const std::string key = label_key(settings.syntax, label);
    // `labels` is this function's own copy, so a kept key does not reach the caller. Part labels
    // are kept, so two of them can clash; the later names are only looked up, against the given
    // labels and the parts entered before.
    if (kept ? !labels.try_emplace(key).second : labels.count(key) != 0)
      throw tool_error("the label " + label + " of " + of +
                       " would be defined twice in the output (" + std::string(hint) + ")");
  };
  for (const play_piece& p : plan.pieces) {
    if (p.part == 1) continue;
    const std::string piece = "a part of " + shown_file_name(files[p.file].name) + ": " +
                              shown_text(files[p.file].routines[p.routine].name);
    own(piece_label(files, p), piece, piece, "rename the frames", true);
  }
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    own(settings.prefix + "_call_" + std::to_string(c + 1), "--prefix=" + settings.prefix,
        "the player's call list " + std::to_string(c + 1), "give another --prefix", false);
  if (settings.program) {
    const std::string& p = settings.prefix;
    std::vector<std::string> program_own = {p + "_basic", p + "_start", p + "_idle", p + "_irq",
                                            p + "_each",  p + "_nmi",   p + "_wait"};
    // For a prefix of `tune`, the first --first adds tune_first_1 and, where copy_loops gives 2,
    // tune_first_1_copy_1 and tune_first_1_copy_2.
    for (std::size_t k = 1; k <= settings.firsts.size(); ++k) {
      const std::string first = p + "_first_" + std::to_string(k);
      program_own.push_back(first);
      for (std::size_t j = 1; j <= copy_loops(settings.firsts[k - 1].frame.size()); ++j)
        program_own.push_back(first + "_copy_" + std::to_string(j));
    }
    for (const std::string& label : program_own)
      own(label, "--prefix=" + p, "--program's own code", "give another --prefix", false);
    for (const play_each_frame& e : settings.each_frame)
      check_label_for_syntax(settings, e.label, "--each-frame=" + e.label);
  }
  if (!layout.moves) return;
  std::vector<std::string> move_own = {settings.prefix + "_move", settings.prefix + "_reset"};
  // The number of loop labels follows from the move list, so this needs the layout of the final
  // pass.
  for (std::size_t k = 1; k <= move_loops(layout.move_list); ++k)
    move_own.push_back(settings.prefix + "_move_" + std::to_string(k));
  for (const std::string& label : move_own)
    own(label, "", "play_init's move", "give another --prefix", false);
}
