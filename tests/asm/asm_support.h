// Shared helpers of the tests that feed framepoke's output to third-party
// 6502 assemblers and to the sim65 simulator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_support.h"

namespace asm_test {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

// The tools of `needs` that are missing, each as "tool (Debian package p)".
struct tool_need {
  std::string tool;
  std::string package;
};
std::string missing_tools(const std::vector<tool_need>& needs);

// An empty directory of its own for the running test.
fs::path fresh_dir();

void write_file(const fs::path& path, const bytes& content);
bytes read_file(const fs::path& path);
std::string hex(const bytes& data);

// Runs the built framepoke in `dir` with `arguments` as a shell reads them;
// a failing run fails the calling test.
outcome run_framepoke(const fs::path& dir, const std::string& arguments);

// One routine's line of framepoke-cost --csv.
struct cost_row {
  std::string name;
  long stores = 0, loads = 0, steps = 0, bytes = 0, cycles = 0;
};

// Runs the built framepoke-cost with --csv and `arguments` in `dir` and
// returns its routines; a failing run fails the calling test.
std::vector<cost_row> run_framepoke_cost(const fs::path& dir, const std::string& arguments);

// The routines of a speedcode text, each from its label line to the line
// before the next label line.
std::vector<std::string> split_routines(const std::string& speedcode);

// One of the five assemblers, with a prelude in its own syntax that puts
// `label` at `address`, sets the origin to $1000 and includes `source`.
struct assembler {
  std::string name;
  std::vector<tool_need> needs;
  // Assembles in `dir`, writing the plain machine code to `out`.
  outcome (*assemble)(const fs::path& dir, const std::string& label, unsigned address,
                             const fs::path& source, const fs::path& out);
};
const std::vector<assembler>& assemblers();
std::vector<tool_need> all_assembler_needs();

// A small seeded generator whose sequence is the same with every standard
// library, so that a seed names the same frames everywhere.
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number from 0 to bound - 1; bound must not be 0.
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }

 private:
  std::uint64_t state_;
};

// Rewrites `count` bytes of `frame` in runs: random bytes, 0, 255, or rising
// values (v, v+1, ...) so that inx/iny chains occur.
void scribble(bytes& frame, std::size_t count, random_source& random);

}  // namespace asm_test

// Skips the test when a tool is missing, naming its package; under CI=true a
// missing tool is a failure instead, so that CI cannot pass on a skipped run.
#define ASM_TEST_REQUIRE(needs)                                               \
  do {                                                                        \
    const std::string missing_ = ::asm_test::missing_tools(needs);            \
    if (!missing_.empty()) SKIP_OR_FAIL_IN_CI("needs " + missing_);           \
  } while (0)
