#include "play_input.h"

#include <algorithm>
#include <iterator>

#include "assemblers.h"
#include "tool_error.h"
#include "speedcode_reader.h"
#include "shown_text.h"
#include "hex_digits.h"
#include "play_player.h"

namespace {

// Reads one file, collecting the lines it has checked into routines.
class routine_collector : public speedcode_reader {
 public:
  routine_collector(const std::string& path, const play_holding& held)
      : speedcode_reader(path, std::nullopt), file_{path, {}}, held_(held) {}

  // The file read, and what all files hold with it.
  play_file result(play_holding& held) {
    held = held_;
    return std::move(file_);
  }

 private:
  void take(const speedcode_line& line, std::string_view text, std::uint64_t number) override {
    using kind = speedcode_line::kind;
    // Once the routines read take more than the 6502's memory, no output
    // can hold them: the text of those that follow is no longer kept, only
    // what the map counts, so that a map of any size costs a few bytes per
    // line. A routine is counted at its end, once it is known whether it is
    // one read before, which the output shares: the text of the routine
    // that passes the limit is kept whole, and 64 MiB bounds it.
    const bool counting = held_.code_bytes > max_output_code;
    const std::string_view kept_text = counting ? std::string_view() : text;
    if (line.what == kind::label) {
      hold(kept_text.size(), number);
      start_routine(line.name, number, std::string(kept_text),
                    counting ? std::vector<play_line>() : std::move(pending_));
      file_.routines.back().text_kept = !counting;
      pending_.clear();
      return;
    }
    if (counting && inside_ && line.what == kind::blank) return;
    hold(counting ? line.label.size() : text.size(), number);
    play_line kept{line.what, line.reg, line.value, line.offset, std::string(line.label), number,
                   std::string(kept_text)};
    if (!inside_) {
      // Comments between routines go with the next routine.
      pending_.push_back(std::move(kept));
      return;
    }
    if (const auto i = instruction_of(line.what, instruction::zero_page_store))
      routine_bytes_ += cost_of(*i).bytes;
    if (line.what != kind::blank) code_hash_.add(line);
    if (line.what == kind::rts) {
      // A routine of the same code as one counted before adds nothing to
      // the output, which shares it.
      if (held_.codes.insert(code_hash_.value).second) held_.code_bytes += routine_bytes_;
      routine_bytes_ = 0;
      code_hash_ = {};
      inside_ = false;
    }
    file_.routines.back().lines.push_back(std::move(kept));
  }

  void relabel(std::uint64_t number, std::string_view name) override {
    // The label was taken for a comment between routines: those before it
    // stay before the routine, those after it are the routine's first lines.
    const auto at = std::find_if(pending_.begin(), pending_.end(),
                                 [&](const play_line& l) { return l.number == number; });
    if (at == pending_.end()) return;
    std::vector<play_line> before(std::make_move_iterator(pending_.begin()),
                                  std::make_move_iterator(at));
    start_routine(name, number, std::move(at->text), std::move(before));
    // Between routines nothing changes what is counted: the lines taken
    // since the last one were kept, or not, as the routine's are.
    file_.routines.back().text_kept = held_.code_bytes <= max_output_code;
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
    held_.text += bytes + sizeof(play_line);
    if (held_.text > max_held_text)
      throw tool_error(file_line(file_.name, number) +
                       ": more than 64 MiB of text to hold, comments and indents included; "
                       "framepoke-play holds at most that");
  }

  // FNV-1a over what a line assembles to as read, its text aside.
  struct code_hash {
    std::uint64_t value = 14695981039346656037u;
    void add(const speedcode_line& line) {
      byte(static_cast<unsigned char>(line.what));
      byte(static_cast<unsigned char>(line.reg));
      byte(line.value);
      for (int shift = 0; shift < 64; shift += 8) byte(line.offset >> shift & 0xff);
      for (char c : line.label) byte(static_cast<unsigned char>(c));
      byte(0);
    }
    void byte(std::uint64_t b) {
      value ^= b;
      value *= 1099511628211u;
    }
  };

  play_file file_;
  play_holding held_;
  std::uint64_t routine_bytes_ = 0;  // the open routine's code so far
  code_hash code_hash_;
  std::vector<play_line> pending_;  // lines between routines
  bool inside_ = false;
};

// A store's offset as the line spells it, the last '$' of the code, before
// any comment, to the code's end; or, where its text is not kept, as
// framepoke writes it: four hex digits, or more without leading zeros.
std::string store_offset_text(const play_line& line) {
  if (!line.text.empty()) {
    const std::string_view code = std::string_view(line.text).substr(0, line.text.find(';'));
    const std::string_view offset = code.substr(code.rfind('$'));
    return shown_text(offset.substr(0, offset.find_last_not_of(" \t") + 1));
  }
  std::string text;
  for (std::uint64_t rest = line.offset; rest != 0 || text.size() < 4; rest >>= 4)
    text.insert(text.begin(), hex_digits[rest & 0xf]);
  return "$" + text;
}

}  // namespace

play_file read_play_file(const std::string& path, play_holding& held) {
  routine_collector collector(path, held);
  read_speedcode_file(path, collector);
  return collector.result(held);
}

void check_label_for_syntax(const play_settings& settings, const std::string& name,
                            const std::string& given_by) {
  const std::string_view why = label_refusal(settings.syntax, name);
  if (why.empty()) return;
  const std::string syntax(assembler_name(settings.syntax));
  throw tool_error(given_by + ": label " + shown_text(name) + " is not one " + syntax +
                   " takes: " + syntax + " reads it as " + std::string(why));
}

output_labels check_play_files(const std::vector<play_file>& files, const play_settings& settings) {
  output_labels defined;
  // `given_by` names what the user can change: for the player's labels,
  // its --prefix.
  auto define = [&](const std::string& name, const std::string& origin,
                    const std::string& given_by) {
    check_label_for_syntax(settings, name, given_by);
    const auto [at, added] =
        defined.try_emplace(label_key(settings.syntax, name), output_label{name, origin});
    if (added) return;
    const output_label& other = at->second;
    const bool by_case = other.name != name;
    throw tool_error(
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
      if (!is_label_shape(r.name))
        throw tool_error(file_line(file.name, r.line) + ": routine \"" + shown_text(r.name) +
                         "\" has a label not every assembler takes: name the frames with "
                         "letters, digits and '_' (a letter or '_' first) and run framepoke "
                         "again");
      define(r.name, file_line(file.name, r.line), file_line(file.name, r.line));
      for (const play_line& line : r.lines) {
        if (line.what != speedcode_line::kind::store) continue;
        const play_define* d = settings.defines.find(line.label);
        if (!d)
          throw tool_error(file_line(file.name, line.number) + ": label " + shown_text(line.label) +
                           " is not defined: give --define=" + shown_text(line.label) +
                           "=ADDRESS");
        if (line.offset > 0xffff || d->address + line.offset > 0xffff)
          throw tool_error(file_line(file.name, line.number) + ": store past $ffff: " +
                           shown_text(line.label) + " is " + address_text(d->address) +
                           ", the offset " + store_offset_text(line));
      }
    }
  }
  return defined;
}
