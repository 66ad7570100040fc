// The settings of a run and the scan of the command-line options that set them.
#ifndef FRAMEPOKE_OPTIONS_H_
#define FRAMEPOKE_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "speedcode_format.h"

/// Everything the command line can change; the member initialisers are the
/// defaults a run starts with.
struct run_settings {
  /// Spaces put in front of every emitted instruction; never negative once
  /// `parse_options` accepted it.
  std::int32_t indent = 4;
  /// The symbol every store address is relative to (at most 127 characters).
  std::string label = "INFILE_SRC";
  /// Path of the output file (at most 127 characters).
  std::string outfile = "out.asm";
  /// Register the speedcode uses.
  reg_mode reg = reg_modes[0];
  /// Leading bytes of every input that are ignored; a negative value cannot
  /// be applied and leaves the files read from their first byte.
  std::int32_t skip = 0;
};

/// Longest text that -l and -o accept, in bytes.
inline constexpr std::size_t max_text_setting = 127;

/// Reads `text` the way sscanf's %i conversion does: optional leading white
/// space, an optional sign, then decimal, 0x/0X hexadecimal or 0-prefixed
/// octal digits, stopping at the first character that does not belong to the
/// number ("12abc" is 12, "08" is 0, "0x" is 0). Returns nothing when no
/// number starts the text or when the number lies outside the 32-bit signed
/// range, where sscanf would silently wrap.
std::optional<std::int32_t> read_integer(std::string_view text);

/// Scans the options in front of the file names, the way POSIX getopt does
/// with the option string "i:l:o:s:r:" and without reordering: clusters such
/// as -qi8, "--" ending the scan, "-" and the first argument not starting
/// with '-' being the first file name, and the argument after a letter taken
/// as its value whatever it starts with. Accepted values are stored in
/// `settings` in argument order; the first rejected one throws run_error
/// with that option's message. Unknown letters and a missing value are
/// reported on `diagnostics` as "<argv[0]>: unknown option -- c" and
/// "<argv[0]>: option requires an argument -- c", one line each, and do not
/// count as errors. Returns the index into `argv` of the first file name,
/// which equals `argc` when no file name follows the options.
int parse_options(int argc, const char* const argv[], run_settings& settings,
                  std::ostream& diagnostics);

#endif  // FRAMEPOKE_OPTIONS_H_
