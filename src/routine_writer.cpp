#include "routine_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::array<reg_mode, 3> reg_modes{{
    {'a', "lda #$", "sta", "", false},
    {'x', "ldx #$", "stx", "inx", true},
    {'y', "ldy #$", "sty", "iny", true},
}};

}  // namespace

const reg_mode& find_reg_mode(char reg) {
  for (const reg_mode& mode : reg_modes)
    if (mode.reg == reg) return mode;
  return reg_modes[0];
}

void point_to_underscore(std::string& text) { std::replace(text.begin(), text.end(), '.', '_'); }

std::string make_label_line(std::string_view source_base, std::string_view destination_base) {
  std::string line;
  line.reserve(source_base.size() + destination_base.size() + 6);
  line.append(source_base).append("_to_").append(destination_base).append(":\n");
  point_to_underscore(line);
  return line;
}

text_output::text_output(sink destination, std::size_t capacity)
    : sink_(std::move(destination)),
      buffer_(new char[std::max<std::size_t>(capacity, 64)]),
      capacity_(std::max<std::size_t>(capacity, 64)) {}

char* text_output::claim(std::size_t size) {
  if (capacity_ - used_ < size) {
    flush();
    if (capacity_ < size) {
      buffer_.reset(new char[size]);
      capacity_ = size;
    }
  }
  return buffer_.get() + used_;
}

void text_output::write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == capacity_) flush();
    std::size_t n = std::min(text.size(), capacity_ - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

bool text_output::flush() {
  if (used_ > 0 && ok_) ok_ = sink_(buffer_.get(), used_);
  used_ = 0;
  return ok_;
}

namespace {

// The eight lowercase hexadecimal digits of `value`, most significant first
// in memory order, built without a branch or a table look-up per digit.
std::uint64_t hex_digits_of(std::uint32_t value) {
  std::uint64_t x = value;
  // Spread the nibbles apart so that each one gets a byte of its own, the
  // least significant nibble in the lowest byte.
  x = ((x & 0xffff0000u) << 16) | (x & 0x0000ffffu);
  x = ((x & 0x0000ff000000ff00u) << 8) | (x & 0x000000ff000000ffu);
  x = ((x & 0x00f000f000f000f0u) << 4) | (x & 0x000f000f000f000fu);
  // '0'..'9' for 0..9, 'a'..'f' for 10..15.
  const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
  x += 0x3030303030303030u + letters * ('a' - '9' - 1);
  // Reverse the byte order so that the most significant digit comes first.
  std::uint64_t reversed = 0;
  for (int i = 0; i < 8; ++i) reversed |= ((x >> (8 * i)) & 0xffu) << (8 * (7 - i));
  return reversed;
}

// Writes the store line for `offset` at `out`, which has room for the
// prefix, sixteen digits, a line feed and eight spare bytes; returns its
// length. `prefix` is padded to `padded_size` readable bytes.
std::size_t put_store_line(char* out, const char* prefix, std::size_t prefix_size,
                           std::size_t padded_size, std::uint64_t offset) {
  std::memcpy(out, prefix, padded_size);
  char* digits = out + prefix_size;
  std::size_t width;
  if (offset <= 0xffffffffu) {
    width = std::max<std::size_t>(4, (static_cast<std::size_t>(std::bit_width(offset | 1)) + 3) / 4);
    const std::uint64_t all = hex_digits_of(static_cast<std::uint32_t>(offset));
    const std::uint64_t kept = all >> (8 * (8 - width));  // leading zeros dropped
    for (std::size_t i = 0; i < 8; ++i) digits[i] = static_cast<char>(kept >> (8 * i));
  } else {
    width = format_offset(digits, offset);
  }
  digits[width] = '\n';
  return prefix_size + width + 1;
}

}  // namespace

void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, text_output& out) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string& prefix = table.store_prefix;
  std::array<char, 32> padded{};
  if (prefix.size() <= padded.size()) std::memcpy(padded.data(), prefix.data(), prefix.size());
  for (int v = 0; v < 256; ++v) {
    const offset_list& entry = table.entries[static_cast<std::size_t>(v)];
    if (entry.empty()) continue;
    out.write(indent_text);
    if (v != 0 && mode.chained && !table.entries[static_cast<std::size_t>(v - 1)].empty()) {
      out.write(mode.step);
      out.write("\n");
    } else {
      const char digits[3] = {hex[v >> 4], hex[v & 0xf], '\n'};
      out.write(mode.load);
      out.write(std::string_view(digits, 3));
    }
    // A line is built in place in the buffer, which `claim` grows when it is
    // too small. Only a line too long to be worth a buffer of its own (a huge
    // indentation) goes the slow way, piece by piece. A short prefix is
    // copied as a fixed-size block, which is cheaper than its exact length.
    const std::size_t padded_size = prefix.size() <= padded.size() ? padded.size() : prefix.size();
    const std::size_t claimed = padded_size + max_offset_digits + 8;
    if (claimed > 4096) {
      entry.for_each([&](std::uint64_t offset) {
        char digits[max_offset_digits];
        out.write(prefix);
        out.write(std::string_view(digits, format_offset(digits, offset)));
        out.write("\n");
      });
      continue;
    }
    const char* prefix_bytes = prefix.size() <= padded.size() ? padded.data() : prefix.data();
    entry.for_each([&](std::uint64_t offset) {
      char* p = out.claim(claimed);
      out.commit(put_store_line(p, prefix_bytes, prefix.size(), padded_size, offset));
    });
  }
  out.write(indent_text);
  out.write("rts\n");
}
