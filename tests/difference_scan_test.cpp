// The scan a target runs, and the same scan with the gathering every target
// has, against the byte-by-byte one. Both run on every target, so the shared
// loop is checked with each gathering wherever the suite runs.
#include "difference_scan.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::vector<std::uint64_t>> contents(const value_offsets& entries) {
  std::vector<std::vector<std::uint64_t>> all(256);
  for (std::size_t v = 0; v < 256; ++v)
    entries[v].for_each([&](std::uint64_t offset) { all[v].push_back(offset); });
  return all;
}

TEST(DifferenceScan, SameEntriesAsTheByteByByteScan) {
  // Lengths around the 64-byte masks and the 2 KiB stretches, so that every
  // tail length occurs; densities from none to every byte, so that masks
  // hold from none to all 64 positions (beyond the four always gathered);
  // and starts off any alignment.
  const std::vector<std::size_t> lengths = {0,    1,    63,   64,   65,   127,  128,  2047,
                                            2048, 2049, 2111, 4095, 4096, 4097, 65536, 70001};
  const std::vector<double> densities = {0.0, 0.001, 0.05, 0.5, 1.0};
  std::mt19937 random(7);
  for (std::size_t length : lengths) {
    for (double density : densities) {
      for (std::size_t misalign : {std::size_t{0}, std::size_t{3}}) {
        SCOPED_TRACE(std::to_string(length) + " bytes, density " + std::to_string(density) +
                     ", misaligned by " + std::to_string(misalign));
        std::vector<std::uint8_t> source(length + misalign), destination(length + misalign);
        for (std::size_t i = 0; i < source.size(); ++i) {
          source[i] = static_cast<std::uint8_t>(random());
          const bool differs = std::uniform_real_distribution<>(0, 1)(random) < density;
          destination[i] =
              differs ? static_cast<std::uint8_t>(source[i] + 1 + random() % 255) : source[i];
        }
        // A difference in the last byte of the last full mask and in the
        // first byte of the tail, where the two loops meet.
        if (length >= 66) {
          const std::size_t meet = misalign + (length & ~std::size_t{63});
          for (std::size_t p : {meet - 1, meet})
            if (p < destination.size()) destination[p] = static_cast<std::uint8_t>(source[p] ^ 0x80);
        }
        value_offsets fast, portable, plain;
        const std::uint64_t base = 0x123456789;
        const std::uint8_t* src = source.data() + misalign;
        const std::uint8_t* dst = destination.data() + misalign;
        collect_differences(src, dst, length, base, fast);
        collect_differences_portable(src, dst, length, base, portable);
        collect_differences_plain(src, dst, length, base, plain);
        EXPECT_EQ(contents(plain), contents(fast));
        EXPECT_EQ(contents(plain), contents(portable));
      }
    }
  }
}

}  // namespace
