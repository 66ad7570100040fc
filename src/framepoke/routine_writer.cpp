#include "routine_writer.h"

#include <bit>

#include "hex_digits.h"

std::string make_label_line(std::string_view source_base, std::string_view destination_base) {
  std::string line;
  line.reserve(source_base.size() + speedcode::label_joiner.size() + destination_base.size() + 2);
  line.append(source_base).append(speedcode::label_joiner).append(destination_base);
  line += speedcode::label_end;
  line += '\n';
  // A '.' cannot stand inside a label for most assemblers; '_' takes its place.
  std::replace(line.begin(), line.end(), '.', '_');
  return line;
}

std::size_t format_offset(char* out, std::uint64_t offset) {
  const int width = std::max(static_cast<int>(speedcode::min_offset_digits),
                             static_cast<int>((std::bit_width(offset) + 3) / 4));
  for (int i = width - 1; i >= 0; --i) {
    out[i] = hex_digits[offset & 0xfu];
    offset >>= 4;
  }
  return static_cast<std::size_t>(width);
}

namespace {

// The eight lowercase hexadecimal digits of `value`, the most significant
// in the lowest byte, built without a branch or a table look-up per digit.
std::uint64_t hex_digits_of(std::uint32_t value) {
  std::uint64_t x = value;
  // Spread the nibbles apart, one to a byte, the least significant in the
  // highest byte.
  x = (x & 0x0000ffffu) << 32 | (x & 0xffff0000u) >> 16;
  x = (x & 0x000000ff000000ffu) << 16 | (x & 0x0000ff000000ff00u) >> 8;
  x = (x & 0x000f000f000f000fu) << 8 | (x & 0x00f000f000f000f0u) >> 4;
  // '0'..'9' for 0..9, 'a'..'f' for 10..15: adding 6 carries into bit 4
  // exactly for the letters.
  const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  return x + 0x3030303030303030u + letters * ('a' - '9' - 1);
}

}  // namespace

std::size_t format_offset_quick(char* out, std::uint64_t offset) {
  if (offset > 0xffffffffu) return format_offset(out, offset);
  const auto width = std::max<std::size_t>(
      speedcode::min_offset_digits, (static_cast<std::size_t>(std::bit_width(offset)) + 3) / 4);
  // The digits that are kept move to the bottom; all eight bytes are stored.
  const std::uint64_t kept = hex_digits_of(static_cast<std::uint32_t>(offset)) >> (8 * (8 - width));
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(kept >> (8 * i));
  return width;
}

void write_store_line(text_output& out, std::string_view prefix, std::uint64_t offset) {
  // Built in place with one claim; two writes per line cost 4% at 64 MiB.
  char* line = out.claim(prefix.size() + speedcode::max_offset_digits + 1);
  std::memcpy(line, prefix.data(), prefix.size());
  const std::size_t width = format_offset_quick(line + prefix.size(), offset);
  line[prefix.size() + width] = '\n';
  out.commit(prefix.size() + width + 1);
}

void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, std::string_view label, text_output& out) {
  std::string store_prefix(indent_text);
  store_prefix.append(mode.store).append(speedcode::operand_gap).append(label);
  store_prefix.append(speedcode::offset_separator);
  for (std::size_t v = 0; v < 256; ++v) {
    const offset_list& entry = table.entries[v];
    if (entry.empty()) continue;
    out.write(indent_text);
    if (v != 0 && !mode.step.empty() && !table.entries[v - 1].empty()) {
      out.write(mode.step);
      out.write("\n");
    } else {
      const char value[3] = {hex_digits[v >> 4], hex_digits[v & 0xf], '\n'};
      out.write(mode.load);
      out.write(std::string_view(value, 3));
    }
    store_line_batch stores(out, store_prefix);
    entry.for_each([&](std::uint64_t offset) { stores.add(offset); });
    stores.finish();
  }
  out.write(indent_text);
  out.write(speedcode::return_mnemonic);
  out.write("\n");
}
