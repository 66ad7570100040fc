#include "routine_writer.h"

#include <algorithm>
#include <array>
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
    : sink_(std::move(destination)), buffer_(std::max<std::size_t>(capacity, 64), '\0') {}

char* text_output::claim(std::size_t size) {
  if (buffer_.size() - used_ < size) {
    flush();
    if (buffer_.size() < size) buffer_.resize(size);
  }
  return buffer_.data() + used_;
}

void text_output::write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == buffer_.size()) flush();
    std::size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

bool text_output::flush() {
  if (used_ > 0 && ok_) ok_ = sink_(buffer_.data(), used_);
  used_ = 0;
  return ok_;
}

void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, text_output& out) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string& prefix = table.store_prefix;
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
    // The prefix can be longer than the buffer only with absurd settings;
    // then the slow path keeps the line intact.
    const std::size_t line_max = prefix.size() + max_offset_digits + 1;
    entry.for_each([&](std::uint64_t offset) {
      char digits[max_offset_digits];
      if (line_max > 4096) {
        out.write(prefix);
        out.write(std::string_view(digits, format_offset(digits, offset)));
        out.write("\n");
        return;
      }
      char* p = out.claim(line_max);
      std::memcpy(p, prefix.data(), prefix.size());
      std::size_t n = prefix.size();
      n += format_offset(p + n, offset);
      p[n++] = '\n';
      out.commit(n);
    });
  }
  out.write(indent_text);
  out.write("rts\n");
}
