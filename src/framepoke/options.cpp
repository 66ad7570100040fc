#include "options.h"

#include <charconv>
#include <limits>
#include <system_error>

#include "run_error.h"

std::optional<std::int32_t> read_integer(std::string_view text) {
  // White space as sscanf skips it in the C locale; the user's LC_CTYPE,
  // which the run otherwise uses, plays no part in reading a number.
  constexpr std::string_view c_spaces = " \t\n\v\f\r";
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end && c_spaces.find(*at) != std::string_view::npos) ++at;
  const bool negative = at < end && *at == '-';
  if (at < end && (*at == '+' || *at == '-')) ++at;
  if (at == end || *at < '0' || *at > '9') return std::nullopt;

  int base = 10;
  if (*at == '0') {
    base = 8;
    ++at;
    if (at < end && (*at == 'x' || *at == 'X')) {
      // "0x" without hex digits still reads as 0, as glibc's scanf does.
      base = 16;
      ++at;
    }
  }

  // Where no digit follows the prefix, the value stays the 0 it was read as.
  std::uint64_t value = 0;
  if (std::from_chars(at, end, value, base).ec == std::errc::result_out_of_range)
    return std::nullopt;
  if (value > std::uint64_t{std::numeric_limits<std::int32_t>::max()} + negative)
    return std::nullopt;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value)
                                            : static_cast<std::int64_t>(value));
}

namespace {

constexpr std::string_view option_letters = "ilosr";

// Checks one option value and stores it; throws for a rejected value.
void apply_option(char letter, std::string_view value, run_settings& settings) {
  switch (letter) {
    case 'i': {
      std::optional<std::int32_t> n = read_integer(value);
      // A negative indentation has no text to stand for, so it is refused
      // with the same message as a value that is not a number.
      if (!n || *n < 0) throw run_error("-i needs an integer value for string intendation");
      settings.indent = *n;
      return;
    }
    case 's': {
      std::optional<std::int32_t> n = read_integer(value);
      if (!n) throw run_error("-s needs an integer value for file offset");
      settings.skip = *n;
      return;
    }
    case 'l':
      if (value.size() > max_text_setting) throw run_error("-l label parameter too long");
      settings.label = value;
      return;
    case 'o':
      if (value.size() > max_text_setting) throw run_error("-o outfile parameter too long");
      settings.outfile = value;
      return;
    case 'r':
      for (const reg_mode& mode : reg_modes) {
        if (value == std::string_view(&mode.letter, 1)) {
          settings.reg = mode;
          return;
        }
      }
      throw run_error("valid values for -r are: a, x, y");
  }
}

}  // namespace

int parse_options(int argc, const char* const argv[], run_settings& settings,
                  std::ostream& diagnostics) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "framepoke";
  int index = 1;
  while (index < argc) {
    std::string_view arg = argv[index];
    if (arg.size() < 2 || arg[0] != '-') break;  // a file name, or "-" alone
    ++index;
    if (arg == "--") break;
    for (std::size_t pos = 1; pos < arg.size(); ++pos) {
      char letter = arg[pos];
      if (option_letters.find(letter) == std::string_view::npos) {
        diagnostics << program << ": unknown option -- " << letter << '\n';
        continue;
      }
      std::string_view value;
      if (pos + 1 < arg.size()) {
        value = arg.substr(pos + 1);
      } else if (index < argc) {
        value = argv[index++];
      } else {
        diagnostics << program << ": option requires an argument -- " << letter << '\n';
        break;
      }
      apply_option(letter, value, settings);
      break;  // the value used up the rest of this argument
    }
  }
  return index;
}
