/*
 * Turns the argument list of framepoke-play into one play_settings value, and holds the help text
 * and the formatting of addresses. parse_play_options walks the arguments once, finds each long
 * option in the options table and lets the table's value kind decide where a value may come from.
 * Options with a value go through apply_value, which checks and stores it, while plain switches
 * are set in the loop itself. Rules that tie several options together wait until the loop has
 * ended, so the order of options on the command line does not matter to them. Whatever cannot be
 * used ends the parse with a usage_error.
 */
#include "play_options.h"

#include <algorithm>

#include "cost_error.h"
#include "cost_options.h"
#include "cost_platform.h"
#include "cost_text.h"

// The cycle figures here have to agree with player_cycles and stub_cycles. The player's fixed
// instructions come to 39 cycles and each of its two pointer advances costs 3, 4 or 8, which gives
// 39 + 2 * 3 = 45 up to 39 + 2 * 8 = 55. The 36 of the loop's last call is play_init's jsr and
// rts, 6 each, and four lda/sta pairs of 6.
const std::string_view play_help_text =
    "Usage: framepoke-play [OPTION]... FILE...\n"
    "Write one assembler source that holds a player, its routine tables and the\n"
    "routines framepoke wrote to FILE, ready to include in a 6502 program. With\n"
    "FILE -, read standard input. The routines are copied as they are, hand edits\n"
    "and all.\n"
    "\n"
    "jsr play_init starts at step 1. jsr play, once per video frame, runs the\n"
    "routines due in this call and returns with the carry set when the call\n"
    "completed a step, clear when more parts of the step follow; after the last\n"
    "step comes the first again. A, X and Y are not kept. The player's own cycles\n"
    "per call, the jsr play included: 45 to 55; for a call of several routines\n"
    "or parts 6 more per routine but the last and 3 for the last; 2 more in a\n"
    "call that completes no step; 36 more in the loop's last call.\n"
    "\n"
    "  -o, --output=FILE          write to FILE (made beside it and renamed once\n"
    "                               complete) instead of standard output\n"
    "      --syntax=NAME          acme (the default), ca65, 64tass, xa or dasm\n"
    "      --prefix=NAME          name the player NAME_init and NAME (default play)\n"
    "      --define=NAME=ADDR     the label NAME the stores are relative to lies at\n"
    "                               ADDR (decimal, or hex after $ or 0x); every\n"
    "                               label the routines use must be defined\n"
    "      --org=ADDR             the output starts at ADDR (default $1000); for\n"
    "                               ca65, where its segment starts\n"
    "      --segment=NAME         for ca65: the segment to put it in (default CODE)\n"
    "      --limit=ADDR           fail when the output reaches ADDR (default $10000)\n"
    "      --alternate            the files take turns, for double buffering: step\n"
    "                               1 is FILE 1's routine 1, step 2 the next FILE's\n"
    "                               routine 1, and so on; by default step k runs\n"
    "                               routine k of every FILE\n"
    "      --frame-budget=CYCLES  cut a step that takes more than CYCLES cycles in\n"
    "                               one call into parts played in successive calls\n"
    "      --map[=FILE]           write the memory map on standard error, or to FILE\n"
    "      --csv                  write the map as comma-separated values\n"
    "      --help                 display this help and exit\n"
    "      --version              output version information and exit\n"
    "\n"
    "Exit status: 0 if the source is written, 1 if it would pass --limit or $ffff\n"
    "or a step part does not fit --frame-budget, 2 if trouble (an option or a\n"
    "file that cannot be used, files of unequal routine counts, a label that is\n"
    "not defined or that not every assembler takes). Nothing is written but the\n"
    "map when the status is not 0.\n";

// Writes four hex digits, or five above $ffff, so that the exclusive end of memory can be shown
// too: 0x100 gives "$0100" and 0x10000 gives "$10000". Five digits hold values up to 0xfffff;
// higher bits would be dropped.
std::string address_text(std::uint32_t address) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "$";
  for (int shift = address > 0xffff ? 16 : 12; shift >= 0; shift -= 4)
    text += digits[address >> shift & 0xf];
  return text;
}

namespace {

enum class option {
  output, syntax, prefix, define, org, segment, limit, alternate, frame_budget, map, csv, help,
  version
};

// Where an option's value may stand. A required one follows "=" or is the next argument; an
// after_equals one is optional and must be attached, because in "--map FILE" the next argument is
// an input file.
enum class value_kind { none, required, after_equals };

struct option_name {
  std::string_view name;
  option id;
  value_kind value;
};

// A new option needs a row here and an enumerator, and then a case in apply_value if it takes a
// value, or in the last switch of parse_play_options if it does not.
constexpr option_name options[] = {
    {"output", option::output, value_kind::required},
    {"syntax", option::syntax, value_kind::required},
    {"prefix", option::prefix, value_kind::required},
    {"define", option::define, value_kind::required},
    {"org", option::org, value_kind::required},
    {"segment", option::segment, value_kind::required},
    {"limit", option::limit, value_kind::required},
    {"alternate", option::alternate, value_kind::none},
    {"frame-budget", option::frame_budget, value_kind::required},
    {"map", option::map, value_kind::after_equals},
    {"csv", option::csv, value_kind::none},
    {"help", option::help, value_kind::none},
    {"version", option::version, value_kind::none},
};

// Both bounds are inclusive. They are checked on the 64-bit number, before the cast, so that a
// huge value is refused instead of wrapping into range.
std::uint32_t address_value(std::string_view spelled, const std::string& value,
                            std::uint64_t lowest, std::uint64_t highest, std::string_view hint) {
  const std::optional<std::uint64_t> number = read_cost_number(value);
  if (!number || *number < lowest || *number > highest)
    throw usage_error("invalid " + std::string(spelled) + " value '" + value + "'" +
                      std::string(hint));
  return static_cast<std::uint32_t>(*number);
}

// Checks one value and stores it; a refused value throws before its setting is changed. `spelled`
// is the option as the messages should name it, "-o" or "--output". Only the value itself is
// judged here, as other options may still follow.
void apply_value(play_settings& settings, option id, const std::string& spelled,
                 const std::string& value) {
  switch (id) {
    case option::output:
      if (value.empty()) throw usage_error("invalid " + spelled + " value '' (a file name)");
      settings.output = value;
      break;
    case option::syntax: {
      constexpr std::pair<std::string_view, play_syntax> names[] = {
          {"acme", play_syntax::acme}, {"ca65", play_syntax::ca65},
          {"64tass", play_syntax::tass64}, {"xa", play_syntax::xa}, {"dasm", play_syntax::dasm}};
      for (const auto& [name, syntax] : names)
        if (value == name) {
          settings.syntax = syntax;
          return;
        }
      throw usage_error("invalid --syntax value '" + value + "' (acme, ca65, 64tass, xa or dasm)");
    }
    // player_text uses the prefix alone as the label of the player and puts it at the front of its
    // other labels, so it has to be a valid label by itself.
    case option::prefix:
      if (!is_portable_label(value))
        throw usage_error("invalid --prefix value '" + shown_text(value) +
                          "' (a letter or '_' first, then letters, digits and '_')");
      settings.prefix = value;
      break;
    case option::define: {
      // Without an "=" the position is npos, and substr then takes the whole value as the name.
      const std::size_t equals = value.find('=');
      const std::string name = value.substr(0, equals);
      // 0x10000 is one above the highest address and stands for "no usable address", so a missing
      // "=" and an unreadable number both fail the same range check below. "screen=$0400" passes
      // with 1024.
      std::uint64_t number = 0x10000;
      if (equals != std::string::npos)
        number = read_cost_number(value.substr(equals + 1)).value_or(0x10000);
      if (!is_portable_label(name) || number > 0xffff)
        throw usage_error("invalid --define value '" + shown_text(value) +
                          "' (NAME=ADDRESS: a letter or '_' first, then letters, digits and '_'; "
                          "an address from 0 to 65535, decimal or hex after $ or 0x)");
      // A name defined again keeps its place in the list and takes the later address, so each name
      // occurs once.
      const auto same = std::find_if(settings.defines.begin(), settings.defines.end(),
                                     [&](const play_define& d) { return d.name == name; });
      if (same != settings.defines.end())
        same->address = static_cast<std::uint32_t>(number);
      else
        settings.defines.push_back({name, static_cast<std::uint32_t>(number)});
      break;
    }
    case option::org:
      // Below $0100 the player's own operands would be zero-page ones.
      settings.org = address_value(spelled, value, 0x100, 0xffff,
                                   " (an address from 256 to 65535, decimal or hex after $ or "
                                   "0x)");
      break;
    case option::segment:
      if (!is_portable_label(value))
        throw usage_error("invalid --segment value '" + shown_text(value) +
                          "' (a letter or '_' first, then letters, digits and '_')");
      settings.segment = value;
      break;
    // The limit is exclusive, hence a highest value of 0x10000, one past the last address, where
    // --org stops at 0xffff.
    case option::limit:
      settings.limit = address_value(spelled, value, 0, 0x10000, " (an address from 0 to 65536, "
                                                              "decimal or hex after $ or 0x)");
      break;
    case option::frame_budget: {
      const std::optional<std::uint64_t> number = read_cost_number(value);
      if (!number)
        throw usage_error("invalid --frame-budget value '" + value +
                          "' (a number of cycles, decimal or hex after $ or 0x)");
      settings.frame_budget = *number;
      break;
    }
    // The value is empty when no file was named. A later plain --map therefore also drops the file
    // name of an earlier --map=FILE.
    case option::map:
      settings.map = true;
      settings.map_file = value;
      break;
    // These take no value and are set by parse_play_options. They are listed so that the switch
    // names every enumerator.
    case option::alternate:
    case option::csv:
    case option::help:
    case option::version:
      break;
  }
}

}  // namespace

// Files are kept in the order given. A repeated option overrides its earlier value, except that
// --define adds up by name. Help and version return at once, so later arguments and the checks
// after the loop are skipped, but an error in an earlier argument has already been thrown.
play_settings parse_play_options(const std::vector<std::string>& args) {
  play_settings settings;
  bool only_files = false;
  bool segment_given = false;
  bool limit_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!only_files && is_platform_help_word(arg)) {
      settings.what = play_settings::action::help;
      return settings;
    }
    // A lone "-" and an empty argument count as files. Past this block an argument starts with "-"
    // and has at least two characters, which the reads of arg[1] below rely on.
    if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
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
    // "-oFILE" and "-o FILE" both work. Everything after the letter is the name, so "-o=x" writes
    // to "=x", and a separate argument is taken even if it starts with "-".
    if (arg[1] != '-') {
      if (arg[1] != 'o') throw usage_error(std::string("invalid option -- '") + arg[1] + "'");
      if (arg.size() > 2) {
        apply_value(settings, option::output, "-o", arg.substr(2));
      } else if (i + 1 < args.size()) {
        apply_value(settings, option::output, "-o", args[++i]);
      } else {
        throw usage_error("option requires an argument -- 'o'");
      }
      continue;
    }
    const std::size_t equals = arg.find('=');
    // For "--org=$2000" equals is 5 and the name is the 3 characters "org". Without an "=" the
    // length is npos - 2, which substr cuts to the end of the argument. Only the first "=" splits,
    // so "--define=a=5" hands "a=5" on whole.
    const std::string_view name = std::string_view(arg).substr(2, equals - 2);
    const option_name* found = nullptr;
    // Names must match in full; a shortened one such as "--out" is unrecognized.
    for (const option_name& o : options)
      if (o.name == name) found = &o;
    if (!found) throw usage_error("unrecognized option '" + arg + "'");
    const std::string spelled = "--" + std::string(name);
    if (found->value == value_kind::required) {
      std::string value;
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is consumed whatever it looks like, so a help word or "--" in this
        // place is a value.
        value = args[++i];
      } else {
        throw usage_error("option '" + spelled + "' requires an argument");
      }
      segment_given |= found->id == option::segment;
      limit_given |= found->id == option::limit;
      apply_value(settings, found->id, spelled, value);
      continue;
    }
    if (found->value == value_kind::after_equals) {
      apply_value(settings, found->id, spelled,
                  equals == std::string::npos ? std::string() : arg.substr(equals + 1));
      continue;
    }
    if (equals != std::string::npos)
      throw usage_error("option '" + spelled + "' doesn't allow an argument");
    // Only options without a value get here; the two other kinds have moved on to the next
    // argument above.
    switch (found->id) {
      case option::alternate: settings.alternate = true; break;
      case option::csv: settings.csv = true; break;
      case option::help: settings.what = play_settings::action::help; return settings;
      case option::version: settings.what = play_settings::action::version; return settings;
      default: break;
    }
  }
  // Checked after the loop because --segment may come before --syntax=ca65.
  if (segment_given && settings.syntax != play_syntax::ca65)
    throw usage_error("option '--segment' is for --syntax=ca65 only");
  // Equal addresses are refused as well, since a limit at the start leaves no room for a single
  // byte.
  if (limit_given && settings.limit <= settings.org)
    throw usage_error("--limit " + address_text(settings.limit) + " is not above --org " +
                      address_text(settings.org));
  // --csv by itself asks for the map too.
  if (settings.csv) settings.map = true;
  if (settings.files.empty()) throw usage_error("missing file operand");
  return settings;
}
