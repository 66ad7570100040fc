// Fuzzes the generator: the table builder and the routine writer. The first
// bytes choose the register, indentation, skip, label and how often the
// data is repeated; the rest is split into source and destination. The
// emitted routine is then run on a model of the 6502's memory and register:
// applied to the source it must give the destination over the compared
// range, storing only where the two differ, in the exact line formats.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "difference_table.h"
#include "run_error.h"
#include "routine_writer.h"
#include "speedcode_format.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& line = "") {
  std::fprintf(stderr, "fuzz_generator: %s: '%s'\n", what, line.c_str());
  std::abort();
}

std::FILE* memory_file(const std::vector<std::uint8_t>& bytes) {
  const int fd = memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fdopen(fd, "rb");
}

// Reads a hexadecimal number of exactly the digits in `text`; -1 if any is
// not a lowercase hex digit, as framepoke writes them.
long long hex_value(std::string_view text) {
  if (text.empty() || text.size() > 15) return -1;
  long long value = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const reg_mode& mode = reg_modes[data[0] % reg_modes.size()];
  const std::string indent(data[1] % 9, ' ');
  const std::int32_t skip = static_cast<std::int8_t>(data[2]);
  static const std::array<std::string, 4> labels = {"INFILE_SRC", "", "s", std::string(40, 'L')};
  const std::string& label = labels[data[3] % labels.size()];
  const std::size_t rest = size - 7;
  // Mostly a few copies, which keeps the runs fast; now and then up to
  // 128 KiB, so that the 64 KiB read blocks and 2 KiB stretches of the scan
  // are crossed as well.
  std::size_t repeat = data[4] < 224 ? 1 + data[4] % 8 : std::size_t{data[4] - 223u} * 16;
  if (rest * repeat > (std::size_t{1} << 17)) repeat = std::max<std::size_t>(1, (std::size_t{1} << 17) / rest);
  const std::size_t split = (static_cast<std::size_t>(data[5]) << 8 | data[6]) % (rest + 1);
  std::vector<std::uint8_t> source, destination;
  for (std::size_t r = 0; r < repeat; ++r) {
    source.insert(source.end(), data + 7, data + 7 + split);
    // Later copies of the destination shift its values, so the repeats
    // differ from each other and the groups interleave.
    for (std::size_t i = 7 + split; i < size; ++i)
      destination.push_back(static_cast<std::uint8_t>(data[i] + (r % 3 == 2 ? r : 0)));
  }

  input_file src(memory_file(source), "src");
  input_file dst(memory_file(destination), "dst");
  const std::size_t from = skip > 0 ? static_cast<std::size_t>(skip) : 0;
  const std::size_t compared = source.size() > from ? source.size() - from : 0;
  const std::size_t available = destination.size() > from ? destination.size() - from : 0;
  difference_table table;
  try {
    table = build_difference_table(std::move(src), dst, skip);
  } catch (const run_error& e) {
    if (available >= compared) fail("complete comparison not reported");
    if (std::string(e.what()).find("is shorter than") == std::string::npos)
      fail("shortfall not reported");
    return 0;
  }
  if (available < compared) fail("shortfall not reported");

  std::string text;
  text_output out([&](const char* bytes, std::size_t n) { text.append(bytes, n); });
  write_routine_body(table, mode, indent, label, out);
  out.flush();

  // Run the routine on the source's bytes.
  std::vector<std::uint8_t> memory(compared);
  for (std::size_t i = 0; i < compared; ++i) memory[i] = source[from + i];
  std::vector<bool> stored(compared);
  const std::string load = std::string(mode.load);
  const std::string store = std::string(mode.store) + std::string(speedcode::operand_gap) + label +
                            std::string(speedcode::offset_separator);
  int value = -1;      // register contents, -1 before the first load
  int last_group = -1;  // value of the previous group
  bool group_has_store = true;
  bool returned = false;
  std::size_t stores = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) fail("last line without a line feed");
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (returned) fail("line after rts", line);
    if (line.compare(0, indent.size(), indent) != 0) fail("indentation", line);
    const std::string_view op = std::string_view(line).substr(indent.size());
    if (op == speedcode::return_mnemonic) {
      returned = true;
    } else if (op.substr(0, load.size()) == load && op.size() == load.size() + 2) {
      const long long v = hex_value(op.substr(load.size()));
      if (v < 0) fail("load value", line);
      if (!group_has_store) fail("group without stores", line);
      if (v <= last_group) fail("groups out of order", line);
      if (!mode.step.empty() && v != 0 && v == last_group + 1)
        fail("load where an increment belongs", line);
      value = last_group = static_cast<int>(v);
      group_has_store = false;
    } else if (!mode.step.empty() && op == mode.step) {
      if (last_group < 0 || value != last_group) fail("increment without a group before it", line);
      if (!group_has_store) fail("group without stores", line);
      ++value;
      if (value > 255) fail("increment past 255", line);
      last_group = value;
      group_has_store = false;
    } else if (op.substr(0, store.size()) == store) {
      const std::string_view digits = op.substr(store.size());
      const long long offset = hex_value(digits);
      if (offset < 0 || digits.size() < speedcode::min_offset_digits ||
          (digits.size() > speedcode::min_offset_digits && digits[0] == '0'))
        fail("store offset format", line);
      if (value < 0) fail("store before any load", line);
      if (static_cast<std::size_t>(offset) >= compared) fail("store outside the compared range", line);
      if (stored[static_cast<std::size_t>(offset)]) fail("offset stored twice", line);
      stored[static_cast<std::size_t>(offset)] = true;
      memory[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
      group_has_store = true;
      ++stores;
    } else {
      fail("unknown line", line);
    }
  }
  if (!returned) fail("no rts");
  if (!group_has_store) fail("last group without stores");

  std::size_t differing = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    if (memory[i] != destination[from + i]) fail("memory differs from the destination");
    if (source[from + i] != destination[from + i]) ++differing;
  }
  if (stores != differing) fail("stores where nothing differs");
  return 0;
}
