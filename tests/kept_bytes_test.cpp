#include "kept_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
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

// What a run does with its inputs, each made by `open`: each source read
// in blocks, each destination read and kept block by block as far as its
// source reaches, each block only after the source's block at the same
// place was read. Returns every source as read back, the last input's too,
// and how each was held.
std::vector<bytes> pass_through(kept_bytes& kept, const std::vector<bytes>& inputs,
                                std::size_t block, const opener& open, std::vector<form>& forms) {
  std::vector<bytes> sources;
  auto read_source = [&](input_file* destination) {
    bytes source;
    bytes into(block);
    kept.skip_source(0);
    if (destination) kept.begin_destination(destination->path(), destination->size());
    for (;;) {
      const std::span<const std::uint8_t> got = kept.read(block);
      source.insert(source.end(), got.begin(), got.end());
      if (destination) {
        EXPECT_EQ(got.size(), destination->read(into.data(), got.size()));
        kept.keep(into.data(), got.size());
      }
      if (got.size() < block) break;
    }
    sources.push_back(std::move(source));
  };
  kept.start(input_file(open(inputs[0]), "input 0"));
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    input_file destination(open(inputs[i]), "input " + std::to_string(i));
    read_source(&destination);
    EXPECT_EQ("input " + std::to_string(i - 1), kept.source_path());
    kept.turn(std::move(destination));
    forms.push_back(kept.source_form());
  }
  read_source(nullptr);
  return sources;
}

}  // namespace

// Every way of holding a source gives back each input whole: the bytes kept
// of it first, then the rest of its input, also where a destination is
// longer than the source it overwrites and where it outgrows memory half
// way.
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
    return kept_bytes::temporary_file_maker([&disks, capacity] {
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
  const struct {
    const char* name;
    std::size_t limit;
    const opener* open;
    kept_bytes::temporary_file_maker temporary_files;
    form last;
  } rows[] = {
      {"regular files in memory", kept_bytes::default_memory_limit, &regular, nullptr,
       form::memory},
      {"regular files read again", 0, &regular, nullptr, form::input_again},
      // past 4000 bytes a regular file is read again
      {"regular files, some read again", 4000, &regular, nullptr, form::input_again},
#ifdef __GLIBC__
      {"pipes in memory", kept_bytes::default_memory_limit, &piped, nullptr, form::memory},
      {"pipes in a temporary file", 0, &piped, nullptr, form::temporary_file},
      {"pipes moved on to a temporary file", 4000, &piped, nullptr, form::temporary_file},
      {"pipes, no temporary file", 0, &piped, [] { return static_cast<std::FILE*>(nullptr); },
       form::memory},
      {"pipes, a temporary file that fills up", 0, &piped, disk_of(5000), form::memory},
      {"pipes, a temporary file that fills up when moved on to", 4000, &piped, disk_of(6000),
       form::memory},
      {"pipes, a temporary file that takes nothing", 4000, &piped, disk_of(0), form::memory},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::size_t block : {std::size_t{1000}, std::size_t{4096}, std::size_t{65536}}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      kept_bytes kept(row.limit, row.temporary_files);
      std::vector<form> forms;
      EXPECT_EQ(inputs, pass_through(kept, inputs, block, *row.open, forms));
      EXPECT_EQ(row.last, forms.back());
      EXPECT_EQ(0u, kept.read(20000).size());
    }
  }
}

#ifdef __GLIBC__
// A read of the rest of the input that fails: the bytes before it are
// given back, and a read that reaches it throws the input's own message,
// on the whole request, as reading the input itself there would have.
TEST(KeptBytes, AFailedReadOfTheRestIsThrownWhereItLies) {
  const bytes content(8000, 7);
  for (std::size_t limit : {kept_bytes::default_memory_limit, std::size_t{0}}) {
    for (std::size_t first_request : {std::size_t{4096}, std::size_t{5000}, std::size_t{65536}}) {
      SCOPED_TRACE("limit " + std::to_string(limit) + ", first request " +
                   std::to_string(first_request));
      pipe_like failing{content, 0, 5000};
      kept_bytes kept(limit);
      kept.start(input_file(file_holding(bytes(1000, 0)).release(), "a.bin"));
      kept.begin_destination("b.bin", std::nullopt);
      input_file destination(open_pipe_like(failing).release(), "b.bin");
      bytes into(1000);
      ASSERT_EQ(1000u, destination.read(into.data(), 1000));
      kept.keep(into.data(), 1000);
      kept.turn(std::move(destination));
      int reads = 0;
      try {
        EXPECT_EQ(first_request, kept.read(first_request).size());
        ++reads;
        EXPECT_EQ(5000u - first_request, kept.read(5000 - first_request).size());
        ++reads;
        kept.read(1);
        ADD_FAILURE() << "no failure thrown";
      } catch (const run_error& e) {
        EXPECT_STREQ("couldn't read file \"b.bin\".", e.what());
        // a request across the failing spot fails whole
        EXPECT_EQ(first_request > 5000 ? 0 : 2, reads);
      }
    }
  }
}
#endif
