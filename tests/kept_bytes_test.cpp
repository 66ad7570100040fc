#include "kept_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "run_error.h"
#include "temp_file.h"

namespace {

using form = kept_bytes::form;

bytes random_bytes(std::size_t size, std::mt19937& random) {
  bytes b(size);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(byte(random));
  return b;
}

using opener = std::function<std::FILE*(const bytes&)>;

// What a run does with its inputs, each made by `open`, and then one pair
// more, whose destination is a file of zeros longer than any input: returns
// every source as its pairs' blocks gave it, the last input's too, and how
// each was held. Each destination's blocks must be its first bytes.
std::vector<bytes> pass_through(pair_reader& reader, const std::vector<bytes>& inputs,
                                const opener& open, std::vector<form>& forms) {
  std::vector<bytes> sources;
  std::size_t longest = 0;
  for (const bytes& b : inputs) longest = std::max(longest, b.size());
  for (std::size_t i = 1; i <= inputs.size(); ++i) {
    const bool followed = i < inputs.size();
    const bytes& expected = followed ? inputs[i] : bytes(longest, 0);
    input_file destination(followed ? open(expected) : file_holding(expected).release(),
                           "input " + std::to_string(i));
    bytes source, seen;
    reader.read_pair(destination, followed,
                     [&](const std::uint8_t* src, const std::uint8_t* dst, std::size_t size) {
                       source.insert(source.end(), src, src + size);
                       seen.insert(seen.end(), dst, dst + size);
                     });
    EXPECT_EQ(bytes(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(seen.size())),
              seen);
    sources.push_back(std::move(source));
    if (followed) forms.push_back(reader.source_form());
  }
  return sources;
}

}  // namespace

// Every way of holding a source gives back each input whole: the bytes kept
// of it first, then the rest of its input, also where a destination is
// longer than the source it is compared with and where it outgrows memory
// half way.
TEST(KeptBytes, EveryFormGivesBackEachInputWhole) {
  std::mt19937 random(1964);
  const std::vector<bytes> inputs = {random_bytes(3000, random),  random_bytes(3000, random),
                                     random_bytes(10000, random), random_bytes(12000, random),
                                     random_bytes(70000, random), random_bytes(70000, random),
                                     random_bytes(99999, random)};
  const opener regular = [](const bytes& b) { return file_holding(b).release(); };
#ifdef __GLIBC__
  std::vector<small_disk> disks;
  disks.reserve(200);
  auto disk_of = [&](std::size_t capacity) {
    return pair_reader::temporary_file_maker([&disks, capacity] {
      disks.push_back(small_disk{capacity, {}, 0});
      return open_small_disk(disks.back());
    });
  };
  std::vector<pipe_like> pipes;
  pipes.reserve(200);
  const opener piped = [&](const bytes& b) {
    pipes.push_back(pipe_like{b});
    return open_pipe_like(pipes.back()).release();
  };
#endif
  // Past 4000 bytes the first block already outgrows memory; past 66000, the
  // second block of a destination over 64 KiB, with the first one in memory.
  const struct {
    const char* name;
    std::size_t limit;
    const opener* open;
    pair_reader::temporary_file_maker temporary_files;
    form last;
  } rows[] = {
      {"regular files in memory", pair_reader::default_memory_limit, &regular, nullptr,
       form::memory},
      {"regular files read again", 0, &regular, nullptr, form::input_again},
      {"regular files, some read again", 4000, &regular, nullptr, form::input_again},
      {"regular files, those over 64 KiB read again", 66000, &regular, nullptr,
       form::input_again},
#ifdef __GLIBC__
      {"pipes in memory", pair_reader::default_memory_limit, &piped, nullptr, form::memory},
      {"pipes in a temporary file", 0, &piped, nullptr, form::temporary_file},
      {"pipes moved on to a temporary file", 4000, &piped, nullptr, form::temporary_file},
      {"pipes moved on to a temporary file from memory", 66000, &piped, nullptr,
       form::temporary_file},
      {"pipes, no temporary file", 0, &piped, [] { return static_cast<std::FILE*>(nullptr); },
       form::memory},
      {"pipes, a temporary file that fills up", 0, &piped, disk_of(5000), form::memory},
      {"pipes, a temporary file that fills up when moved on to", 4000, &piped, disk_of(6000),
       form::memory},
      {"pipes, a temporary file that fills up when moved on to from memory", 66000, &piped,
       disk_of(30000), form::memory},
      {"pipes, a temporary file that takes nothing", 4000, &piped, disk_of(0), form::memory},
      {"pipes, a temporary file that takes nothing from memory", 66000, &piped, disk_of(0),
       form::memory},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    pair_reader reader(input_file((*row.open)(inputs[0]), "input 0"), 0, row.limit,
                       row.temporary_files);
    std::vector<form> forms;
    EXPECT_EQ(inputs, pass_through(reader, inputs, *row.open, forms));
    EXPECT_EQ(row.last, forms.back());
  }
}

#ifdef __GLIBC__
// A read of the rest of the input that fails: the blocks before it are
// given, and the block that reaches it fails whole with the input's own
// message, as reading the input itself there would have.
TEST(KeptBytes, AFailedReadOfTheRestIsThrownWhereItLies) {
  const bytes content(200000, 7);
  const struct {
    std::size_t fails_after, blocks_before;
  } rows[] = {{5000, 0}, {65536, 1}, {100000, 1}};
  for (std::size_t limit : {pair_reader::default_memory_limit, std::size_t{0}}) {
    for (const auto& row : rows) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", fails after " +
                   std::to_string(row.fails_after));
      pipe_like failing{content, 0, row.fails_after};
      pair_reader reader(input_file(file_holding(bytes(1000, 0)).release(), "a.bin"), 0, limit);
      input_file middle(open_pipe_like(failing).release(), "b.bin");
      reader.read_pair(middle, true, [](const std::uint8_t*, const std::uint8_t*, std::size_t) {});
      input_file last(file_holding(bytes(300000, 0)).release(), "c.bin");
      std::size_t blocks = 0;
      try {
        reader.read_pair(last, false,
                         [&](const std::uint8_t*, const std::uint8_t*, std::size_t) { ++blocks; });
        ADD_FAILURE() << "no failure thrown";
      } catch (const run_error& e) {
        EXPECT_STREQ("couldn't read file \"b.bin\".", e.what());
      }
      EXPECT_EQ(row.blocks_before, blocks);
    }
  }
}
#endif
