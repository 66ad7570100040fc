#include "options.h"

#include "run_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string text_127(127, 'x');
const std::string text_128(128, 'x');

const std::string i_message = "-i needs an integer value for string intendation";
const std::string s_message = "-s needs an integer value for file offset";
const std::string l_message = "-l label parameter too long";
const std::string o_message = "-o outfile parameter too long";
const std::string r_message = "valid values for -r are: a, x, y";

const reg_mode& x_mode = reg_modes[1];
const reg_mode& y_mode = reg_modes[2];

std::string describe(const run_settings& s) {
  std::ostringstream text;
  text << "indent=" << s.indent << " label=[" << s.label << "] outfile=[" << s.outfile
       << "] reg=" << s.reg.letter << " skip=" << s.skip;
  return text.str();
}

struct scan_row {
  std::vector<std::string> args;  // after argv[0] = "fp"
  run_settings expected;
  int first_file;  // -1 where the scan throws
  std::string error;
  std::string diagnostics;
};

std::string arguments_of(const scan_row& row) {
  std::string text = "fp";
  for (const std::string& a : row.args) text += " [" + a + "]";
  return text;
}

}  // namespace

TEST(ParseOptions, ArgumentVectorsGiveSettingsAndDiagnostics) {
  const std::vector<scan_row> rows = {
      // no options at all
      {{}, {}, 1, "", ""},
      {{"a", "b"}, {}, 1, "", ""},
      // each option, separate and attached value
      {{"-i", "8", "a"}, {.indent = 8}, 3, "", ""},
      {{"-i8", "a"}, {.indent = 8}, 2, "", ""},
      {{"-i", "0", "a"}, {.indent = 0}, 3, "", ""},
      {{"-i", "0x10", "a"}, {.indent = 16}, 3, "", ""},
      {{"-i", "010", "a"}, {.indent = 8}, 3, "", ""},
      {{"-i", "08", "a"}, {.indent = 0}, 3, "", ""},
      {{"-lscreen", "a"}, {.label = "screen"}, 2, "", ""},
      {{"-o", "new.asm", "a"}, {.outfile = "new.asm"}, 3, "", ""},
      {{"-r", "x", "a"}, {.reg = x_mode}, 3, "", ""},
      {{"-ry", "a"}, {.reg = y_mode}, 2, "", ""},
      {{"-r", "a", "a"}, {.reg = reg_modes[0]}, 3, "", ""},
      {{"-s", "0x7e", "a"}, {.skip = 126}, 3, "", ""},
      {{"-s2", "a"}, {.skip = 2}, 2, "", ""},
      {{"-s", "3x", "a"}, {.skip = 3}, 3, "", ""},
      {{"-s", "-5", "a"}, {.skip = -5}, 3, "", ""},
      {{"-i", "3", "-l", "L", "-o", "o.s", "-r", "y", "-s", "7", "f"},
       {.indent = 3, .label = "L", .outfile = "o.s", .reg = y_mode, .skip = 7},
       11, "", ""},
      // clusters: the first option letter takes the rest of the argument
      {{"-qi8", "a"}, {.indent = 8}, 2, "", "fp: unknown option -- q\n"},
      {{"-qs0x7e", "a"}, {.skip = 126}, 2, "", "fp: unknown option -- q\n"},
      {{"-lq", "a"}, {.label = "q"}, 2, "", ""},
      {{"-li8", "a"}, {.label = "i8"}, 2, "", ""},
      {{"-qi", "8", "a"}, {.indent = 8}, 3, "", "fp: unknown option -- q\n"},
      // "--" ends the scan and is consumed; "-" is a file name
      {{"--", "-i", "a"}, {}, 2, "", ""},
      {{"--"}, {}, 2, "", ""},
      {{"-i8", "--", "--"}, {.indent = 8}, 3, "", ""},
      {{"-", "a"}, {}, 1, "", ""},
      {{"-i8", "-", "-i9"}, {.indent = 8}, 2, "", ""},
      // the argument after a letter is its value, whatever it begins with
      {{"-l", "-o", "x.asm", "a", "b"}, {.label = "-o"}, 3, "", ""},
      {{"-o", "--", "a"}, {.outfile = "--"}, 3, "", ""},
      {{"-l", "-", "a"}, {.label = "-"}, 3, "", ""},
      // nothing after the first file name is scanned
      {{"a.bin", "-o", "new.asm", "b.bin"}, {}, 1, "", ""},
      {{"-i2", "a", "-i3"}, {.indent = 2}, 2, "", ""},
      {{"a", "-q"}, {}, 1, "", ""},
      // repeated options: the last one counts
      {{"-l", "one", "-l", "two", "a"}, {.label = "two"}, 5, "", ""},
      {{"-i1", "-i2", "-r", "x", "-ry", "a"}, {.indent = 2, .reg = y_mode}, 6, "", ""},
      // a missing value ends the scan with the scanner's diagnostic only
      {{"-i"}, {}, 2, "", "fp: option requires an argument -- i\n"},
      {{"-s1", "-l"}, {.skip = 1}, 3, "", "fp: option requires an argument -- l\n"},
      {{"-qi"}, {}, 2, "", "fp: unknown option -- q\nfp: option requires an argument -- i\n"},
      // unknown letters are reported and passed over
      {{"-q", "a"}, {}, 2, "", "fp: unknown option -- q\n"},
      {{"-qq"}, {}, 2, "", "fp: unknown option -- q\nfp: unknown option -- q\n"},
      {{"-:", "a"}, {}, 2, "", "fp: unknown option -- :\n"},
      {{"-h", "a"}, {}, 2, "", "fp: unknown option -- h\n"},
      {{"-?", "a"}, {}, 2, "", "fp: unknown option -- ?\n"},
      {{"-H", "a"}, {}, 2, "", "fp: unknown option -- H\n"},
      {{"---", "a"}, {}, 2, "", "fp: unknown option -- -\nfp: unknown option -- -\n"},
      // help words after another option are plain letters
      {{"-i", "2", "--help", "a"},
       {.indent = 2, .label = "p"},
       4, "",
       "fp: unknown option -- -\nfp: unknown option -- h\nfp: unknown option -- e\n"},
      {{"-i2", "-help", "a"},
       {.indent = 2, .label = "p"},
       3, "",
       "fp: unknown option -- h\nfp: unknown option -- e\n"},
      {{"-Help", "a"}, {.label = "p"}, 2, "", "fp: unknown option -- H\nfp: unknown option -- e\n"},
      // text limits
      {{"-l", text_127, "a"}, {.label = text_127}, 3, "", ""},
      {{"-l", text_128, "a"}, {}, -1, l_message, ""},
      {{"-o", text_127, "a"}, {.outfile = text_127}, 3, "", ""},
      {{"-o" + text_128, "a"}, {}, -1, o_message, ""},
      {{"-l", "", "a"}, {.label = ""}, 3, "", ""},
      {{"-o", "", "a"}, {.outfile = ""}, 3, "", ""},
      // register values
      {{"-r", "X", "a"}, {}, -1, r_message, ""},
      {{"-r", "ax", "a"}, {}, -1, r_message, ""},
      {{"-r", "b", "a"}, {}, -1, r_message, ""},
      {{"-r", "", "a"}, {}, -1, r_message, ""},
      {{"-r", "Y", "a"}, {}, -1, r_message, ""},
      // integer values
      {{"-i", "abc", "a"}, {}, -1, i_message, ""},
      {{"-i", "", "a"}, {}, -1, i_message, ""},
      {{"-i", "-", "a"}, {}, -1, i_message, ""},
      {{"-i", "-1", "a"}, {}, -1, i_message, ""},
      {{"-i", " -5", "a"}, {}, -1, i_message, ""},
      {{"-i", "-0x10", "a"}, {}, -1, i_message, ""},
      {{"-i", "-0", "a"}, {.indent = 0}, 3, "", ""},
      {{"-i", "2147483647", "a"}, {.indent = 2147483647}, 3, "", ""},
      {{"-i", "2147483648", "a"}, {}, -1, i_message, ""},
      {{"-i", "99999999999999999999", "a"}, {}, -1, i_message, ""},
      {{"-s", "abc", "a"}, {}, -1, s_message, ""},
      {{"-s", "", "a"}, {}, -1, s_message, ""},
      {{"-s", "-2147483648", "a"}, {.skip = std::numeric_limits<std::int32_t>::min()}, 3, "", ""},
      {{"-s", "2147483647", "a"}, {.skip = 2147483647}, 3, "", ""},
      {{"-s", "-2147483649", "a"}, {}, -1, s_message, ""},
      {{"-s", "2147483648", "a"}, {}, -1, s_message, ""},
      {{"-s", "0x80000000", "a"}, {}, -1, s_message, ""},
      // the first invalid value is the one reported; earlier ones were stored
      {{"-s", "abc", "-i", "abc", "a"}, {}, -1, s_message, ""},
      {{"-i", "zz", "-s", "zz", "a"}, {}, -1, i_message, ""},
      {{"-r", "b", "-l", text_128, "a"}, {}, -1, r_message, ""},
      {{"-l", text_128, "-r", "b", "a"}, {}, -1, l_message, ""},
      {{"-i5", "-q", "-s", "x", "-i", "zz"}, {.indent = 5}, -1, s_message, "fp: unknown option -- q\n"},
  };

  for (const scan_row& row : rows) {
    SCOPED_TRACE(arguments_of(row));
    std::vector<const char*> argv{"fp"};
    for (const std::string& a : row.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    run_settings settings;
    std::ostringstream diagnostics;
    int first_file = -1;
    std::string error;
    try {
      first_file = parse_options(argc, argv.data(), settings, diagnostics);
    } catch (const run_error& e) {
      error = e.what();
    }

    EXPECT_EQ(row.error, error);
    EXPECT_EQ(row.diagnostics, diagnostics.str());
    EXPECT_EQ(describe(row.expected), describe(settings));
    EXPECT_EQ(row.first_file, first_file);
  }
}

TEST(ParseOptions, DiagnosticsNameTheInvocationAsGiven) {
  const char* argv[] = {"/usr/local/bin/framepoke", "-q", "-i", nullptr};
  run_settings settings;
  std::ostringstream diagnostics;
  parse_options(3, argv, settings, diagnostics);
  EXPECT_EQ(
      "/usr/local/bin/framepoke: unknown option -- q\n"
      "/usr/local/bin/framepoke: option requires an argument -- i\n",
      diagnostics.str());
}

TEST(ReadInteger, ReadsLikeScanfPercentI) {
  constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
  const struct {
    std::string_view text;
    std::optional<std::int32_t> expected;
  } rows[] = {
      {"0", 0},
      {"7", 7},
      {"12abc", 12},
      {"1 2", 1},
      {"1e5", 1},
      {"08", 0},
      {"010", 8},
      {"0777", 511},
      {"0778", 63},
      {"00", 0},
      {"0x10", 16},
      {"0X1F", 31},
      {"0xAbC", 0xabc},
      {"0x", 0},
      {"0X", 0},
      {"0xg", 0},
      {"0x-1", 0},
      // no binary prefix: 0 followed by other text
      {"0b1", 0},
      {"0B101", 0},
      {"-0b1", 0},
      {" +0b11", 0},
      {"-0x", 0},
      {"-0", 0},
      {"+0", 0},
      {" -5", -5},
      {"\t\n\v\f\r 7", 7},
      {"+0x7e", 126},
      {"-0x10", -16},
      {"-010", -8},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {" ", std::nullopt},
      {"+ 5", std::nullopt},
      {"- 5", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"x10", std::nullopt},
      {".5", std::nullopt},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"-2147483648", int_min},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"0x7fffffff", 2147483647},
      {"0x80000000", std::nullopt},
      {"-0x80000000", int_min},
      {"-0x80000001", std::nullopt},
      {"017777777777", 2147483647},
      {"020000000000", std::nullopt},
      {"-020000000000", int_min},
      {"4294967296", std::nullopt},
      {"4294967297", std::nullopt},
      {"99999999999999999999999999999999", std::nullopt},
      {"-99999999999999999999999999999999", std::nullopt},
      {"0xffffffffffffffffffffffffffffffffffff", std::nullopt},
      {"18446744073709551617", std::nullopt},
      {"00000000000000000000000000000012", 10},
      {"0x0000000000000000000000000000001", 1},
      // the view's end ends the number, not a terminating zero
      {std::string_view("123", 2), 12},
      {std::string_view("1\0" "2", 3), 1},
      {std::string_view("5", 0), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("text [" + std::string(row.text) + "]");
    EXPECT_EQ(row.expected, read_integer(row.text));
  }
}

namespace {

// Whether sscanf's %i would see the binary prefix 0b or 0B, which C23 added
// (glibc 2.38 and later read "0b1" as 1); option values have no such prefix:
// "0b1" is 0 followed by other text.
bool has_binary_prefix(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return false;
  std::string_view number = text.substr(start);
  if (number.starts_with('+') || number.starts_with('-')) number.remove_prefix(1);
  return number.size() >= 2 && number[0] == '0' && (number[1] == 'b' || number[1] == 'B');
}

}  // namespace

// The C library's sscanf is the reference for in-range values: a string of
// at most nine characters cannot leave the 32-bit range, whatever its base,
// so both must agree on every one of them, in value and in accepting it at
// all. Strings with the binary prefix are left out: how sscanf reads them
// depends on the C library's release (the table above holds what the
// option values do with them).
TEST(ReadInteger, AgreesWithSscanfOnShortStrings) {
  constexpr std::string_view alphabet = " \t\n+-0123456789aAcdefFxXgz";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> length(0, 9);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::bernoulli_distribution digit_run(0.5);

  int mismatches = 0;
  for (int n = 0; n < 200000 && mismatches < 20; ++n) {
    std::string text;
    const std::size_t size = length(random);
    for (std::size_t i = 0; i < size; ++i) {
      // Bias towards well-formed numbers so that every path is exercised.
      if (digit_run(random) && i > 0)
        text += "0123456789abcdefx"[pick(random) % 17];
      else
        text += alphabet[pick(random)];
    }
    if (has_binary_prefix(text)) continue;
    int value = 0;
    const bool accepted = std::sscanf(text.c_str(), "%i", &value) == 1;
    const std::string expected = accepted ? std::to_string(value) : "rejected";
    const std::optional<std::int32_t> read = read_integer(text);
    const std::string got = read ? std::to_string(*read) : "rejected";
    if (expected != got) {
      ++mismatches;
      ADD_FAILURE() << "text [" << text << "]: sscanf " << expected << ", read_integer " << got;
    }
  }
}

TEST(ReadInteger, AgreesWithSscanfAtTheEdgesOfTheRange) {
  const char* texts[] = {"2147483647",   "-2147483648",  "+2147483647",  "0x7fffffff",
                         "0X7FFFFFFF",   "-0x80000000",  "017777777777", "-020000000000",
                         " \t2147483646", "-0x7fffffffz", "0x00007fffffff", "0000000000017"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int value = 0;
    ASSERT_EQ(1, std::sscanf(text, "%i", &value));
    EXPECT_EQ(std::optional<std::int32_t>(value), read_integer(text));
  }
}
