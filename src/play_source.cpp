#include "play_source.h"

#include <optional>
#include <utility>

#include "cost_error.h"
#include "cost_text.h"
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
  return {digits[value >> 4 & 0xf], digits[value & 0xf]};
}

class source_writer {
 public:
  source_writer(const std::vector<play_file>& files, const play_plan& plan,
                const play_layout& layout, const play_settings& settings)
      : files_(files), plan_(plan), layout_(layout), settings_(settings) {}

  std::string write() {
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const play_piece& p = plan_.pieces[i];
      const play_routine& r = files_[p.file].routines[p.routine];
      if (p.copy == i && !r.text_kept)
        throw cost_error(files_[p.file].name + ":" + std::to_string(r.line) +
                         ": the text of routine " + shown_text(r.name) +
                         " was not kept, as the routines read up to it took more than 65536 "
                         "bytes, yet with routines shared the output fits: give framepoke-play "
                         "fewer routines at a time");
    }
    head();
    for (const player_line& line : player_text(settings_.prefix)) {
      if (!line.label.empty()) label(line.label);
      if (!line.instruction.empty()) code(line.instruction);
    }
    tables();
    stubs();
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) {
      const play_piece& p = plan_.pieces[i];
      if (p.copy == i) {
        piece(p);
      } else {
        // The label stays defined, at the copy, for the program's own use.
        out_ += piece_label(files_, p) + " = " + run_label(i) + "\n";
      }
    }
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
    std::size_t written = 0;
    for (std::size_t i = 0; i < plan_.pieces.size(); ++i) written += plan_.pieces[i].copy == i;
    out_ += "; Written by framepoke-play " + std::string(framepoke_version) + " for " +
            std::string(syntax_name(settings_.syntax)) + ", a player, its tables and " +
            std::to_string(written) + " routines and parts.\n";
    out_ += "; jsr " + p + "_init starts at step 1. jsr " + p +
            ", once per video frame, runs the routines due;\n";
    out_ += "; it returns with the carry set when the call completed a step, clear when\n";
    out_ += "; more parts of the step follow. A, X and Y are not kept.\n";
    if (settings_.syntax == play_syntax::dasm) code("processor 6502");
    for (const play_define& d : settings_.defines)
      out_ += d.name + " = " + address_text(d.address) + "\n";
    switch (settings_.syntax) {
      case play_syntax::ca65:
        // A module of its own, linked with the program that calls it.
        code(".export " + p + "_init, " + p);
        code(".segment \"" + settings_.segment + "\"");
        break;
      case play_syntax::dasm: code("org " + address_text(settings_.org)); break;
      case play_syntax::xa: out_ += "*=" + address_text(settings_.org) + "\n"; break;
      default: out_ += "* = " + address_text(settings_.org) + "\n"; break;
    }
  }

  // The label of the code a piece runs: its own, or its copy's.
  std::string run_label(std::size_t piece) const {
    return piece_label(files_, plan_.pieces[plan_.pieces[piece].copy]);
  }

  std::string entry(std::size_t c) const {
    if (layout_.calls[c].stub != 0) return settings_.prefix + "_call_" + std::to_string(c + 1);
    return run_label(plan_.calls[c].pieces[0]);
  }

  void table(const std::string& name, std::string_view part) {
    label(name);
    constexpr std::size_t per_line = 4;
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
      if (c + 1 == plan_.calls.size()) code("jsr " + settings_.prefix + "_init");
      if (!call.completes) code("clc");
      for (std::size_t i = 0; i < call.pieces.size(); ++i)
        code((i + 1 < call.pieces.size() ? "jsr " : "jmp ") + run_label(call.pieces[i]));
    }
  }

  void piece(const play_piece& p) {
    const play_routine& r = files_[p.file].routines[p.routine];
    // A routine's parts come one after another: its shape is made once.
    if (!shaped_ || shaped_->first != std::pair{p.file, p.routine})
      shaped_.emplace(std::pair{p.file, p.routine}, shape_of(r, settings_));
    const routine_shape& shape = shaped_->second;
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
    auto own = [&](const std::string& text) {
      copied(own_indent + text, true);
    };
    const piece_lines written = lines_of(r, shape, p);
    if (written.reloads) own(std::string("ld") + shape.reg + " #$" + hex2(written.reload_value));
    for (std::size_t i = written.from; i < written.to; ++i) copied(lines[i].text, is_code(lines[i]));
    if (written.returns) own("rts");
  }

  const std::vector<play_file>& files_;
  const play_plan& plan_;
  const play_layout& layout_;
  const play_settings& settings_;
  std::string out_;
  std::optional<std::pair<std::pair<std::size_t, std::size_t>, routine_shape>> shaped_;
};

}  // namespace

std::string play_source(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings) {
  return source_writer(files, plan, layout, settings).write();
}
