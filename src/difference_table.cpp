#include "difference_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A list starts with a small chunk so that tables of small frames stay
// small, and grows its chunks up to a ceiling so that no list ever holds
// more than one mostly empty chunk of that size.
constexpr std::uint32_t first_chunk_bytes = 64;
constexpr std::uint32_t max_chunk_bytes = 4096;
constexpr std::uint32_t max_code_bytes = 10;  // 64 bits at 7 bits a byte

// Both inputs are read in blocks of this size: large enough that the cost of
// a read call vanishes, small enough to stay in cache while it is compared.
constexpr std::size_t block_bytes = std::size_t{1} << 17;

}  // namespace

void offset_list::push_back(std::uint64_t offset) {
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < max_code_bytes) {
    std::uint32_t capacity =
        chunks_.empty() ? first_chunk_bytes
                        : std::min(max_chunk_bytes, chunks_.back().capacity * 2);
    chunk fresh;
    fresh.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    fresh.capacity = capacity;
    chunks_.push_back(std::move(fresh));
  }
  chunk& c = chunks_.back();
  std::uint64_t delta = offset - last_;
  last_ = offset;
  std::uint8_t* p = c.bytes.get() + c.used;
  while (delta >= 0x80u) {
    *p++ = static_cast<std::uint8_t>(delta | 0x80u);
    delta >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(delta);
  c.used = static_cast<std::uint32_t>(p - c.bytes.get());
  ++count_;
}

std::size_t offset_list::memory_bytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(chunk);
  for (const chunk& c : chunks_) bytes += c.capacity;
  return bytes;
}

std::size_t format_offset(char* out, std::uint64_t offset) {
  static constexpr char digits[] = "0123456789abcdef";
  int width = static_cast<int>((std::bit_width(offset) + 3) / 4);
  if (width < 4) width = 4;
  for (int i = width - 1; i >= 0; --i) {
    out[i] = digits[offset & 0xfu];
    offset >>= 4;
  }
  return static_cast<std::size_t>(width);
}

std::string difference_table::store_line(std::uint64_t offset) const {
  char digits[max_offset_digits];
  std::string line = store_prefix;
  line.append(digits, format_offset(digits, offset));
  line += '\n';
  return line;
}

std::size_t difference_table::memory_bytes() const {
  std::size_t bytes = 0;
  for (const offset_list& entry : entries) bytes += entry.memory_bytes();
  return bytes;
}

namespace {

// Records every position where the two blocks differ, a word at a time so
// that equal stretches cost almost nothing.
void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, difference_table& table) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 32 <= length; i += 32) {
      std::uint64_t a[4], b[4];
      std::memcpy(a, src + i, sizeof a);
      std::memcpy(b, dst + i, sizeof b);
      std::uint64_t any = (a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3]);
      if (any == 0) continue;
      for (std::size_t w = 0; w < 4; ++w) {
        std::uint64_t x = a[w] ^ b[w];
        while (x != 0) {
          unsigned byte = static_cast<unsigned>(std::countr_zero(x)) / 8;
          std::size_t at = i + w * 8 + byte;
          table.entries[dst[at]].push_back(base + at);
          x &= ~(std::uint64_t{0xff} << (byte * 8));
        }
      }
    }
  }
  for (; i < length; ++i) {
    if (src[i] != dst[i]) table.entries[dst[i]].push_back(base + i);
  }
}

// Reads up to `want` bytes; a short count means end of file or an error,
// which the caller tells apart with ferror.
std::size_t read_block(std::FILE* file, std::uint8_t* buffer, std::size_t want) {
  return std::fread(buffer, 1, want, file);
}

void position_at(std::FILE* file, std::int32_t skip) {
  if (skip > 0) std::fseek(file, skip, SEEK_SET);
  // A failed positioning leaves the file where it was; whatever it set must
  // not later pass for a read error.
  std::clearerr(file);
}

}  // namespace

difference_table build_difference_table(std::FILE* source, std::FILE* destination,
                                        std::int32_t skip, std::string_view indent_text,
                                        std::string_view store, std::string_view label) {
  difference_table table;
  table.store_prefix.reserve(indent_text.size() + store.size() + label.size() + 3);
  table.store_prefix.append(indent_text).append(store).append(" ").append(label).append("+$");

  position_at(source, skip);
  position_at(destination, skip);

  std::vector<std::uint8_t> src(block_bytes);
  std::vector<std::uint8_t> dst(block_bytes);
  std::uint64_t base = 0;
  for (;;) {
    std::size_t got = read_block(source, src.data(), block_bytes);
    if (std::ferror(source)) {
      table.status = table_status::source_unreadable;
      return table;
    }
    if (got == 0) return table;
    std::size_t matched = read_block(destination, dst.data(), got);
    if (std::ferror(destination)) {
      table.status = table_status::destination_unreadable;
      return table;
    }
    collect_differences(src.data(), dst.data(), matched, base, table);
    if (matched < got) {
      table.status = table_status::destination_short;
      return table;
    }
    base += got;
    if (got < block_bytes) return table;
  }
}
