/*
 * Turns the arguments into cost_settings and builds the help text, both from one table of options.
 * Each row pairs an option's name and kind with a small function that stores its value in the
 * settings, and with the wording help shows for it. A row added or changed therefore alters
 * parsing and help together. The parser hands the table to read_options, then checks what no
 * single row can see: whether options fit together and whether a file was named.
 */
#include "cost_options.h"

namespace {

// The help's lines stand as --help shows them.
constexpr option_row<cost_settings> options[] = {
    {"address", option_kind::value,
     [](auto& s, auto& use) { s.label_address = address_option(use, 0, 0xffff); }, "ADDR",
     "the label of the stores lies at ADDR (decimal, or\n"
     "hex after $ or 0x); a store below $0100 then\n"
     "counts as a zero-page store (2 bytes, 3\n"
     "cycles), as ca65, 64tass, xa and dasm assemble\n"
     "it; ACME assembles every store as absolute (3\n"
     "bytes, 4 cycles)"},
    {"budget", option_kind::value,
     [](auto& s, auto& use) { s.budget = number_option(use, "cycles"); }, "CYCLES",
     "fail when a routine takes more than CYCLES\n"
     "cycles, naming each such routine on standard\n"
     "error"},
    {"step-budget", option_kind::value,
     [](auto& s, auto& use) { s.step_budget = number_option(use, "cycles"); }, "CYCLES",
     "fail when a frame step takes more than CYCLES\n"
     "cycles, step k being routine k of every FILE\n"
     "(a player calls one routine of each per\n"
     "frame); shows each step's sum, and names each\n"
     "step over it and its routines"},
    {"alternate", option_kind::flag, [](auto& s, auto&) { s.alternate = true; }, "",
     "for --step-budget: the files take turns, for\n"
     "double buffering; step 1 is FILE 1's routine\n"
     "1, step 2 the next FILE's routine 1, and so on"},
    {"raster-line", option_kind::value,
     [](auto& s, auto& use) { s.raster_line = raster_line_option(use); }, "LINE",
     "add each routine's and step's raster lines on PAL\n"
     "and NTSC when it starts on raster line LINE (0\n"
     "to 311), the VIC-II's badlines counted; shows\n"
     "the steps"},
    {"screen", option_kind::value,
     [](auto& s, auto& use) { s.screen = screen_option(use); }, "WHAT",
     "for --raster-line: on (the default), text or a\n"
     "bitmap, with its badlines; off, the display\n"
     "blanked, none"},
    {"line-budget", option_kind::value,
     [](auto& s, auto& use) { s.line_budget = number_option(use, "raster lines"); }, "LINES",
     "fail when a frame step takes more than LINES\n"
     "raster lines from --raster-line on PAL or NTSC,\n"
     "naming each such step"},
    {"bytes-budget", option_kind::value,
     [](auto& s, auto& use) { s.bytes_budget = number_option(use, "bytes"); }, "BYTES",
     "fail when all routines together take more than\n"
     "BYTES bytes, naming the total"},
    {"csv", option_kind::flag, [](auto& s, auto&) { s.csv = true; }, "",
     "print a header line and one comma-separated line\n"
     "per routine (file first) instead of the table"},
    {"help", option_kind::final_flag,
     [](auto& s, auto&) { s.what = cost_settings::action::help; }, "",
     "display this help and exit"},
    {"version", option_kind::final_flag,
     [](auto& s, auto&) { s.what = cost_settings::action::version; }, "",
     "output version information and exit"},
};

}  // namespace

// The extern declaration in the header gives this const string external linkage; without it the
// name would be private to this file. Other files' static initializers must not read it, since it
// may not be built yet. The frame lengths are plain text here, 312 lines of 63 cycles for PAL and
// 263 lines of 65 for NTSC, so they do not follow a change in the calculation.
const std::string cost_help_text = option_help<cost_settings>(
    "Usage: framepoke-cost [OPTION]... FILE...\n"
    "Report what each routine of the speedcode framepoke wrote to FILE costs on\n"
    "the 6502: its stores, loads and incs (inx/iny), its size in bytes, its\n"
    "cycles from the first instruction to the end of its rts, and its share of a\n"
    "PAL frame (19656 cycles) and of an NTSC frame (17095 cycles), in percent.\n"
    "A total line follows; with several files, a file column comes first. With\n"
    "FILE -, read standard input. Blank lines, ; comments, tab indents and\n"
    "upper-case mnemonics and digits are read too.\n"
    "\n",
    options,
    "\n"
    "Warnings on standard error, which leave the exit status as it is: a routine\n"
    "name read twice (assembled together, its label is defined twice), and a\n"
    "label not every assembler takes (a letter or _ first, then letters, digits\n"
    "and _); one line per name, and past 20 of a kind, one line counts the rest.\n"
    "\n"
    "Exit status: 0 if every budget given is met, 1 if one is not, 2 if trouble\n"
    "(an option or a file that cannot be used, a file without a routine, files\n"
    "of unequal routine counts for --step-budget).\n");

// Settings start from the defaults in cost_settings, so an option that is not given keeps its
// default or stays an empty optional.
cost_settings parse_cost_options(const std::vector<std::string>& args) {
  cost_settings settings;
  // A false result returns the settings as they stand and skips both checks below, so they need
  // neither a file nor a matching pair of options.
  if (!read_options<cost_settings>(options, args, settings)) return settings;
  if (settings.line_budget && !settings.raster_line)
    throw usage_error("option '--line-budget' needs --raster-line, the line it counts from");
  // Standard input is not a fallback: it has to be named as -, which counts as a file. When the
  // raster line is missing too, that error is the one reported.
  if (settings.files.empty()) throw usage_error("missing file operand");
  return settings;
}
