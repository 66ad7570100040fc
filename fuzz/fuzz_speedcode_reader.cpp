// Fuzzes framepoke-cost's reader two ways, each against another reading:
// - The input itself, as a speedcode file: fed whole and fed in pieces whose
//   sizes the first bytes choose, the reader must give the same routines or
//   the same error, with and without a label address.
// - framepoke's own output for the input (split into source and
//   destination, as the generator target does), after a label line: the
//   reader's counts must be the difference table's, and must stay so when a
//   person's additions (comments, blank lines, tabs, capitals) are put in.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tool_error.h"
#include "speedcode_reader.h"
#include "difference_table.h"
#include "routine_writer.h"
#include "run_error.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& a = "", const std::string& b = "") {
  std::fprintf(stderr, "fuzz_speedcode_reader: %s\n--- one:\n%s\n--- other:\n%s\n", what, a.c_str(),
               b.c_str());
  std::abort();
}

// The routines as text, or "error: MESSAGE".
template <typename Feed>
std::string read_with(std::optional<std::uint32_t> address, Feed feed) {
  try {
    speedcode_reader reader("f.asm", address);
    feed(reader);
    std::string text;
    for (const routine_cost& r : reader.finish())
      text += r.name + "@" + std::to_string(r.line) + " " + std::to_string(r.loads) + " " +
              std::to_string(r.absolute_stores) + " " + std::to_string(r.zero_page_stores) + " " +
              std::to_string(r.steps) + " " + std::to_string(r.returns) + "\n";
    return text;
  } catch (const tool_error& e) {
    return std::string("error: ") + e.what();
  }
}

std::string read_whole(std::string_view text, std::optional<std::uint32_t> address) {
  return read_with(address, [&](speedcode_reader& reader) { reader.feed(text); });
}

// Fed in pieces: each size the next of `sizes` (1 to 256 bytes), round and round.
std::string read_in_pieces(std::string_view text, const std::vector<std::uint8_t>& sizes,
                           std::optional<std::uint32_t> address) {
  return read_with(address, [&](speedcode_reader& reader) {
    std::size_t at = 0;
    for (std::size_t i = 0; at < text.size(); ++i) {
      const std::size_t size = 1 + sizes[i % sizes.size()];
      reader.feed(text.substr(at, size));
      at += size;
    }
  });
}

std::FILE* memory_file(const std::uint8_t* bytes, std::size_t size) {
  const int fd = memfd_create("fuzz", 0);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fdopen(fd, "rb");
}

// What a person may add to a line framepoke wrote, chosen by `how`.
std::string touched(const std::string& line, std::uint8_t how) {
  std::string text = line;
  if (how & 1) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z' && (how & 2)) c = static_cast<char>(c - 'a' + 'A');
  }
  if ((how & 4) && !text.empty() && text[0] == ' ') text[0] = '\t';
  if (how & 8) text += " ; note";
  if (how & 16) text += "\t ";
  if (how & 32) text = "; said\n\n" + text;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::optional<std::uint32_t> address =
      data[0] & 1 ? std::optional<std::uint32_t>((data[1] << 8 | data[2]) & 0xffff) : std::nullopt;
  const std::vector<std::uint8_t> sizes(data + 3, data + std::min<std::size_t>(size, 11));
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // 1. Any input: the pieces it arrives in change nothing.
  const std::string whole = read_whole(text, address);
  const std::string pieces = read_in_pieces(text, sizes, address);
  if (whole != pieces) fail("fed in pieces, the reader reads otherwise", whole, pieces);

  // 2. framepoke's output for the input: the reader counts what the table holds.
  const reg_mode& mode = reg_modes[data[0] >> 1 & 1 ? 1 + (data[0] >> 2 & 1) : 0];
  const std::string indent(data[1] % 6, ' ');
  static const std::string labels[] = {"INFILE_SRC", "", "a;b", "x+$0001", "L ; M"};
  const std::string& label = labels[data[2] % 5];
  // Also names whose label line reads as a comment or an instruction at first.
  static const std::string names[][2] = {{"a.bin", "b.bin"}, {"a;b", "c"}, {"x:", "y"},
                                         {"-", "-"},         {";a", "b"},  {"rts;a", "b"}};
  const auto& name = names[data[3] % 6];
  const std::size_t rest = size - 4, split = rest / 2;
  input_file src(memory_file(data + 4, split), "src");
  input_file dst(memory_file(data + 4 + split, rest - split), "dst");
  difference_table table;
  try {
    table = build_difference_table(std::move(src), dst, 0);
  } catch (const run_error&) {
    return 0;  // the destination is shorter
  }
  std::string code = make_label_line(name[0], name[1]);
  text_output out([&](const char* bytes, std::size_t n) { code.append(bytes, n); });
  write_routine_body(table, mode, indent, label, out);
  out.flush();

  std::uint64_t loads = 0, steps = 0, stores = 0, zero_page = 0;
  for (std::size_t v = 0; v < 256; ++v) {
    if (table.entries[v].empty()) continue;
    if (v != 0 && !mode.step.empty() && !table.entries[v - 1].empty())
      ++steps;
    else
      ++loads;
    table.entries[v].for_each([&](std::uint64_t offset) {
      if (address && offset < 0x100 && *address + offset < 0x100)
        ++zero_page;
      else
        ++stores;
    });
  }
  std::string label_name = make_label_line(name[0], name[1]);
  label_name.resize(label_name.size() - 2);  // ":\n"
  const std::string expected = label_name + "@1 " + std::to_string(loads) + " " +
                               std::to_string(stores) + " " + std::to_string(zero_page) + " " +
                               std::to_string(steps) + " 1\n";
  const std::string counted = read_whole(code, address);
  if (counted != expected) fail("framepoke's output counted otherwise", expected, counted);
  // A label holding ';' or ':' is read whole only as framepoke wrote it;
  // the touched lines are tried on the others.
  if (label.find(';') != std::string::npos || name[0].find_first_of(";:") != std::string::npos)
    return 0;
  std::string edited;
  std::size_t line_start = 0, line_number = 0, label_line = 0;
  while (line_start < code.size()) {
    const std::size_t end = code.find('\n', line_start);
    const std::string line = code.substr(line_start, end - line_start);
    const std::uint8_t how = sizes[line_number++ % sizes.size()];
    // The label line keeps its case and its place counted below.
    const std::string changed = line_start == 0 ? touched(line, how & ~3) : touched(line, how);
    if (line_start == 0) label_line = 1 + ((how & 32) ? 2 : 0);
    edited += changed + "\n";
    line_start = end + 1;
  }
  std::string expected_edited = expected;
  expected_edited.replace(label_name.size(), 2, "@" + std::to_string(label_line));
  const std::string counted_edited = read_whole(edited, address);
  if (counted_edited != expected_edited)
    fail("framepoke's output with a person's additions counted otherwise", expected_edited,
         counted_edited + "\n" + edited.substr(0, 2000));
  return 0;
}
