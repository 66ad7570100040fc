#include "x64sc_runner.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "c64_roms.h"

namespace c64 {
namespace fs = std::filesystem;
namespace {

struct tool_need {
  const char* tool;
  const char* package;
};
constexpr tool_need x64sc_needs[] = {{"x64sc", "vice"}, {"xvfb-run", "xvfb"}, {"xauth", "xauth"}};

std::string hex4(unsigned value) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
  return text;
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("couldn't write " + path.string());
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `count` hex digits at `at`, or -1.
long hex_at(const std::string& text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  long value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = hex_digit(text[at + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// The leading decimal number at `at`, skipping spaces, or -1.
long decimal_at(const std::string& text, std::size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return -1;
  long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    value = value * 10 + (text[at++] - '0');
  return value;
}

// "#N (Stop on  exec AAAA)  LINE/$lll,  CYCLE/$cc": the stop, or none.
std::optional<monitor_stop> stop_line(const std::string& line) {
  if (line.size() < 2 || line[0] != '#') return std::nullopt;
  std::size_t at = 1;
  const long checkpoint = decimal_at(line, at);
  const std::string marker = " (Stop on ";
  if (checkpoint < 0 || line.compare(at, marker.size(), marker) != 0) return std::nullopt;
  const std::size_t close = line.find(')', at);
  if (close == std::string::npos || close < 4) return std::nullopt;
  const long address = hex_at(line, close - 4, 4);
  at = close + 1;
  const long raster = decimal_at(line, at);
  if (address < 0 || raster < 0 || at >= line.size() || line[at] != '/') return std::nullopt;
  monitor_stop stop;
  const std::size_t comma = line.find(',', at);
  if (comma != std::string::npos) {
    std::size_t cycle_at = comma + 1;
    stop.line_cycle = static_cast<unsigned>(std::max(0L, decimal_at(line, cycle_at)));
  }
  stop.checkpoint = static_cast<unsigned>(checkpoint);
  stop.address = static_cast<unsigned>(address);
  stop.raster_line = static_cast<unsigned>(raster);
  return stop;
}

// ">C:AAAA  hh hh hh hh  hh ...   text": the bytes into `memory`, when the
// line has that form up to the text column.
void memory_line(const std::string& line, std::map<unsigned, std::uint8_t>& memory) {
  if (line.compare(0, 3, ">C:") != 0 || line.compare(7, 2, "  ") != 0) return;
  const long address = hex_at(line, 3, 4);
  if (address < 0) return;
  std::map<unsigned, std::uint8_t> found;
  std::size_t at = 9;
  unsigned next = static_cast<unsigned>(address);
  for (;;) {
    const long value = hex_at(line, at, 2);
    if (value < 0) return;
    found[next++] = static_cast<std::uint8_t>(value);
    at += 2;
    if (at == line.size()) break;
    // One space between bytes, two between groups of four, three or more
    // (or the end of the line) before the text column.
    std::size_t spaces = 0;
    while (at + spaces < line.size() && line[at + spaces] == ' ') ++spaces;
    if (spaces == 0) return;
    if (spaces >= 3 || at + spaces == line.size()) break;
    at += spaces;
  }
  for (const auto& [where, value] : found) memory[where] = value;
}

bool xvfb_failed_to_start(const outcome& run) {
  return run.err.find("Xvfb failed to start") != std::string::npos ||
         run.out.find("Xvfb failed to start") != std::string::npos;
}

// A run that x64sc ended by neither the debug cartridge nor the cycle limit
// never got to run the program: on a loaded machine two runs at once can
// take one display number, and the second then finds no display to open.
bool ended_before_the_program(const outcome& run) {
  for (const char* marker : {"DBGCART: exit(", "cycle limit reached"})
    if (run.out.find(marker) != std::string::npos || run.err.find(marker) != std::string::npos)
      return false;
  return true;
}

}  // namespace

std::string missing_x64sc_tools() {
  std::string missing;
  for (const tool_need& need : x64sc_needs) {
    if (tool_exists(need.tool)) continue;
    if (!missing.empty()) missing += ", ";
    missing += std::string(need.tool) + " (Debian package " + need.package + ")";
  }
  return missing;
}

std::string x64sc_outcome::summary() const {
  std::string text = "x64sc ended with status " + std::to_string(process.status);
  if (debug_exit) text += ", the debug cartridge's exit " + std::to_string(*debug_exit);
  if (cycle_limit_reached) text += ", at its cycle limit";
  return text;
}

x64sc_outcome run_x64sc(const x64sc_run& run) {
  const rom_files roms = write_rom_files(run.folder);
  const fs::path home = run.folder / "x64sc-home";
  for (const char* folder : {"config", "cache", "data"}) fs::create_directories(home / folder);
  // The log is named relative to the run's folder, which is x64sc's
  // current folder: the monitor's quoting rules need not be met by a path.
  const fs::path log = run.folder / "monitor.log";
  std::string commands = "logname \"monitor.log\"\nlog on\nl \"" + run.prg + "\" 0\n";
  for (const std::string& command : run.commands) commands += command + '\n';
  commands += run.start ? "g " + hex4(*run.start) + '\n' : std::string("x\n");
  write_text(run.folder / "monitor.cmd", commands);

  std::vector<std::string> words = {
      "xvfb-run", "-a", "x64sc",
      // Settings from nowhere but the command line: -default ignores a
      // vicerc, and HOME below keeps one from being read or saved.
      "-default", "-pal", "-sounddev", "dummy", "-warp",
      "-kernal", roms.kernal.filename().string(), "-basic", roms.basic.filename().string(),
      "-chargen", roms.chargen.filename().string(),
      "-initbreak", "reset", "-moncommands", "monitor.cmd", "-debugcart",
      "-limitcycles", std::to_string(run.limit_cycles),
      // RAM starts as VICE's fixed pattern, without the chance of a flipped
      // bit that VICE adds by default, so that every run starts from the
      // same memory: a flipped bit in the BRK vector, which the KERNAL
      // leaves alone, once failed a test.
      "-raminitrandomchance", "0"};
  words.insert(words.end(), run.options.begin(), run.options.end());
  run_options options;
  options.environment = {{"HOME", home.string()},
                         {"XDG_CONFIG_HOME", (home / "config").string()},
                         {"XDG_CACHE_HOME", (home / "cache").string()},
                         {"XDG_DATA_HOME", (home / "data").string()},
                         {"XDG_RUNTIME_DIR", home.string()}};
  options.unset_environment = {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"};
  fs::permissions(home, fs::perms::owner_all, fs::perm_options::replace);

  x64sc_outcome result;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fs::remove(log);
    result.process = run_command(run.folder, words, options);
    if (!xvfb_failed_to_start(result.process) && !ended_before_the_program(result.process))
      break;
  }
  const std::string& out = result.process.out;
  const std::string exit_marker = "DBGCART: exit(";
  if (const std::size_t at = out.find(exit_marker); at != std::string::npos) {
    std::size_t digits = at + exit_marker.size();
    const long value = decimal_at(out, digits);
    if (value >= 0) result.debug_exit = static_cast<int>(value);
  }
  result.cycle_limit_reached = out.find("cycle limit reached") != std::string::npos ||
                               result.process.err.find("cycle limit reached") != std::string::npos;
  result.monitor_log = read_text(log);
  return result;
}

std::vector<monitor_stop> read_monitor_log(const std::string& log) {
  std::vector<monitor_stop> stops;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto stop = stop_line(line)) {
      stops.push_back(std::move(*stop));
    } else if (!stops.empty()) {
      memory_line(line, stops.back().memory);
    }
  }
  return stops;
}

}  // namespace c64
