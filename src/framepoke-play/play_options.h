// framepoke-play's command line: GNU-style options and file names, read by
// the same rules as framepoke-cost's.
#ifndef FRAMEPOKE_PLAY_OPTIONS_H_
#define FRAMEPOKE_PLAY_OPTIONS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assemblers.h"
#include "raster_time.h"

/// A label the routines store relative to, and its address.
struct play_define {
  std::string name;
  std::uint32_t address;
};

/// Addresses from `first` to `last`, both included.
struct address_range {
  std::uint32_t first = 0, last = 0;
  bool operator==(const address_range&) const = default;
};

/// The machine whose memory rules the layout keeps: the C64's (ROM, I/O,
/// loading) or none beyond the 6502's own.
enum class play_machine { c64, plain_6502 };

/// The --define values, in command-line order, each name once; found by
/// name in logarithmic time, so that many defines and many stores cost
/// n log n, not n times n.
class play_defines {
 public:
  /// Defines `name` at `address`; a name defined again keeps its place and
  /// takes the new address.
  void set(const std::string& name, std::uint32_t address);
  /// The define of `name`; nullptr when it has none.
  const play_define* find(std::string_view name) const;

  std::size_t size() const { return in_order_.size(); }
  const play_define& operator[](std::size_t i) const { return in_order_[i]; }
  std::vector<play_define>::const_iterator begin() const { return in_order_.begin(); }
  std::vector<play_define>::const_iterator end() const { return in_order_.end(); }

 private:
  std::vector<play_define> in_order_;
  // A sorted index rather than a hash map: std::unordered_map's bucket
  // allocation raises the programs' libstdc++ dependency (GLIBCXX_3.4.29,
  // libstdc++6 11) on Debian 12's build.
  std::map<std::string, std::size_t, std::less<>> index_;
};

/// A --first value: the frame the memory at the label `name` starts as,
/// read from `file`; `frame` holds its bytes once the run has read it.
struct play_first {
  std::string name, file;
  std::vector<std::uint8_t> frame;
};

/// An --each-frame value: a routine the interrupt calls every frame, and
/// the cycles it takes, its rts included.
struct play_each_frame {
  std::string label;
  std::uint64_t cycles = 0;
};

/// The interrupt's raster line when --raster-line is not given: the first
/// below the 25 rows of text, and below the lines where badlines can fall
/// ($30-$f7), so that no call of play meets one and none races the beam
/// over the text it changes.
inline constexpr std::uint32_t default_raster_line = 251;

/// What the command line asks for.
struct play_settings {
  enum class action { play, help, version };
  action what = action::play;
  assembler syntax = assembler::acme;
  /// -o, --output: the file to write; standard output when empty.
  std::string output;
  /// --prefix: the player's labels are PREFIX_init and PREFIX.
  std::string prefix = "play";
  /// --alternate: the files take turns, one routine per step.
  bool alternate = false;
  /// --define, in command-line order; a name given again replaces its
  /// address.
  play_defines defines;
  /// --org: where the player, its tables and the routines start.
  std::uint32_t org = 0x1000;
  /// --segment (ca65 only): the segment the output goes into.
  std::string segment = "CODE";
  /// --limit: the first address the output must not reach, at most $10000.
  std::uint32_t limit = 0x10000;
  /// --region, in command-line order, or the one region from --org to
  /// --limit - 1 when none is given; never empty after parse_play_options.
  std::vector<address_range> regions;
  /// --reserve: memory the program keeps for itself.
  std::vector<address_range> reserves;
  /// --machine: c64 (the default) or 6502.
  play_machine machine = play_machine::c64;
  /// --ld65-config: where the ld65 MEMORY and SEGMENTS lines go; none
  /// when empty.
  std::string ld65_config;
  /// --frame-budget: the most cycles one call of the player may take.
  std::optional<std::uint64_t> frame_budget;
  /// --keep-registers: play keeps A, X and Y.
  bool keep_registers = false;
  /// --raster-line: the raster line the interrupt (--program) runs on, and the line each call's raster lines are counted from in the map.
  std::optional<std::uint32_t> raster_line;
  /// --screen: what the screen shows while play runs, for the raster lines.
  screen_mode screen = screen_mode::on;
  /// --line-budget: the most raster lines from --raster-line one call may
  /// take, on PAL and on NTSC.
  std::optional<std::uint64_t> line_budget;
  /// --labels: where VICE's monitor labels go; none when empty.
  std::string labels_file;
  /// --program: the output is a whole program, a BASIC line at $0801 on.
  bool program = false;
  /// --first, in command-line order (--program only).
  std::vector<play_first> firsts;
  /// --steps-every: the interrupt runs play every this many frames.
  std::uint32_t steps_every = 1;
  /// --each-frame, in command-line order (--program only).
  std::vector<play_each_frame> each_frame;
  /// Neither --region nor --org was given: with --program the
  /// first region starts where the program's own bytes end.
  bool regions_implied = false;
  /// --map: the file the memory map is written to, empty for standard
  /// error; none without --map.
  std::optional<std::string> map;
  /// --csv: the map as comma-separated values.
  bool csv = false;
  /// The files to read, in command-line order; "-" is standard input.
  std::vector<std::string> files;
};

/// Reads the arguments after the program's name by read_options's rules
/// (option_table.h): options anywhere before "--", a value after
/// '=' or as the next argument (for -o also joined, "-oFILE"), the last of
/// an option given twice counting, but every --define kept. --map takes
/// its FILE only after '='. --csv without --map means --map. Throws
/// usage_error, in framepoke-cost's words, for an unknown option, a missing
/// or surplus value, a bad value ("invalid --org value 'V' (...)", likewise
/// --define, --limit, --frame-budget, --syntax, --prefix, --region,
/// --reserve, --machine, --first, --steps-every, --each-frame,
/// --raster-line, --screen, --line-budget), --first, --steps-every or
/// --each-frame without --program, --segment or --ld65-config without
/// --syntax=ca65, --line-budget without --raster-line or --program (which
/// then counts from default_raster_line), a --limit not above --org,
/// --region beside --org or --limit, regions
/// that overlap or reach below $0200, standard input named twice and no
/// file named.
play_settings parse_play_options(const std::vector<std::string>& args);

/// `address` as "$hhhh" (lowercase; more digits past $ffff, "$10000" and up).
std::string address_text(std::uint32_t address);
/// The addresses `first` to `end` - 1 as "$hhhh-$hhhh", each by address_text.
std::string span_text(std::uint32_t first, std::uint32_t end);

/// The text --help prints.
extern const std::string play_help_text;

#endif  // FRAMEPOKE_PLAY_OPTIONS_H_
