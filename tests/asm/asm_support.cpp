/*
 * Runs framepoke, framepoke-cost and the outside assemblers for the tests, and turns files and
 * printed text into values that can be compared. A test asks missing_tools whether it can run,
 * takes a directory from fresh_dir, puts its frames there and runs framepoke on them. The output
 * then goes to an entry of assemblers(), which writes a prelude that includes it, or through
 * split_routines and run_framepoke_cost to be measured routine by routine.
 */
#include "asm_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace asm_test {

// An empty result means that every tool was found, which is what ASM_TEST_REQUIRE tests for.
std::string missing_tools(const std::vector<tool_need>& needs) {
  std::string missing;
  for (const tool_need& need : needs) {
    if (tool_exists(need.tool)) continue;
    if (!missing.empty()) missing += ", ";
    missing += need.tool + " (Debian package " + need.package + ")";
  }
  return missing;
}

// Needs a running test, whose suite and name become the directory's name.
fs::path fresh_dir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterised tests have a '/' in their names, which would otherwise nest directories.
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path dir = fs::path(ASM_WORK_DIR) / name;
  // Clears what an earlier run left, so that old output cannot pass for new.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void write_file(const fs::path& path, const bytes& content) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
}

// A file that cannot be opened reads as empty, just like one without content.
bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hex(const bytes& data) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : data) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 0xf];
  }
  return text;
}

outcome run_framepoke(const fs::path& dir, const std::string& arguments) {
  // The arguments stay unquoted so that the shell splits them; only the program's path is quoted.
  outcome result = run_shell(dir, shell_quote(FRAMEPOKE_BINARY) + " " + arguments);
  EXPECT_EQ(0, result.status) << "framepoke " << arguments << "\n" << result.out;
  return result;
}

std::vector<cost_row> run_framepoke_cost(const fs::path& dir, const std::string& arguments) {
  const outcome result =
      run_shell(dir, shell_quote(FRAMEPOKE_COST_BINARY) + " --csv " + arguments);
  EXPECT_EQ(0, result.status) << "framepoke-cost --csv " << arguments << "\n" << result.out;
  std::vector<cost_row> rows;
  std::istringstream lines(result.out);
  std::string line;
  std::getline(lines, line);
  // The fields below are read by position, so a changed column order has to show up here.
  EXPECT_EQ("file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent", line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    cost_row row;
    std::string field;
    std::getline(fields, field, ',');  // the file, which the callers name themselves
    std::getline(fields, row.name, ',');
    // Follows the column order, with incs going to `steps`; the two percentages after cycles are
    // left unread.
    for (long* figure : {&row.stores, &row.loads, &row.steps, &row.bytes, &row.cycles}) {
      std::getline(fields, field, ',');
      *figure = std::stol(field);
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> split_routines(const std::string& speedcode) {
  std::vector<std::string> routines;
  std::istringstream lines(speedcode);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == ':') routines.emplace_back();
    // Lines ahead of the first label form an entry of their own, as back() needs one to exist.
    if (routines.empty()) routines.emplace_back();
    routines.back() += line + "\n";
  }
  return routines;
}

void scribble(bytes& frame, std::size_t count, random_source& random) {
  if (frame.empty()) return;
  while (count > 0) {
    // A run is 1 to 48 bytes and never longer than what is left, so `count` cannot wrap below 0
    // and the loop ends. With 10 left, below(10) gives 0 to 9 and the run is 1 to 10.
    const std::size_t run = 1 + random.below(count < 48 ? count : 48);
    const std::size_t start = random.below(frame.size());
    // Kinds 3 and 4 both give rising values, so two runs in five are expected to rise.
    const std::size_t kind = random.below(5);
    const std::uint8_t base = random.byte();
    for (std::size_t i = 0; i < run; ++i) {
      // A run that passes the frame's end goes on at its start.
      std::uint8_t& cell = frame[(start + i) % frame.size()];
      switch (kind) {
        case 0: cell = random.byte(); break;
        case 1: cell = 0; break;
        case 2: cell = 255; break;
        default: cell = static_cast<std::uint8_t>(base + i); break;
      }
    }
    count -= run;
  }
}

namespace {

// Pads to four digits: 0xfc becomes "$00fc".
std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04x", value);
  return text;
}

// The label is defined ahead of the include, so its address is known when the stores are read. The
// global ::write_file takes text, whereas the one in this namespace takes bytes.
outcome assemble_acme(const fs::path& dir, const std::string& label, unsigned address,
                             const fs::path& source, const fs::path& out) {
  ::write_file(dir / "prelude_acme.a", label + " = " + hex4(address) + "\n* = $1000\n!source \"" +
                                         source.string() + "\"\n");
  return run_shell(dir, "acme -f plain -o " + shell_quote(out.string()) + " prelude_acme.a");
}

outcome assemble_ca65(const fs::path& dir, const std::string& label, unsigned address,
                             const fs::path& source, const fs::path& out) {
  ::write_file(dir / "prelude_ca65.s",
             label + " = " + hex4(address) + "\n.include \"" + source.string() + "\"\n");
  ::write_file(dir / "origin.cfg",
             "MEMORY { RAM: start = $1000, size = $f000, file = %O; }\n"
             "SEGMENTS { CODE: load = RAM, type = ro; }\n");
  // ld65 runs only if ca65 succeeded, so the status reports a failure of either. The prelude sets
  // no origin; the linker configuration places the code at $1000.
  return run_shell(dir, "ca65 -o prelude_ca65.o prelude_ca65.s && ld65 -C origin.cfg -o " +
                         shell_quote(out.string()) + " prelude_ca65.o");
}

outcome assemble_64tass(const fs::path& dir, const std::string& label, unsigned address,
                               const fs::path& source, const fs::path& out) {
  ::write_file(dir / "prelude_64tass.s", label + " = " + hex4(address) +
                                           "\n* = $1000\n.include \"" + source.string() + "\"\n");
  // -b leaves out the load address, so the file holds machine code alone.
  return run_shell(dir, "64tass -q -b -o " + shell_quote(out.string()) + " prelude_64tass.s");
}

outcome assemble_xa(const fs::path& dir, const std::string& label, unsigned address,
                           const fs::path& source, const fs::path& out) {
  ::write_file(dir / "prelude_xa.s", label + " = " + hex4(address) + "\n*=$1000\n#include \"" +
                                       source.string() + "\"\n");
  return run_shell(dir, "xa -o " + shell_quote(out.string()) + " prelude_xa.s");
}

outcome assemble_dasm(const fs::path& dir, const std::string& label, unsigned address,
                             const fs::path& source, const fs::path& out) {
  // dasm reads a word in column 1 as a label, so its directives are indented.
  ::write_file(dir / "prelude_dasm.s", "    processor 6502\n" + label + " = " + hex4(address) +
                                         "\n    org $1000\n    include \"" + source.string() +
                                         "\"\n");
  // -f3 writes raw code without an origin header, to compare with the others byte for byte.
  return run_shell(dir, "dasm prelude_dasm.s -f3 -o" + shell_quote(out.string()));
}

}  // namespace

// Built once, on the first call. The order matters to callers that take the first entry's code as
// the reference for the rest.
const std::vector<assembler>& assemblers() {
  static const std::vector<assembler> all = {
      {"acme", {{"acme", "acme"}}, assemble_acme},
      {"ca65", {{"ca65", "cc65"}, {"ld65", "cc65"}}, assemble_ca65},
      {"64tass", {{"64tass", "64tass"}}, assemble_64tass},
      {"xa", {{"xa", "xa65"}}, assemble_xa},
      {"dasm", {{"dasm", "dasm"}}, assemble_dasm},
  };
  return all;
}

// A package can occur twice, as ca65 and ld65 both come from cc65.
std::vector<tool_need> all_assembler_needs() {
  std::vector<tool_need> needs;
  for (const assembler& a : assemblers()) needs.insert(needs.end(), a.needs.begin(), a.needs.end());
  return needs;
}

}  // namespace asm_test
