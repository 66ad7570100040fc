// framepoke's speedcode run on a 6502: sim65 (cc65's simulator) executes a
// ca65 harness that calls every generated routine in order and compares the
// memory at the label with the frame that should follow, so that what is
// checked is what the code does on the processor, not how it reads.
//
// The routines' costs are printed: bytes from ld65's label file, cycles from
// sim65's own count (see sim65_harness.s for how one routine is isolated).
// framepoke-cost must report the same figures for every routine.

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "asm_support.h"

namespace asm_test {
namespace {

const std::vector<tool_need> sim65_needs = {
    {"cl65", "cc65"}, {"ca65", "cc65"}, {"ld65", "cc65"}, {"sim65", "cc65"}};

// What framepoke is asked to turn into speedcode: the frames as the 6502
// sees them (after any skipped header), the files named on the command line
// as indices into them, and the options.
struct sequence {
  std::vector<bytes> frames;
  std::vector<std::size_t> order;  // e.g. 0 1 2 0: loops back to the first frame
  std::size_t header = 0;          // bytes in front of every file, skipped with -s
  std::string skip_option;         // the -s value as typed, e.g. "0x7e"
  char reg = 'a';
  int indent = 4;
  std::string label = "INFILE_SRC";
  std::string file_prefix = "f";   // files are <prefix><index>.bin
};

struct routine_cost {
  std::string name;
  std::size_t stores = 0, loads = 0, steps = 0;
  long bytes = 0;
  long cycles = 0;
};

std::string file_name(const sequence& s, std::size_t frame) {
  return s.file_prefix + std::to_string(frame) + ".bin";
}

std::string routine_name(const sequence& s, std::size_t step) {
  return s.file_prefix + std::to_string(s.order[step - 1]) + "_bin_to_" + s.file_prefix +
         std::to_string(s.order[step]) + "_bin";
}

bool is_label(const std::string& line) { return !line.empty() && line.back() == ':'; }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class sim65_harness {
 public:
  explicit sim65_harness(fs::path dir) : dir_(std::move(dir)) {}

  // Writes the files, runs framepoke on them and builds the harness.
  // Returns false (with a failure recorded) when any step fails.
  bool prepare(const sequence& s) {
    s_ = s;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) fs::remove_all(entry);
    random_source random(s.frames.size() * 7919 + s.header);
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      bytes file(s.header);
      for (std::uint8_t& b : file) b = random.byte();  // differs per file: must be skipped
      file.insert(file.end(), s.frames[i].begin(), s.frames[i].end());
      write_file(dir_ / file_name(s, i), file);
      write_file(dir_ / ("p" + std::to_string(i) + ".bin"), s.frames[i]);
    }
    std::string arguments = std::string("-r ") + s.reg + " -i " + std::to_string(s.indent) +
                            " -o speedcode.asm";
    if (s.label != "INFILE_SRC") arguments += " -l " + s.label;
    if (!s.skip_option.empty()) arguments += " -s " + s.skip_option;
    for (std::size_t frame : s.order) arguments += " " + file_name(s, frame);
    if (run_framepoke(dir_, arguments).status != 0) return false;
    arguments_ = arguments;
    speedcode_ = ::read_file(dir_ / "speedcode.asm");
    write_sequence_include();
    fs::copy_file(HARNESS_SOURCE, dir_ / "sim65_harness.s", fs::copy_options::overwrite_existing);
    return build();
  }

  const std::string& arguments() const { return arguments_; }
  const fs::path& dir() const { return dir_; }
  const std::string& speedcode() const { return speedcode_; }

  // Replaces the speedcode and rebuilds the harness around it.
  bool replace_speedcode(const std::string& text) {
    speedcode_ = text;
    return build();
  }

  // Exit status of the harness: 0, or the number of the first routine that
  // left the wrong frame.
  int verify() const {
    const outcome run = run_shell(dir_, "sim65 harness.prg");
    return run.status;
  }

  std::vector<routine_cost> costs() const {
    std::vector<routine_cost> all;
    const std::vector<std::string> lines = split_lines(speedcode_);
    std::size_t line = 0;
    for (std::size_t step = 1; step < s_.order.size(); ++step) {
      routine_cost cost;
      cost.name = routine_name(s_, step);
      const std::string next = step + 1 < s_.order.size() ? routine_name(s_, step + 1)
                                                          : std::string("speedcode_end");
      cost.bytes = address_of(next) - address_of(cost.name);
      cost.cycles = cycles_of(std::to_string(step)) - cycles_of(std::to_string(step) + "-") + 6;
      for (++line; line < lines.size() && !is_label(lines[line]); ++line) {
        const std::string op = lines[line].substr(lines[line].find_first_not_of(' '), 3);
        if (op == std::string("st") + s_.reg) ++cost.stores;
        else if (op == std::string("ld") + s_.reg) ++cost.loads;
        else if (op == std::string("in") + s_.reg) ++cost.steps;
      }
      all.push_back(cost);
    }
    return all;
  }

 private:
  void write_sequence_include() const {
    std::ostringstream inc;
    inc << "FRAME_SIZE = " << s_.frames.front().size() << "\n"
        << "ROUTINE_COUNT = " << s_.order.size() - 1 << "\n"
        << s_.label << " = frame_memory\n"
        << "        .segment \"RODATA\"\nroutine_table:\n";
    for (std::size_t step = 1; step < s_.order.size(); ++step)
      inc << "        .addr " << routine_name(s_, step) << "\n";
    inc << "frame_names:\n";
    for (std::size_t frame : s_.order) inc << "        .addr name_" << frame << "\n";
    for (std::size_t i = 0; i < s_.frames.size(); ++i)
      inc << "name_" << i << ": .asciiz \"p" << i << ".bin\"\n";
    ::write_file(dir_ / "sequence.inc", inc.str());
  }

  bool build() {
    ::write_file(dir_ / "speedcode.asm", speedcode_);
    fs::remove(dir_ / "harness.prg");
    const outcome built =
        run_shell(dir_, "cl65 -t sim6502 -g -Ln labels.txt -o harness.prg sim65_harness.s");
    EXPECT_EQ(0, built.status) << arguments_ << "\n" << built.out;
    if (built.status != 0) return false;
    labels_.clear();
    std::istringstream in(::read_file(dir_ / "labels.txt"));
    for (std::string al, address, name; in >> al >> address >> name;)
      labels_.emplace_back(name.substr(1), std::stol(address, nullptr, 16));
    return true;
  }

  long address_of(const std::string& name) const {
    for (const auto& [label, address] : labels_)
      if (label == name) return address;
    ADD_FAILURE() << "no label " << name << " in the harness";
    return 0;
  }

  long cycles_of(const std::string& argument) const {
    const outcome run = run_shell(dir_, "sim65 -c harness.prg " + argument);
    EXPECT_EQ(0, run.status) << run.out;
    long cycles = -1;
    std::from_chars(run.out.data(), run.out.data() + run.out.size(), cycles);
    EXPECT_LT(0, cycles) << run.out;
    return cycles;
  }

  fs::path dir_;
  sequence s_;
  std::string arguments_;
  std::string speedcode_;
  std::vector<std::pair<std::string, long>> labels_;
};

// Runs a sequence through the harness, expects every routine to be right,
// checks sim65's counts against the instructions' sizes and timings (absolute
// stores: 3 bytes, 4 cycles; immediate loads and increments: 2 bytes or 1
// byte, 2 cycles; rts: 1 byte, 6 cycles) and against framepoke-cost's report
// of the same file, and prints the costs. Returns the number of routines
// framepoke-cost was held against.
std::size_t expect_sequence_runs(sim65_harness& harness, const sequence& s,
                                 const std::string& title, std::ostream& report) {
  if (!harness.prepare(s)) return 0;
  EXPECT_EQ(0, harness.verify()) << title << ": framepoke " << harness.arguments()
                                 << "\n(exit status = number of the routine that failed)";
  report << title << ": framepoke " << harness.arguments().substr(0, 60)
         << (harness.arguments().size() > 60 ? " ..." : "") << "\n";
  const std::vector<routine_cost> measured = harness.costs();
  const std::vector<cost_row> reported = run_framepoke_cost(harness.dir(), "speedcode.asm");
  EXPECT_EQ(measured.size(), reported.size()) << title;
  for (std::size_t i = 0; i < measured.size() && i < reported.size(); ++i) {
    const routine_cost& c = measured[i];
    const cost_row& r = reported[i];
    EXPECT_EQ(c.name, r.name) << title;
    EXPECT_EQ(static_cast<long>(c.stores), r.stores) << title << " " << c.name;
    EXPECT_EQ(static_cast<long>(c.loads), r.loads) << title << " " << c.name;
    EXPECT_EQ(static_cast<long>(c.steps), r.steps) << title << " " << c.name;
    EXPECT_EQ(c.bytes, r.bytes) << title << " " << c.name << ": framepoke-cost against ld65";
    EXPECT_EQ(c.cycles, r.cycles) << title << " " << c.name << ": framepoke-cost against sim65";
  }
  for (const routine_cost& c : measured) {
    EXPECT_EQ(static_cast<long>(3 * c.stores + 2 * c.loads + c.steps + 1), c.bytes)
        << title << " " << c.name;
    EXPECT_EQ(static_cast<long>(4 * c.stores + 2 * c.loads + 2 * c.steps + 6), c.cycles)
        << title << " " << c.name;
    report << "    " << std::left << std::setw(26) << c.name << std::right << std::setw(6)
           << c.stores << " stores " << std::setw(4) << c.loads << " loads " << std::setw(4)
           << c.steps << " steps " << std::setw(6) << c.bytes << " bytes " << std::setw(7)
           << c.cycles << " cycles\n";
  }
  return std::min(measured.size(), reported.size());
}

// ---------------------------------------------------------------------------
// Random sequences.
//
// The harness program must fit in sim6502's memory (program area $0200 to
// $f7f0 with the default 2 KiB stack): up to 16 KiB of frame, under 1.5 KiB of
// harness and C library, and all routines of the sequence. Every store costs
// 3 bytes, so the number of changed bytes is bounded: the forward routines
// together change at most forward_budget bytes, and the routine that loops
// back to the first frame undoes at most as many, which keeps the speedcode
// under 12000 stores (36 KiB) plus at most 256 loads per routine. A 16 KiB
// frame thus changes in up to 37% of its bytes in a sequence of two frames
// and up to 7% in one of six; small frames may change in every byte.

constexpr std::size_t max_frame = 16384;
constexpr std::size_t forward_budget = 6000;
constexpr std::size_t shards = 20;
constexpr std::size_t sequences_per_shard = 30;

sequence random_sequence(std::uint64_t seed) {
  random_source random(seed * 0x5851f42d4c957f2du + 1);
  sequence s;
  std::size_t size;
  std::size_t frames = 2 + random.below(5);
  switch (seed) {
    case 0: size = 1; break;
    case 1: size = max_frame; break;
    case 2: size = max_frame; frames = 2; break;
    case 3: size = 2; break;
    default: {  // every octave from 1 byte to 16 KiB equally often
      const std::size_t octave = std::size_t{1} << random.below(15);
      size = std::min(max_frame, octave + random.below(octave));
      break;
    }
  }
  s.reg = "axy"[seed % 3];
  s.indent = static_cast<int>(random.below(9));
  s.label = std::vector<std::string>{"INFILE_SRC", "screen", "Frame_Buf2"}[random.below(3)];
  if (seed % 10 == 7) {
    s.header = 2;
    s.skip_option = "2";
  } else if (seed % 10 == 9) {
    s.header = 0x7e;
    s.skip_option = "0x7e";
  }

  bytes frame(size);
  const std::size_t fill = random.below(4);  // mostly random, else all 0 or all 255
  for (std::uint8_t& b : frame) b = fill < 2 ? random.byte() : fill == 2 ? 0 : 255;
  const std::size_t per_step = forward_budget / (frames - 1);
  const bool every_byte = random.below(6) == 0 && size <= per_step;
  for (std::size_t i = 0; i < frames; ++i) {
    if (i > 0) {
      if (every_byte) {
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(b + 1 + random.below(255));
      } else if (random.below(10) != 0) {  // else: the same frame again
        const std::size_t limit = std::min(size, per_step);
        scribble(frame, 1 + random.below(limit), random);
      }
    }
    s.frames.push_back(frame);
    s.order.push_back(i);
  }
  s.order.push_back(0);
  return s;
}

class RandomSequences : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RandomSequences, TurnEveryFrameIntoTheNext) {
  ASM_TEST_REQUIRE(sim65_needs);
  sim65_harness harness(fresh_dir());
  std::ostringstream report;
  std::size_t compared = 0;
  for (std::size_t i = 0; i < sequences_per_shard; ++i) {
    const std::uint64_t seed = GetParam() * sequences_per_shard + i;
    const sequence s = random_sequence(seed);
    std::ostringstream title;
    title << "seed " << seed << " (" << s.frames.size() << " frames of " << s.frames[0].size()
          << " bytes)";
    compared += expect_sequence_runs(harness, s, title.str(), report);
    if (HasFailure()) break;  // the directory is left as it is for a look
  }
  std::cout << report.str() << "framepoke-cost agreed with ld65 and sim65 on " << compared
            << " routines\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomSequences, ::testing::Range<std::size_t>(0, shards));

// ---------------------------------------------------------------------------
// The example frames: four C64 screens and their four colour RAM images, each
// set played in a loop.

sequence example_sequence(const std::string& set, char reg) {
  sequence s;
  for (int i = 0; i < 4; ++i) {
    s.frames.push_back(read_file(fs::path(EXAMPLES_DIR) / (set + std::to_string(i) + ".bin")));
    s.order.push_back(static_cast<std::size_t>(i));
  }
  s.order.push_back(0);
  s.reg = reg;
  s.file_prefix = set;
  return s;
}

TEST(Sim65, PlaysTheExampleFramesWithEveryRegister) {
  ASM_TEST_REQUIRE(sim65_needs);
  sim65_harness harness(fresh_dir());
  std::ostringstream report;
  std::size_t compared = 0;
  for (const char* set : {"screen", "colour"})
    for (char reg : {'a', 'x', 'y'})
      compared += expect_sequence_runs(harness, example_sequence(set, reg),
                                       std::string("examples ") + set + ", -r " + reg, report);
  std::cout << report.str() << "framepoke-cost agreed with ld65 and sim65 on " << compared
            << " routines\n";
}

// ---------------------------------------------------------------------------
// The harness itself: broken speedcode must fail it, and its exit status
// must name the routine that was broken.

using mutation = std::string (*)(const std::string& line);

// Applies `change` to the first (or last) line of routine `routine` (1-based)
// that begins, after the indentation, with `mnemonic`.
std::string mutate(const std::string& speedcode, std::size_t routine, const std::string& mnemonic,
                   bool last, mutation change) {
  std::vector<std::string> lines = split_lines(speedcode);
  std::size_t routine_seen = 0;
  std::size_t target = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_label(lines[i])) {
      ++routine_seen;
      continue;
    }
    if (routine_seen == routine && lines[i].find_first_not_of(' ') == lines[i].find(mnemonic)) {
      target = i;
      if (!last) break;
    }
  }
  EXPECT_NE(lines.size(), target) << "no " << mnemonic << " in routine " << routine;
  if (target == lines.size()) return speedcode;
  const std::string changed = change(lines[target]);
  if (changed.empty())
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(target));
  else
    lines[target] = changed;
  return join_lines(lines);
}

// "ldx #$30" -> "ldx #$31"
std::string next_value(const std::string& line) {
  const std::size_t at = line.find("#$") + 2;
  const auto value = static_cast<unsigned>(std::stoul(line.substr(at, 2), nullptr, 16));
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02x", (value + 1) & 0xffu);
  return line.substr(0, at) + digits;
}

// "stx INFILE_SRC+$0067" -> "stx INFILE_SRC+$0068"
std::string next_offset(const std::string& line) {
  const std::size_t at = line.find("+$") + 2;
  const auto offset = static_cast<unsigned>(std::stoul(line.substr(at), nullptr, 16));
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04x", offset + 1);
  return line.substr(0, at) + digits;
}

std::string removed(const std::string&) { return {}; }

TEST(Sim65, HarnessCatchesBrokenSpeedcode) {
  ASM_TEST_REQUIRE(sim65_needs);
  sim65_harness harness(fresh_dir());
  ASSERT_TRUE(harness.prepare(example_sequence("screen", 'x')));
  const std::string good = harness.speedcode();
  ASSERT_EQ(0, harness.verify());

  struct row {
    const char* fault;
    std::size_t routine;
    const char* mnemonic;
    bool last;
    mutation change;
  };
  for (const row& r : {
           row{"wrong value (load)", 2, "ldx", false, next_value},
           row{"wrong value (missing inx)", 1, "inx", false, removed},
           row{"wrong offset (first store)", 3, "stx", false, next_offset},
           row{"wrong offset (last store)", 4, "stx", true, next_offset},
           row{"missing store", 1, "stx", true, removed},
       }) {
    const std::string broken = mutate(good, r.routine, r.mnemonic, r.last, r.change);
    ASSERT_NE(good, broken) << r.fault;
    ASSERT_TRUE(harness.replace_speedcode(broken)) << r.fault;
    EXPECT_EQ(static_cast<int>(r.routine), harness.verify()) << r.fault;
  }
  ASSERT_TRUE(harness.replace_speedcode(good));
  EXPECT_EQ(0, harness.verify()) << "the unbroken speedcode again";
}

}  // namespace
}  // namespace asm_test
