#include "difference_table.h"

#include <gtest/gtest.h>

#include "temp_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using table_contents = std::map<int, std::vector<std::uint64_t>>;

// The non-empty entries, value -> offsets.
table_contents contents_of(const difference_table& table) {
  table_contents contents;
  for (int v = 0; v < 256; ++v) {
    const offset_list& entry = table.entries[static_cast<std::size_t>(v)];
    if (entry.empty()) continue;
    std::vector<std::uint64_t>& offsets = contents[v];
    entry.for_each([&](std::uint64_t offset) { offsets.push_back(offset); });
    EXPECT_EQ(entry.size(), offsets.size()) << "value " << v;
  }
  return contents;
}

// Byte-by-byte model of the comparison, from `skip` on, as far as both reach.
table_contents naive_table(const bytes& source, const bytes& destination, std::size_t skip) {
  table_contents contents;
  for (std::size_t i = skip; i < source.size() && i < destination.size(); ++i)
    if (source[i] != destination[i]) contents[destination[i]].push_back(i - skip);
  return contents;
}

struct compared {
  table_contents contents;
  table_status status;
  std::string store_prefix;
};

compared compare(const bytes& source, const bytes& destination, std::int32_t skip = 0) {
  file_ptr s = file_holding(source);
  file_ptr d = file_holding(destination);
  const difference_table table =
      build_difference_table(s.get(), d.get(), skip, "    ", "sta", "INFILE_SRC");
  return {contents_of(table), table.status, table.store_prefix};
}

bytes random_bytes(std::size_t size, std::mt19937& random) {
  bytes b(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(byte(random));
  return b;
}

}  // namespace

TEST(DifferenceTable, SmallPairs) {
  const struct {
    const char* name;
    bytes source, destination;
    std::int32_t skip;
    table_contents expected;
  } rows[] = {
      {"example", {0x00, 0x11, 0x22, 0x33, 0x44}, {0x00, 0x12, 0x22, 0x12, 0x45}, 0,
       {{0x12, {1, 3}}, {0x45, {4}}}},
      {"identical", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, {}},
      {"empty source", {}, {9, 9, 9}, 0, {}},
      {"both empty", {}, {}, 0, {}},
      {"longer destination", {1, 2}, {1, 3, 4, 5, 6}, 0, {{3, {1}}}},
      {"all differ", {0, 0, 0}, {0xff, 0, 0xff}, 0, {{0xff, {0, 2}}}},
      {"skip counts offsets from the first kept byte", {0, 0, 0, 0, 0}, {7, 7, 7, 0, 7}, 2,
       {{7, {0, 2}}}},
      {"skip at the end", {1, 2, 3}, {4, 5, 6}, 3, {}},
      {"skip beyond the end", {1, 2, 3}, {4, 5, 6}, 100, {}},
      {"skip beyond the source, destination shorter", {1, 2, 3}, {4}, 5, {}},
      {"negative skip reads from the first byte", {1, 2, 3}, {9, 2, 8}, -2, {{8, {2}}, {9, {0}}}},
      {"most negative skip", {1, 2}, {9, 2}, std::numeric_limits<std::int32_t>::min(),
       {{9, {0}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const compared result = compare(row.source, row.destination, row.skip);
    EXPECT_EQ(row.expected, result.contents);
    EXPECT_EQ(table_status::complete, result.status);
  }
}

TEST(DifferenceTable, DestinationShorterThanSourceIsReportedWithTheEntriesUpToThere) {
  const struct {
    const char* name;
    bytes source, destination;
    std::int32_t skip;
    table_contents expected;
  } rows[] = {
      {"short", {0, 0, 0, 0, 0}, {1, 0, 2}, 0, {{1, {0}}, {2, {2}}}},
      {"empty destination", {0, 0}, {}, 0, {}},
      {"skip past the destination only", {0, 0, 0, 0, 0, 0}, {1, 1, 1}, 4, {}},
      {"skip inside both", {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}, 2, {{1, {0, 1}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const compared result = compare(row.source, row.destination, row.skip);
    EXPECT_EQ(table_status::destination_short, result.status);
    EXPECT_EQ(row.expected, result.contents);
  }
}

TEST(DifferenceTable, EmptySourceLeavesTheDestinationUnread) {
  file_ptr source = file_holding({});
  file_ptr destination = file_holding({1, 2, 3, 4});
  const difference_table table =
      build_difference_table(source.get(), destination.get(), 0, "    ", "sta", "INFILE_SRC");
  EXPECT_EQ(table_status::complete, table.status);
  EXPECT_EQ(table_contents{}, contents_of(table));
  EXPECT_EQ(0, std::ftell(destination.get()));
}

TEST(DifferenceTable, LongerDestinationIsReadOnlyAsFarAsTheSource) {
  file_ptr source = file_holding({1, 2, 3});
  file_ptr destination = file_holding(bytes(10000, 7));
  const difference_table table =
      build_difference_table(source.get(), destination.get(), 0, "", "sta", "L");
  EXPECT_EQ(table_status::complete, table.status);
  EXPECT_EQ((table_contents{{7, {0, 1, 2}}}), contents_of(table));
  EXPECT_EQ(3, std::ftell(destination.get()));
}

TEST(DifferenceTable, StoreLinesCarryIndentMnemonicLabelAndOffset) {
  file_ptr source = file_holding({0, 0, 0, 0});
  file_ptr destination = file_holding({0, 0, 0, 5});
  const struct {
    const char* indent;
    const char* store;
    const char* label;
    const char* line;
  } rows[] = {
      {"    ", "sta", "INFILE_SRC", "    sta INFILE_SRC+$0003\n"},
      {"    ", "sta", "", "    sta +$0003\n"},
      {"", "stx", "screen", "stx screen+$0003\n"},
      {"  ", "sty", "a.b c", "  sty a.b c+$0003\n"},
  };
  for (const auto& row : rows) {
    std::rewind(source.get());
    std::rewind(destination.get());
    const difference_table table =
        build_difference_table(source.get(), destination.get(), 0, row.indent, row.store, row.label);
    EXPECT_EQ(row.line, table.store_line(3));
    EXPECT_EQ((table_contents{{5, {3}}}), contents_of(table));
  }
}

TEST(DifferenceTable, OffsetsPastFourHexDigitsKeepAllDigits) {
  bytes source(70000, 0);
  bytes destination = source;
  destination[0xfffe] = 1;
  destination[0xffff] = 1;
  destination[0x10000] = 1;
  destination[69999] = 2;
  file_ptr s = file_holding(source);
  file_ptr d = file_holding(destination);
  const difference_table table =
      build_difference_table(s.get(), d.get(), 0, "    ", "sta", "INFILE_SRC");
  EXPECT_EQ((table_contents{{1, {0xfffe, 0xffff, 0x10000}}, {2, {69999}}}), contents_of(table));
  EXPECT_EQ("    sta INFILE_SRC+$ffff\n", table.store_line(0xffff));
  EXPECT_EQ("    sta INFILE_SRC+$10000\n", table.store_line(0x10000));
  EXPECT_EQ("    sta INFILE_SRC+$1116f\n", table.store_line(69999));
}

TEST(FormatOffset, AtLeastFourLowercaseDigitsNeverCut) {
  const struct {
    std::uint64_t offset;
    const char* text;
  } rows[] = {
      {0, "0000"},
      {1, "0001"},
      {0x1a, "001a"},
      {0xfff, "0fff"},
      {0x1000, "1000"},
      {0xffff, "ffff"},
      {0x10000, "10000"},
      {0xabcdef, "abcdef"},
      {0xffffffffu, "ffffffff"},
      {std::uint64_t{1} << 32, "100000000"},
      {0x0123456789abcdefu, "123456789abcdef"},
      {std::numeric_limits<std::uint64_t>::max(), "ffffffffffffffff"},
  };
  for (const auto& row : rows) {
    char out[max_offset_digits + 8];
    std::fill(std::begin(out), std::end(out), '#');
    const std::size_t n = format_offset(out, row.offset);
    EXPECT_EQ(row.text, std::string(out, n));
    EXPECT_EQ('#', out[n]) << "nothing written past the digits";
  }
}

TEST(OffsetList, RoundTripsAscendingOffsets) {
  std::mt19937_64 random(7);
  std::vector<std::vector<std::uint64_t>> cases = {
      {},
      {0},
      {5},
      {0, 1, 2, 127, 128, 129, 255, 256, 16383, 16384, 16385},
      {std::uint64_t{1} << 35, (std::uint64_t{1} << 35) + 1},
      {0, std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<std::uint64_t>::max() - 1, std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<std::uint64_t>::max()},
  };
  // Many offsets with gaps of every code length, across many chunks.
  std::vector<std::uint64_t> mixed;
  std::uint64_t at = 0;
  for (int i = 0; i < 50000; ++i) {
    const int bits = static_cast<int>(random() % 41);
    at += 1 + (random() & ((std::uint64_t{1} << bits) - 1));
    mixed.push_back(at);
  }
  mixed.push_back(std::numeric_limits<std::uint64_t>::max());
  cases.push_back(mixed);

  for (const std::vector<std::uint64_t>& offsets : cases) {
    SCOPED_TRACE("list of " + std::to_string(offsets.size()));
    offset_list list;
    for (std::uint64_t o : offsets) list.push_back(o);
    EXPECT_EQ(offsets.empty(), list.empty());
    EXPECT_EQ(offsets.size(), list.size());
    std::vector<std::uint64_t> back;
    list.for_each([&](std::uint64_t o) { back.push_back(o); });
    EXPECT_EQ(offsets, back);
  }
}

TEST(OffsetList, DenseOffsetsCostAtMostFiveBytesEach) {
  // One differing byte in a hundred, the density the memory goal is set for.
  offset_list list;
  const std::uint64_t count = 1000000;
  for (std::uint64_t i = 0; i < count; ++i) list.push_back(i * 100 + 3);
  EXPECT_LE(list.memory_bytes(), 5 * count);
}

TEST(DifferenceTable, BlockBoundariesMatchAByteByByteComparison) {
  std::mt19937 random(131072);
  const std::size_t size = 300000;
  bytes source = random_bytes(size, random);
  bytes destination = source;
  // About one byte in fifty differs, plus every position around the
  // boundaries of the 128 KiB blocks and the ends of the file.
  std::uniform_int_distribution<std::size_t> position(0, size - 1);
  for (int i = 0; i < 6000; ++i) destination[position(random)] ^= 0x5a;
  for (std::size_t p : {std::size_t{0}, std::size_t{1}, std::size_t{31}, std::size_t{32},
                        std::size_t{131039}, std::size_t{131070}, std::size_t{131071},
                        std::size_t{131072}, std::size_t{131073}, std::size_t{262143},
                        std::size_t{262144}, std::size_t{262145}, size - 2, size - 1})
    destination[p] = static_cast<std::uint8_t>(source[p] + 1);

  for (std::int32_t skip : {0, 1, 5, 31, 131071, 131072, 299999}) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    const compared result = compare(source, destination, skip);
    EXPECT_EQ(table_status::complete, result.status);
    EXPECT_EQ(naive_table(source, destination, static_cast<std::size_t>(skip)), result.contents);
  }

  // A destination that ends inside the second and inside the third block.
  for (std::size_t cut : {std::size_t{131071}, std::size_t{131072}, std::size_t{200000},
                          std::size_t{262144}, std::size_t{299999}}) {
    SCOPED_TRACE("destination cut at " + std::to_string(cut));
    const bytes short_destination(destination.begin(),
                                  destination.begin() + static_cast<std::ptrdiff_t>(cut));
    const compared result = compare(source, short_destination, 3);
    EXPECT_EQ(table_status::destination_short, result.status);
    EXPECT_EQ(naive_table(source, short_destination, 3), result.contents);
  }

  // Exactly one and two blocks long.
  for (std::size_t length : {std::size_t{131072}, std::size_t{262144}}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const bytes s(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length));
    const bytes d(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(length));
    const compared result = compare(s, d);
    EXPECT_EQ(table_status::complete, result.status);
    EXPECT_EQ(naive_table(s, d, 0), result.contents);
  }
}

#ifdef __GLIBC__
namespace {

// A read-only stream that cannot be positioned, like a pipe, and that can be
// told to fail after delivering some bytes.
struct pipe_like {
  bytes content;
  std::size_t at = 0;
  std::size_t fail_after = static_cast<std::size_t>(-1);
};

file_ptr open_pipe_like(pipe_like& state) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    pipe_like& p = *static_cast<pipe_like*>(cookie);
    if (p.at >= p.fail_after) return -1;
    std::size_t n = std::min({size, p.content.size() - p.at, p.fail_after - p.at});
    std::copy_n(p.content.begin() + static_cast<std::ptrdiff_t>(p.at), n, buffer);
    p.at += n;
    return static_cast<ssize_t>(n);
  };
  return file_ptr(fopencookie(&state, "r", io));
}

}  // namespace

TEST(DifferenceTable, SkipOnAStreamThatCannotBePositionedReadsFromItsStart) {
  pipe_like source{{0, 0, 0, 0}};
  pipe_like destination{{0, 3, 0, 3}};
  file_ptr s = open_pipe_like(source);
  file_ptr d = open_pipe_like(destination);
  const difference_table table = build_difference_table(s.get(), d.get(), 2, "", "sta", "L");
  EXPECT_EQ(table_status::complete, table.status);
  EXPECT_EQ((table_contents{{3, {1, 3}}}), contents_of(table));
}

TEST(DifferenceTable, ReadErrorsAreTold) {
  const bytes zeros(200000, 0);
  const bytes ones(200000, 1);
  const struct {
    std::size_t source_fails_after, destination_fails_after;
    table_status expected;
  } rows[] = {
      {0, static_cast<std::size_t>(-1), table_status::source_unreadable},
      {150000, static_cast<std::size_t>(-1), table_status::source_unreadable},
      {static_cast<std::size_t>(-1), 0, table_status::destination_unreadable},
      {static_cast<std::size_t>(-1), 150000, table_status::destination_unreadable},
  };
  for (const auto& row : rows) {
    pipe_like source{zeros, 0, row.source_fails_after};
    pipe_like destination{ones, 0, row.destination_fails_after};
    file_ptr s = open_pipe_like(source);
    file_ptr d = open_pipe_like(destination);
    const difference_table table = build_difference_table(s.get(), d.get(), 0, "", "sta", "L");
    EXPECT_EQ(row.expected, table.status);
  }
}
#endif
