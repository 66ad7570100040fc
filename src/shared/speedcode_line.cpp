/*
 * Sorts one line of speedcode into a kind and picks out its parts, matching it against the
 * mnemonics and separators of speedcode_format.h. parse_speedcode_line tries the code before the
 * first ';' and then the whole line, both as instructions before either as a label. The string
 * views in the result point into the caller's text, so they are good only as long as that text is.
 * Nothing is kept from one line to the next.
 */
#include "speedcode_line.h"

#include <algorithm>
#include <charconv>

#include "speedcode_format.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads `text`, hexadecimal digits in either case and nothing else, into
// `value`; false when it is not that.
bool read_hex(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no sign for an unsigned value. It stops at the x of "0x",
  // short of the end, and empty text is an error.
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  return error == std::errc{} && stop == end;
}

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

speedcode_line store(std::string_view operand, char reg) {
  // LABEL "+$" DIGITS: the label may hold "+$" itself, so the offset is
  // what follows the last one.
  const speedcode_line other;
  const std::size_t plus = operand.rfind(speedcode::offset_separator);
  if (plus == std::string_view::npos) return other;
  const std::string_view digits = operand.substr(plus + speedcode::offset_separator.size());
  // Each offset has one accepted width: "0010" and "12345" pass, "010" is too short and "00010"
  // has a zero too many. Sixteen digits at most always fit in 64 bits.
  if (digits.size() < speedcode::min_offset_digits ||
      digits.size() > speedcode::max_offset_digits ||
      (digits.size() > speedcode::min_offset_digits && digits[0] == '0'))
    return other;
  std::uint64_t offset = 0;
  if (!read_hex(digits, offset)) return other;
  speedcode_line line;
  line.what = speedcode_line::kind::store;
  line.reg = reg;
  line.offset = offset;
  line.label = operand.substr(0, plus);
  return line;
}

// An instruction line, or a line of blanks, with no comment and no
// trailing blanks.
speedcode_line instruction_line(std::string_view text) {
  speedcode_line line;
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  const std::string_view instruction = text.substr(start);
  if (instruction.empty()) {
    line.what = speedcode_line::kind::blank;
    return line;
  }
  if (same_but_case(instruction, speedcode::return_mnemonic)) {
    line.what = speedcode_line::kind::rts;
    return line;
  }
  for (const reg_mode& mode : reg_modes) {
    if (!mode.step.empty() && same_but_case(instruction, mode.step)) {
      line.what = speedcode_line::kind::step;
      line.reg = mode.letter;
      return line;
    }
    const std::string_view load = instruction.substr(0, mode.load.size());
    std::uint64_t value = 0;
    // Exactly two digits follow, so the value is at most 0xff and the cast loses nothing: "LDX
    // #$1F" gives 'x' and 31.
    if (instruction.size() == mode.load.size() + 2 && same_but_case(load, mode.load) &&
        read_hex(instruction.substr(load.size()), value)) {
      line.what = speedcode_line::kind::load;
      line.reg = mode.letter;
      line.value = static_cast<std::uint8_t>(value);
      return line;
    }
    const std::size_t head = mode.store.size() + speedcode::operand_gap.size();
    // The size test keeps the substr calls in range and asks for at least one byte of operand.
    // From there store decides alone: a bad offset makes the line kind::other.
    if (instruction.size() > head &&
        same_but_case(instruction.substr(0, mode.store.size()), mode.store) &&
        instruction.substr(mode.store.size(), speedcode::operand_gap.size()) == speedcode::operand_gap)
      return store(instruction.substr(head), mode.letter);
  }
  return line;
}

speedcode_line label_line(std::string_view text) {
  speedcode_line line;
  // A lone ':' would name nothing, so it is no label.
  if (text.size() > 1 && text.back() == speedcode::label_end) {
    line.what = speedcode_line::kind::label;
    line.name = text.substr(0, text.size() - 1);
  }
  return line;
}

}  // namespace

speedcode_line parse_speedcode_line(std::string_view text) {
  using kind = speedcode_line::kind;
  text = without_trailing_blanks(text);
  // An assembler ends a line's code at its first ';'. A label line of
  // framepoke's may hold one, from a file name: read whole, it still counts.
  const std::string_view code = without_trailing_blanks(text.substr(0, text.find(';')));
  // The second form matters for a store whose label holds ';': "sta a;b+$0010" is no store when
  // cut to "sta a", but read whole it has the label "a;b" and offset 16.
  for (const std::string_view form : {code, text}) {
    speedcode_line line = instruction_line(form);
    if (line.what == kind::other) continue;
    // A shorter form means that a comment was cut off. label_line leaves the name empty unless the
    // whole line ends in ':'.
    if (form.size() < text.size()) line.whole_label = label_line(text).name;
    return line;
  }
  // "x: ; note" gives the name "x" from its code; "a;b:" has no label in "a", so the whole line
  // gives "a;b".
  for (const std::string_view form : {code, text})
    if (const speedcode_line line = label_line(form); line.what != kind::other) return line;
  return {};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_case(std::string_view text, std::string_view word) {
  // With both ends given, std::equal is false for different lengths. Only `text` is lowered, so a
  // capital in `word` would never match.
  return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                    [](char t, char w) { return ascii_lower(t) == w; });
}
