/*
 * Turns the command line into a cost_settings record and holds the help text. parse_cost_options
 * walks the arguments once from left to right and looks each long option up in a table that says
 * whether it takes a value; apply_value converts such a value through read_cost_number and stores
 * it. Whatever cannot be used is thrown as usage_error. Help and version end the walk at once, so
 * the arguments after them are not examined.
 */
#include "cost_options.h"

#include <algorithm>
#include <charconv>

#include "cost_error.h"
#include "cost_platform.h"
#include "cost_text.h"

// Each option described here has its entry in `options` below. Neither is derived from the other,
// so a change to one needs the same change in the other.
const std::string_view cost_help_text =
    "Usage: framepoke-cost [OPTION]... FILE...\n"
    "Report what each routine of the speedcode framepoke wrote to FILE costs on\n"
    "the 6502: its stores, loads and incs (inx/iny), its size in bytes, its\n"
    "cycles from the first instruction to the end of its rts, and its share of a\n"
    "PAL frame (19656 cycles) and of an NTSC frame (17095 cycles), in percent.\n"
    "A total line follows; with several files, a file column comes first. With\n"
    "FILE -, read standard input. Blank lines, ; comments, tab indents and\n"
    "upper-case mnemonics and digits are read too.\n"
    "\n"
    "      --address=ADDR         the label of the stores lies at ADDR (decimal, or\n"
    "                               hex after $ or 0x); a store below $0100 then\n"
    "                               counts as a zero-page store (2 bytes, 3\n"
    "                               cycles), as ca65, 64tass, xa and dasm assemble\n"
    "                               it; ACME assembles every store as absolute (3\n"
    "                               bytes, 4 cycles)\n"
    "      --budget=CYCLES        fail when a routine takes more than CYCLES\n"
    "                               cycles, naming each such routine on standard\n"
    "                               error\n"
    "      --step-budget=CYCLES   fail when a frame step takes more than CYCLES\n"
    "                               cycles, step k being routine k of every FILE\n"
    "                               (a player calls one routine of each per\n"
    "                               frame); shows each step's sum, and names each\n"
    "                               step over it and its routines\n"
    "      --bytes-budget=BYTES   fail when all routines together take more than\n"
    "                               BYTES bytes, naming the total\n"
    "      --csv                  print a header line and one comma-separated line\n"
    "                               per routine (file first) instead of the table\n"
    "      --help                 display this help and exit\n"
    "      --version              output version information and exit\n"
    "\n"
    "Warnings on standard error, which leave the exit status as it is: a routine\n"
    "name read twice (assembled together, its label is defined twice), and a\n"
    "label not every assembler takes (a letter or _ first, then letters, digits\n"
    "and _); one line per name, and past 20 of a kind, one line counts the rest.\n"
    "\n"
    "Exit status: 0 if every budget given is met, 1 if one is not, 2 if trouble\n"
    "(an option or a file that cannot be used, a file without a routine, files\n"
    "of unequal routine counts for --step-budget).\n";

// Takes the base from the prefix and the value from the rest: "$d020" gives 53280, "0x10" gives
// 16, and "12k" gives nullopt because reading stops at the k.
std::optional<std::uint64_t> read_cost_number(std::string_view text) {
  unsigned base = 10;
  // The size tests leave a prefix without digits in base 10, where it is refused: "$" has no digit
  // to read, and "0x" reads 0 and stops at the x.
  if (text.size() > 1 && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t value = 0;
  // from_chars takes neither a sign nor a prefix, and says when the value
  // does not fit: all that is left is to insist on every character.
  const char* end = text.data() + text.size();
  // Both results matter: text that doesn't begin with a digit, the empty one included, sets
  // `error`, while trailing text only leaves `stop` short of `end`. Hex digits are read in either
  // case.
  const auto [stop, error] = std::from_chars(text.data(), end, value, static_cast<int>(base));
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

namespace {

enum class option { address, budget, step_budget, bytes_budget, csv, help, version };

// `name` is without the leading dashes. `takes_value` works both ways: true demands a value, false
// forbids one.
struct option_name {
  std::string_view name;
  option id;
  bool takes_value;
};

// Names are compared whole, so an abbreviation such as "--step" is not recognized.
constexpr option_name options[] = {
    {"address", option::address, true},
    {"budget", option::budget, true},
    {"step-budget", option::step_budget, true},
    {"bytes-budget", option::bytes_budget, true},
    {"csv", option::csv, false},
    {"help", option::help, false},
    {"version", option::version, false},
};

// Stores into the field of the given option, so an option given twice keeps its last value.
// `spelled` is the name with its dashes, for the message.
void apply_value(cost_settings& settings, option id, const std::string& spelled,
                 const std::string& value) {
  const std::optional<std::uint64_t> number = read_cost_number(value);
  if (id == option::address) {
    // The bound also makes the narrowing cast below lossless: $ffff is taken, 65536 is not.
    if (!number || *number > 0xffff)
      throw usage_error("invalid --address value '" + shown_text(value) +
                        "' (an address from 0 to 65535, decimal or hex after $ or 0x)");
    settings.label_address = static_cast<std::uint32_t>(*number);
    return;
  }
  // A budget may be any 64-bit number. Zero is a limit like the others, not a way to say there is
  // none.
  if (!number)
    throw usage_error("invalid " + spelled + " value '" + shown_text(value) + "' (a number of " +
                      (id == option::bytes_budget ? "bytes" : "cycles") +
                      ", decimal or hex after $ or 0x)");
  if (id == option::budget) settings.budget = *number;
  if (id == option::step_budget) settings.step_budget = *number;
  if (id == option::bytes_budget) settings.bytes_budget = *number;
}

}  // namespace

// Errors are thrown in argument order: "--bogus --help" fails at the first word, while "--help
// --bogus" shows the help.
cost_settings parse_cost_options(const std::vector<std::string>& args) {
  cost_settings settings;
  bool only_files = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Asked before the file test, which would take a word without a leading dash as a file name.
    // After "--" it is not asked, so such a word can still name a file.
    if (!only_files && is_platform_help_word(arg)) {
      settings.what = cost_settings::action::help;
      return settings;
    }
    // Past this branch `arg` has at least two characters and begins with a dash, which the use of
    // arg[1] below relies on.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
      // Standard input can be read only once.
      if (arg == "-" && std::find(settings.files.begin(), settings.files.end(), "-") !=
                            settings.files.end())
        throw usage_error("'-' (standard input) given twice");
      settings.files.push_back(arg);
      continue;
    }
    // A second "--" doesn't get here: with only_files set, the branch above takes it as a file
    // name.
    if (arg == "--") {
      only_files = true;
      continue;
    }
    if (arg[1] != '-')
      throw usage_error("invalid option -- '" + shown_text(arg.substr(1, 1)) + "'");
    const std::size_t equals = arg.find('=');
    // For "--budget=300", `equals` is 8 and the count 6 gives "budget". Without a "=" the count is
    // huge and substr stops at the end of `arg`. It cannot wrap below zero, as the first two
    // characters are dashes.
    const std::string_view name = std::string_view(arg).substr(2, equals - 2);
    const option_name* found = nullptr;
    for (const option_name& o : options)
      if (o.name == name) found = &o;
    if (!found) throw usage_error("unrecognized option '" + shown_text(arg) + "'");
    const std::string spelled = "--" + std::string(name);
    if (found->takes_value) {
      std::string value;
      // Only the first "=" splits. An empty value, as in "--budget=", stays empty and is refused
      // as a number; the next argument isn't taken in its place.
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is the value whatever it looks like: "--budget --csv" fails on the
        // value "--csv". Advancing `i` keeps the loop from reading it again as an option.
        value = args[++i];
      } else {
        throw usage_error("option '" + spelled + "' requires an argument");
      }
      apply_value(settings, found->id, spelled, value);
      continue;
    }
    if (equals != std::string::npos)
      throw usage_error("option '" + spelled + "' doesn't allow an argument");
    switch (found->id) {
      case option::csv: settings.csv = true; break;
      case option::help: settings.what = cost_settings::action::help; return settings;
      case option::version: settings.what = cost_settings::action::version; return settings;
      // Options with a value have left through `continue` above. Naming them keeps the switch
      // complete without a default, so a compiler can warn about an option added later.
      case option::address:
      case option::budget:
      case option::step_budget:
      case option::bytes_budget: break;
    }
  }
  // Checked after the loop, since help and version need no file.
  if (settings.files.empty()) throw usage_error("missing file operand");
  return settings;
}
