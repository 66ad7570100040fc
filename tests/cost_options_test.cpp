/*
 * Checks how command-line words become cost settings or an error message, and how the help for an
 * option is laid out. The scanning test goes through a helper that flattens either outcome to one
 * string, so accepted and refused command lines sit in the same table and the exact wording of
 * messages is compared. Number reading is tested on its own, apart from options. The help tests
 * look at the finished help text and at the function that appends a single entry.
 */
#include "cost_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tool_error.h"

namespace {

// The settings as one line of text, or "error: MESSAGE".
std::string scan(const std::vector<std::string>& args) {
  // Only usage_error becomes text. An exception of another type leaves the helper and fails the
  // test, so it cannot pass for an expected message.
  try {
    const cost_settings s = parse_cost_options(args);
    std::string text = s.what == cost_settings::action::help      ? "help"
                       : s.what == cost_settings::action::version ? "version"
                                                                   : "report";
    // Settings are written in this fixed order, whatever their order on the command line; only
    // file names keep theirs. An optional number appears only when it was set, which keeps a
    // budget of 0 apart from no budget.
    if (s.csv) text += " csv";
    if (s.alternate) text += " alternate";
    if (s.label_address) text += " address=" + std::to_string(*s.label_address);
    if (s.budget) text += " budget=" + std::to_string(*s.budget);
    if (s.step_budget) text += " step-budget=" + std::to_string(*s.step_budget);
    if (s.bytes_budget) text += " bytes-budget=" + std::to_string(*s.bytes_budget);
    // The brackets make an empty file name visible, as in "report []", and show where a name with
    // odd characters ends.
    for (const std::string& f : s.files) text += " [" + f + "]";
    return text;
  } catch (const usage_error& e) {
    return std::string("error: ") + e.what();
  }
}

}  // namespace

TEST(CostOptions, ReadsNumbersInDecimalAndHex) {
  struct row {
    const char* text;
    std::optional<std::uint64_t> expected;
  };
  // A leading zero does not mean octal: "010" is 10. The largest accepted value is 2^64 - 1 in
  // either base, and one more yields nothing instead of wrapping to 0. Hex digits need a prefix, a
  // prefix needs digits, and signs, blanks or trailing characters spoil the whole text.
  for (const row& r : {
           row{"0", 0}, row{"170", 170}, row{"010", 10}, row{"$80", 0x80}, row{"$00FC", 0xfc},
           row{"0x80", 0x80}, row{"0XfF", 0xff}, row{"18446744073709551615", ~std::uint64_t{0}},
           row{"$ffffffffffffffff", ~std::uint64_t{0}},
           row{"18446744073709551616", std::nullopt}, row{"$10000000000000000", std::nullopt},
           row{"", std::nullopt}, row{"$", std::nullopt}, row{"0x", std::nullopt},
           row{"-1", std::nullopt}, row{"+1", std::nullopt}, row{" 1", std::nullopt},
           row{"1 ", std::nullopt}, row{"12abc", std::nullopt}, row{"ff", std::nullopt},
           row{"$$1", std::nullopt}, row{"0x0x1", std::nullopt}, row{"1e3", std::nullopt},
       })
    EXPECT_EQ(r.expected, read_option_number(r.text)) << '"' << r.text << '"';
}

TEST(CostOptions, ScansOptionsAndFilesTheGnuWay) {
  struct row {
    std::vector<std::string> args;
    std::string expected;
  };
  // A repeated option keeps its last value. An option that needs a value takes the next word even
  // if it starts with a dash, so "--budget -1" complains about the value and not about an unknown
  // option. After the first "--" all words are files, a second "--" included, yet "-" still means
  // standard input. Words are judged from left to right: --help hides a later bad option but not
  // an earlier one, and needs no file.
  for (const row& r : {
           // In the rows with control bytes, "\x9b" and "2J" are separate literals because a hex
           // escape would otherwise swallow the 2 as another digit. The expected texts hold a
           // visible backslash, x and two digits in place of the raw byte.
           row{{"a.asm"}, "report [a.asm]"},
           row{{"a.asm", "b.asm", "-"}, "report [a.asm] [b.asm] [-]"},
           row{{"--csv", "a.asm"}, "report csv [a.asm]"},
           row{{"a.asm", "--csv"}, "report csv [a.asm]"},  // options after file names too
           row{{"--address=$80", "a.asm"}, "report address=128 [a.asm]"},
           row{{"--address", "0x80", "a.asm"}, "report address=128 [a.asm]"},
           row{{"--address", "65535", "a.asm"}, "report address=65535 [a.asm]"},
           row{{"--budget=2000", "--budget", "$100", "a.asm"}, "report budget=256 [a.asm]"},
           row{{"--budget", "-1", "a.asm"},
               "error: invalid --budget value '-1' (a number of cycles, decimal or hex after $ or 0x)"},
           row{{"--step-budget=4083", "a", "--bytes-budget", "$c000", "b"},
               "report step-budget=4083 bytes-budget=49152 [a] [b]"},
           row{{"--step-budget", "0", "--step-budget", "7", "a"}, "report step-budget=7 [a]"},
           row{{"--alternate", "a", "--step-budget=5"}, "report alternate step-budget=5 [a]"},
           row{{"--alternate=no", "a"}, "error: option '--alternate' doesn't allow an argument"},
           row{{"--step-budget=x", "a"},
               "error: invalid --step-budget value 'x' (a number of cycles, decimal or hex after $ or 0x)"},
           row{{"--bytes-budget=64K", "a"},
               "error: invalid --bytes-budget value '64K' (a number of bytes, decimal or hex after $ or 0x)"},
           row{{"a", "--step-budget"}, "error: option '--step-budget' requires an argument"},
           row{{"--bytes-budget"}, "error: option '--bytes-budget' requires an argument"},
           row{{"--step"}, "error: unrecognized option '--step'"},
           // Standard input can be read once; a file may be named twice.
           row{{"-", "a", "-"}, "error: '-' (standard input) given twice"},
           row{{"-", "--", "-"}, "error: '-' (standard input) given twice"},
           row{{"a", "a"}, "report [a] [a]"},
           row{{"--", "--csv", "-x"}, "report [--csv] [-x]"},
           row{{"a", "--", "--"}, "report [a] [--]"},
           row{{""}, "report []"},
           row{{"--help"}, "help"},
           row{{"--version"}, "version"},
           row{{"a.asm", "--help", "--bogus"}, "help [a.asm]"},  // the scan ends there
           row{{"--bogus", "--help"}, "error: unrecognized option '--bogus'"},
           row{{"--csv=yes", "a"}, "error: option '--csv' doesn't allow an argument"},
           row{{"--help=1"}, "error: option '--help' doesn't allow an argument"},
           row{{"--budget=x1", "a"},
               "error: invalid --budget value 'x1' (a number of cycles, decimal or hex after $ or 0x)"},
           row{{"--budget="}, "error: invalid --budget value '' (a number of cycles, decimal or hex after $ or 0x)"},
           row{{"a", "--budget"}, "error: option '--budget' requires an argument"},
           row{{"a", "--address"}, "error: option '--address' requires an argument"},
           row{{"--address=65536", "a"},
               "error: invalid --address value '65536' (an address from 0 to 65535, decimal or hex after $ or 0x)"},
           row{{"--address=$1ffff", "a"},
               "error: invalid --address value '$1ffff' (an address from 0 to 65535, decimal or hex after $ or 0x)"},
           row{{"--addr=1", "a"}, "error: unrecognized option '--addr=1'"},
           row{{"--CSV", "a"}, "error: unrecognized option '--CSV'"},
           row{{"-c", "a"}, "error: invalid option -- 'c'"},
           row{{"-h"}, "error: invalid option -- 'h'"},
           // Controls from the command line reach no terminal either.
           row{{"-\x9b" "2J", "a"}, "error: invalid option -- '\\x9b'"},
           row{{"--x\x1b[2J\xc2\x9b", "a"}, "error: unrecognized option '--x\\x1b[2J\\xc2\\x9b'"},
           row{{"--budget=\x9b", "a"},
               "error: invalid --budget value '\\x9b' (a number of cycles, decimal or hex after $ or 0x)"},
           row{{"--address", "\x07", "a"},
               "error: invalid --address value '\\x07' (an address from 0 to 65535, decimal or hex after $ or 0x)"},
           row{{}, "error: missing file operand"},
           row{{"--csv"}, "error: missing file operand"},
       })
    EXPECT_EQ(r.expected, scan(r.args)) << ::testing::PrintToString(r.args);
}

TEST(CostOptions, HelpNamesEveryOption) {
  // The six spaces in front stop "--budget=CYCLES" from being found inside "--step-budget=CYCLES".
  // The space behind requires the unit to end there and the help to start on the same line.
  for (const char* option : {"--address=ADDR", "--budget=CYCLES", "--step-budget=CYCLES",
                             "--bytes-budget=BYTES", "--alternate", "--csv", "--help", "--version",
                             "--raster-line=LINE", "--screen=WHAT", "--line-budget=LINES"})
    EXPECT_NE(std::string::npos, cost_help_text.find("      " + std::string(option) + " "))
        << option;
}

TEST(OptionTable, HelpStartsInColumn30AndIndentsItsLaterLinesAsFar) {
  struct row {
    std::string_view name;
    option_kind kind;
    std::string_view unit, help;
    char short_name;
    std::string expected;
  };
  // A heading is padded to 29 characters, so help starts in column 30; a further help line gets 31
  // spaces. The last heading is 30 characters long, 6 + 24, which leaves no room, so its help
  // moves to a line of its own after 29 spaces. Without a short name the six leading spaces keep
  // the long names aligned with the one after "-o, ".
  for (const row& r : {
           row{"csv", option_kind::flag, "", "a\nb", '\0', "      --csv                  a\n" + std::string(31, ' ') + "b\n"},
           row{"output", option_kind::value, "FILE", "a", 'o', "  -o, --output=FILE          a\n"},
           row{"map", option_kind::equals_value, "FILE", "a", '\0', "      --map[=FILE]           a\n"},
           row{"bytes-budget-in", option_kind::value, "CYCLES", "a", '\0', "      --bytes-budget-in=CYCLES\n" + std::string(29, ' ') + "a\n"},
       }) {
    // Text already present must survive, since the function appends to the string it is given.
    std::string text = "head\n";
    append_option_help(text, r.name, r.kind, r.unit, r.help, r.short_name);
    EXPECT_EQ("head\n" + r.expected, text) << r.name;
  }
}
