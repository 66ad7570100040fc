// The speed-minded paths of the table builder and the routine writer against
// plain reference computations: codes of every length in offset_list, the
// mask scan across block and stretch boundaries, and store lines of every
// offset width and prefix length.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "difference_table.h"
#include "routine_writer.h"

namespace {

std::vector<std::uint64_t> collect(const offset_list& list) {
  std::vector<std::uint64_t> offsets;
  list.for_each([&](std::uint64_t offset) { offsets.push_back(offset); });
  return offsets;
}

TEST(FastPaths, OffsetListKeepsDistancesOfEveryLength) {
  // Distances of every bit width, so that codes of one to ten bytes occur,
  // ending at the largest offset there is.
  std::vector<std::uint64_t> offsets = {0};
  for (int bits = 1; bits < 64; ++bits)
    offsets.push_back(offsets.back() + (std::uint64_t{1} << (bits - 1)) + 1);
  offsets.push_back(UINT64_MAX);
  offset_list list;
  for (std::uint64_t offset : offsets) list.push_back(offset);
  EXPECT_EQ(offsets.size(), list.size());
  EXPECT_EQ(offsets, collect(list));

  // Many codes, so that chunks fill up and follow one another, with long
  // codes falling on the ends of chunks.
  std::mt19937_64 random(1);
  offsets.clear();
  std::uint64_t at = 0;
  offset_list many;
  for (int i = 0; i < 20000; ++i) {
    const int bits = 1 + static_cast<int>(random() % 40);
    at += 1 + (random() >> (64 - bits));
    if (i % 1000 == 999) at += std::uint64_t{1} << 57;
    offsets.push_back(at);
    many.push_back(at);
  }
  EXPECT_EQ(offsets, collect(many));
  EXPECT_TRUE(offset_list().empty());
}

std::string reference_line(const std::string& prefix, std::uint64_t offset) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04" PRIx64 "\n", offset);
  return prefix + digits;
}

// Runs the writer over a table holding `offsets`, all of value 7, through
// an output buffer of `capacity` bytes.
std::string routine_for(const std::vector<std::uint64_t>& offsets, const std::string& indent,
                        const std::string& label, std::size_t capacity) {
  difference_table table;
  table.store_prefix = indent + "sta " + label + "+$";
  for (std::uint64_t offset : offsets) table.entries[7].push_back(offset);
  std::string text;
  text_output out(
      [&](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
      },
      capacity);
  write_routine_body(table, find_reg_mode('a'), indent, out);
  out.flush();
  return text;
}

TEST(FastPaths, StoreLinesOfEveryWidthAndPrefix) {
  const std::vector<std::uint64_t> offsets = {
      0x0, 0x1, 0xfff, 0x1000, 0xffff, 0x10000, 0xabcdef, 0x1234567, 0x89abcdef, 0xffffffff,
      0x100000000, 0x123456789ab, 0xfedcba9876543210, UINT64_MAX};
  struct row {
    std::string indent;
    std::string label;
  };
  const std::vector<row> rows = {
      {"    ", "INFILE_SRC"},           // the usual prefix
      {"", ""},                          // the shortest
      {"", std::string(26, 'L')},        // 32 bytes of prefix in all
      {"", std::string(27, 'L')},        // one more
      {std::string(20, ' '), std::string(127, 'L')},
      {std::string(5000, ' '), "x"},     // longer than the writer's fast path
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.indent.size() + r.label.size());
    const std::string prefix = r.indent + "sta " + r.label + "+$";
    std::string expected = r.indent + "lda #$07\n";
    for (std::uint64_t offset : offsets) expected += reference_line(prefix, offset);
    expected += r.indent + "rts\n";
    EXPECT_EQ(expected, routine_for(offsets, r.indent, r.label, std::size_t{1} << 18));
    // A buffer smaller than one line must not be overrun.
    EXPECT_EQ(expected, routine_for(offsets, r.indent, r.label, 64));
  }
}

std::FILE* file_with(const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

TEST(FastPaths, ScanFindsEveryDifferenceAcrossBlockBoundaries) {
  // Lengths around the 64-byte masks, the 2 KiB stretches and the 64 KiB
  // read blocks; densities from none to every byte.
  const std::vector<std::size_t> lengths = {1, 63, 64, 65, 2047, 2048, 2049, 65535, 65536, 65537,
                                            3 * 65536 + 100};
  const std::vector<double> densities = {0.0, 0.001, 0.05, 0.5, 1.0};
  std::mt19937 random(7);
  for (std::size_t length : lengths) {
    for (double density : densities) {
      SCOPED_TRACE(std::to_string(length) + " bytes, density " + std::to_string(density));
      std::vector<std::uint8_t> source(length), destination(length);
      for (std::size_t i = 0; i < length; ++i) {
        source[i] = static_cast<std::uint8_t>(random());
        const bool differs = std::uniform_real_distribution<>(0, 1)(random) < density;
        destination[i] = differs ? static_cast<std::uint8_t>(source[i] + 1 + random() % 255)
                                 : source[i];
      }
      std::vector<std::vector<std::uint64_t>> expected(256);
      for (std::size_t i = 0; i < length; ++i)
        if (source[i] != destination[i]) expected[destination[i]].push_back(i);

      std::FILE* src = file_with(source);
      std::FILE* dst = file_with(destination);
      const difference_table table = build_difference_table(src, dst, 0, "", "sta", "L");
      std::fclose(src);
      std::fclose(dst);
      EXPECT_EQ(table_status::complete, table.status);
      for (int v = 0; v < 256; ++v)
        EXPECT_EQ(expected[static_cast<std::size_t>(v)], collect(table.entries[static_cast<std::size_t>(v)]))
            << "value " << v;
    }
  }
}

}  // namespace
