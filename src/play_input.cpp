/*
 * Turns speedcode files into routines, then checks those routines against the player's labels and
 * the user's settings. The reader hands its lines to a collector: a label opens a routine, its rts
 * closes it, and lines outside wait for the next label. The totals in play_holding carry over from
 * file to file, so the limits cover the whole input when the caller passes the same object to each
 * read_play_file call. check_play_files works on the finished files and returns the labels it has
 * entered.
 */
#include "play_input.h"

#include <algorithm>
#include <iterator>

#include "assembler_labels.h"
#include "cost_error.h"
#include "cost_reader.h"
#include "cost_text.h"
#include "play_player.h"

namespace {

// "FILE:LINE", as messages name a line.
std::string where(const play_file& file, std::uint64_t line) {
  return file.name + ":" + std::to_string(line);
}

// Reads one file, collecting the lines it has checked into routines.
class routine_collector : public speedcode_reader {
 public:
  // Counts on from a copy of the caller's totals, so a read that throws leaves those totals as
  // they were.
  routine_collector(const std::string& path, const play_holding& held)
      : speedcode_reader(path, std::nullopt), file_{path, {}}, held_(held) {}

  // The file read, and what all files hold with it.
  play_file result(play_holding& held) {
    // Moves the file out, so this is for a single call once the reading has ended.
    held = held_;
    return std::move(file_);
  }

 private:
  void take(const speedcode_line& line, std::string_view text, std::uint64_t number) override {
    using kind = speedcode_line::kind;
    // Counted before the line is copied, so the line that passes the limit is refused before it is
    // stored.
    hold(text.size(), number);
    if (line.what == kind::label) {
      start_routine(line.name, number, std::string(text), std::move(pending_));
      pending_.clear();
      return;
    }
    play_line kept{line.what, line.reg, line.value, line.offset, std::string(line.label), number,
                   std::string(text)};
    if (!inside_) {
      // Comments between routines go with the next routine.
      pending_.push_back(std::move(kept));
      return;
    }
    switch (line.what) {
      case kind::load:
      case kind::store: held_.code_bytes += 2; break;
      case kind::step:
      case kind::rts: held_.code_bytes += 1; break;
      default: break;
    }
    // The total runs over the files read so far, not this one alone; exactly 65536 still passes.
    if (held_.code_bytes > 0x10000)
      throw play_overflow(where(file_, number) +
                          ": the routines read so far take more than 65536 bytes, more than "
                          "the 6502's memory");
    // The rts belongs to the routine it closes, so it is still added below; the lines after it go
    // to pending_.
    if (line.what == kind::rts) inside_ = false;
    file_.routines.back().lines.push_back(std::move(kept));
  }

  void relabel(std::uint64_t number, std::string_view name) override {
    // The label was taken for a comment between routines: those before it
    // stay before the routine, those after it are the routine's first lines.
    const auto at = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const play_line& l) { return l.number == number; });
    // A number that matches no pending line changes nothing.
    if (at == pending_.end()) return;
    std::vector<play_line> before(std::make_move_iterator(pending_.begin()),
                                  std::make_move_iterator(at));
    // Must come before the assign below, which fills the routine this adds at the back.
    start_routine(name, number, std::move(at->text), std::move(before));
    file_.routines.back().lines.assign(std::make_move_iterator(at + 1),
                                       std::make_move_iterator(pending_.end()));
    pending_.clear();
  }

  void start_routine(std::string_view name, std::uint64_t number, std::string label_text,
                     std::vector<play_line> before) {
    play_routine r;
    r.name = std::string(name);
    r.line = number;
    r.label_text = std::move(label_text);
    r.before = std::move(before);
    file_.routines.push_back(std::move(r));
    inside_ = true;
  }

  void hold(std::size_t bytes, std::uint64_t number) {
    // A line costs the size of its record besides its text, so a great many empty lines reach the
    // limit too.
    held_.text += bytes + sizeof(play_line);
    if (held_.text > max_held_text)
      throw cost_error(where(file_, number) +
                       ": more than 64 MiB of text to hold, comments and indents included; "
                       "framepoke-play holds at most that");
  }

  play_file file_;
  play_holding held_;
  std::vector<play_line> pending_;  // lines between routines
  // True from a label until its rts. While it is true file_.routines is not empty, which the calls
  // of back() rely on.
  bool inside_ = false;
};

}  // namespace

play_file read_play_file(const std::string& path, play_holding& held) {
  routine_collector collector(path, held);
  read_speedcode_file(path, collector);
  return collector.result(held);
}

// The pointer leads into settings.defines and holds only while that list is unchanged. Names are
// compared exactly, case included, and the first match wins.
const play_define* find_define(const play_settings& settings, const std::string& name) {
  for (const play_define& d : settings.defines)
    if (d.name == name) return &d;
  return nullptr;
}

// An empty reason from label_refusal means the name is accepted. Otherwise given_by opens the
// message, so the user sees which option or line to change.
void check_label_for_syntax(const play_settings& settings, const std::string& name,
                            const std::string& given_by) {
  const std::string_view why = label_refusal(settings.syntax, name);
  if (why.empty()) return;
  const std::string syntax(assembler_name(settings.syntax));
  throw cost_error(given_by + ": label " + shown_text(name) + " is not one " + syntax +
                   " takes: " + syntax + " reads it as " + std::string(why));
}

// Enters the player's labels first, then the --define names, then the routines, so a clash is
// reported at the later one and names the earlier as the other. Stops at the first fault by
// throwing.
output_labels check_play_files(const std::vector<play_file>& files, const play_settings& settings) {
  output_labels defined;
  // `given_by` names what the user can change: for the player's labels,
  // its --prefix.
  auto define = [&](const std::string& name, const std::string& origin,
                    const std::string& given_by) {
    check_label_for_syntax(settings, name, given_by);
    // Names with the same label_key meet here, while output_label keeps the spelling and origin
    // for the message.
    const auto [at, added] =
        defined.try_emplace(label_key(settings.syntax, name), output_label{name, origin});
    if (added) return;
    const output_label& other = at->second;
    // The same key under another spelling, say Frame1 and frame1, makes the message show both
    // spellings and say that case is ignored.
    const bool by_case = other.name != name;
    throw cost_error(
        origin + ": label " + shown_text(name) + " would be defined twice in the output, also " +
        (by_case ? "as " + shown_text(other.name) + " " : "") + "by " + other.origin +
        (by_case ? ", as " + std::string(assembler_name(settings.syntax)) + " ignores case" : "") +
        " (rename the frames, or give another --prefix)");
  };
  const std::string prefix_given = "--prefix=" + settings.prefix;
  for (const player_line& line : player_text(settings.prefix, false, settings.keep_registers))
    if (!line.label.empty()) define(line.label, "the player", prefix_given);
  for (const char* table : {"_lo", "_hi"})
    define(settings.prefix + table, "the player", prefix_given);
  for (const play_define& d : settings.defines) {
    const std::string given = "--define=" + d.name;
    define(d.name, given, given);
  }
  for (const play_file& file : files) {
    for (const play_routine& r : file.routines) {
      // Tested before define, so that a frame name of the wrong shape gets the advice on renaming
      // and not one assembler's reason.
      if (!is_label_shape(r.name))
        throw cost_error(where(file, r.line) + ": routine \"" + shown_text(r.name) +
                         "\" has a label not every assembler takes: name the frames with "
                         "letters, digits and '_' (a letter or '_' first) and run framepoke "
                         "again");
      define(r.name, where(file, r.line), where(file, r.line));
      for (const play_line& line : r.lines) {
        if (line.what != speedcode_line::kind::store) continue;
        const play_define* d = find_define(settings, line.label);
        if (!d)
          throw cost_error(where(file, line.number) + ": label " + shown_text(line.label) +
                           " is not defined: give --define=" + shown_text(line.label) +
                           "=ADDRESS");
        // Testing the offset alone first keeps a huge one out of the sum. With a define at $d000,
        // offset $2fff gives $ffff and passes; $3000 gives $10000 and is refused.
        if (line.offset > 0xffff || d->address + line.offset > 0xffff)
          throw cost_error(where(file, line.number) + ": store past $ffff: " +
                           shown_text(line.label) + " is " + address_text(d->address) +
                           ", the offset " + shown_text(line.text.substr(line.text.rfind('$'))));
      }
    }
  }
  return defined;
}
