/*
 * Turns an option's value into a number, address, raster line or screen mode, and lays out an
 * option's entry in the help. The numeric readers share one parser, which reports bad text as an
 * empty optional; each adds its own range and wording. Refusals leave through one function that
 * throws usage_error.
 */
#include "option_table.h"

#include <charconv>

std::optional<std::uint64_t> read_option_number(std::string_view text) {
  int base = 10;
  if (text.size() > 1 && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // A bare "0x" is too short to get here: it stays decimal, stops at the x and is refused below.
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  // from_chars takes neither a sign nor a prefix, and says when the value
  // does not fit: all that is left is to insist on every character.
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::uint64_t number_option(const option_use& use, std::string_view counted) {
  const std::optional<std::uint64_t> number = read_option_number(use.value);
  // The refusal throws, so the dereference below is reached only with a number.
  if (!number)
    refuse_option_value(use,
                        "a number of " + std::string(counted) + ", decimal or hex after $ or 0x");
  return *number;
}

std::uint32_t address_option(const option_use& use, std::uint32_t lowest, std::uint32_t highest) {
  const std::optional<std::uint64_t> number = read_option_number(use.value);
  // Compared in 64 bits, before the cast: 4294967808 is refused instead of wrapping to 512.
  if (!number || *number < lowest || *number > highest)
    refuse_option_value(use, "an address from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + ", decimal or hex after $ or 0x");
  return static_cast<std::uint32_t>(*number);
}

std::uint32_t raster_line_option(const option_use& use) {
  const std::optional<std::uint64_t> number = read_option_number(use.value);
  if (!number || *number > last_pal_line)
    refuse_option_value(use, "a raster line from 0 to " + std::to_string(last_pal_line) +
                                 ", decimal or hex after $ or 0x");
  return static_cast<std::uint32_t>(*number);
}

screen_mode screen_option(const option_use& use) {
  if (use.value == "on") return screen_mode::on;
  if (use.value != "off")
    refuse_option_value(use, "on, text or a bitmap, or off, the display blanked");
  return screen_mode::off;
}

void refuse_option_value(const option_use& use, std::string_view what) {
  throw usage_error("invalid " + use.spelled + " value '" + shown_text(use.value) + "' (" +
                    std::string(what) + ")");
}

void append_option_help(std::string& text, std::string_view name, option_kind kind,
                        std::string_view unit, std::string_view help, char short_name) {
  // `text` already holds earlier entries, so this one's width is measured from here.
  const std::size_t start = text.size();
  // Appended piece by piece: g++ 12 at -O3 warns of an overlapping copy in
  // a string built with +.
  if (short_name) text.append("  -").append(1, short_name).append(", --").append(name);
  if (!short_name) text.append("      --").append(name);
  if (kind == option_kind::value) text.append("=").append(unit);
  if (kind == option_kind::equals_value) text.append("[=").append(unit).append("]");
  // The help starts in column 30, on a line of its own below a long option.
  constexpr std::size_t help_column = 29;
  // Up to 27 characters leave at least two spaces before the help; "  -o, --output=FILE" is 19 and
  // gets ten.
  if (text.size() - start > help_column - 2) text += "\n";
  // Without a newline in `text`, npos + 1 wraps to 0, the start of its only line.
  text.resize(text.rfind('\n') + 1 + help_column, ' ');
  for (const char c : help) {
    text += c;
    // Later lines get 31 spaces, two more than the first line's column.
    if (c == '\n') text.append(help_column + 2, ' ');
  }
  text += '\n';
}
