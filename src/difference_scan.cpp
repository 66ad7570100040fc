#include "difference_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void collect_differences_plain(const std::uint8_t* src, const std::uint8_t* dst,
                               std::size_t length, std::uint64_t base, value_offsets& entries) {
  for (std::size_t i = 0; i < length; ++i)
    if (src[i] != dst[i]) entries[dst[i]].push_back(base + i);
}

#if defined(__SSE2__)

namespace {

// std::popcount becomes a library call where the target has no instruction
// for it; this is the same computation, inline.
std::size_t count_bits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

}  // namespace

// Sixty-four bytes are compared at a time into a mask of differing
// positions, so equal stretches cost almost nothing. Where differences are
// sparse and scattered, branches on them would mostly be mispredicted, so
// the positions of a stretch are first gathered without such branches (four
// per mask unconditionally, the unused ones overwritten later) and only then
// sorted into the table.
void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, value_offsets& entries) {
  constexpr std::size_t stretch_bytes = 2048;
  constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
  std::uint32_t found[stretch_bytes + 4];
  std::size_t i = 0;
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
      entries[dst[at]].push_back(base + at);
    }
  }
  collect_differences_plain(src + i, dst + i, length - i, base + i, entries);
}

#else

void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, value_offsets& entries) {
  collect_differences_plain(src, dst, length, base, entries);
}

#endif
