#include "difference_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t stretch_bytes = 2048;

// Positions within a stretch. A gathering writes a few slots beyond the
// positions it keeps, which the spare ones at the end take.
using stretch_positions = std::uint16_t[stretch_bytes + 4];

// Appends to `found`, from `count` on, `here + k` for every k below 64 where
// a[k] and b[k] differ, in ascending order; returns the new count. Equal
// words are passed over; in the others every position is written and kept by
// counting it, without a branch on the data, which beats both the byte loop
// and a branch per byte where no vector gathering exists (bench/compare's
// pair workload, on i686).
std::size_t gather_portable(const std::uint8_t* a, const std::uint8_t* b, int here,
                            stretch_positions& found, std::size_t count) {
  constexpr int word_bytes = sizeof(std::size_t);
  for (int w = 0; w < 64; w += word_bytes) {
    std::size_t x, y;
    std::memcpy(&x, a + w, word_bytes);
    std::memcpy(&y, b + w, word_bytes);
    if (x == y) continue;
    for (int k = w; k < w + word_bytes; ++k) {
      found[count] = static_cast<std::uint16_t>(here + k);
      count += a[k] != b[k];
    }
  }
  return count;
}

#if defined(__SSE2__)
// The same, from a mask of the 64 bytes: four positions are written whatever
// it holds and the count only moves past those that exist (an exhausted
// mask gives 63 from the top bit, never kept); masks with more are rare
// where differences are sparse. It beats the portable gathering on x86-64
// in bench/compare's pair workload.
std::size_t gather_sse2(const std::uint8_t* a, const std::uint8_t* b, int here,
                        stretch_positions& found, std::size_t count) {
  std::uint64_t same = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * part));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * part));
    const std::uint64_t bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
    same |= bits << (16 * part);
  }
  constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
  std::uint64_t differ = ~same;
  for (int k = 0; k < 4; ++k) {
    found[count] = static_cast<std::uint16_t>(here + std::countr_zero(differ | top_bit));
    count += differ != 0;
    differ &= differ - 1;
  }
  for (; differ != 0; differ &= differ - 1)
    found[count++] = static_cast<std::uint16_t>(here + std::countr_zero(differ));
  return count;
}
#endif

using gather_fn = std::size_t (*)(const std::uint8_t*, const std::uint8_t*, int,
                                  stretch_positions&, std::size_t);

// The scan every processor runs; only `gather`, which finds the differing
// positions of 64 bytes, is the processor's own.
//
// Equal 2 KiB stretches, the common case between frames, are passed over at
// the speed of the library's comparison (bench/compare's same workload). The
// positions of the others are all gathered before any is filed, which keeps
// the branches of the one loop out of the other's way (its pair workload).
template <gather_fn gather>
void collect_in_stretches(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                          std::uint64_t base, value_offsets& entries) {
  stretch_positions found;
  std::size_t i = 0;
  while (length - i >= 64) {
    const std::size_t start = i;
    const std::size_t stop = i + std::min(stretch_bytes, (length - i) & ~std::size_t{63});
    if (std::memcmp(src + i, dst + i, stop - i) == 0) {
      i = stop;
      continue;
    }
    std::size_t count = 0;
    for (; i < stop; i += 64)
      count = gather(src + i, dst + i, static_cast<int>(i - start), found, count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t at = start + found[k];
      entries[dst[at]].push_back(base + at);
    }
  }
  collect_differences_plain(src + i, dst + i, length - i, base + i, entries);
}

}  // namespace

void collect_differences_plain(const std::uint8_t* src, const std::uint8_t* dst,
                               std::size_t length, std::uint64_t base, value_offsets& entries) {
  for (std::size_t i = 0; i < length; ++i)
    if (src[i] != dst[i]) entries[dst[i]].push_back(base + i);
}

void collect_differences_portable(const std::uint8_t* src, const std::uint8_t* dst,
                                  std::size_t length, std::uint64_t base, value_offsets& entries) {
  collect_in_stretches<gather_portable>(src, dst, length, base, entries);
}

void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, value_offsets& entries) {
#if defined(__SSE2__)
  collect_in_stretches<gather_sse2>(src, dst, length, base, entries);
#else
  collect_differences_portable(src, dst, length, base, entries);
#endif
}
