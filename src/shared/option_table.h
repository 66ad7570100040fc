// The command lines of framepoke-cost and framepoke-play: each option is one
// row of a table, as in git's parse-options, and both the scan and --help
// come from the rows.
#ifndef FRAMEPOKE_OPTION_TABLE_H_
#define FRAMEPOKE_OPTION_TABLE_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool_error.h"
#include "platform.h"
#include "shown_text.h"
#include "raster_time.h"

/// What an option takes after its name.
enum class option_kind {
  flag,          ///< nothing
  final_flag,    ///< nothing, and the scan ends with it (--help, --version)
  value,         ///< a value, after '=' or as the next argument
  equals_value,  ///< a value only after '=', empty without one
};

/// An option as the command line gave it: its name as spelled ("--org",
/// "-o") and its value, empty where it has none.
struct option_use {
  std::string spelled;
  std::string value;
  /// The value came after '=', so that "--map=" tells from "--map".
  bool after_equals = false;
};

/// One option, the whole of it. `short_name`, where there is one, names an
/// option of kind value ("-oFILE", "-o FILE").
template <class Settings>
struct option_row {
  std::string_view name;  ///< the long name, without "--"
  option_kind kind;
  /// Puts the value (or the flag) into the settings; throws usage_error
  /// for a value it refuses.
  void (*apply)(Settings&, const option_use&);
  std::string_view unit;  ///< the value's name in the help: "ADDR"
  std::string_view help;  ///< the help's lines as shown, '\n' between them
  char short_name = '\0';
};

/// Reads a number the way the options take it: decimal digits, or
/// hexadecimal ones (either case) after "$", "0x" or "0X"; nothing else, no
/// sign, no spaces. Nothing when the text is not such a number or its value
/// does not fit in 64 bits.
std::optional<std::uint64_t> read_option_number(std::string_view text);

/// `use`'s value as a number (read_option_number); usage_error "invalid
/// --budget value 'V' (a number of cycles, decimal or hex after $ or 0x)",
/// with `counted` for "cycles", where it is none.
std::uint64_t number_option(const option_use& use, std::string_view counted);

/// `use`'s value as an address from `lowest` to `highest`; usage_error
/// "invalid --org value 'V' (an address from 512 to 65535, decimal or hex
/// after $ or 0x)" where it is none.
std::uint32_t address_option(const option_use& use, std::uint32_t lowest, std::uint32_t highest);

/// `use`'s value as a raster line of a PAL frame, 0 to 311; usage_error
/// "invalid --raster-line value 'V' (a raster line from 0 to 311, decimal
/// or hex after $ or 0x)" where it is none.
std::uint32_t raster_line_option(const option_use& use);

/// `use`'s value as what the screen shows: "on" or "off"; usage_error
/// "invalid --screen value 'V' (on, text or a bitmap, or off, the display
/// blanked)" for anything else.
screen_mode screen_option(const option_use& use);

/// Throws usage_error "invalid --prefix value 'V' (`what`)", the value's
/// controls shown as shown_text does.
[[noreturn]] void refuse_option_value(const option_use& use, std::string_view what);

/// Appends the help's line (or lines) for an option to `text`: the option
/// as "  -o, --output=FILE" or "      --map[=FILE]", the help from column
/// 30, its later lines indented as far.
void append_option_help(std::string& text, std::string_view name, option_kind kind,
                        std::string_view unit, std::string_view help, char short_name);

/// The help: `head`, a line or more per row, then `tail`.
template <class Settings>
std::string option_help(std::string_view head, std::span<const option_row<Settings>> rows,
                        std::string_view tail) {
  std::string text(head);
  for (const option_row<Settings>& r : rows)
    append_option_help(text, r.name, r.kind, r.unit, r.help, r.short_name);
  return text += tail;
}

/// Reads `args` (the arguments after the program's name) by `rows` into
/// `settings`, the file names into its `files`. Options may stand anywhere
/// before "--"; after it, and for "-" and every argument not starting with
/// '-', arguments are file names. A value follows its option after '=' or
/// as the next argument, whatever that starts with (a short name's also
/// joined, "-oFILE"); the rows' apply say what an option given twice does.
/// A final_flag ends the scan at once, and so does the platform's own help
/// word before "--" (is_platform_help_word), as the row "help". Returns
/// true when the scan read every argument. Throws usage_error for an
/// unknown option ("unrecognized option '--x'", "invalid option -- 'x'"),
/// a missing or surplus value ("option '--budget' requires an argument",
/// "option requires an argument -- 'o'", "option '--csv' doesn't allow an
/// argument"), standard input named twice ("'-' (standard input) given
/// twice") and as the rows' apply do; the arguments in these messages show
/// their controls as shown_text does. A template, so its body is here.
template <class Settings>
bool read_options(std::span<const option_row<Settings>> rows, const std::vector<std::string>& args,
                  Settings& settings) {
  const auto row_where = [&](auto same) { return std::find_if(rows.begin(), rows.end(), same); };
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!only_files && is_platform_help_word(arg)) {
      row_where([](const auto& r) { return r.name == "help"; })->apply(settings, {});
      return false;
    }
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      // Standard input can be read only once.
      if (arg == "-" && std::find(settings.files.begin(), settings.files.end(), "-") !=
                            settings.files.end())
        throw usage_error("'-' (standard input) given twice");
      settings.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_files = true;
      continue;
    }
    option_use use;
    const bool is_short = arg[1] != '-';
    const std::size_t equals = is_short ? std::string::npos : arg.find('=');
    const std::string_view name = std::string_view(arg).substr(2, equals - 2);
    const auto row = is_short ? row_where([&](const auto& r) { return r.short_name == arg[1]; })
                              : row_where([&](const auto& r) { return r.name == name; });
    if (row == rows.end())
      throw usage_error(is_short ? "invalid option -- '" + shown_text(arg.substr(1, 1)) + "'"
                                 : "unrecognized option '" + shown_text(arg) + "'");
    use.spelled = is_short ? arg.substr(0, 2) : "--" + std::string(name);
    if (is_short && arg.size() > 2) {
      use.value = arg.substr(2);
    } else if (equals != std::string::npos) {
      if (row->kind == option_kind::flag || row->kind == option_kind::final_flag)
        throw usage_error("option '" + use.spelled + "' doesn't allow an argument");
      use.value = arg.substr(equals + 1);
      use.after_equals = true;
    } else if (row->kind == option_kind::value) {
      if (i + 1 == args.size())
        throw usage_error(is_short ? "option requires an argument -- '" + arg.substr(1, 1) + "'"
                                   : "option '" + use.spelled + "' requires an argument");
      use.value = args[++i];
    }
    row->apply(settings, use);
    if (row->kind == option_kind::final_flag) return false;
  }
  return true;
}

#endif  // FRAMEPOKE_OPTION_TABLE_H_
