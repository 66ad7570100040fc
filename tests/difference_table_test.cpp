#include "difference_table.h"

#include "run_error.h"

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
#include <utility>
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
  std::string error;  ///< the message thrown, empty for a complete table
};

compared compare_inputs(input_file& source, input_file& destination, std::int32_t skip = 0) {
  try {
    const difference_table table = build_difference_table(std::move(source), destination, skip);
    return {contents_of(table), ""};
  } catch (const run_error& e) {
    return {{}, e.what()};
  }
}

compared compare(const bytes& source, const bytes& destination, std::int32_t skip = 0) {
  input_file s(file_holding(source).release(), "src");
  input_file d(file_holding(destination).release(), "dst");
  return compare_inputs(s, d, skip);
}

const std::string dst_shorter = "destination file \"dst\" is shorter than source file \"src\".";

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
      {"worked example", {0, 0, 0, 0, 0}, {1, 2, 2, 0, 5}, 0, {{1, {0}}, {2, {1, 2}}, {5, {4}}}},
      {"identical", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, {}},
      {"empty source", {}, {9, 9, 9}, 0, {}},
      {"both empty", {}, {}, 0, {}},
      {"longer destination", {1, 2}, {1, 3, 4, 5, 6}, 0, {{3, {1}}}},
      {"longer destination, compared as far as the source", {0, 0, 0, 0, 0},
       {1, 2, 2, 0, 5, 9, 9, 9}, 0, {{1, {0}}, {2, {1, 2}}, {5, {4}}}},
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
    EXPECT_EQ("", result.error);
  }
}

TEST(DifferenceTable, DestinationShorterThanSourceIsReported) {
  const struct {
    const char* name;
    bytes source, destination;
    std::int32_t skip;
  } rows[] = {
      {"short", {0, 0, 0, 0, 0}, {1, 0, 2}, 0},
      {"empty destination", {0, 0}, {}, 0},
      {"skip past the destination only", {0, 0, 0, 0, 0, 0}, {1, 1, 1}, 4},
      {"skip inside both", {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(dst_shorter, compare(row.source, row.destination, row.skip).error);
  }
}

TEST(DifferenceTable, DestinationIsReadOnlyAsFarAsTheSource) {
  const struct {
    bytes source;
    long destination_read;
  } rows[] = {{{}, 0}, {{1, 2, 3}, 3}};
  for (const auto& row : rows) {
    file_ptr destination = file_holding(bytes(10000, 7));
    std::FILE* watched = destination.get();
    input_file s(file_holding(row.source).release(), "src");
    input_file d(destination.release(), "dst");
    const compared result = compare_inputs(s, d);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(row.destination_read, std::ftell(watched));
  }
}

TEST(DifferenceTable, OffsetsPastFourHexDigitsKeepAllDigits) {
  bytes source(70000, 0);
  bytes destination = source;
  destination[0xfffe] = 1;
  destination[0xffff] = 1;
  destination[0x10000] = 1;
  destination[69999] = 2;
  EXPECT_EQ((table_contents{{1, {0xfffe, 0xffff, 0x10000}}, {2, {69999}}}),
            compare(source, destination).contents);

  // Ending just past 64 KiB.
  const bytes zeros(0x10002, 0);
  bytes changed = zeros;
  changed[0xffff] = 7;
  changed[0x10000] = 7;
  changed[0x10001] = 8;
  EXPECT_EQ((table_contents{{7, {0xffff, 0x10000}}, {8, {0x10001}}}), compare(zeros, changed).contents);
}

TEST(DifferenceTable, BlockBoundariesMatchAByteByByteComparison) {
  std::mt19937 random(131072);
  const std::size_t size = 300000;
  bytes source = random_bytes(size, random);
  bytes destination = source;
  // About one byte in fifty differs, plus every position around the
  // boundaries of the 64 KiB read blocks and the ends of the file.
  constexpr std::size_t block = 65536;
  std::uniform_int_distribution<std::size_t> position(0, size - 1);
  for (int i = 0; i < 6000; ++i) destination[position(random)] ^= 0x5a;
  for (std::size_t p : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1,
                        2 * block - 1, 2 * block, 4 * block - 1, 4 * block, size - 2, size - 1})
    destination[p] = static_cast<std::uint8_t>(source[p] + 1);

  for (std::int32_t skip : {0, 1, 5, 65535, 65536, 131073, 299999}) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    const compared result = compare(source, destination, skip);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(naive_table(source, destination, static_cast<std::size_t>(skip)), result.contents);
  }

  // A destination that ends inside or at the end of a block.
  for (std::size_t cut : {block - 1, block, block + 3, 2 * block, std::size_t{299999}}) {
    SCOPED_TRACE("destination cut at " + std::to_string(cut));
    const bytes short_destination(destination.begin(),
                                  destination.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(dst_shorter, compare(source, short_destination, 3).error);
  }

  // Whole blocks only.
  for (std::size_t length : {block, 2 * block, 4 * block}) {
    SCOPED_TRACE("length " + std::to_string(length));
    const bytes s(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(length));
    const bytes d(destination.begin(), destination.begin() + static_cast<std::ptrdiff_t>(length));
    const compared result = compare(s, d);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(naive_table(s, d, 0), result.contents);
  }
}

#ifdef __GLIBC__
TEST(DifferenceTable, SkipOnAStreamThatCannotBePositionedGivesTheTableOfAFile) {
  std::mt19937 random(1303);
  const bytes source = random_bytes(150000, random);
  bytes destination = source;
  for (std::size_t i = 0; i < destination.size(); i += 97) destination[i] ^= 0x21;
  const bytes short_destination(destination.begin(), destination.begin() + 70000);
  struct row {
    const bytes* destination;
    std::int32_t skip;
  };
  // Past one read block, past either end, negative.
  const row rows[] = {{&destination, 2},     {&destination, 65536 + 7}, {&destination, 149999},
                      {&destination, 150000}, {&destination, 200000},   {&destination, -3},
                      {&short_destination, 2}, {&short_destination, 69999}, {&short_destination, 70001}};
  for (const row& r : rows) {
    SCOPED_TRACE("skip " + std::to_string(r.skip) + ", destination of " +
                 std::to_string(r.destination->size()));
    const compared from_files = compare(source, *r.destination, r.skip);
    for (int piped = 1; piped <= 3; ++piped) {
      SCOPED_TRACE(piped == 1 ? "source piped" : piped == 2 ? "destination piped" : "both piped");
      pipe_like source_stream{source};
      pipe_like destination_stream{*r.destination};
      input_file s(piped & 1 ? open_pipe_like(source_stream).release()
                             : file_holding(source).release(), "src");
      input_file d(piped & 2 ? open_pipe_like(destination_stream).release()
                             : file_holding(*r.destination).release(), "dst");
      const compared result = compare_inputs(s, d, r.skip);
      EXPECT_EQ(from_files.error, result.error);
      EXPECT_EQ(from_files.contents, result.contents);
    }
  }
}

TEST(DifferenceTable, ReadErrorsNameTheFileThatFailed) {
  const bytes zeros(200000, 0);
  const bytes ones(200000, 1);
  const struct {
    std::size_t source_fails_after, destination_fails_after;
    const char* failed;
  } rows[] = {
      {0, static_cast<std::size_t>(-1), "src"},
      {150000, static_cast<std::size_t>(-1), "src"},
      {static_cast<std::size_t>(-1), 0, "dst"},
      {static_cast<std::size_t>(-1), 150000, "dst"},
  };
  // Failing while the skipped bytes are read through, or after them.
  for (std::int32_t skip : {0, 100000}) {
    for (const auto& row : rows) {
      SCOPED_TRACE("skip " + std::to_string(skip));
      pipe_like source{zeros, 0, row.source_fails_after};
      pipe_like destination{ones, 0, row.destination_fails_after};
      input_file s(open_pipe_like(source).release(), "src");
      input_file d(open_pipe_like(destination).release(), "dst");
      EXPECT_EQ(quoted_message("couldn't read file", row.failed), compare_inputs(s, d, skip).error);
    }
  }
}
#endif

namespace {

// The tables of a run over `inputs`, every input made by `open`, read by a
// pair_reader with `limit` and `temporary_files`. `forms`, if given, gets
// how each destination that a pair follows was held.
// The name input `i` goes by in messages: f0, f1, ... Spelt as an append:
// g++ 12 at -O3 takes the insert that `"f" + std::to_string(i)` makes for a
// copy that may overlap itself (a false -Wrestrict alarm, GCC bug 105651).
std::string input_name(std::size_t i) {
  std::string name = "f";
  name += std::to_string(i);
  return name;
}

template <typename Open>
std::vector<compared> compare_chain(const std::vector<bytes>& inputs, std::int32_t skip,
                                    std::size_t limit, Open open,
                                    std::vector<kept_bytes::form>* forms = nullptr,
                                    pair_reader::temporary_file_maker temporary_files = nullptr) {
  std::vector<compared> tables;
  pair_reader reader(input_file(open(inputs[0]), "f0"), skip, limit, std::move(temporary_files));
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    input_file destination(open(inputs[i]), input_name(i));
    const bool followed = i + 1 < inputs.size();
    try {
      const difference_table table =
          build_difference_table(reader, std::move(destination), followed);
      tables.push_back({contents_of(table), ""});
      if (followed && forms) forms->push_back(reader.source_form());
    } catch (const run_error& e) {
      tables.push_back({{}, e.what()});
      break;
    }
  }
  return tables;
}

// The same pairs, each compared from two files of its own.
std::vector<compared> compare_pairs(const std::vector<bytes>& inputs, std::int32_t skip) {
  std::vector<compared> tables;
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    input_file s(file_holding(inputs[i - 1]).release(), input_name(i - 1));
    input_file d(file_holding(inputs[i]).release(), input_name(i));
    tables.push_back(compare_inputs(s, d, skip));
    if (!tables.back().error.empty()) break;
  }
  return tables;
}

bool operator==(const compared& a, const compared& b) {
  return a.contents == b.contents && a.error == b.error;
}

using form = kept_bytes::form;

}  // namespace

// Regular files: kept in memory up to the limit, read again through the
// same open file past it; the tables are those of separate pairs either
// way.
TEST(DifferenceTable, KeptDestinationsGiveTheTablesOfFilePairs) {
  std::mt19937 random(4711);
  const bytes f0 = random_bytes(150000, random);
  auto changed = [&](const bytes& from, std::size_t size) {
    bytes b = from;
    b.resize(size, 0x33);
    for (std::size_t i = 0; i < b.size(); i += 89) b[i] ^= 0x0f;
    return b;
  };
  const bytes f1 = changed(f0, 150000);
  const bytes f2 = changed(f1, 200000);  // longer than its source
  const bytes f3 = changed(f2, 70000);   // shorter: the run stops there
  const std::vector<std::vector<bytes>> runs = {
      {f0, f1, f2}, {f0, f1, f2, f1}, {f0, f1, f2, f3}, {{}, f1, f0}, {f0, {}, {}}};
  for (std::size_t run = 0; run < runs.size(); ++run) {
    for (std::int32_t skip : {0, 3, 65536 + 5, -1, 180000}) {
      const std::vector<compared> expected = compare_pairs(runs[run], skip);
      for (std::size_t limit : {pair_reader::default_memory_limit, std::size_t{100000},
                                std::size_t{0}}) {
        SCOPED_TRACE("run " + std::to_string(run) + ", skip " + std::to_string(skip) +
                     ", memory limit " + std::to_string(limit));
        std::vector<form> forms;
        EXPECT_EQ(expected,
                  compare_chain(runs[run], skip, limit,
                                [](const bytes& b) { return file_holding(b).release(); }, &forms));
        for (std::size_t i = 0; i < forms.size(); ++i) {
          const std::size_t size = runs[run][i + 1].size();
          const std::size_t past_skip = size - std::min<std::size_t>(size, skip > 0 ? static_cast<std::size_t>(skip) : 0);
          EXPECT_EQ(past_skip > limit ? form::input_again : form::memory, forms[i]) << i;
        }
      }
    }
  }
}

#ifdef __GLIBC__
// Pipes: in memory up to the limit, in a temporary file past it, and in
// memory again where that file cannot be made or written.
TEST(DifferenceTable, KeptPipesGiveTheTablesOfFilePairs) {
  std::mt19937 random(815);
  const bytes f0 = random_bytes(140000, random);
  bytes f1 = f0, f2 = f0, f3 = f0;
  for (std::size_t i = 0; i < f0.size(); i += 101) f1[i] ^= 1;
  for (std::size_t i = 0; i < f0.size(); i += 103) f2[i] ^= 2;
  for (std::size_t i = 0; i < f0.size(); i += 107) f3[i] ^= 4;
  f3.resize(200000, 9);  // longer than its source: read as far as the source only
  const std::vector<bytes> inputs = {f0, f1, f2, f3};
  std::vector<small_disk> disks;
  disks.reserve(100);
  const struct {
    const char* name;
    std::size_t limit;
    int disk;  // -1 the system's temporary files, -2 none can be made, else this capacity
    form held;
  } rows[] = {
      {"in memory", pair_reader::default_memory_limit, -1, form::memory},
      {"in a temporary file", 0, -1, form::temporary_file},
      {"moved on to a temporary file", 100000, -1, form::temporary_file},
      {"no temporary file", 0, -2, form::memory},
      {"a temporary file that fills up", 0, 50000, form::memory},
      {"a temporary file that fills up when moved on to", 100000, 50000, form::memory},
      {"a temporary file that takes nothing", 0, 0, form::memory},
  };
  for (const auto& row : rows) {
    for (std::int32_t skip : {0, 2, 70000, -5}) {
      SCOPED_TRACE(std::string(row.name) + ", skip " + std::to_string(skip));
      std::vector<pipe_like> pipes;
      pipes.reserve(inputs.size());
      pair_reader::temporary_file_maker maker;
      if (row.disk == -2) maker = [] { return static_cast<std::FILE*>(nullptr); };
      if (row.disk >= 0) maker = [&] {
        disks.push_back(small_disk{static_cast<std::size_t>(row.disk), {}, 0});
        return open_small_disk(disks.back());
      };
      std::vector<form> forms;
      const auto piped = [&](const bytes& b) {
        pipes.push_back(pipe_like{b});
        return open_pipe_like(pipes.back()).release();
      };
      EXPECT_EQ(compare_pairs(inputs, skip),
                compare_chain(inputs, skip, row.limit, piped, &forms, maker));
      // past 70000 skipped bytes, less than 100000 are kept
      const form expected = skip == 70000 && row.limit == 100000 ? form::memory : row.held;
      EXPECT_EQ(std::vector<form>(2, expected), forms);
      // the last input is read only as far as its source reaches
      EXPECT_EQ(140000u, pipes.back().at);
    }
  }
}

// A destination whose read fails past the part its pair compares: its
// pair is complete, and the next pair fails where reading the destination
// again as its source would have, after the bytes before the failure.
TEST(DifferenceTable, AReadFailingPastTheComparedPartFailsTheNextPair) {
  const bytes zeros(200000, 0);
  bytes ones(200000, 1);
  const struct {
    std::size_t source_size, fails_after, next_size;
    const char* error;
  } rows[] = {
      // the next pair reads past the failure
      {1000, 150000, 200000, "couldn't read file \"f1\"."},
      {70000, 131072, 200000, "couldn't read file \"f1\"."},
      // the destination of the next pair is shorter than the failing read:
      // the failure comes first, as it would from the input
      {1000, 150000, 140000, "couldn't read file \"f1\"."},
      // the next pair ends before the failure: shorter
      {1000, 150000, 50000, "destination file \"f2\" is shorter than source file \"f1\"."},
  };
  for (std::size_t limit : {pair_reader::default_memory_limit, std::size_t{0}}) {
    for (const auto& row : rows) {
      SCOPED_TRACE("fails after " + std::to_string(row.fails_after) + ", memory limit " +
                   std::to_string(limit));
      pipe_like failing{ones, 0, row.fails_after};
      pair_reader reader(input_file(file_holding(bytes(row.source_size, 0)).release(), "f0"), 0,
                         limit);
      const compared first_pair = [&] {
        try {
          input_file middle(open_pipe_like(failing).release(), "f1");
          return compared{contents_of(build_difference_table(reader, std::move(middle), true)),
                          ""};
        } catch (const run_error& e) {
          return compared{{}, e.what()};
        }
      }();
      EXPECT_EQ("", first_pair.error);
      input_file last(file_holding(bytes(zeros.begin(), zeros.begin() +
                                         static_cast<std::ptrdiff_t>(row.next_size)))
                          .release(),
                      "f2");
      try {
        build_difference_table(reader, std::move(last), false);
        ADD_FAILURE() << "no failure";
      } catch (const run_error& e) {
        EXPECT_STREQ(row.error, e.what());
      }
    }
  }
}

// An input in the middle that never ends (/dev/zero) is read only as far as
// the next pair's destination, which ends first: that pair fails as a pair
// of two files would.
TEST(DifferenceTable, AnEndlessInputInTheMiddleStopsAtTheNextDestinationsEnd) {
  for (std::size_t limit : {pair_reader::default_memory_limit, std::size_t{0}}) {
    for (std::int32_t skip : {0, 2}) {
      SCOPED_TRACE("memory limit " + std::to_string(limit) + ", skip " + std::to_string(skip));
      // gives up after 64 MiB, so that a run that reads on does not hang
      pipe_like zero{{}, 0, std::size_t{64} << 20, true};
      pair_reader reader(input_file(file_holding(bytes(5, 1)).release(), "f0"), skip, limit);
      const difference_table first =
          build_difference_table(reader, input_file(open_pipe_like(zero).release(), "f1"), true);
      EXPECT_EQ(naive_table(bytes(5, 1), bytes(5, 0), static_cast<std::size_t>(skip)),
                contents_of(first));
      EXPECT_EQ(5u, zero.at);
      try {
        build_difference_table(reader, input_file(file_holding(bytes(3, 9)).release(), "f2"),
                               false);
        ADD_FAILURE() << "no failure";
      } catch (const run_error& e) {
        EXPECT_STREQ("destination file \"f2\" is shorter than source file \"f1\".", e.what());
      }
      EXPECT_EQ(65536u + static_cast<std::size_t>(skip), zero.at);
    }
  }
}
#endif
