/*
 * Turns the command line into a play_settings, and holds the help text, the list of defined labels
 * and the address spelling that the messages and the map share. Each row of `options` pairs an
 * option with a handler that checks one value by itself and stores it in a play_scan. What depends
 * on several options waits for parse_play_options, after the scan, because options may come in any
 * order. That function then fills in what was left out, so that its last return hands on at least
 * one region, with `org` at the first one's start.
 */
#include "play_options.h"

#include <algorithm>
#include <utility>

#include "hex_digits.h"
#include "option_table.h"

namespace {

// What the checks after the scan need to know besides the settings.
struct play_scan : play_settings {
  // These flags tell an option given with its default value from one not given, which the setting
  // alone cannot: --steps-every=1 without --program is still refused.
  bool segment_given = false;
  bool org_or_limit_given = false;
  bool steps_every_given = false;
  // Apart from org_or_limit_given because --limit alone still leaves the start of the output open;
  // see regions_implied in parse_play_options.
  bool org_given = false;
  /// Each --region as spelled, for the messages about two of them.
  std::vector<std::string> region_values;
};

// Wording for the messages only; is_label_shape makes the test, so a change to one needs the
// other.
constexpr std::string_view label_rule = "a letter or '_' first, then letters, digits and '_'";

// "acme, ca65, 64tass, xa or dasm", `after_default` after the default.
std::string syntax_names(std::string_view after_default) {
  std::string text;
  for (assembler a : every_assembler) {
    // The separator goes in front of a name, so the first gets none and the last in
    // every_assembler gets " or ".
    if (!text.empty()) text += a == std::end(every_assembler)[-1] ? " or " : ", ";
    text += assembler_of(a).option;
    if (a == play_settings{}.syntax) text += after_default;
  }
  return text;
}

// Must stand before `options`, whose syntax row uses it: objects in one source file are
// initialized in the order of their definitions.
const std::string syntax_help = syntax_names(" (the default)");

void set_syntax(play_settings& settings, const option_use& use) {
  const assembler* named =
      std::find_if(std::begin(every_assembler), std::end(every_assembler),
                   [&](assembler a) { return use.value == assembler_of(a).option; });
  // The line after it dereferences `named`, so this relies on refuse_option_value not returning.
  if (named == std::end(every_assembler)) refuse_option_value(use, syntax_names(""));
  settings.syntax = *named;
}

// A label the output names: the player's, or the segment's.
std::string label_value(const option_use& use) {
  if (!is_label_shape(use.value)) refuse_option_value(use, label_rule);
  return use.value;
}

// A file the run writes.
std::string file_value(const option_use& use) {
  // For --ld65-config an empty name later means that the option was not given, so an empty value
  // must not get through here.
  if (use.value.empty()) refuse_option_value(use, "a file name");
  return use.value;
}

// Splits at the first '=': "screen=$0400" gives the name "screen" and the number 1024. A name
// given twice keeps its later address.
void add_define(play_settings& settings, const option_use& use) {
  const std::size_t equals = use.value.find('=');
  const std::string name = use.value.substr(0, equals);
  // One past the highest address stands for "no usable number": a missing '=', an unreadable
  // number and one too large all fail the same test below. Without an '=', substr takes the whole
  // value as the name.
  std::uint64_t number = 0x10000;
  if (equals != std::string::npos)
    number = read_option_number(use.value.substr(equals + 1)).value_or(0x10000);
  if (!is_label_shape(name) || number > 0xffff)
    refuse_option_value(use, "NAME=ADDRESS: " + std::string(label_rule) +
                                 "; an address from 0 to 65535, decimal or hex after $ or 0x");
  settings.defines.set(name, static_cast<std::uint32_t>(number));
}

// START-END, both addresses of the 6502, END included.
address_range range_value(const option_use& use) {
  // Without a dash both ends stay empty and the test below refuses the value, as it does when
  // either side is no number.
  const std::size_t dash = use.value.find('-');
  std::optional<std::uint64_t> first, last;
  if (dash != std::string::npos) {
    first = read_option_number(std::string_view(use.value).substr(0, dash));
    last = read_option_number(std::string_view(use.value).substr(dash + 1));
  }
  // The two tests for a missing number must come first, since the others dereference them. START
  // equal to END passes and is a range of one byte.
  if (!first || !last || *first > 0xffff || *last > 0xffff || *first > *last)
    refuse_option_value(use, "START-END: two addresses from 0 to 65535, decimal or hex after $ "
                             "or 0x, START not after END, which is included");
  return {static_cast<std::uint32_t>(*first), static_cast<std::uint32_t>(*last)};
}

// --reserve shares range_value but not the checks made here: a reserved range may reach below
// $0200 and may overlap another.
void add_region(play_scan& scan, const option_use& use) {
  const address_range region = range_value(use);
  // The zero page and the stack are the 6502's own, and the player's
  // operands must be absolute ones.
  if (region.first < 0x200)
    refuse_option_value(use, "a region lies at $0200 or above, clear of the zero page and "
                             "the stack");
  // Both ends are included, so two ranges overlap when each starts no later than the other ends.
  // After $2000-$2fff, a region from $2fff on is refused for the one shared byte, while one from
  // $3000 on passes.
  for (std::size_t i = 0; i < scan.regions.size(); ++i)
    if (region.first <= scan.regions[i].last && scan.regions[i].first <= region.last)
      throw usage_error("--region=" + shown_text(use.value) + " overlaps --region=" +
                        shown_text(scan.region_values[i]));
  // The two lists grow together, in the order given: region_values[i] must stay the spelling of
  // regions[i], and the first region is the one that holds the player.
  scan.regions.push_back(region);
  scan.region_values.push_back(use.value);
}

void set_machine(play_settings& settings, const option_use& use) {
  if (use.value == "c64")
    settings.machine = play_machine::c64;
  else if (use.value == "6502")
    settings.machine = play_machine::plain_6502;
  else
    refuse_option_value(use, "c64 or 6502");
}

// Splits at the first '=', so the file name may hold more of them: "pic=a=b.bin" is the label
// "pic" and the file "a=b.bin". An empty file name is refused.
void add_first(play_settings& settings, const option_use& use) {
  const std::size_t equals = use.value.find('=');
  const std::string name = use.value.substr(0, equals);
  // The name goes between quotes in the source, where no assembler takes
  // a quote or a control.
  const bool quotable =
      equals != std::string::npos && equals + 1 < use.value.size() &&
      std::none_of(use.value.begin() + static_cast<std::ptrdiff_t>(equals) + 1, use.value.end(),
                   [](char c) {
                     // Where char is signed, a byte from 0x80 up is negative and would pass for a
                     // control; the cast lets names with such bytes, as in UTF-8, through.
                     const auto u = static_cast<unsigned char>(c);
                     return u < 0x20 || u == 0x7f || c == '"' || c == '\\';
                   });
  // Checks only the shape of NAME. Whether a --define gives it cannot be told yet, as that option
  // may still follow.
  if (!is_label_shape(name) || !quotable)
    refuse_option_value(use, "NAME=FILE: NAME a label given by --define, " +
                                 std::string(label_rule) +
                                 "; FILE a name without quotes, backslashes or controls");
  settings.firsts.push_back({name, use.value.substr(equals + 1), {}});
}

void add_each_frame(play_settings& settings, const option_use& use) {
  const std::size_t colon = use.value.find(':');
  const std::string label = use.value.substr(0, colon);
  std::optional<std::uint64_t> cycles;
  if (colon != std::string::npos) cycles = read_option_number(use.value.substr(colon + 1));
  // `cycles` is empty both without a colon and when the number cannot be read, so the count can
  // never be left out. Zero and 19656 themselves pass.
  if (!is_label_shape(label) || !cycles || *cycles > 19656)
    refuse_option_value(use, "LABEL:CYCLES: " + std::string(label_rule) +
                                 "; the cycles the routine takes, its rts included, up to "
                                 "19656, decimal or hex after $ or 0x");
  // The count is kept as given, without the call itself: the map adds 6 cycles for the jsr, so
  // "music:1000" counts there as 1006.
  settings.each_frame.push_back({label, *cycles});
}

// The help's lines stand as --help shows them.
const option_row<play_scan> options[] = {
    {"output", option_kind::value,
     [](auto& s, auto& use) { s.output = file_value(use); },
     "FILE",
     "write to FILE (made beside it and renamed once\n"
     "complete) instead of standard output", 'o'},
    {"syntax", option_kind::value, [](auto& s, auto& use) { set_syntax(s, use); }, "NAME",
     syntax_help},
    {"prefix", option_kind::value, [](auto& s, auto& use) { s.prefix = label_value(use); }, "NAME",
     "name the player NAME_init and NAME (default play)"},
    {"define", option_kind::value, [](auto& s, auto& use) { add_define(s, use); }, "NAME=ADDR",
     "the label NAME the stores are relative to lies at\n"
     "ADDR (decimal, or hex after $ or 0x); every\n"
     "label the routines use must be defined"},
    // Below $0200 lie the zero page, where the player's own operands would
    // be zero-page ones, and the stack, as for --region.
    {"org", option_kind::value,
     [](auto& s, auto& use) {
       // Ends at $ffff where --limit goes to $10000: this is the first byte used, the limit the
       // first one not used.
       s.org = address_option(use, 0x200, 0xffff);
       s.org_or_limit_given = true;
       s.org_given = true;
     },
     "ADDR",
     "the output starts at ADDR (default $1000); for\n"
     "ca65, where its segment starts"},
    {"segment", option_kind::value,
     [](auto& s, auto& use) { s.segment = label_value(use); s.segment_given = true; }, "NAME",
     "for ca65: the segment to put it in (default CODE)"},
    {"limit", option_kind::value,
     [](auto& s, auto& use) {
       s.limit = address_option(use, 0, 0x10000);
       s.org_or_limit_given = true;
     },
     "ADDR",
     "fail when the output reaches ADDR (default $10000)"},
    {"region", option_kind::value, [](auto& s, auto& use) { add_region(s, use); },
     "START-END",
     "place the output in START to END (END included);\n"
     "give one for each free area, the first holds the\n"
     "player; not with --org or --limit"},
    {"reserve", option_kind::value,
     [](auto& s, auto& use) { s.reserves.push_back(range_value(use)); }, "START-END",
     "keep the output out of START to END (END\n"
     "included), memory the program keeps for itself"},
    {"machine", option_kind::value, [](auto& s, auto& use) { set_machine(s, use); }, "NAME",
     "c64 (the default): keep the C64's rules for ROM,\n"
     "I/O and loading; 6502: none of them"},
    {"ld65-config", option_kind::value,
     [](auto& s, auto& use) { s.ld65_config = file_value(use); },
     "FILE",
     "for ca65: write ld65's MEMORY and SEGMENTS lines\n"
     "that place each region to FILE"},
    {"program", option_kind::flag, [](auto& s, auto&) { s.program = true; }, "",
     "write a whole C64 program: a BASIC line at $0801\n"
     "that starts it, the --first frames copied into\n"
     "place, a raster interrupt that runs play"},
    {"first", option_kind::value, [](auto& s, auto& use) { add_first(s, use); }, "NAME=FILE",
     "with --program: the memory at label NAME starts as\n"
     "FILE, included by the assembler and copied there"},
    {"steps-every", option_kind::value,
     [](auto& s, auto& use) {
       // Zero is refused along with what cannot be read, so steps_every is at least 1 when it
       // comes from here.
       const std::optional<std::uint64_t> n = read_option_number(use.value);
       if (!n || *n < 1 || *n > 255)
         refuse_option_value(use, "a number of frames from 1 to 255, decimal or hex after $ "
                                  "or 0x");
       s.steps_every = static_cast<std::uint32_t>(*n);
       s.steps_every_given = true;
     },
     "FRAMES",
     "with --program: run play every FRAMES frames\n"
     "(default 1)"},
    {"each-frame", option_kind::value, [](auto& s, auto& use) { add_each_frame(s, use); },
     "LABEL:CYCLES",
     "with --program: the interrupt calls LABEL, which\n"
     "takes CYCLES cycles, every frame (music, say)"},
    {"alternate", option_kind::flag, [](auto& s, auto&) { s.alternate = true; }, "",
     "the files take turns, for double buffering: step\n"
     "1 is FILE 1's routine 1, step 2 the next FILE's\n"
     "routine 1, and so on; by default step k runs\n"
     "routine k of every FILE"},
    {"frame-budget", option_kind::value,
     [](auto& s, auto& use) { s.frame_budget = number_option(use, "cycles"); }, "CYCLES",
     "cut a step that takes more than CYCLES cycles in\n"
     "one call into parts played in successive calls"},
    {"keep-registers", option_kind::flag, [](auto& s, auto&) { s.keep_registers = true; }, "",
     "play keeps A, X and Y (30 cycles more a call),\n"
     "for a program's own interrupt"},
    {"raster-line", option_kind::value,
     [](auto& s, auto& use) { s.raster_line = raster_line_option(use); }, "LINE",
     "the raster line the calls start on (0 to 311;\n"
     "with --program the interrupt's, default 251): the\n"
     "map gives each call's raster lines from it, on PAL\n"
     "and on NTSC, badlines counted"},
    {"screen", option_kind::value,
     [](auto& s, auto& use) { s.screen = screen_option(use); }, "WHAT",
     "on (the default): text or a bitmap, with its\n"
     "badlines; off: the display blanked, none"},
    {"line-budget", option_kind::value,
     [](auto& s, auto& use) { s.line_budget = number_option(use, "raster lines"); }, "LINES",
     "cut a step so that every call ends within LINES\n"
     "raster lines from --raster-line, on PAL and NTSC"},
    {"labels", option_kind::value,
     [](auto& s, auto& use) { s.labels_file = file_value(use); },
     "FILE",
     "write the player's, its tables' and every\n"
     "routine's and part's address to FILE as VICE's\n"
     "monitor labels"},
    {"map", option_kind::equals_value,
     [](auto& s, auto& use) {
       // "--map=" is no name: standard error is "--map" alone.
       if (use.after_equals && use.value.empty()) refuse_option_value(use, "a file name");
       // An empty string here asks for the map on standard error; a `map` without a value means no
       // map was asked for.
       s.map = use.value;
     },
     "FILE",
     "write the memory map on standard error, or to FILE"},
    {"csv", option_kind::flag, [](auto& s, auto&) { s.csv = true; }, "",
     "write the map as comma-separated values"},
    {"help", option_kind::final_flag,
     [](auto& s, auto&) { s.what = play_settings::action::help; }, "",
     "display this help and exit"},
    {"version", option_kind::final_flag,
     [](auto& s, auto&) { s.what = play_settings::action::version; }, "",
     "output version information and exit"},
};

}  // namespace

// The cycle figures are plain text, to be changed by hand with the player's code. By them a call
// of three routines takes 2 * 6 + 3 = 15 more, so 60 to 70 cycles in place of 45 to 55.
const std::string play_help_text = option_help<play_scan>(
    "Usage: framepoke-play [OPTION]... FILE...\n"
    "Write one assembler source that holds a player, its routine tables and the\n"
    "routines framepoke wrote to FILE, ready to include in a 6502 program, or\n"
    "with --program a whole C64 program. With FILE -, read standard input. The\n"
    "routines are copied as they are, hand edits and all; routines, or parts, of\n"
    "the same code are written once.\n"
    "\n"
    "jsr play_init starts at step 1. jsr play, once per video frame, runs the\n"
    "routines due in this call and returns with the carry set when the call\n"
    "completed a step, clear when more parts of the step follow; after the last\n"
    "step comes the first again. A, X and Y are not kept but with --keep-registers.\n"
    "The player's own cycles per call, the jsr play included: 45 to 55 (30 more\n"
    "with --keep-registers); for a call of several routines or parts 6 more per\n"
    "routine but the last and 3 for the last; 2 more in a call that completes no\n"
    "step; 36 more in the loop's last call.\n"
    "\n",
    options,
    "\n"
    "Exit status: 0 if the source is written, 1 if it would pass --limit or $ffff\n"
    "or fit in no region, lie where a routine stores or in a --reserve, lie under\n"
    "the C64's I/O area beside a store into it, or a step part does not fit\n"
    "--frame-budget, or --program's own bytes or a --first frame have no room,\n"
    "2 if trouble (an option or a file that cannot be used, files of unequal\n"
    "routine counts, a label that is not defined, that not every assembler takes\n"
    "or that the --syntax refuses, a --line-budget too small for the player and\n"
    "one store). Nothing is written but the map when the status is not 0.\n");

// in_order_ holds the labels in the order they were first set, and index_ maps a name to its
// position there. Setting a name again changes the address in place, so positions already in
// index_ stay right.
void play_defines::set(const std::string& name, std::uint32_t address) {
  if (const auto at = index_.find(name); at != index_.end()) {
    in_order_[at->second].address = address;
    return;
  }
  in_order_.push_back({name, address});
  // When the index cannot take the name, the entry just added goes again; otherwise in_order_
  // would list a label that find does not know.
  try {
    index_.emplace(name, in_order_.size() - 1);
  } catch (...) {
    in_order_.pop_back();
    throw;
  }
}

// Gives null for a name not defined. The result points at the stored entry itself, not at a copy.
const play_define* play_defines::find(std::string_view name) const {
  const auto at = index_.find(name);
  return at == index_.end() ? nullptr : &in_order_[at->second];
}

// `shift` is the position of the leading digit: 12 gives four digits, so 0x801 becomes "$0801",
// and 0x10000 moves it to 16 for "$10000". Stopping at 28 keeps the shift below the 32 bits of the
// type, past which it would be undefined.
std::string address_text(std::uint32_t address) {
  // Past $ffff, as a map of more than the 6502's memory counts, as many
  // digits as it takes.
  int shift = 12;
  while (shift < 28 && address >> (shift + 4) != 0) shift += 4;
  std::string text = "$";
  // Ends when `shift` falls below zero, so it has to be a signed type.
  for (; shift >= 0; shift -= 4) text += hex_digits[address >> shift & 0xf];
  return text;
}

// `end` is one past the last byte: 0x1000 and 0x1200 give "$1000-$11ff". The span must not be
// empty, or the second address would lie before the first; the map's range() handles that case
// before it calls this.
std::string span_text(std::uint32_t first, std::uint32_t end) {
  return address_text(first) + "-" + address_text(end - 1);
}

play_settings parse_play_options(const std::vector<std::string>& args) {
  play_scan scan;
  // A false result skips all the checks and defaults below, the one for a missing file included.
  // Returning `scan` as a play_settings drops the fields play_scan adds.
  if (!read_options<play_scan>(options, args, scan)) return scan;
  const assembler* segmented = std::find_if(std::begin(every_assembler), std::end(every_assembler),
                                            [](assembler a) { return assembler_of(a).segments; });
  // Checked only now because --syntax may come after the option that depends on it. `segmented`
  // serves the message alone, which names the first assembler with segments.
  for (const auto& [given, option] : {std::pair(scan.segment_given, "segment"),
                                      std::pair(!scan.ld65_config.empty(), "ld65-config")})
    if (given && !assembler_of(scan.syntax).segments)
      throw usage_error("option '--" + std::string(option) + "' is for --syntax=" +
                        std::string(assembler_of(*segmented).option) + " only");
  if (!scan.program) {
    const std::pair<bool, const char*> program_only[] = {
        {!scan.firsts.empty(), "first"},
        {scan.steps_every_given, "steps-every"},
        {!scan.each_frame.empty(), "each-frame"}};
    for (const auto& [given, name] : program_only)
      if (given) throw usage_error("option '--" + std::string(name) + "' is for --program only");
  }
  // Has to be worked out before the code below adds a region of its own, after which `regions` is
  // no longer empty. --limit alone leaves it true.
  scan.regions_implied = scan.regions.empty() && !scan.org_given;
  // The program's own bytes come first; place_program starts the region
  // where they end.
  if (scan.program && scan.regions_implied) scan.org = 0x0801;
  if (!scan.regions.empty()) {
    if (scan.org_or_limit_given)
      throw usage_error("--region cannot be given with --org or --limit");
    // The first region as given, which need not be the lowest.
    scan.org = scan.regions.front().first;
  } else {
    // The default --limit lies above every --org.
    if (scan.limit <= scan.org)
      throw usage_error("--limit " + address_text(scan.limit) + " is not above --org " +
                        address_text(scan.org));
    // The limit is excluded but a region's last address is included: $1000 with a limit of $2000
    // gives $1000-$1fff. The test above keeps this from being empty or wrapping below zero.
    scan.regions.push_back({scan.org, scan.limit - 1});
  }
  // play_init, which moves what lies at or above $d000 into place, cannot
  // move itself.
  if (scan.machine == play_machine::c64 && scan.org >= 0xd000)
    throw usage_error("the first region, " + address_text(scan.org) +
                      " on, holds the player and must start below $d000 on the C64 (or "
                      "give --machine=6502)");
  // --program's interrupt has a line of its own, which a line budget then
  // counts from.
  if (scan.line_budget && !scan.raster_line) {
    if (!scan.program)
      throw usage_error("option '--line-budget' needs --raster-line, the line it counts from");
    // Set only for a line budget. With --program alone raster_line stays empty, so the map leaves
    // out its raster line columns and falls back on the default line just for its note on the
    // interrupt.
    scan.raster_line = default_raster_line;
  }
  // --csv by itself asks for the map too, on standard error; a --map given keeps its file.
  if (scan.csv && !scan.map) scan.map = "";
  if (scan.files.empty()) throw usage_error("missing file operand");
  return scan;
}
