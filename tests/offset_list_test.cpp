#include "offset_list.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The largest distance a code holds.
constexpr std::uint64_t max_distance = (std::uint64_t{1} << 56) - 1;

// Distances of every bit width a code holds, so that codes of every length
// (one to eight bytes) occur, ending with the largest distance.
std::vector<std::uint64_t> every_code_length() {
  std::vector<std::uint64_t> offsets = {0};
  for (int bits = 1; bits <= 56; ++bits)
    offsets.push_back(offsets.back() + (std::uint64_t{1} << (bits - 1)) + 1);
  offsets.push_back(offsets.back() + max_distance);
  return offsets;
}

// Many offsets with gaps of random code lengths, across many chunks, with an
// eight-byte code now and then so that long codes fall on chunk ends.
std::vector<std::uint64_t> random_gaps(int count, int max_bits, bool long_codes) {
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> offsets;
  std::uint64_t at = 0;
  for (int i = 0; i < count; ++i) {
    const int bits = static_cast<int>(random() % static_cast<std::uint64_t>(max_bits + 1));
    at += 1 + (random() & ((std::uint64_t{1} << bits) - 1));
    if (long_codes && i % 100 == 99) at += std::uint64_t{1} << 50;
    offsets.push_back(at);
  }
  return offsets;
}

TEST(OffsetList, RoundTripsAscendingOffsets) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> offsets;
  } rows[] = {
      {"empty", {}},
      {"zero", {0}},
      {"one", {5}},
      {"around 7-bit steps", {0, 1, 2, 127, 128, 129, 255, 256, 16383, 16384, 16385}},
      {"first offset far out", {std::uint64_t{1} << 35, (std::uint64_t{1} << 35) + 1}},
      {"zero then the largest distance", {0, max_distance}},
      {"the largest distance first", {max_distance, max_distance + 1}},
      {"the largest distance twice", {max_distance, 2 * max_distance}},
      {"every code length", every_code_length()},
      {"random gaps", random_gaps(50000, 40, false)},
      {"random gaps and eight-byte codes", random_gaps(20000, 40, true)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto round_trip = [&](offset_list& list) {
      for (std::uint64_t o : row.offsets) list.push_back(o);
      EXPECT_EQ(row.offsets.empty(), list.empty());
      std::vector<std::uint64_t> back;
      list.for_each([&](std::uint64_t o) { back.push_back(o); });
      EXPECT_EQ(row.offsets, back);
    };
    offset_list list;
    round_trip(list);
    // A list moved from is empty and takes offsets anew, apart from the
    // one it was moved to.
    offset_list moved(std::move(list));
    EXPECT_TRUE(list.empty());
    round_trip(list);
    offset_list assigned;
    assigned.push_back(1);
    assigned = std::move(moved);
    EXPECT_TRUE(moved.empty());
    round_trip(moved);
    std::vector<std::uint64_t> back;
    assigned.for_each([&](std::uint64_t o) { back.push_back(o); });
    EXPECT_EQ(row.offsets, back);
  }
}

TEST(OffsetList, DenseOffsetsCostAtMostFiveBytesEach) {
  // One differing byte in a hundred, the density the memory goal is set for.
  offset_list list;
  const std::uint64_t count = 1000000;
  for (std::uint64_t i = 0; i < count; ++i) list.push_back(i * 100 + 3);
  EXPECT_LE(list.memory_bytes(), 5 * count);
}

}  // namespace
