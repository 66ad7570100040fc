/*
 * Sorts one line of text into a label, load, store, step, rts or other, by exact match with the
 * written form. parse_speedcode_line decides every kind itself except stores, which it hands to
 * store; a near miss yields the default line, never an error.
 */
#include "cost_line.h"

namespace {

bool is_register(char c) { return c == 'a' || c == 'x' || c == 'y'; }

// The value of a lowercase hexadecimal digit, or -1.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

speedcode_line store(std::string_view instruction) {
  // "stR " LABEL "+$" DIGITS: the label may hold "+$" itself, so the offset
  // is what follows the last one.
  const speedcode_line other;
  // Ten characters is the shortest store, one with an empty label: "sta +$0010".
  if (instruction.size() < 4 + 2 + 4 || instruction[3] != ' ') return other;
  const std::size_t plus = instruction.rfind("+$");
  if (plus == std::string_view::npos || plus < 4) return other;
  const std::string_view digits = instruction.substr(plus + 2);
  // Sixteen digits fill 64 bits, so the shifts below lose nothing. A leading zero may only pad to
  // four digits: "0010" passes, "00010" does not.
  if (digits.size() < 4 || digits.size() > 16 || (digits.size() > 4 && digits[0] == '0'))
    return other;
  std::uint64_t offset = 0;
  for (char c : digits) {
    const int value = hex_digit(c);
    if (value < 0) return other;
    offset = offset << 4 | static_cast<std::uint64_t>(value);
  }
  speedcode_line line;
  line.what = speedcode_line::kind::store;
  line.reg = instruction[2];
  line.offset = offset;
  return line;
}

}  // namespace

speedcode_line parse_speedcode_line(std::string_view text) {
  speedcode_line line;
  // Tested before spaces are skipped, so a label's name keeps its leading spaces. The name is a
  // view into the caller's text and must not outlive it.
  if (!text.empty() && text.back() == ':') {
    if (text.size() > 1) {
      line.what = speedcode_line::kind::label;
      line.name = text.substr(0, text.size() - 1);
    }
    return line;
  }
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return line;
  const std::string_view instruction = text.substr(start);
  if (instruction == "rts") {
    line.what = speedcode_line::kind::rts;
  } else if (instruction == "inx" || instruction == "iny") {
    line.what = speedcode_line::kind::step;
    line.reg = instruction[2];
  } else if (instruction.size() >= 3 && is_register(instruction[2])) {
    if (instruction.substr(0, 2) == "st") return store(instruction);
    // The size test comes first so that indexes 6 and 7 exist, as in "lda #$0f".
    if (instruction.size() == 8 && instruction.substr(0, 2) == "ld" &&
        instruction.substr(3, 3) == " #$" && hex_digit(instruction[6]) >= 0 &&
        hex_digit(instruction[7]) >= 0) {
      line.what = speedcode_line::kind::load;
      line.reg = instruction[2];
    }
  }
  return line;
}
