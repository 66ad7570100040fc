// Fault and hostile-input tests of the built framepoke: inputs that are
// named pipes, exhausted memory, huge argument lists, paths that are not
// text or are very long. Every case must end with the specified output and
// status (a clear message and status 1 for the faults), never with a crash,
// a hang, another status or a partial routine. Outputs that cannot be made
// or written, inputs that cannot be opened and option values at their
// limits are tested where they are found: output_file_test,
// input_file_test, options_test and framepoke_test.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

class Hardening : public tool_test {};

// -------------------------------------------------------------- inputs

// Writes `bytes` into the named pipe `path` once a reader has opened it;
// gives up after 60 seconds so that a run that never opens the pipe cannot
// hang the test.
std::thread feed_pipe(const fs::path& path, std::string bytes) {
  return std::thread([path, bytes = std::move(bytes)] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
}

// What pipes give against files is EndToEnd's table; here one such run as
// it looks: two bytes skipped in each, and the pipe alone sets the length
// of the comparison.
TEST_F(Hardening, ANamedPipeThatEndsFirstSetsTheLengthOfTheComparison) {
  // Should the tool stop reading early, the write into the closed pipe must
  // fail in the writer, not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  write_file(dir_ / "prg", std::string("\x01\x08\x00\x00\x00\x00", 6));
  ASSERT_EQ(0, mkfifo((dir_ / "src").c_str(), 0600));
  std::thread writer = feed_pipe(dir_ / "src", std::string("\x01\x08\x00\x05", 4));
  const outcome r = run({"-s", "2", "src", "prg"});
  writer.join();
  pair_view p{"src", "prg", "src_to_prg:"};
  p.skip = 2;
  EXPECT_EQ(expected_banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("src_to_prg:\n    lda #$00\n    sta INFILE_SRC+$0001\n    rts\n", output());
}

// -------------------------------------------------------------- memory

TEST_F(Hardening, ExhaustedMemoryEndsWithItsMessage) {
#if defined(FRAMEPOKE_SANITIZED)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows; "
                  "the normal build runs this test";
#endif
  if (const std::string why = skip_under_emulator(
          "prlimit --as limits the emulator's own address space too, and qemu-user needs more "
          "than the test's 32 MiB for itself (its 128 MiB code buffer)");
      !why.empty())
    GTEST_SKIP() << why;
  if (!tool_exists("prlimit")) SKIP_OR_FAIL_IN_CI("needs prlimit (Debian package util-linux)");
  // Every one of 32 Mi positions differs: a table of about 64 MiB under a
  // limit of 32 MiB for the whole process, which runs small pairs in 8.
  {
    std::ofstream zeros(dir_ / "zeros", std::ios::binary);
    zeros.seekp((32 << 20) - 1);
    zeros.put('\0');
    std::string pattern;
    for (int i = 0; i < 4096; ++i) pattern += static_cast<char>(1 + i % 255);
    std::ofstream busy(dir_ / "busy", std::ios::binary);
    for (int i = 0; i < 8192; ++i) busy << pattern;
  }
  run_options limited;
  limited.prefix = {"prlimit", "--as=" + std::to_string(32 << 20)};
  outcome r = run({"a.bin", "b.bin", "zeros", "busy"}, limited);
  pair_view ab, bz{"b.bin", "zeros", "b_bin_to_zeros:"}, zb{"zeros", "busy", "zeros_to_busy:"};
  EXPECT_EQ(expected_banner + pair_console(ab) + pair_console(bz) + pair_console(zb) +
                "\nError: out of memory.\n",
            r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
  // The earlier routines stay whole; nothing of the failed pair is there.
  EXPECT_EQ(example_a +
                "b_bin_to_zeros:\n    lda #$00\n    sta INFILE_SRC+$0000\n    sta INFILE_SRC+$0001\n"
                "    sta INFILE_SRC+$0002\n    sta INFILE_SRC+$0004\n    rts\n",
            output());

  // An indentation of 2147483647 is taken as given, so its text needs 2 GiB;
  // where that cannot be had the run ends the same way, before any pair.
  limited.prefix = {"prlimit", "--as=" + std::to_string(1 << 30)};
  r = run({"-i", "2147483647", "a.bin", "b.bin"}, limited);
  EXPECT_EQ(expected_banner + "\nError: out of memory.\n", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());
}

TEST_F(Hardening, TenThousandFilesKeepMemoryAndDescriptorsFlat) {
  constexpr int many = 10000;
  std::vector<std::string> names;
  for (int i = 0; i < many; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", i);
    names.push_back(name);
    write_file(dir_ / name, std::string(8, static_cast<char>(i % 3)));
  }
  // Three descriptors for the console, one for the output file and two for
  // a pair's inputs: inputs kept open from one pair to the next would run
  // out at once.
  run_options few_files;
  few_files.open_files = 8;
  const std::vector<std::string> some(names.begin(), names.begin() + 100);
  outcome small = run(some, few_files);
  outcome large = run(names, few_files);
  ASSERT_EQ(0, small.status) << small.out.substr(small.out.size() - 300);
  ASSERT_EQ(0, large.status) << large.out.substr(large.out.size() - 300);
  const std::string routines = output();
  std::size_t count = 0;
  for (std::size_t at = 0; (at = routines.find("rts\n", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(static_cast<std::size_t>(many - 1), count);
  EXPECT_TRUE(routines.ends_with("f09998_to_f09999:\n    lda #$00\n    sta INFILE_SRC+$0000\n"
                                 "    sta INFILE_SRC+$0001\n    sta INFILE_SRC+$0002\n"
                                 "    sta INFILE_SRC+$0003\n    sta INFILE_SRC+$0004\n"
                                 "    sta INFILE_SRC+$0005\n    sta INFILE_SRC+$0006\n"
                                 "    sta INFILE_SRC+$0007\n    rts\n"));
  // The list of names itself is the only thing that grows with it. (The
  // sanitizers' own bookkeeping grows with every allocation, so there only
  // the descriptors are held to.)
#if !defined(FRAMEPOKE_SANITIZED)
  // Under qemu-user the peak is the emulator's too, whose own memory grows
  // with the guest's by an amount that moves with the program's size and
  // layout: two s390x builds that keep the same per file natively (1.0 MiB
  // here) measured under 2 and 2.8 MiB; a few hundred bytes a file still show.
  const long bound_kib = emulator().empty() ? 2048 : 4096;
  EXPECT_LT(large.max_rss_kib - small.max_rss_kib, bound_kib)
      << "peak RSS " << small.max_rss_kib << " KiB for 100 files, " << large.max_rss_kib
      << " KiB for " << many;
#endif
}

// ----------------------------------------------------------- odd paths

TEST_F(Hardening, PathsThatAreNotUtf8) {
  const std::string first = "\xff\xfe.bin";
  const std::string second = "caf\xe9.bin";  // Latin-1, not UTF-8
  fs::copy_file(dir_ / "a.bin", dir_ / first);
  fs::copy_file(dir_ / "b.bin", dir_ / second);
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    run_options in_locale;
    in_locale.environment = {{"LC_ALL", locale}};
    outcome r = run({first, "sub/../" + second}, in_locale);
    pair_view p{first, second, "\xff\xfe_bin_to_caf\xe9_bin:"};
    // "sub" does not exist, so the second name cannot be opened.
    EXPECT_EQ(expected_banner + summary(p) + quoted("couldn't read file", "sub/../" + second),
              r.out);
    EXPECT_EQ(1, r.status);

    r = run({first, second}, in_locale);
    EXPECT_EQ(expected_banner + pair_console(p) + "done!\n", r.out);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("\xff\xfe_bin_to_caf\xe9_bin:" + example_a.substr(example_a.find('\n')), output());
  }
}

TEST_F(Hardening, VeryLongPaths) {
  // About 3000 characters: long, but within what the system opens.
  fs::path deep = dir_;
  std::string relative;
  for (int level = 0; level < 12; ++level) {
    const std::string part(240, static_cast<char>('a' + level));
    deep /= part;
    relative += part + "/";
  }
  fs::create_directories(deep);
  const std::string long_name(250, 'n');
  fs::copy_file(dir_ / "b.bin", deep / long_name);
  outcome r = run({"a.bin", relative + long_name});
  pair_view p{"a.bin", long_name, "a_bin_to_" + long_name + ":"};
  EXPECT_EQ(expected_banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("a_bin_to_" + long_name + ":" + example_a.substr(example_a.find('\n')), output());

  // Past the system's limit for a path: reported with the whole path.
  std::string too_long;
  while (too_long.size() < 5000) too_long += relative;
  too_long += long_name;
  r = run({"a.bin", too_long});
  p.label_line.clear();
  EXPECT_EQ(expected_banner + summary(p) + quoted("couldn't read file", too_long), r.out);
  EXPECT_EQ(1, r.status);
}

}  // namespace
