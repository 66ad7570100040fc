#include "difference_table.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A list starts with a small chunk so that tables of small frames stay
// small, and grows its chunks up to a ceiling so that no list ever holds
// more than one mostly empty chunk of that size.
constexpr std::uint32_t first_chunk_bytes = 64;
constexpr std::uint32_t max_chunk_bytes = 4096;
constexpr std::uint32_t max_code_bytes = 9;  // a zero byte and 64 bits

// Both inputs are read in blocks of this size: large enough that the cost of
// a read call vanishes, small enough to stay in cache while it is compared.
constexpr std::size_t block_bytes = std::size_t{1} << 16;

}  // namespace

void offset_list::push_back_slow(std::uint64_t offset) {
  std::size_t room = chunks_.empty() ? 0 : static_cast<std::size_t>(
      chunks_.back().bytes.get() + chunks_.back().capacity - cursor_);
  if (room < max_code_bytes) {
    std::uint32_t capacity =
        chunks_.empty() ? first_chunk_bytes
                        : std::min(max_chunk_bytes, chunks_.back().capacity * 2);
    chunk fresh;
    // Left uninitialised: every byte is written before it is read.
    fresh.bytes.reset(new std::uint8_t[capacity]);
    fresh.capacity = capacity;
    if (!chunks_.empty())
      chunks_.back().used = static_cast<std::uint32_t>(cursor_ - chunks_.back().bytes.get());
    chunks_.push_back(std::move(fresh));
    cursor_ = chunks_.back().bytes.get();
    // The fast path stores eight bytes at once.
    limit_ = cursor_ + capacity - 7;
  }
  std::uint64_t delta = offset - last_;
  if (cursor_ < limit_ && delta < (std::uint64_t{1} << 56)) {
    push_back(offset);
    return;
  }
  last_ = offset;
  ++count_;
  *cursor_++ = 0;
  for (int i = 0; i < 8; ++i) *cursor_++ = static_cast<std::uint8_t>(delta >> (8 * i));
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

#if defined(__SSE2__)
// std::popcount becomes a library call where the target has no instruction
// for it; this is the same computation, inline.
std::size_t count_bits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}
#endif

// Records every position where the two blocks differ. Sixty-four bytes are
// compared at a time into a mask of differing positions, so equal stretches
// cost almost nothing. Where differences are sparse and scattered, branches
// on them would mostly be mispredicted, so the positions of a stretch are
// first gathered without such branches (four per mask unconditionally, the
// unused ones overwritten later) and only then sorted into the table.
void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, difference_table& table) {
  std::size_t i = 0;
#if defined(__SSE2__)
  constexpr std::size_t stretch_bytes = 2048;
  constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
  std::uint32_t found[stretch_bytes + 4];
  while (length - i >= 64) {
    const std::size_t start = i;
    const std::size_t stop = start + std::min(stretch_bytes, (length - i) & ~std::size_t{63});
    std::size_t count = 0;
    // Equal stretches, the common case between frames, are passed over at
    // the speed of the library's comparison.
    if (std::memcmp(src + start, dst + start, stop - start) == 0) {
      i = stop;
      continue;
    }
    for (; i < stop; i += 64) {
      std::uint64_t same = 0;
      for (int part = 0; part < 4; ++part) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16 * part));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i + 16 * part));
        std::uint64_t bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        same |= bits << (16 * part);
      }
      std::uint64_t differ = ~same;
      const std::size_t differing = count_bits(differ);
      const auto here = static_cast<std::uint32_t>(i - start);
      std::uint32_t* out = found + count;
      // The top bit keeps the count defined (and free of a branch) for an
      // exhausted mask; it never changes the count of one that has bits left.
      for (int k = 0; k < 4; ++k) {
        out[k] = here + static_cast<std::uint32_t>(std::countr_zero(differ | top_bit));
        differ &= differ - 1;
      }
      for (std::size_t k = 4; k < differing; ++k) {
        out[k] = here + static_cast<std::uint32_t>(std::countr_zero(differ | top_bit));
        differ &= differ - 1;
      }
      count += differing;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = start + found[k];
      table.entries[dst[at]].push_back(base + at);
    }
  }
#endif
  for (; i < length; ++i) {
    if (src[i] != dst[i]) table.entries[dst[i]].push_back(base + i);
  }
}

// The blocks the inputs are read into start on a page boundary. The
// kernel's copy into a buffer that starts 16 bytes past a cache line (where
// the allocator often puts a block) runs at a quarter of its usual speed on
// some processors, and reading is the largest part of a comparison. Not
// zero-filled: every byte is read into before it is looked at.
struct page_aligned_delete {
  void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{4096}); }
};
using block_buffer = std::unique_ptr<std::uint8_t[], page_aligned_delete>;

block_buffer make_block_buffer() {
  return block_buffer(static_cast<std::uint8_t*>(::operator new[](block_bytes, std::align_val_t{4096})));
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

  const block_buffer src = make_block_buffer();
  const block_buffer dst = make_block_buffer();
  std::uint64_t base = 0;
  for (;;) {
    std::size_t got = read_block(source, src.get(), block_bytes);
    if (std::ferror(source)) {
      table.status = table_status::source_unreadable;
      return table;
    }
    if (got == 0) return table;
    std::size_t matched = read_block(destination, dst.get(), got);
    if (std::ferror(destination)) {
      table.status = table_status::destination_unreadable;
      return table;
    }
    collect_differences(src.get(), dst.get(), matched, base, table);
    if (matched < got) {
      table.status = table_status::destination_short;
      return table;
    }
    base += got;
    if (got < block_bytes) return table;
  }
}
