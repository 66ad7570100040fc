#include "play_source.h"

#include "framepoke_version.h"
#include "play_player.h"

namespace {

constexpr std::string_view indent = "        ";

std::string_view byte_directive(play_syntax syntax) {
  switch (syntax) {
    case play_syntax::acme: return "!byte";
    case play_syntax::xa: return ".byt";
    default: return ".byte";
  }
}

std::string_view syntax_name(play_syntax syntax) {
  switch (syntax) {
    case play_syntax::acme: return "ACME";
    case play_syntax::ca65: return "ca65";
    case play_syntax::tass64: return "64tass";
    case play_syntax::xa: return "xa";
    case play_syntax::dasm: return "dasm";
  }
  return "";
}

std::string hex2(unsigned value) {
  static constexpr char digits[] = "0123456789abcdef";
  // Uses the low eight bits only and keeps the leading zero: 10 gives "0a".
  return {digits[value >> 4 & 0xf], digits[value & 0xf]};
}

class source_writer {
 public:
  source_writer(const std::vector<play_file>& files, const play_plan& plan,
                const play_layout& layout, const play_settings& settings)
      : files_(files), plan_(plan), layout_(layout), settings_(settings) {}

  std::string write() {
    head();
    for (const player_line& line : player_text(settings_.prefix)) {
      if (!line.label.empty()) label(line.label);
      if (!line.instruction.empty()) code(line.instruction);
    }
    tables();
    stubs();
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) piece(plan_.pieces[i]);
    // Moves the text out, so a writer is good for one call of write.
    return std::move(out_);
  }

 private:
  void label(const std::string& name) { out_ += name + ":\n"; }
  void code(std::string_view text) {
    out_ += indent;
    out_ += text;
    out_ += '\n';
  }
  // A line copied from the input.
  void copied(const std::string& text, bool instruction) {
    // Label lines and blank lines come with `instruction` false and stay as they were, since a
    // label has to remain in column 0 for dasm.
    if (instruction && settings_.syntax == play_syntax::dasm && !text.empty() && text[0] != ' ' &&
        text[0] != '\t')
      out_ += indent;
    out_ += text;
    out_ += '\n';
  }

  void head() {
    const std::string& p = settings_.prefix;
    // No ':' in these comments: xa reads it as the end of a statement even
    // there.
    out_ += "; Written by framepoke-play " + std::string(framepoke_version) + " for " +
            std::string(syntax_name(settings_.syntax)) + ", a player, its tables and " +
            std::to_string(plan_.pieces.size()) + " routines and parts.\n";
    out_ += "; jsr " + p + "_init starts at step 1. jsr " + p +
            ", once per video frame, runs the routines due;\n";
    out_ += "; it returns with the carry set when the call completed a step, clear when\n";
    out_ += "; more parts of the step follow. A, X and Y are not kept.\n";
    if (settings_.syntax == play_syntax::dasm) code("processor 6502");
    for (const play_define& d : settings_.defines)
      out_ += d.name + " = " + address_text(d.address) + "\n";
    // The dasm directives go through code() to stay out of column 0. For ca65 only the segment is
    // named; its address is left to the linker.
    switch (settings_.syntax) {
      case play_syntax::ca65: code(".segment \"" + settings_.segment + "\""); break;
      case play_syntax::dasm: code("org " + address_text(settings_.org)); break;
      case play_syntax::xa: out_ += "*=" + address_text(settings_.org) + "\n"; break;
      default: out_ += "* = " + address_text(settings_.org) + "\n"; break;
    }
  }

  // A stub of 0 in the layout means that the call has none. It then has exactly one piece, and the
  // table points straight at that.
  std::string entry(std::size_t c) const {
    if (layout_.calls[c].stub != 0) return settings_.prefix + "_call_" + std::to_string(c + 1);
    return piece_label(files_, plan_.pieces[plan_.calls[c].pieces[0]]);
  }

  void table(const std::string& name, std::string_view part) {
    label(name);
    constexpr std::size_t per_line = 4;
    // Both tables list the calls in the same order, because the player moves its two pointers on
    // together. Five calls give a line of four entries and a line of one.
    for (std::size_t c = 0; c < plan_.calls.size(); c += per_line) {
      std::string line(byte_directive(settings_.syntax));
      for (std::size_t i = c; i < plan_.calls.size() && i < c + per_line; ++i)
        line += (i == c ? " " : ", ") + std::string(part) + entry(i);
      code(line);
    }
  }

  void tables() {
    table(settings_.prefix + "_lo", "<");
    table(settings_.prefix + "_hi", ">");
  }

  void stubs() {
    for (std::size_t c = 0; c < plan_.calls.size(); ++c) {
      if (layout_.calls[c].stub == 0) continue;
      const play_call& call = plan_.calls[c];
      label(settings_.prefix + "_call_" + std::to_string(c + 1));
      // Only the plan's final call rewinds the table pointers, so that the next play starts again
      // at the first call. The init routine leaves the carry alone, so the player's sec still
      // holds after it.
      if (c + 1 == plan_.calls.size()) code("jsr " + settings_.prefix + "_init");
      if (!call.completes) code("clc");
      // The last piece is jumped to, so its rts returns directly to the caller of play. A final
      // call of two pieces that completes its step is jsr, jsr, jmp: 9 bytes, as stub_bytes
      // counts.
      for (std::size_t i = 0; i < call.pieces.size(); ++i)
        code((i + 1 < call.pieces.size() ? "jsr " : "jmp ") +
             piece_label(files_, plan_.pieces[call.pieces[i]]));
    }
  }

  void piece(const play_piece& p) {
    const play_routine& r = files_[p.file].routines[p.routine];
    // A routine's parts come one after another: its shape is worked out at
    // its first.
    if (p.part == 1) shape_ = shape_of(r, settings_);
    const routine_shape& shape = shape_;
    const std::vector<play_line>& lines = r.lines;
    auto is_code = [](const play_line& l) { return l.what != speedcode_line::kind::blank; };
    if (p.part == 1) {
      for (const play_line& l : r.before) copied(l.text, false);
      copied(r.label_text, false);
    } else {
      label(piece_label(files_, p));
    }
    const std::size_t n = shape.stores.size();
    // The lines this program adds take the indent of the part's first store.
    std::string own_indent;
    if (n > 0) {
      const std::string& store = lines[shape.stores[p.first_store]].text;
      own_indent = store.substr(0, store.find_first_not_of(" \t"));
    }
    auto own = [&](const std::string& text) {
      copied(own_indent + text, true);
    };
    std::size_t from = 0;
    if (p.first_store > 0) {
      // The lines between the previous store and this part's first: kept
      // when they are one load, else replaced by a load of the value the
      // register holds there.
      const std::size_t lead_begin = shape.stores[p.first_store - 1] + 1;
      const std::size_t lead_end = shape.stores[p.first_store];
      std::size_t loads = 0, others = 0;
      for (std::size_t i = lead_begin; i < lead_end; ++i) {
        if (lines[i].what == speedcode_line::kind::load) ++loads;
        else if (is_code(lines[i])) ++others;
      }
      if (loads == 1 && others == 0) {
        from = lead_begin;
      } else {
        own(std::string("ld") + shape.reg + " #$" + hex2(shape.held[p.first_store]));
        from = lead_end;
      }
    }
    const std::size_t to = p.end_store == n ? lines.size() : shape.stores[p.end_store - 1] + 1;
    for (std::size_t i = from; i < to; ++i) copied(lines[i].text, is_code(lines[i]));
    if (p.end_store != n) own("rts");
  }

  const std::vector<play_file>& files_;
  const play_plan& plan_;
  const play_layout& layout_;
  const play_settings& settings_;
  std::string out_;
  routine_shape shape_;  // of the routine whose parts are being written
};

}  // namespace

std::string play_source(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings) {
  return source_writer(files, plan, layout, settings).write();
}
