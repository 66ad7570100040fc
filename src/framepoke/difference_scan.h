// Finding the differing positions of two blocks of bytes.
#ifndef FRAMEPOKE_DIFFERENCE_SCAN_H_
#define FRAMEPOKE_DIFFERENCE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "offset_list.h"

/// Per destination byte value, the offsets that must receive it.
using value_offsets = std::array<offset_list, 256>;

/// For every i below `length` where `src[i]` and `dst[i]` differ, in
/// ascending order, appends `base + i` to `entries[dst[i]]`. Uses the
/// fastest scan the target has.
void collect_differences(const std::uint8_t* src, const std::uint8_t* dst, std::size_t length,
                         std::uint64_t base, value_offsets& entries);

/// The same, with the loop `collect_differences` runs but with the
/// gathering of differing positions that every target has.
void collect_differences_portable(const std::uint8_t* src, const std::uint8_t* dst,
                                  std::size_t length, std::uint64_t base, value_offsets& entries);

/// The same, byte by byte: the reference the faster scans are tested
/// against.
void collect_differences_plain(const std::uint8_t* src, const std::uint8_t* dst,
                               std::size_t length, std::uint64_t base, value_offsets& entries);

#endif  // FRAMEPOKE_DIFFERENCE_SCAN_H_
