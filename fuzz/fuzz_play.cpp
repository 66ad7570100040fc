// Fuzzes framepoke-play on the input as a speedcode file, every label it
// stores to defined, with a --frame-budget the first byte chooses (none, or
// one that cuts). For what reads correctly:
// - the map's bytes and cycles of every routine not cut equal those
//   framepoke-cost's reader counts, and a cut routine's parts cover its
//   stores once, in order;
// - the stores of a routine's parts, run from the written source one label
//   after another (a shared part's copy's label), are the routine's own
//   stores, values and order; so sharing never joins pieces whose code
//   differs.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assemblers.h"
#include "tool_error.h"
#include "speedcode_reader.h"
#include "frame_steps.h"
#include "shown_text.h"
#include "play_input.h"
#include "play_layout.h"
#include "play_plan.h"
#include "play_sharing.h"
#include "play_source.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz_play: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// Each store's address and value. Every label is defined at $1000: stores
// through two labels to one offset reach one address, and pieces of such
// stores share one copy.
using store_list = std::vector<std::pair<std::uint64_t, std::uint8_t>>;

// The stores of each label of `source`, run as the 6502 would from the label
// on: loads set the value, inx/iny add one, stores store it.
std::map<std::string, store_list> stores_by_label(const std::string& source) {
  std::map<std::string, store_list> stores;
  std::istringstream lines(source);
  std::string line, current;
  unsigned value = 0;
  while (std::getline(lines, line)) {
    const std::string code = line.substr(0, line.find(';'));
    const std::size_t start = code.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string word = code.substr(start);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    if (start == 0 && word.back() == ':') {
      current = word.substr(0, word.size() - 1);
      continue;
    }
    std::string lower = word;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.size() == 3 && (lower == "inx" || lower == "iny")) value = (value + 1) & 0xff;
    if (lower.size() == 8 && lower.compare(0, 2, "ld") == 0 && lower[3] == ' ')
      value = static_cast<unsigned>(std::stoul(lower.substr(6), nullptr, 16));
    if (lower.size() > 4 && lower.compare(0, 2, "st") == 0 && lower[3] == ' ') {
      std::string operand = word.substr(4);
      const std::size_t plus = operand.rfind("+$");
      if (plus == std::string::npos) continue;  // the player's own stores
      std::string digits = operand.substr(plus + 2);
      for (char& c : digits)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      stores[current].push_back({0x1000 + std::stoull(digits, nullptr, 16),
                                 static_cast<std::uint8_t>(value)});
    }
  }
  return stores;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  char path[] = "/tmp/fuzz_play_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) fail("mkstemp");
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) fail("write");
  close(fd);
  struct remover {
    const char* p;
    ~remover() { unlink(p); }
  } remove_it{path};

  play_settings settings;
  settings.files = {path};
  settings.limit = 0x10000;
  std::vector<play_file> files;
  std::vector<routine_cost> costs;
  try {
    play_holding held;
    files.push_back(read_play_file(path, held));
    // More code than any output holds: the text is not kept, and no source
    // is ever written.
    if (held.code_bytes > max_output_code) return 0;
    costs = read_speedcode_file(path, std::nullopt);
  } catch (const tool_error&) {
    return 0;
  }
  // Every label stored to, defined at $1000 (absolute stores, as the reader
  // counts them without an address). A label --define cannot name
  // ("L+$ x ;L", read whole from a line with a comment) is one the program
  // refuses as undefined.
  for (const play_routine& r : files[0].routines)
    for (const play_line& l : r.lines) {
      if (l.what != speedcode_line::kind::store || settings.defines.find(l.label)) continue;
      if (!is_label_shape(l.label)) return 0;
      settings.defines.set(l.label, 0x1000);
    }
  if (mode & 1) settings.frame_budget = 100 + (mode >> 1) * 4;
  output_labels labels;
  try {
    labels = check_play_files(files, settings);
  } catch (const tool_error&) {
    return 0;
  }
  const auto steps = frame_steps(1, files[0].routines.size(), false);
  play_plan plan;
  try {
    plan = plan_calls(files, steps, settings);
  } catch (const play_overflow&) {
    return 0;
  }
  share_pieces(plan, files, settings);
  std::vector<std::size_t> next_store(files[0].routines.size(), 0);
  for (const play_piece& p : plan.pieces) {
    const routine_cost& c = costs[p.routine];
    if (p.parts == 1 && (p.bytes != c.bytes() || p.cycles != c.cycles()))
      fail("a routine's bytes or cycles differ from framepoke-cost's", c.name);
    if (p.first_store != next_store[p.routine] && c.stores() > 0)
      fail("a part does not begin where the last one ended", c.name);
    next_store[p.routine] = p.end_store;
  }
  for (std::size_t r = 0; r < costs.size(); ++r)
    if (next_store[r] != costs[r].stores()) fail("the parts do not cover the stores", costs[r].name);

  const play_layout layout = lay_out(plan, settings);
  try {
    check_piece_labels(plan, layout, files, settings, labels);
  } catch (const tool_error&) {
    return 0;
  }
  const std::string source = play_source(files, plan, layout, settings);
  // The routine as read, run alone, against its parts run one by one.
  std::string original;
  for (const play_routine& r : files[0].routines) {
    original += r.name + ":\n";
    for (const play_line& l : r.lines) original += l.text + "\n";
  }
  const auto want = stores_by_label(original);
  const auto got = stores_by_label(source);
  for (const play_routine& r : files[0].routines) {
    store_list joined;
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
      const play_piece& p = plan.pieces[i];
      if (files[0].routines[p.routine].name != r.name) continue;
      const auto part = got.find(piece_label(files, plan.pieces[copy_of(plan, i)]));
      if (part != got.end()) joined.insert(joined.end(), part->second.begin(), part->second.end());
    }
    const auto whole = want.find(r.name);
    const store_list empty;
    if (joined != (whole == want.end() ? empty : whole->second))
      fail("the parts' stores, joined, differ from the routine's", r.name + "\n" + source);
  }
  return 0;
}
