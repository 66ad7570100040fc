#include "kept_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "run_error.h"

namespace {

using bytes = std::vector<std::uint8_t>;

bytes random_bytes(std::size_t size, std::mt19937& random) {
  bytes b(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(byte(random));
  return b;
}

// What a run does with its inputs: each destination kept block by block,
// each block only after the source's block at the same place was read;
// returns every source as read back.
std::vector<bytes> pass_through(kept_bytes& kept, const std::vector<bytes>& inputs,
                                std::size_t block, bool announce_size) {
  std::vector<bytes> sources;
  kept.begin_destination("input 0", announce_size ? std::optional<std::uint64_t>(inputs[0].size())
                                                  : std::nullopt);
  kept.keep(inputs[0].data(), inputs[0].size());
  kept.turn();
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const bytes& destination = inputs[i];
    kept.begin_destination("input " + std::to_string(i),
                           announce_size ? std::optional<std::uint64_t>(destination.size())
                                         : std::nullopt);
    bytes source;
    std::size_t at = 0;
    for (;;) {
      const std::span<const std::uint8_t> got = kept.read(block);
      source.insert(source.end(), got.begin(), got.end());
      const std::size_t n = std::min(got.size(), destination.size() - at);
      kept.keep(destination.data() + at, n);
      at += n;
      if (got.size() < block) break;
    }
    kept.keep(destination.data() + at, destination.size() - at);
    EXPECT_EQ("input " + std::to_string(i - 1), kept.source_path());
    kept.turn();
    sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace

// The temporary file against memory: every form gives back each input as
// it was kept, also where a destination is longer or shorter than the
// source it overwrites, and where it outgrows memory half way.
TEST(KeptBytes, EveryFormGivesBackWhatWasKept) {
  std::mt19937 random(1964);
  const std::vector<bytes> inputs = {random_bytes(3000, random), random_bytes(3000, random),
                                     random_bytes(10000, random), random_bytes(0, random),
                                     random_bytes(7000, random), random_bytes(2500, random),
                                     random_bytes(9999, random)};
  const std::vector<bytes> expected(inputs.begin(), inputs.end() - 1);
  const struct {
    const char* name;
    std::size_t limit;
    bool announce_size;
    bool last_in_file;
  } rows[] = {
      {"in memory", kept_bytes::default_memory_limit, true, false},
      {"in memory, sizes unknown", kept_bytes::default_memory_limit, false, false},
      {"in a temporary file", 0, true, true},
      {"in a temporary file, sizes unknown", 0, false, true},
      // past 4000 bytes a destination moves on to a file as it is kept
      {"moved on to a file", 4000, false, true},
      {"moved on to a file, sizes known", 4000, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::size_t block : {std::size_t{1000}, std::size_t{4096}, std::size_t{65536}}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      kept_bytes kept(row.limit);
      EXPECT_EQ(expected, pass_through(kept, inputs, block, row.announce_size));
      EXPECT_EQ(row.last_in_file, kept.source_in_file());
      EXPECT_EQ(inputs.back().size(), kept.read(20000).size());
      EXPECT_EQ(0u, kept.read(20000).size());
    }
  }
}

// A read of the input that failed after some bytes: the bytes before it
// are given back, and a read that reaches it throws its message, as
// reading the input itself there would have.
TEST(KeptBytes, AFailedReadIsThrownWhereItLies) {
  const bytes kept_part(5000, 7);
  for (std::size_t limit : {kept_bytes::default_memory_limit, std::size_t{0}}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    kept_bytes kept(limit);
    kept.begin_destination("b.bin", std::nullopt);
    kept.keep(kept_part.data(), kept_part.size());
    kept.keep_failure("couldn't read file \"b.bin\".");
    kept.turn();
    EXPECT_EQ(4096u, kept.read(4096).size());
    EXPECT_EQ(904u, kept.read(904).size());
    try {
      kept.read(1);
      ADD_FAILURE() << "no failure thrown";
    } catch (const run_error& e) {
      EXPECT_STREQ("couldn't read file \"b.bin\".", e.what());
    }
  }
  // Inside one request, even with bytes before the failing spot.
  kept_bytes kept;
  kept.begin_destination("c.bin", std::nullopt);
  kept.keep(kept_part.data(), kept_part.size());
  kept.keep_failure("couldn't read file \"c.bin\".");
  kept.turn();
  EXPECT_THROW(kept.read(65536), run_error);
}
