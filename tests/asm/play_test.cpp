// framepoke-play's output on the assemblers and on a 6502: every syntax
// assembles, acme, 64tass, xa and dasm to the same bytes at the same --org
// and ca65 with ld65 to them at its segment's address; and sim65 runs the
// player (play_harness.s) call after call through two loops of the
// animation, its memory checked after every call against the frames and
// against the stores of the parts played so far, and its cycles per call
// against the map's.

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "asm_support.h"

namespace asm_test {
namespace {

const std::vector<tool_need> sim65_needs = {
    {"cl65", "cc65"}, {"ca65", "cc65"}, {"ld65", "cc65"}, {"sim65", "cc65"}};

constexpr unsigned play_org = 0x4000;

// What framepoke and framepoke-play are asked for: per speedcode file its
// label, address and frames (the run loops back to the first).
struct play_case {
  std::string title;
  struct file {
    std::string label;
    unsigned address;
    std::vector<bytes> frames;
    std::string speedcode = "";  // its framepoke output; "" for sN.asm, N its index
  };
  std::vector<file> files;
  std::string options;  // for framepoke-play, beside --define, --org and the syntax
  unsigned org = play_org;  // where the harness's segment PLAY starts
  std::string framepoke_options = "";  // e.g. "-i 0 -r x"
  // --region options instead of --org; ld65 then places the segments by
  // --ld65-config, in the harness's memory above $4000.
  std::string regions = "";
  // A layout of a document (the README, a manual page): its framepoke and
  // framepoke-play command lines, run as given on the frames below, instead
  // of the commands made here.
  std::vector<std::string> readme_commands = {};
  std::vector<std::pair<std::string, bytes>> frame_files = {};
};

std::string speedcode_name(const play_case& c, std::size_t f) {
  if (!c.files[f].speedcode.empty()) return c.files[f].speedcode;
  std::string name = "s";
  name += std::to_string(f);
  name += ".asm";
  return name;
}

void PrintTo(const play_case& c, std::ostream* os) { *os << c.title; }

// One line of the map's CSV.
struct map_row {
  std::string what, file, routine, part, step, call, first, last, bytes, cycles;
  std::string runs;  // a routine line's: the label of the code its call runs
};

std::string part_label(const std::string& routine, const std::string& part) {
  return part == "1" ? routine : routine + "_part" + part;
}

std::vector<map_row> read_map(const fs::path& path) {
  std::vector<map_row> rows;
  std::istringstream lines(::read_file(path));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    map_row r;
    for (std::string* f : {&r.what, &r.file, &r.routine, &r.part, &r.step, &r.call, &r.first,
                           &r.last, &r.bytes, &r.cycles})
      std::getline(fields, *f, ',');
    if (r.what == "routine") r.runs = part_label(r.routine, r.part);
    // A routine that runs an earlier one's copy: the line after it names that.
    if (r.what == "same" && !rows.empty()) rows.back().runs = part_label(r.routine, r.part);
    rows.push_back(r);
  }
  return rows;
}

// Spelt as appends: g++ 12 at -O3 takes the insert that `"f" + ...` makes
// for a copy that may overlap itself (a false -Wrestrict alarm).
std::string frame_file(std::size_t file, std::size_t frame) {
  std::string name = "f";
  name += std::to_string(file);
  name += '_';
  name += std::to_string(frame);
  name += ".bin";
  return name;
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04x", value);
  return text;
}

// Writes the frames, runs framepoke on each file's frames and returns the
// --define options of every label.
std::string make_speedcode(const fs::path& dir, const play_case& c) {
  std::string defines;
  for (std::size_t f = 0; f < c.files.size(); ++f) {
    std::string names;
    for (std::size_t k = 0; k < c.files[f].frames.size(); ++k) {
      write_file(dir / frame_file(f, k), c.files[f].frames[k]);
      names += ' ';
      names += frame_file(f, k);
    }
    run_framepoke(dir, c.framepoke_options + " -l " + c.files[f].label + " -o s" +
                           std::to_string(f) + ".asm" + names +
                           " " + frame_file(f, 0));
    defines += " --define=" + c.files[f].label + "=" + shell_quote(hex4(c.files[f].address));
  }
  return defines;
}

std::string speedcode_files(const play_case& c) {
  std::string names;
  for (std::size_t f = 0; f < c.files.size(); ++f) {
    names += ' ';
    names += speedcode_name(c, f);
  }
  return names;
}

outcome run_play(const fs::path& dir, const std::string& arguments) {
  return run_shell(dir, shell_quote(FRAMEPOKE_PLAY_BINARY) + " " + arguments);
}

// The stores of every label of a ca65 source as framepoke-play writes it,
// by running its lines as the 6502 would: a load sets the register, inx or
// iny adds one, a store puts it at its label's address plus the offset.
std::map<std::string, std::vector<std::pair<unsigned, std::uint8_t>>> stores_by_label(
    const std::string& source, const std::map<std::string, unsigned>& labels) {
  std::map<std::string, std::vector<std::pair<unsigned, std::uint8_t>>> stores;
  std::istringstream lines(source);
  std::string line, current;
  unsigned value = 0;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == ':' && line[0] != ' ') {
      current = line.substr(0, line.size() - 1);
      continue;
    }
    std::istringstream words(line);
    std::string mnemonic, operand;
    words >> mnemonic >> operand;
    if (mnemonic.size() != 3) continue;
    if (mnemonic.substr(0, 2) == "ld" && operand.rfind("#$", 0) == 0) {
      value = static_cast<unsigned>(std::stoul(operand.substr(2), nullptr, 16));
    } else if (mnemonic == "inx" || mnemonic == "iny") {
      value = (value + 1) & 0xff;
    } else if (mnemonic.substr(0, 2) == "st") {
      const std::size_t plus = operand.rfind("+$");
      const auto label = labels.find(operand.substr(0, plus));
      if (plus == std::string::npos || label == labels.end()) continue;
      stores[current].push_back(
          {label->second + static_cast<unsigned>(std::stoul(operand.substr(plus + 2), nullptr, 16)),
           static_cast<std::uint8_t>(value)});
    }
  }
  return stores;
}

// The harness's configuration for a layout of a document, which may use
// any memory from $0400 on: the harness's code at $1800-$2fff, where none
// of the documents' effects draws or plays, its C stack at $0200-$03ff in
// MAIN (crt0 starts the stack at MAIN's end), and framepoke-play's areas
// from regions.cfg. sim65 loads one image from MAIN's start, so the areas
// go in address order, each filled up to the next; the buffers' bytes in
// that image are overwritten by init.bin. "" when regions.cfg has no area.
std::string readme_layout_cfg(const std::string& symbols, const std::string& features,
                              const std::string& regions) {
  struct area {
    unsigned start, size;
    std::string name, rest;
  };
  std::vector<area> areas = {{0x0200, 0x0200, "MAIN", ", define = yes"},
                             {0x0400, 0x1400, "BELOW_HARNESS", ""},
                             {0x1800, 0x1800, "HARNESS", ""}};
  std::istringstream lines(regions.substr(regions.find("MEMORY {"), regions.find("SEGMENTS {") - regions.find("MEMORY {")));
  std::string line;
  bool any = false;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':'), start = line.find("start = $"),
                      size = line.find("size = $");
    if (colon == std::string::npos || start == std::string::npos || size == std::string::npos) continue;
    const std::size_t name = line.find_first_not_of(' ');
    const std::size_t end = line.find_first_of(",;", size);
    areas.push_back({static_cast<unsigned>(std::stoul(line.substr(start + 9), nullptr, 16)),
                     static_cast<unsigned>(std::stoul(line.substr(size + 8), nullptr, 16)),
                     line.substr(name, colon - name), line.substr(end, line.rfind(';') - end)});
    any = true;
  }
  if (!any) return "";
  std::sort(areas.begin(), areas.end(), [](const area& a, const area& b) { return a.start < b.start; });
  std::string cfg = symbols + "MEMORY {\n    ZP: file = \"\", start = $0000, size = $0100;\n"
                    "    HEADER: file = %O, start = $0000, size = $000C;\n";
  for (std::size_t k = 0; k < areas.size(); ++k) {
    const bool last = k + 1 == areas.size();
    std::string rest = areas[k].rest;
    const std::size_t fill = rest.find(", fill = yes");
    if (fill != std::string::npos) rest.erase(fill, 12);
    cfg += "    " + areas[k].name + ": file = %O, start = " + hex4(areas[k].start) + ", size = " +
           hex4(last ? areas[k].size : areas[k + 1].start - areas[k].start) + rest +
           (last ? "" : ", fill = yes") + ";\n";
  }
  cfg += "}\nSEGMENTS {\n    ZEROPAGE: load = ZP, type = zp;\n    EXEHDR: load = HEADER, type = ro;\n";
  for (const char* segment : {"STARTUP", "LOWCODE", "ONCE", "CODE", "RODATA", "DATA"})
    cfg += std::string("    ") + segment + ": load = HARNESS, type = " +
           (std::string(segment) == "DATA" ? "rw" : "ro") +
           (std::string(segment) == "LOWCODE" || std::string(segment) == "ONCE" ? ", optional = yes" : "") + ";\n";
  cfg += "    BSS: load = HARNESS, type = bss, define = yes;\n";
  cfg += regions.substr(regions.find("SEGMENTS {") + 10, regions.rfind('}') - regions.find("SEGMENTS {") - 10);
  return cfg + "}\n" + features;
}

// The player built into the sim65 harness, for one case.
class play_run {
 public:
  play_run(fs::path dir, play_case c) : dir_(std::move(dir)), case_(std::move(c)) {}

  // Makes the speedcode and framepoke-play's ca65 output; false on failure.
  bool prepare() {
    if (!case_.readme_commands.empty()) return prepare_readme();
    defines_ = make_speedcode(dir_, case_);
    const std::string place = case_.regions.empty()
                                  ? " --org=" + shell_quote(hex4(case_.org))
                                  : " " + case_.regions + " --ld65-config=regions.cfg";
    const outcome played =
        run_play(dir_, "--syntax=ca65 --segment=PLAY" + place + defines_ + " " + case_.options +
                           " --csv --map=map.csv -o play.s" + speedcode_files(case_));
    EXPECT_EQ(0, played.status) << played.err;
    if (played.status != 0) return false;
    map_ = read_map(dir_ / "map.csv");
    for (const map_row& r : map_)
      if (r.what == "call") ++calls_;
    return calls_ > 0;
  }

  // Runs the document's commands as they stand, then its framepoke-play
  // line again for ca65, its -o and --map replaced by the harness's; what
  // runs is the document's layout, as its output, assembled by acme, has
  // the bytes of the ca65 source linked alone by framepoke-play's ld65
  // lines.
  bool prepare_readme() {
    for (const auto& [name, frame] : case_.frame_files) write_file(dir_ / name, frame);
    std::string play;
    for (const std::string& command : case_.readme_commands) {
      const bool is_play = command.rfind("framepoke-play ", 0) == 0;
      const std::string program = is_play ? FRAMEPOKE_PLAY_BINARY : FRAMEPOKE_BINARY;
      const std::string arguments = command.substr(command.find(' '));
      const outcome ran = run_shell(dir_, shell_quote(program) + arguments);
      EXPECT_EQ(0, ran.status) << command << "\n" << ran.out << ran.err;
      if (ran.status != 0) return false;
      if (is_play) play = arguments;
    }
    std::istringstream words(play);
    std::string word, kept, output;
    while (words >> word) {
      if (word == "-o") {
        words >> output;
      } else if (word.rfind("--map", 0) != 0) {
        kept += ' ';
        kept += word;
      }
    }
    const outcome played = run_play(dir_, "--syntax=ca65 --segment=PLAY --ld65-config=regions.cfg" +
                                              kept + " --csv --map=map.csv -o play.s");
    EXPECT_EQ(0, played.status) << played.err;
    if (played.status != 0) return false;
    ::write_file(dir_ / "alone.cfg", ::read_file(dir_ / "regions.cfg"));
    const outcome assembled = run_shell(
        dir_, "acme -f plain -o readme.bin " + shell_quote(output) +
                  " && ca65 -o alone.o play.s && ld65 -C alone.cfg -o alone.bin alone.o");
    EXPECT_EQ(0, assembled.status) << assembled.out << assembled.err;
    if (assembled.status != 0) return false;
    EXPECT_EQ(hex(read_file(dir_ / "readme.bin")), hex(read_file(dir_ / "alone.bin")))
        << output << " against the ca65 source that runs";
    map_ = read_map(dir_ / "map.csv");
    for (const map_row& r : map_)
      if (r.what == "call") ++calls_;
    return calls_ > 0;
  }

  const std::vector<map_row>& map() const { return map_; }
  std::size_t calls() const { return calls_; }
  std::string source() const { return ::read_file(dir_ / "play.s"); }
  void set_source(const std::string& text) const { ::write_file(dir_ / "play.s", text); }

  // Builds and runs the check on sim65 with the source as it is now;
  // returns "" when every call left the memory it should, or what differed.
  std::string check() const {
    // The buffers, in address order, as the harness loads and dumps them.
    std::vector<std::pair<unsigned, std::size_t>> ranges;  // address, file
    std::map<std::string, unsigned> labels;
    for (std::size_t f = 0; f < case_.files.size(); ++f) {
      labels[case_.files[f].label] = case_.files[f].address;
      ranges.push_back({case_.files[f].address, f});
    }
    std::sort(ranges.begin(), ranges.end());
    bytes memory;
    std::string table;
    std::map<std::size_t, std::size_t> offset_of;  // file, its offset in the dump
    for (const auto& [address, f] : ranges) {
      const bytes& first = case_.files[f].frames[0];
      offset_of[f] = memory.size();
      memory.insert(memory.end(), first.begin(), first.end());
      table += "        .word " + hex4(address) + ", " + hex4(static_cast<unsigned>(first.size())) + "\n";
    }
    // A store's place in the dump, or memory.size() for none.
    const auto dump_offset = [&](unsigned address) {
      for (const auto& [start, f] : ranges)
        if (address >= start && address - start < case_.files[f].frames[0].size())
          return offset_of.at(f) + (address - start);
      return memory.size();
    };
    write_file(dir_ / "init.bin", memory);
    ::write_file(dir_ / "ranges.inc", table);
    ::write_file(dir_ / "play.inc", "CALLS = " + std::to_string(2 * calls_) + "\n" +
                                        (case_.options.find("--keep-registers") != std::string::npos
                                             ? "KEEP_REGISTERS = 1\n"
                                             : ""));
    fs::copy_file(HARNESS_DIR "/play_harness.s", dir_ / "play_harness.s",
                  fs::copy_options::overwrite_existing);
    // The segment PLAY where the case puts it, the area before it filled.
    std::string cfg = ::read_file(HARNESS_DIR "/play.cfg");
    const std::string area = "PLAYMEM: file = %O, start = $4000, size = $9800;";
    const std::size_t area_at = cfg.find(area);
    if (area_at == std::string::npos) return "play.cfg holds no " + area;
    if (!case_.readme_commands.empty()) {
      cfg = readme_layout_cfg(cfg.substr(0, cfg.find("MEMORY {")), cfg.substr(cfg.find("FEATURES")),
                              ::read_file(dir_ / "regions.cfg"));
      if (cfg.empty()) return "regions.cfg: no area read";
    } else if (!case_.regions.empty()) {
      // framepoke-play's own areas and segments instead of PLAYMEM's.
      cfg.erase(area_at, area.size());
      const std::string segment = "PLAY:     load = PLAYMEM, type = rw;";
      const std::size_t segment_at = cfg.find(segment);
      if (segment_at == std::string::npos) return "play.cfg holds no " + segment;
      cfg.erase(segment_at, segment.size());
      cfg += ::read_file(dir_ / "regions.cfg");
    } else if (case_.org != play_org) {
      cfg.replace(area_at, area.size(),
                  "GAP: file = %O, start = $4000, size = " + hex4(case_.org - play_org) +
                      ", fill = yes;\n    PLAYMEM: file = %O, start = " + hex4(case_.org) +
                      ", size = " + hex4(0x9800 - (case_.org - play_org)) + ";");
    }
    ::write_file(dir_ / "play.cfg", cfg);
    fs::remove(dir_ / "dump.bin");
    const outcome built =
        run_shell(dir_, "cl65 -t sim6502 -C play.cfg -o harness.prg play_harness.s play.s");
    if (built.status != 0) return "harness does not build: " + built.out + built.err;
    // A bound on the cycles, for a fault that sends the 6502 astray.
    const outcome ran = run_shell(dir_, "sim65 -x 400000000 harness.prg");
    if (ran.status != 0) return "harness ended with status " + std::to_string(ran.status);
    fs::permissions(dir_ / "dump.bin", fs::perms::owner_read, fs::perm_options::add);
    const bytes dump = read_file(dir_ / "dump.bin");
    const std::size_t record = 1 + memory.size();
    if (dump.size() != 2 * calls_ * record)
      return "dump.bin holds " + std::to_string(dump.size()) + " bytes";

    const auto stores = stores_by_label(source(), labels);
    // Each file's frame in memory: its index.
    std::vector<std::size_t> frame(case_.files.size(), 0);
    bytes model = memory;
    std::vector<std::size_t> moved;  // the files whose routines ran in this step so far
    for (std::size_t c = 0; c < 2 * calls_; ++c) {
      const std::string call = std::to_string(c % calls_ + 1);
      bool completes = false;
      std::string step;
      for (const map_row& r : map_) {
        if (r.what == "call" && r.call == call) {
          completes = r.part == "last";
          step = r.step;
        }
        if (r.what != "routine" || r.call != call) continue;
        const auto found = stores.find(r.runs);
        if (found == stores.end()) return "no routine " + r.runs + " in play.s";
        for (const auto& [address, value] : found->second) {
          const std::size_t at = dump_offset(address);
          if (at == memory.size()) return r.runs + " stores to " + hex4(address) + ", in no buffer";
          model[at] = value;
        }
        for (std::size_t f = 0; f < case_.files.size(); ++f)
          if (speedcode_name(case_, f) == r.file) moved.push_back(f);
      }
      const bytes got(dump.begin() + static_cast<long>(c * record + 1),
                      dump.begin() + static_cast<long>((c + 1) * record));
      const std::string where = "call " + std::to_string(c + 1) + " (step " + step + ")";
      if (dump[c * record] != (completes ? 1 : 0))
        return where + ": the carry is " + std::to_string(dump[c * record]);
      if (got != model) return where + ": memory differs from the stores played so far";
      if (!completes) continue;
      std::sort(moved.begin(), moved.end());
      moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
      for (std::size_t f : moved) frame[f] = (frame[f] + 1) % case_.files[f].frames.size();
      moved.clear();
      for (std::size_t f = 0; f < case_.files.size(); ++f) {
        const bytes& want = case_.files[f].frames[frame[f]];
        const auto at = static_cast<long>(offset_of.at(f));
        if (!std::equal(want.begin(), want.end(), got.begin() + at))
          return where + ": " + case_.files[f].label + " differs from frame " +
                 std::to_string(frame[f]);
      }
    }
    return "";
  }

  // sim65's cycles of every call, jsr play included, in call order.
  std::vector<long> measured_cycles() const {
    // The harness counts its calls in one byte.
    EXPECT_GT(255u, calls_ + 1) << "too many calls for the timed runs";
    std::vector<long> totals;
    for (std::size_t k = 1; k <= calls_ + 1; ++k) {
      char argument[8];
      std::snprintf(argument, sizeof argument, "%03zu", k);
      const outcome run = run_shell(dir_, std::string("sim65 -c harness.prg ") + argument);
      totals.push_back(std::atol(run.out.c_str()));
    }
    std::vector<long> per_call(calls_);
    // One pass of the harness's loop is dec (6) and a taken bne (3).
    for (std::size_t k = 2; k <= calls_ + 1; ++k)
      per_call[(k - 1) % calls_] = totals[k - 1] - totals[k - 2] - 9;
    return per_call;
  }

 private:
  fs::path dir_;
  play_case case_;
  std::string defines_;
  std::vector<map_row> map_;
  std::size_t calls_ = 0;
};

bytes example_frame(const std::string& name) { return read_file(fs::path(EXAMPLES_DIR) / name); }

play_case example_case() {
  play_case c{"example", {}, ""};
  c.files.push_back({"SCREEN", 0x8000, {}});
  c.files.push_back({"COLOUR", 0x8400, {}});
  for (int k = 0; k < 4; ++k) {
    c.files[0].frames.push_back(example_frame("screen" + std::to_string(k) + ".bin"));
    c.files[1].frames.push_back(example_frame("colour" + std::to_string(k) + ".bin"));
  }
  return c;
}

// Two files of 4 frames of 512 bytes, played in turns, each step cut into
// parts by a budget far below any routine's cycles.
play_case generated_case() {
  play_case c{"alternate, cut", {}, "--alternate --frame-budget=400"};
  random_source random(25);
  for (unsigned f = 0; f < 2; ++f) {
    c.files.push_back({f == 0 ? "BUF_A" : "BUF_B", 0x8000 + 0x400 * f, {}});
    bytes frame(512);
    for (auto& b : frame) b = random.byte();
    for (int k = 0; k < 4; ++k) {
      c.files[f].frames.push_back(frame);
      scribble(frame, 300, random);
    }
  }
  return c;
}

class PlayOnSim65 : public ::testing::TestWithParam<play_case> {};

TEST_P(PlayOnSim65, EveryCallLeavesTheStoresSoFarAndEveryStepTheNextFrames) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_run run(fresh_dir(), GetParam());
  ASSERT_TRUE(run.prepare());
  EXPECT_EQ("", run.check());
  const std::vector<long> cycles = run.measured_cycles();
  std::size_t c = 0;
  for (const map_row& r : run.map())
    if (r.what == "call") {
      EXPECT_EQ(std::stol(r.cycles), cycles[c]) << "call " << c + 1 << ": the map against sim65";
      ++c;
    }
}

// The effects of framepoke-play's manual page, their frames as
// examples/make_effects.py writes them: 16 steps of a 2 KiB charset and a 1000-byte screen, and 50
// frames of an 8000-byte bitmap drawn into two buffers by turns, cut to
// 300 cycles a call. Placed where sim65 has room beside the harness.
play_case charset_case() {
  // sim65's RAM at $d800, which the C64 keeps for I/O.
  play_case c{"charset and screen", {}, "--machine=6502"};
  c.files.push_back({"CHARSET", 0xd800, {}});
  c.files.push_back({"SCREEN", 0xe000, {}});
  for (unsigned k = 0; k < 16; ++k) {
    bytes charset(2048), screen(1000);
    for (unsigned i = 0; i < 2048; ++i)
      charset[i] = static_cast<std::uint8_t>(i < 384 ? ((i * 7 + k * 13) ^ ((i >> 3) * k)) : i * 5);
    for (unsigned j = 0; j < 1000; ++j)
      screen[j] = static_cast<std::uint8_t>((j + k) % 8 == 0 ? 0xa0 : 0x20 + j % 40 / 20);
    c.files[0].frames.push_back(charset);
    c.files[1].frames.push_back(screen);
  }
  return c;
}

play_case bitmap_case() {
  play_case c{"double-buffered bitmap", {}, "--alternate --frame-budget=300"};
  c.files.push_back({"BUF_A", 0x9000, {}});
  c.files.push_back({"BUF_B", 0xb000, {}});
  for (unsigned k = 0; k < 50; ++k) {
    bytes bitmap(8000);
    for (unsigned i = 0; i < 8000; ++i)
      bitmap[i] = static_cast<std::uint8_t>(i % 320 / 8 == k % 40 && i < 6 * 320
                                                ? 0xff : i * 11 + (i >> 8));
    c.files[k % 2].frames.push_back(bitmap);
  }
  return c;
}

// The alternate, cut case in three regions: one beside the harness, one
// under the C64's KERNAL, which play_init moves into place from its load
// image, and one after the first that takes what the first has no room
// for, the move and the image. The C64's rules stay on: sim65 banks
// nothing, so $01 is plain RAM to it.
play_case three_regions_case() {
  play_case c = generated_case();
  c.title = "three regions, one moved";
  c.regions = "--region='$4000-$4bff' --region='$e000-$e7ff' --region='$6000-$7fff'";
  return c;
}

// The example placed so that the low table pointer crosses a page in the
// first call, and so that each of the player's branches crosses one.
play_case example_at(unsigned org) {
  play_case c = example_case();
  c.title = "example at " + hex4(org);
  c.org = org;
  return c;
}

// Two files whose frames come back (0 1 0 1 2, then 0 again): the routines
// of step 3 are those of step 1, written once and run by both steps' calls.
// With a budget that cuts, their parts are shared too, and a part of step
// 4 may be one of another routine's.
play_case repeated_case(const std::string& options = "") {
  play_case c{options.empty() ? "repeated pairs" : "repeated pairs, cut", {}, options};
  random_source random(32);
  for (unsigned f = 0; f < 2; ++f) {
    c.files.push_back({f == 0 ? "SCREEN" : "COLOUR", 0x8000 + 0x400 * f, {}});
    bytes a(256);
    for (auto& b : a) b = random.byte();
    bytes b = a;
    scribble(b, 60, random);
    bytes d = b;
    scribble(d, 60, random);
    c.files[f].frames = {a, b, a, b, d};
  }
  return c;
}

// A manual page's lines as they read on the page: each command whose
// lines end in the page's continuation mark joined into one line, and the
// escapes its examples use taken out.
std::string page_lines(const std::string& roff) {
  const std::string continued = "\\*[continued]";
  std::istringstream in(roff);
  std::string line, out;
  bool joining = false;
  while (std::getline(in, line)) {
    if (joining) line.erase(0, line.find_first_not_of(' '));
    joining = line.ends_with(continued);
    if (joining) line.erase(line.size() - continued.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\' || i + 1 == line.size()) {
        out += line[i];
      } else if (line[i + 1] == '&') {
        ++i;
      } else if (line[i + 1] == '~') {
        out += ' ';
        ++i;
      } else if (line[i + 1] == 'e') {
        out += '\\';
        ++i;
      } else {  // \- stands for the character after the backslash
        out += line[++i];
      }
    }
    if (!joining) out += '\n';
  }
  return out;
}

// The command line of a document (README.md, or a manual page as it reads)
// that starts with `$ ` and `prefix`, the prompt taken off and a run of
// frames shown as "a02.bin a04.bin … a48.bin" (or "...") spelt out; ""
// when there is none.
std::string document_command(const std::string& document, const std::string& prefix) {
  const std::string text = ::read_file(document);
  std::istringstream lines(document.ends_with(".1") ? page_lines(text) : text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("$ " + prefix, 0) != 0) continue;
    std::istringstream words(line.substr(2));
    std::vector<std::string> w;
    std::string word;
    while (words >> word) {
      if ((word == "…" || word == "...") && w.size() >= 2) {
        const auto number = [](const std::string& name) {
          return std::stoi(name.substr(name.find_first_of("0123456789")));
        };
        const std::string stem = w.back().substr(0, w.back().find_first_of("0123456789"));
        const int step = number(w.back()) - number(w[w.size() - 2]);
        std::string last;
        words >> last;
        for (int k = number(w.back()) + step; step > 0 && k < number(last); k += step) {
          char name[64];
          std::snprintf(name, sizeof name, "%s%02d.bin", stem.c_str(), k);
          w.push_back(name);
        }
        word = last;
      }
      w.push_back(word);
    }
    std::string command;
    for (const std::string& x : w) {
      if (!command.empty()) command += ' ';
      command += x;
    }
    return command;
  }
  return "";
}

std::string two_digits(const std::string& stem, unsigned k) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02u.bin", stem.c_str(), k);
  return name;
}

// The three effects as the documents place them in the C64's free memory,
// from their own command lines: the README's worked effect, screen and
// colour, and framepoke-play's manual page's charset and screen and
// double-buffered bitmap in three regions.
play_case readme_quick_start() {
  play_case c = example_case();
  c.title = "README: screen and colour";
  c.files[0] = {"SCREEN", 0x0400, c.files[0].frames, "screen.asm"};
  c.files[1] = {"COLOUR", 0xd800, c.files[1].frames, "colour.asm"};
  for (unsigned k = 0; k < 4; ++k) {
    c.frame_files.push_back({"screen" + std::to_string(k) + ".bin", c.files[0].frames[k]});
    c.frame_files.push_back({"colour" + std::to_string(k) + ".bin", c.files[1].frames[k]});
  }
  c.readme_commands = {
      document_command(README_FILE, "framepoke -l SCREEN -o screen.asm screen0.bin"),
      document_command(README_FILE, "framepoke -l COLOUR "),
      document_command(README_FILE, "framepoke-play --define=SCREEN=0x0400 ")};
  return c;
}

play_case readme_charset() {
  play_case c = charset_case();
  c.title = "framepoke-play(1): charset and screen";
  c.options = "";
  c.files[0] = {"CHARSET", 0x3000, c.files[0].frames, "charset.asm"};
  c.files[1] = {"SCREEN", 0x0400, c.files[1].frames, "screen.asm"};
  for (unsigned k = 0; k < 16; ++k) {
    c.frame_files.push_back({two_digits("charset", k), c.files[0].frames[k]});
    c.frame_files.push_back({two_digits("screen", k), c.files[1].frames[k]});
  }
  c.readme_commands = {document_command(PLAY_PAGE, "framepoke -l CHARSET "),
                       document_command(PLAY_PAGE, "framepoke -l SCREEN -o screen.asm screen??"),
                       document_command(PLAY_PAGE, "framepoke-play --define=CHARSET=")};
  return c;
}

play_case readme_bitmap() {
  play_case c = bitmap_case();
  c.title = "framepoke-play(1): double-buffered bitmap";
  c.options = "";
  c.files[0] = {"BUF_A", 0x6000, c.files[0].frames, "buf_a.asm"};
  c.files[1] = {"BUF_B", 0xa000, c.files[1].frames, "buf_b.asm"};
  for (unsigned k = 0; k < 50; ++k) c.frame_files.push_back({two_digits("bitmap", k), c.files[k % 2].frames[k / 2]});
  c.readme_commands = {document_command(PLAY_PAGE, "framepoke -l BUF_A "),
                       document_command(PLAY_PAGE, "framepoke -l BUF_B "),
                       document_command(PLAY_PAGE, "framepoke-play --alternate --frame-budget=300 "
                                                   "--define=BUF_A=0x6000 --define=BUF_B=0xa000 "
                                                   "--region=")};
  return c;
}

class PlayReadmeEffects : public ::testing::TestWithParam<play_case> {};

// Every buffer after every step through two loops holds the next frame;
// a wrong byte planted in the first routine fails the check.
TEST_P(PlayReadmeEffects, RunOnSim65WhereTheReadmePlacesThem) {
  std::vector<tool_need> needs = sim65_needs;
  needs.push_back({"acme", "acme"});
  ASM_TEST_REQUIRE(needs);
  const play_case c = GetParam();
  for (const std::string& command : c.readme_commands) ASSERT_NE("", command) << c.title;
  play_run run(fresh_dir(), c);
  ASSERT_TRUE(run.prepare());
  const std::string good = run.source();
  ASSERT_EQ("", run.check());
  const std::size_t routine = good.find("_bin_to_");
  ASSERT_NE(std::string::npos, routine);
  std::string bad = good;
  const std::size_t value = bad.find("#$", bad.find("    ld", routine)) + 3;
  bad[value] = bad[value] == '0' ? '1' : '0';
  run.set_source(bad);
  EXPECT_NE("", run.check()) << "a wrong byte in the first routine";
}

std::string readme_case_name(const ::testing::TestParamInfo<play_case>& info) {
  static const char* const cases[] = {"ScreenAndColour", "CharsetAndScreen", "DoubleBufferedBitmap"};
  return cases[info.index];
}

INSTANTIATE_TEST_SUITE_P(Readme, PlayReadmeEffects,
                         ::testing::Values(readme_quick_start(), readme_charset(), readme_bitmap()),
                         readme_case_name);

std::string case_name(const ::testing::TestParamInfo<play_case>& info) {
  static const char* const cases[] = {"Example", "AlternateCut", "CharsetAndScreen",
                                      "DoubleBufferedBitmap", "TablePointerCrossesAPage",
                                      "FirstBranchCrossesAPage", "SecondBranchCrossesAPage",
                                      "ThreeRegionsOneMoved", "RepeatedPairs",
                                      "RepeatedPairsCut"};
  return cases[info.index];
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayOnSim65,
                         ::testing::Values(example_case(), generated_case(), charset_case(),
                                           bitmap_case(), example_at(0x40ca), example_at(0x40d8),
                                           example_at(0x40d0), three_regions_case(),
                                           repeated_case(), repeated_case("--frame-budget=300")),
                         case_name);

// The repeated pairs share their routines, and parts: each is written once,
// and the map says which copy each one runs.
TEST(PlayOnSim65Sharing, RepeatedPairsAreWrittenOnce) {
  ASM_TEST_REQUIRE(sim65_needs);
  for (const play_case& c : {repeated_case(), repeated_case("--frame-budget=300")}) {
    play_run run(fresh_dir(), c);
    ASSERT_TRUE(run.prepare());
    std::size_t shared = 0, parts = 0;
    for (const map_row& r : run.map()) {
      shared += r.what == "same";
      parts += r.what == "routine" && r.part == "2";
    }
    // Steps 1 and 3 of both files.
    EXPECT_LE(2u, shared) << c.title;
    if (!c.options.empty()) {
      EXPECT_LE(2u, parts) << c.title << ": no part cut";
    }
    const std::string source = run.source();
    for (const std::string label : {"f0_0_bin_to_f0_1_bin:\n", "f1_0_bin_to_f1_1_bin:\n"}) {
      const std::size_t first = source.find(label);
      EXPECT_NE(std::string::npos, first) << c.title << ": " << label;
      EXPECT_EQ(std::string::npos, source.find(label, first + 1)) << c.title << ": " << label;
    }
    EXPECT_NE(std::string::npos, source.find("\nf0_2_bin_to_f0_3_bin = f0_0_bin_to_f0_1_bin\n"))
        << c.title;
  }
}

// A shared routine left out of the call of step 3, which runs it a second
// time, must fail the check.
TEST(PlayOnSim65Sharing, ASharedRoutineLeftOutOfACallFailsTheCheck) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_run run(fresh_dir(), repeated_case());
  ASSERT_TRUE(run.prepare());
  const std::string good = run.source();
  ASSERT_EQ("", run.check());
  const std::string call = "play_call_3:\n        jsr f0_0_bin_to_f0_1_bin\n";
  const std::size_t at = good.find(call);
  ASSERT_NE(std::string::npos, at) << good;
  std::string bad = good;
  bad.erase(at + call.find('\n') + 1, call.size() - call.find('\n') - 1);
  run.set_source(bad);
  EXPECT_NE("", run.check());
}

TEST(PlayOnSim65Cuts, TheGeneratedCaseCutsEveryStepIntoThreeOrMoreParts) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_run run(fresh_dir(), generated_case());
  ASSERT_TRUE(run.prepare());
  std::map<std::string, int> calls_per_step;
  for (const map_row& r : run.map())
    if (r.what == "call") ++calls_per_step[r.step];
  EXPECT_EQ(8u, calls_per_step.size());
  for (const auto& [step, calls] : calls_per_step) EXPECT_LE(3, calls) << "step " << step;
}

// Each fault, planted once in a correct output, must make the check fail.
struct planted_fault {
  std::string name;
  std::string (*plant)(const std::string& source);
};

std::string replace_first(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

const planted_fault planted_faults[] = {
    // A store's value one off: a load of another value before the first store.
    {"wrong byte", [](const std::string& s) {
       const std::size_t at = s.find("    ld", s.find("f0_0_bin_to_f0_1_bin:"));
       std::string t = s;
       t[t.find("#$", at) + 3] = t[t.find("#$", at) + 3] == '0' ? '1' : '0';
       return t;
     }},
    // A cut whose part lacks its reload.
    {"reload dropped", [](const std::string& s) {
       const std::size_t part = s.find("_part2:\n");
       const std::size_t line = part + 8;
       return s.substr(0, line) + s.substr(s.find('\n', line) + 1);
     }},
    // A table entry off by one: the second call's entry names the first's.
    {"table entry off by one", [](const std::string& s) {
       return replace_first(s, "<play_call_2", "<play_call_1");
     }},
    // Two steps swapped in the first call list.
    {"step order swapped", [](const std::string& s) {
       std::string t = replace_first(s, "jmp f0_0_bin_to_f0_1_bin", "jmp TMP_SWAP");
       t = replace_first(t, "jmp f1_0_bin_to_f1_1_bin", "jmp f0_0_bin_to_f0_1_bin");
       return replace_first(t, "jmp TMP_SWAP", "jmp f1_0_bin_to_f1_1_bin");
     }},
};

TEST(PlayOnSim65Faults, EachPlantedFaultFailsTheCheck) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_case c = generated_case();
  c.options = "--frame-budget=400";  // both files' routines in each step, cut
  play_run run(fresh_dir(), c);
  ASSERT_TRUE(run.prepare());
  const std::string good = run.source();
  ASSERT_EQ("", run.check());
  for (const planted_fault& fault : planted_faults) {
    const std::string bad = fault.plant(good);
    ASSERT_NE(good, bad) << fault.name << ": nothing planted";
    run.set_source(bad);
    EXPECT_NE("", run.check()) << fault.name;
  }
}

// With --keep-registers every call, those that complete no step and the
// loop's last among them, gives A, X and Y back as it found them, and takes
// the map's cycles; without the store of one register the check fails.
TEST(PlayOnSim65KeepRegisters, EveryCallKeepsAXAndYAndAFaultIsFound) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_case c = generated_case();
  c.options += " --keep-registers";
  play_run run(fresh_dir(), c);
  ASSERT_TRUE(run.prepare());
  EXPECT_EQ("", run.check());
  const std::vector<long> cycles = run.measured_cycles();
  std::size_t k = 0;
  for (const map_row& r : run.map())
    if (r.what == "call") {
      EXPECT_EQ(std::stol(r.cycles), cycles[k]) << "call " << k + 1 << ": the map against sim65";
      ++k;
    }
  const std::string good = run.source();
  for (const char* kept : {"sta play_a+1", "stx play_x+1", "sty play_y+1"}) {
    // bit takes the store's bytes and cycles, and keeps nothing.
    const std::string bad = replace_first(good, kept, std::string("bit") + (kept + 3));
    ASSERT_NE(good, bad) << kept << ": nothing planted";
    run.set_source(bad);
    EXPECT_EQ("harness ended with status 253", run.check()) << kept;
  }
}

// The three regions all hold routines, the one under the KERNAL is loaded
// elsewhere, and without play_init's move the check fails.
TEST(PlayOnSim65Regions, EveryRegionIsUsedAndTheMovedOneRunsOnlyOnceMoved) {
  ASM_TEST_REQUIRE(sim65_needs);
  play_run run(fresh_dir(), three_regions_case());
  ASSERT_TRUE(run.prepare());
  std::map<unsigned, int> routines_at;  // per region, by its first page
  bool loaded = false;
  for (const map_row& r : run.map()) {
    if (r.what == "routine")
      ++routines_at[static_cast<unsigned>(std::stoul(r.first.substr(1), nullptr, 16)) & 0xe000];
    if (r.what == "load") loaded = true;
  }
  EXPECT_EQ(3u, routines_at.size());
  EXPECT_EQ(1u, routines_at.count(0xe000));
  EXPECT_TRUE(loaded);
  const std::string good = run.source();
  ASSERT_EQ("", run.check());
  // The move's jsr made a bit of the same size: nothing is moved.
  const std::string unmoved = replace_first(good, "jsr play_move", "bit play_move");
  ASSERT_NE(good, unmoved);
  run.set_source(unmoved);
  EXPECT_NE("", run.check());
}

// Each syntax assembled at $4000; ca65 through ld65 with its segment there,
// or by framepoke-play's own lines for several regions.
outcome assemble(const fs::path& dir, const std::string& syntax, const fs::path& out,
                 bool regions) {
  if (syntax == "acme") return run_shell(dir, "acme -f plain -o " + shell_quote(out.string()) + " acme.s");
  if (syntax == "64tass") return run_shell(dir, "64tass -q -b -o " + shell_quote(out.string()) + " 64tass.s");
  if (syntax == "xa") return run_shell(dir, "xa -o " + shell_quote(out.string()) + " xa.s");
  if (syntax == "dasm") return run_shell(dir, "dasm dasm.s -f3 -o" + shell_quote(out.string()));
  ::write_file(dir / "play_org.cfg", "MEMORY { RAM: start = $4000, size = $c000, file = %O; }\n"
                                     "SEGMENTS { PLAY: load = RAM, type = rw; }\n");
  const std::string cfg = regions ? "regions.cfg" : "play_org.cfg";
  return run_shell(dir, "ca65 -o ca65.o ca65.s && ld65 -C " + cfg + " -o " +
                            shell_quote(out.string()) + " ca65.o");
}

// A label in the zero page: ACME assembles its stores as absolute ones, the
// others as zero-page ones, and the map counts each as its assembler does.
play_case zero_page_case() {
  play_case c = example_case();
  c.title = "zero page";
  c.files[0].address = 0x0010;
  for (auto& f : c.files) f.frames.resize(2);
  for (bytes& frame : c.files[0].frames) frame.resize(200);
  return c;
}

// Speedcode written with -i 0, its instructions in column 0, which dasm
// takes for labels unless framepoke-play indents them; with register x.
play_case column_zero_case() {
  play_case c = generated_case();
  c.title = "indent 0";
  c.framepoke_options = "-i 0 -r x";
  return c;
}

TEST(PlayAssemblers, EverySyntaxGivesTheSameBytesAtTheSameOrg) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  for (const play_case& c : {example_case(), generated_case(), zero_page_case(),
                             column_zero_case(), three_regions_case(),
                             repeated_case("--frame-budget=300")}) {
    const bool zero_page = c.title == "zero page";
    const bool regions = !c.regions.empty();
    const fs::path dir = fresh_dir();
    const std::string defines = make_speedcode(dir, c);
    bytes first;
    for (const std::string syntax : {"acme", "ca65", "64tass", "xa", "dasm"}) {
      std::string segment = syntax == std::string("ca65") ? " --segment=PLAY" : "";
      if (regions && syntax == std::string("ca65")) segment += " --ld65-config=regions.cfg";
      const std::string place = regions ? " " + c.regions : " --org='$4000'";
      const outcome played =
          run_play(dir, "--syntax=" + syntax + segment + place + defines + " " +
                            c.options + " --map=" + syntax + ".map -o " + syntax + ".s" +
                            speedcode_files(c));
      ASSERT_EQ(0, played.status) << c.title << " " << syntax << ": " << played.err;
      const outcome assembled = assemble(dir, syntax, dir / (syntax + ".bin"), regions);
      ASSERT_EQ(0, assembled.status) << c.title << " " << syntax << ": " << assembled.out
                                     << assembled.err;
      const bytes code = read_file(dir / (syntax + ".bin"));
      const std::string map = ::read_file(dir / (syntax + ".map"));
      const std::size_t total = map.find("\ntotal ");
      ASSERT_NE(std::string::npos, total);
      std::istringstream words(map.substr(total + 7));
      std::string range;
      std::size_t size = 0;
      words >> range >> size;
      // Several regions' image holds the gaps between them too.
      if (!regions) {
        EXPECT_EQ(size, code.size()) << c.title << " " << syntax << ": the map's total";
      }
      if (zero_page && syntax == std::string("acme")) continue;  // absolute stores
      if (first.empty())
        first = code;
      else
        EXPECT_EQ(hex(first), hex(code)) << c.title << " " << syntax << " against the first";
    }
  }
}

// A whole program (--program), each syntax assembled into a .prg as
// framepoke-play's manual page (THE PROGRAM) says: acme and 64tass as they are, xa and dasm with the load
// address (the source's word for xa, dasm's -f1), ca65 through ld65 with
// the configuration framepoke-play writes. All five files are one: the
// load address $0801, then the BASIC line "10 SYS 2061".
TEST(PlayAssemblers, EverySyntaxMakesTheSamePrgOfAProgram) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  struct program_case {
    play_case c;
    std::string options;
  };
  play_case example = example_case();
  example.files[0].address = 0x0400;
  example.files[1].address = 0xd800;
  play_case regions = generated_case();
  // Room for the interrupt and the music besides a cut step.
  regions.options = "--alternate --frame-budget=800";
  const std::vector<program_case> cases = {
      {example, "--limit=0xd000 --first=SCREEN=f0_0.bin --first=COLOUR=f1_0.bin"},
      // A region under the I/O area, which play runs with $01 = $34, and a
      // frame counter and the user's routine at an address of its own.
      {regions, "--region='$4000-$4bff' --region='$d000-$dfff' --region='$6000-$7fff' --steps-every=3 "
                "--each-frame=music:300 --define=music='$c000' --first=BUF_A=f0_0.bin"},
  };
  const bytes basic = {0x01, 0x08, 0x0b, 0x08, 0x0a, 0x00, 0x9e, '2', '0', '6', '1', 0, 0, 0};
  for (const program_case& p : cases) {
    const fs::path dir = fresh_dir();
    const std::string defines = make_speedcode(dir, p.c);
    bytes first;
    for (const std::string syntax : {"acme", "ca65", "64tass", "xa", "dasm"}) {
      const std::string ld65 = syntax == std::string("ca65") ? " --ld65-config=prg.cfg" : "";
      const outcome played = run_play(dir, "--program --syntax=" + syntax + ld65 + defines + " " +
                                               p.c.options + " " + p.options + " -o " + syntax +
                                               ".s" + speedcode_files(p.c));
      ASSERT_EQ(0, played.status) << p.c.title << " " << syntax << ": " << played.out << played.err;
      const std::map<std::string, std::string> commands = {
          {"acme", "acme -f cbm -o acme.prg acme.s"},
          {"64tass", "64tass -q -o 64tass.prg 64tass.s"},
          {"xa", "xa -o xa.prg xa.s"},
          {"dasm", "dasm dasm.s -f1 -odasm.prg"},
          {"ca65", "ca65 -o ca65.o ca65.s && ld65 -C prg.cfg -o ca65.prg ca65.o"}};
      const outcome assembled = run_shell(dir, commands.at(syntax));
      ASSERT_EQ(0, assembled.status) << p.c.title << " " << syntax << ": " << assembled.out
                                     << assembled.err;
      const bytes prg = read_file(dir / (syntax + ".prg"));
      ASSERT_LE(basic.size(), prg.size());
      EXPECT_EQ(hex(basic), hex(bytes(prg.begin(), prg.begin() + 14))) << syntax;
      if (first.empty())
        first = prg;
      else
        EXPECT_EQ(hex(first), hex(prg)) << p.c.title << " " << syntax << " against acme's";
    }
  }
}

}  // namespace
}  // namespace asm_test
