#include "play_source.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "assemblers.h"
#include "tool_error.h"
#include "shown_text.h"
#include "framepoke_version.h"
#include "hex_digits.h"
#include "play_player.h"
#include "play_program.h"

namespace {

std::string hex2(unsigned value) { return {hex_digits[value >> 4 & 0xf], hex_digits[value & 0xf]}; }

class source_writer {
 public:
  source_writer(const std::vector<play_file>& files, const play_plan& plan,
                const play_layout& layout, const play_settings& settings)
      : files_(files), plan_(plan), layout_(layout), settings_(settings),
        syntax_(assembler_of(settings.syntax)) {}

  std::string write() {
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const play_piece& p = plan_.pieces[i];
      const play_routine& r = files_[p.file].routines[p.routine];
      if (!p.shares && !r.text_kept)
        throw tool_error(files_[p.file].name + ":" + std::to_string(r.line) +
                         ": the text of routine " + shown_text(r.name) +
                         " was not kept, as the routines read up to it took more than 65536 "
                         "bytes, yet with routines shared the output fits: give framepoke-play "
                         "fewer routines at a time");
    }
    head();
    // The regions in address order, each from its own org line, so that
    // xa, which only counts on from an org, is given the gaps to fill.
    std::vector<std::size_t> order;
    for (std::size_t r = 0; r < layout_.regions.size(); ++r)
      if (!layout_.regions[r].moved && layout_.regions[r].fill > layout_.regions[r].first)
        order.push_back(r);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return layout_.regions[a].first < layout_.regions[b].first;
    });
    std::uint32_t at = 0;
    if (settings_.program) {
      program();
      at = program_end(settings_);
    }
    for (std::size_t n = 0; n < order.size(); ++n) {
      place(order[n], n == 0 && !settings_.program ? std::nullopt
                                                     : std::optional<std::uint32_t>(at));
      region_items(order[n]);
      at = layout_.regions[order[n]].fill;
    }
    // A piece that runs an earlier one's copy keeps its label, defined at
    // the copy, for the program's own use.
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i)
      if (plan_.pieces[i].shares)
        out_ += piece_label(files_, plan_.pieces[i]) + " = " + run_label(i) + "\n";
    return std::move(out_);
  }

 private:
  void label(const std::string& name) { out_ += name + ":\n"; }
  void code(std::string_view text) {
    out_ += source_indent;
    out_ += text;
    out_ += '\n';
  }
  // A line copied from the input.
  void copied(const std::string& text, bool instruction) {
    if (instruction && syntax_.column_0_label && !text.empty() && text[0] != ' ' &&
        text[0] != '\t')
      out_ += source_indent;
    out_ += text;
    out_ += '\n';
  }

  // The items of a region in address order, which is the order placed.
  void region_items(std::size_t r) {
    if (r == 0) {
      lines(player_text(settings_.prefix, layout_.moves, settings_.keep_registers));
      table(settings_.prefix + "_lo", "<");
      table(settings_.prefix + "_hi", ">");
      stubs();
    }
    std::vector<std::pair<std::uint32_t, layout_item>> items;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i)
      if (!plan_.pieces[i].shares && layout_.piece_region[i] == r)
        items.push_back({layout_.piece_address[i], {layout_item::kind::piece, i}});
    if (layout_.moves && layout_.move_region == r)
      items.push_back({layout_.move_at, {layout_item::kind::move}});
    for (std::size_t k = 0; k < layout_.moved_regions.size(); ++k)
      if (layout_.regions[layout_.moved_regions[k]].load_region == r)
        items.push_back({layout_.move_list[k].load, {layout_item::kind::image, k}});
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [address, item] : items) {
      switch (item.what) {
        case layout_item::kind::piece: piece(plan_.pieces[item.index]); break;
        case layout_item::kind::move:
          lines(move_text(settings_.prefix, layout_.move_list));
          break;
        case layout_item::kind::image: image(r, item.index); break;
        default: break;
      }
    }
  }

  // The value of $01 while play runs: RAM at $d000-$dfff where a region
  // runs or loads there, else I/O in view, BASIC and the KERNAL out.
  std::uint8_t play_bank() const {
    for (const layout_region& r : layout_.regions) {
      const std::uint32_t end = std::min(r.fill, r.end);
      if (r.fill > r.first && r.first < 0xe000 && end > 0xd000) return 0x34;
      if (r.moved && r.fill > r.first && r.load < 0xe000 && r.load + (r.fill - r.first) > 0xd000)
        return 0x34;
    }
    return 0x35;
  }

  // The BASIC line, the program's code and its first frames, from $0801
  // on, with the load address in front where the assembler does not write
  // one itself.
  void program() {
    write_form(out_, syntax_.program, address_text(program_load), settings_.segment);
    std::string line(syntax_.byte);
    const std::vector<std::uint8_t> basic = basic_line(program_load + basic_line_bytes);
    // Appended piece by piece: g++ 12 at -O2 on s390x takes `" $" +
    // hex2(...)` for a copy that may overlap itself (a false -Wrestrict
    // alarm, GCC bug 105651).
    for (std::size_t i = 0; i < basic.size(); ++i) {
      line += i == 0 ? " $" : ", $";
      line += hex2(basic[i]);
    }
    label(settings_.prefix + "_basic");
    code(line);
    lines(program_text(settings_, play_bank()));
    if (settings_.steps_every > 1) {
      label(settings_.prefix + "_wait");
      code(std::string(syntax_.byte) + " 1");
    }
    for (std::size_t k = 0; k < settings_.firsts.size(); ++k) {
      label(settings_.prefix + "_first_" + std::to_string(k + 1));
      code(std::string(syntax_.binary) + "\"" + settings_.firsts[k].file + "\"");
    }
  }

  // A moved region's bytes, assembled where they run and loaded here.
  void image(std::size_t load_region, std::size_t k) {
    const std::size_t moved = layout_.moved_regions[k];
    const region_move& m = layout_.move_list[k];
    write_form(out_, syntax_.run_at, address_text(layout_.regions[moved].first),
               play_segment_name(settings_, moved));
    region_items(moved);
    write_form(out_, syntax_.run_back, address_text(m.load + m.bytes),
               play_segment_name(settings_, load_region));
  }

  // Where region r's bytes go; `from`, for all but the first, where the
  // one before it ends.
  void place(std::size_t r, std::optional<std::uint32_t> from) {
    const std::uint32_t first = layout_.regions[r].first;
    if (from && *from < first) write_form(out_, syntax_.gap_fill, "", "", first - *from);
    write_form(out_, from ? syntax_.place_next : syntax_.place, address_text(first),
               play_segment_name(settings_, r));
  }

  void lines(const std::vector<player_line>& text) {
    for (const player_line& line : text) {
      if (!line.label.empty()) label(line.label);
      if (!line.instruction.empty()) code(line.instruction);
    }
  }

  void head() {
    const std::string& p = settings_.prefix;
    // No ':' in these comments: xa reads it as the end of a statement even
    // there.
    std::size_t written = 0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) written += !plan_.pieces[i].shares;
    out_ += "; Written by framepoke-play " + std::string(framepoke_version) + " for " +
            std::string(syntax_.name) + ", a player, its tables and " +
            std::to_string(written) + " routines and parts.\n";
    if (settings_.program) {
      out_ += "; A whole C64 program, loaded at $0801 and started by RUN. A raster interrupt\n";
      out_ += "; on line " +
              std::to_string(settings_.raster_line.value_or(default_raster_line)) +
              " runs " + p + " every " + counted(settings_.steps_every, "frame") + ".\n";
    } else {
      out_ += "; jsr " + p + "_init starts at step 1. jsr " + p +
              ", once per video frame, runs the routines due;\n";
      out_ += "; it returns with the carry set when the call completed a step, clear when\n";
      out_ += std::string("; more parts of the step follow. A, X and Y are ") +
              (settings_.keep_registers ? "kept.\n" : "not kept.\n");
    }
    write_form(out_, syntax_.head, "", "");
    for (const play_define& d : settings_.defines)
      out_ += d.name + " = " + address_text(d.address) + "\n";
    // A module of its own, linked with the program that calls it.
    write_form(out_, syntax_.exports, "", p + "_init, " + p);
  }

  // The label of the code a piece runs: its own, or its copy's.
  std::string run_label(std::size_t piece) const {
    return piece_label(files_, plan_.pieces[copy_of(plan_, piece)]);
  }

  std::string entry(std::size_t c) const {
    if (layout_.calls[c].stub) return settings_.prefix + "_call_" + std::to_string(c + 1);
    return run_label(plan_.calls[c].pieces[0]);
  }

  void table(const std::string& name, std::string_view part) {
    label(name);
    constexpr std::size_t per_line = 4;
    for (std::size_t c = 0; c < plan_.calls.size(); c += per_line) {
      std::string line(syntax_.byte);
      for (std::size_t i = c; i < plan_.calls.size() && i < c + per_line; ++i)
        line += (i == c ? " " : ", ") + std::string(part) + entry(i);
      code(line);
    }
  }

  void stubs() {
    for (std::size_t c = 0; c < plan_.calls.size(); ++c) {
      if (!layout_.calls[c].stub) continue;
      const play_call& call = plan_.calls[c];
      label(settings_.prefix + "_call_" + std::to_string(c + 1));
      if (c + 1 == plan_.calls.size())
        code("jsr " + settings_.prefix + (layout_.moves ? "_reset" : "_init"));
      if (!call.completes) code("clc");
      for (std::size_t i = 0; i < call.pieces.size(); ++i)
        code((i + 1 < call.pieces.size() ? "jsr " : "jmp ") + run_label(call.pieces[i]));
    }
  }

  void piece(const play_piece& p) {
    const play_routine& r = files_[p.file].routines[p.routine];
    // A routine's shape is worked out once for the run of its parts that
    // are written one after another, which is all of them in one region;
    // regions may write a routine's parts apart, and then each run pays.
    if (!shape_of_ || shape_of_->first != p.file || shape_of_->second != p.routine) {
      shape_ = shape_of(r, settings_);
      shape_of_.emplace(p.file, p.routine);
    }
    const routine_shape& shape = shape_;
    const std::vector<play_line>& lines = r.lines;
    auto is_code = [](const play_line& l) { return l.what != speedcode_line::kind::blank; };
    if (p.part == 1) {
      for (const play_line& l : r.before) copied(l.text, false);
      copied(r.label_text, false);
    } else {
      label(piece_label(files_, p));
    }
    // The lines this program adds take the indent of the part's first store.
    std::string own_indent;
    if (!shape.stores.empty()) {
      const std::string& store = lines[shape.stores[p.first_store]].text;
      own_indent = store.substr(0, store.find_first_not_of(" \t"));
    }
    auto own = [&](const std::string& text) { copied(own_indent + text, true); };
    const piece_lines written = lines_of(r, shape, p);
    if (written.reloads)
      own(std::string(instruction_text(instruction::load, shape.reg)) + hex2(written.reload_value));
    for (std::size_t i = written.from; i < written.to; ++i) copied(lines[i].text, is_code(lines[i]));
    if (written.returns) own(std::string(instruction_text(instruction::rts, shape.reg)));
  }

  const std::vector<play_file>& files_;
  const play_plan& plan_;
  const play_layout& layout_;
  const play_settings& settings_;
  const assembler_row& syntax_;
  std::string out_;
  routine_shape shape_;  // of the routine whose parts are being written
  std::optional<std::pair<std::size_t, std::size_t>> shape_of_;  // its file and routine
};

}  // namespace

std::string play_segment_name(const play_settings& settings, std::size_t region) {
  if (region == 0) return settings.segment;
  return settings.segment + "_" + std::to_string(region + 1);
}

std::string play_source(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings) {
  return source_writer(files, plan, layout, settings).write();
}
