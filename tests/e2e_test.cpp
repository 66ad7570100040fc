// End-to-end tests: run the built framepoke in a fresh folder and compare
// its standard output, standard error, exit status and output file byte for
// byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

// Every test starts in a fresh folder holding the documentation's worked
// example: a.bin = 00 00 00 00 00, b.bin = 01 02 02 00 05.
class EndToEnd : public tool_test {};

// ---------------------------------------------------------------- help

TEST_F(EndToEnd, NoArgumentsShowsHelpAndCreatesNothing) {
  outcome r = run({});
  EXPECT_EQ(expected_banner + expected_help, r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_FALSE(exists("out.asm"));
}

// ---------------------------------------------------------------- routines

TEST_F(EndToEnd, WorkedExample) {
  outcome r = run({"-r", "x", "-l", "screen", "a.bin", "b.bin"});
  pair_view p;
  p.reg = 'x';
  p.label = "screen";
  EXPECT_EQ(expected_banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(example_x, output());

  r = run({"a.bin", "b.bin"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(example_a, output());
}

// Creates a sparse file of `size` bytes, zero but for `bytes` (position and
// value); the holes take no room on disk. Returns false if the file system
// had to store the zeros after all.
bool make_sparse_file(const fs::path& path,
                      std::initializer_list<std::pair<std::uint64_t, unsigned char>> bytes,
                      std::uint64_t size) {
  static_assert(sizeof(off_t) == 8, "large-file support (_FILE_OFFSET_BITS=64) is needed");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& [at, value] : bytes)
    ok = ok && pwrite(fd, &value, 1, static_cast<off_t>(at)) == 1;
  struct stat st {};
  ok = ok && fstat(fd, &st) == 0 && st.st_blocks < 32768;  // under 16 MiB stored
  close(fd);
  return ok;
}

TEST_F(EndToEnd, InputsPast2And4GiBAreReadFromALargeSkip) {
  // Two sparse files of 4 GiB and 256 bytes compared from the largest skip
  // there is, so that the reads, the positioning and the offsets pass both
  // 2 GiB and 4 GiB: what a 32-bit build gets wrong without large-file
  // support. File positions are given; offsets count from the skip.
  constexpr std::uint64_t size = 0x100000100;
  constexpr std::uint64_t skip = 0x7ffffff0;
  const bool sparse =
      make_sparse_file(dir_ / "src", {{0xc0000000, 6}, {0x100000080, 7}}, size) &&
      make_sparse_file(dir_ / "dst",
                       {{skip - 1, 9},          // skipped
                        {skip, 4},              // offset 0
                        {0x80000000, 1},        // the first byte past 2 GiB
                        {0x80000001, 2},
                        {0xffffffff, 5},        // the last byte below 4 GiB
                        {0x100000000, 5},       // the first byte at 4 GiB
                        {0x100000010, 2},
                        {0x100000080, 7},       // the same in both
                        {size - 1, 3}},
                       size);
  if (!sparse) GTEST_SKIP() << "the temporary folder's file system keeps no sparse files";
  // Over 2 GiB of each file are compared: several seconds natively, most
  // of a minute for a target emulated by qemu-user.
  run_options patient;
  patient.time_limit = 600;
  outcome r = run({"-r", "x", "-s", "0x7ffffff0", "src", "dst"}, patient);
  pair_view p{"src", "dst", "src_to_dst:"};
  p.skip = static_cast<long>(skip);
  p.reg = 'x';
  EXPECT_EQ(expected_banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "src_to_dst:\n"
      "    ldx #$00\n    stx INFILE_SRC+$40000010\n"
      "    inx\n    stx INFILE_SRC+$0010\n"
      "    inx\n    stx INFILE_SRC+$0011\n    stx INFILE_SRC+$80000020\n"
      "    inx\n    stx INFILE_SRC+$8000010f\n"
      "    inx\n    stx INFILE_SRC+$0000\n"
      "    inx\n    stx INFILE_SRC+$8000000f\n    stx INFILE_SRC+$80000010\n"
      "    rts\n",
      output());

}

// ---------------------------------------------------------------- pipes

// Pipes give what files give: inputs through FIFOs (the names under p/),
// through an unnamed pipe named /dev/fd/3 and through the standard input,
// each written by a process of its own, give the console, standard error,
// status and routines of the run on regular files with the same bytes and
// names (base names for the pipes of /dev), wherever the pipe stands in the list, with any skip, and
// also where the pipe ends first, inside the skip or past a read block. A
// pipe in the middle is read twice otherwise, and gives nothing or the
// wrong bytes the second time. A FIFO that is opened twice waits for ever
// for a second writer; the time limit ends such a run.
TEST_F(EndToEnd, PipesAnywhereInTheListGiveWhatFilesGive) {
  // f0 to f3 and g0 to g3: frames past one read block, in two patterns.
  for (std::size_t f = 0; f < 4; ++f) {
    std::string frame(70000 + 1000 * f, '\0');
    for (std::size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<char>((i * 5 + (i % (17 + f) == 0 ? f * 3 : 0)) & 0xff);
    write_file(dir_ / ("f" + std::to_string(f)), frame);
    std::string other(70000 + f * 3000, '\0');
    for (std::size_t i = 0; i < other.size(); ++i)
      other[i] = static_cast<char>((i * 7 + (i % (13 + f) == 0 ? f : 0)) & 0xff);
    write_file(dir_ / ("g" + std::to_string(f)), other);
  }
  // count and changed: 70000 bytes, changed in every 4099th; the rest are
  // short files, a .prg's two bytes of address first.
  std::string counting(70000, '\0');
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(i % 251);
  std::string changed = counting;
  for (std::size_t i = 0; i < changed.size(); i += 4099) changed[i] = '\x7f';
  write_file(dir_ / "count", counting);
  write_file(dir_ / "changed", changed);
  write_file(dir_ / "cut", changed.substr(0, 69000));
  write_file(dir_ / "count10", counting.substr(0, 10));
  write_file(dir_ / "changed12", changed.substr(0, 12));
  write_file(dir_ / "prg6", std::string("\x01\x08\x00\x00\x00\x00", 6));
  write_file(dir_ / "prg7", std::string("\x01\x08\x07\x00\x09\x00\xff", 7));
  write_file(dir_ / "prg4", std::string("\x01\x08\x00\x05", 4));
  write_file(dir_ / "prg3", std::string("\x01\x08\x00", 3));
  struct row {
    std::vector<std::string> args;
    std::string feed;  // what is piped into the standard input, or /dev/fd/3
    int status = 0;    // the files' run's, so that a row cannot pass by failing alike
  };
  std::vector<row> rows = {
      {{"f0", "p/f1", "f2"}, ""},
      {{"-s", "2", "f0", "p/f1", "f2"}, ""},
      {{"p/f0", "f1", "f2"}, ""},
      {{"f0", "f1", "p/f2"}, ""},
      {{"-s", "-1", "f0", "p/f1", "p/f2", "f3"}, ""},
      {{"-r", "x", "-s", "65537", "p/f0", "f1", "p/f2", "f3"}, ""},
      {{"p/f0", "p/f1", "p/f2", "p/f3"}, ""},
      {{"f0", "/dev/stdin", "f2"}, "f1"},
      {{"-s", "3", "f0", "/dev/stdin", "f2", "f3"}, "f1"},
      // Two inputs, each piped in turn.
      {{"-s", "2", "p/prg6", "prg7"}, ""},
      {{"-s", "2", "prg6", "p/prg7"}, ""},
      {{"-s", "2", "p/prg4", "prg3"}, "", 1},  // the destination is shorter
      {{"-s", "2", "prg4", "p/prg3"}, "", 1},
      {{"-s", "65539", "p/count", "changed"}, ""},  // more than one read block
      {{"-s", "65539", "count", "p/changed"}, ""},
      {{"-s", "69999", "p/count", "changed"}, ""},
      {{"-s", "69999", "count", "p/changed"}, ""},
      {{"-s", "70000", "p/count", "changed"}, ""},  // nothing left to compare
      {{"-s", "70000", "count", "p/changed"}, ""},
      {{"-s", "90000", "p/count", "changed"}, ""},  // both end inside the skipped bytes
      {{"-s", "90000", "count", "p/changed"}, ""},
      {{"-s", "69999", "p/count", "cut"}, "", 1},  // the destination ends first
      {{"-s", "69999", "count", "p/cut"}, "", 1},
      {{"-s", "-4", "p/count10", "changed12"}, ""},
      {{"-s", "-4", "count10", "p/changed12"}, ""},
  };
  // An unnamed pipe first, in the middle and last of three and four inputs.
  for (std::size_t count : {std::size_t{3}, std::size_t{4}}) {
    for (std::size_t at = 0; at < count; ++at) {
      for (const char* skip : {"0", "2", "65537", "-1"}) {
        row r{{"-s", skip}, "g"};
        r.feed += std::to_string(at);
        for (std::size_t f = 0; f < count; ++f) {
          r.args.push_back(f == at ? "/dev/fd/3" : "g");
          if (f != at) r.args.back() += std::to_string(f);
        }
        rows.push_back(r);
      }
    }
  }
  for (const row& r : rows) {
    std::string trace;
    for (const std::string& a : r.args) trace += " " + a;
    SCOPED_TRACE(trace);
    std::vector<std::string> regular;
    std::string script = "mkdir -p p && ";
    bool unnamed = false;
    for (const std::string& a : r.args) {
      if (a.rfind("p/", 0) == 0) {
        // The file run reads the same bytes under the FIFO's own name, as
        // its messages name it.
        const std::string name = a.substr(2);
        regular.push_back(a);
        fs::remove(dir_ / a);  // a FIFO of an earlier row
        write_file(dir_ / a, read_file(dir_ / name));
        script += "rm -f " + a + " && mkfifo " + a + " && { timeout 60 sh -c 'cat " + name +
                  " > " + a + "' >/dev/null 2>&1 & } && ";
      } else if (a == "/dev/stdin") {
        regular.push_back("r/stdin");
        write_file(dir_ / "r" / "stdin", read_file(dir_ / r.feed));
      } else if (a == "/dev/fd/3") {
        regular.push_back("r/3");
        write_file(dir_ / "r" / "3", read_file(dir_ / r.feed));
        unnamed = true;
      } else {
        regular.push_back(a);
      }
    }
    if (unnamed)
      script += "exec 3< <(cat " + r.feed + ") && exec \"$0\" \"$@\"";
    else
      script += r.feed.empty() ? "exec \"$0\" \"$@\"" : "cat " + r.feed + " | \"$0\" \"$@\"";
    fs::remove(dir_ / "out.asm");
    const outcome expected = run(regular);
    ASSERT_EQ(r.status, expected.status);
    const std::string routines = output();
    fs::remove(dir_ / "out.asm");
    run_options piped;
    piped.prefix = {"bash", "-c", script};
    piped.time_limit = 30;
    const outcome result = run(r.args, piped);
    EXPECT_EQ(expected.out, result.out);
    EXPECT_EQ(expected.err, result.err);
    EXPECT_EQ(expected.status, result.status);
    EXPECT_EQ(routines, output());
  }
}

// A middle input too large to be kept in memory, where no temporary copy
// of it fits: a file-size limit (ulimit -f) stands for a small or full
// temporary folder. Reading the inputs needs no room on any disk, so the
// run must give what it gives without the limit; its routines are small
// enough for the limit.
TEST_F(EndToEnd, AMiddleInputThatNoTemporaryCopyTakesIsStillCompared) {
  constexpr std::size_t size = (std::size_t{16} << 20) + 1;  // past what is kept in memory
  for (std::size_t f = 0; f < 3; ++f) {
    std::string frame(size, '\0');
    frame[1000 * f] = static_cast<char>(f + 1);
    frame[size - 1 - f] = static_cast<char>(f + 7);
    write_file(dir_ / ("f" + std::to_string(f)), frame);
  }
  run_options small_files;
  small_files.file_size = std::size_t{1} << 20;
  const std::vector<std::vector<std::string>> rows = {
      {"f0", "f1", "f2"},
      {"f0", "p/f1", "f2"},
  };
  for (const std::vector<std::string>& args : rows) {
    SCOPED_TRACE(args[1]);
    fs::remove(dir_ / "out.asm");
    const outcome expected = run({"f0", "f1", "f2"});
    ASSERT_EQ(0, expected.status);
    const std::string routines = output();
    fs::remove(dir_ / "out.asm");
    run_options limited = small_files;
    limited.time_limit = 60;
    if (args[1] == "p/f1")
      limited.prefix = {"bash", "-c",
                        "mkdir -p p && rm -f p/f1 && mkfifo p/f1 && "
                        "{ timeout 60 sh -c 'cat f1 > p/f1' >/dev/null 2>&1 & } && "
                        "exec \"$0\" \"$@\""};
    const outcome r = run(args, limited);
    EXPECT_EQ(expected.out, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(routines, output());
  }
}

TEST_F(EndToEnd, APipeNamedTwiceIsRefusedBeforeTheOutputIsTouched) {
  write_file(dir_ / "out.asm", "old routines\n");
  run_options piped;
  piped.prefix = {"bash", "-c", "cat b.bin | \"$0\" \"$@\""};
  piped.time_limit = 30;
  const outcome r = run({"a.bin", "/dev/stdin", "b.bin", "/dev/stdin"}, piped);
  EXPECT_EQ(expected_banner +
                "\nError: input file \"/dev/stdin\" is named more than once, but it can be read "
                "only once.\n",
            r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("old routines\n", output());
}

// ---------------------------------------------------------------- errors
// One row per contract: which stream a message reaches, the exit status,
// and whether the output file is untouched. The text of each message, and
// its cases, live with the code that finds it (options_test,
// output_file_test, input_file_test, difference_table_test,
// framepoke_test).

TEST_F(EndToEnd, RunsThatEndBeforeTheOutputIsTouched) {
  struct row {
    std::vector<std::string> args;
    std::string message;
    std::string err;
  };
  const std::vector<row> rows = {
      // the option scan's own diagnostics, named by the program as
      // invoked, go to standard error; the run's error follows on the
      // console
      {{"-H", "-i"}, "\nError: no files specified.\n",
       "framepoke: unknown option -- H\nframepoke: option requires an argument -- i\n"},
      // a value the run refuses is the run's error, on the console only,
      // even with both inputs there to be compared
      {{"-i", "abc", "a.bin", "b.bin"},
       "\nError: -i needs an integer value for string intendation\n", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.front() + " ... " + r.args.back());
    outcome result = run(r.args);
    EXPECT_EQ(expected_banner + r.message, result.out);
    EXPECT_EQ(r.err, result.err);
    EXPECT_EQ(1, result.status);
    EXPECT_FALSE(exists("out.asm"));
  }
}

TEST_F(EndToEnd, OutputThatCannotBeCreated) {
  // Permission bits do not stop root, so a root run is made as nobody.
  if (const std::string problem = unprivileged_run_problem(); !problem.empty())
    SKIP_OR_FAIL_IN_CI(problem);
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
  run_options unprivileged;
  unprivileged.unprivileged = true;
  outcome r = run({"-o", "ro/out.asm", "a.bin", "b.bin"}, unprivileged);
  EXPECT_EQ(expected_banner + quoted("couldn't create file", "ro/out.asm"), r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, UnreadableInputsAreReportedAfterTheirSummary) {
  write_file(dir_ / "out.asm", "old routines\n");
  outcome r = run({"missing.bin", "b.bin"});
  EXPECT_EQ(expected_banner + summary({"missing.bin"}) + quoted("couldn't read file", "missing.bin"),
            r.out);
  EXPECT_EQ(1, r.status);
  // The output was emptied before the first pair.
  EXPECT_EQ("", output());
}

// Also where the source never ends (/dev/zero in the middle of the list):
// it is read only as far as the destination it is compared with, so the
// run ends with the same message, neither filling the temporary folder or
// memory with it nor waiting for its end. A file-size limit keeps a run
// that copies it from filling the disk.
TEST_F(EndToEnd, ShorterDestinationIsAnErrorAndLeavesNoPartialRoutine) {
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero on this system";
  write_file(dir_ / "short.bin", std::string(3, '\x09'));
  const struct {
    std::vector<std::string> args;
    pair_view first, second;
    std::string message, routines;
  } rows[] = {
      {{"a.bin", "b.bin", "short.bin"},
       {},
       {"b.bin", "short.bin", "b_bin_to_short_bin:"},
       "\nError: destination file \"short.bin\" is shorter than source file \"b.bin\".\n",
       example_a},
      {{"a.bin", "/dev/zero", "short.bin"},
       {"a.bin", "zero", "a_bin_to_zero:"},
       {"zero", "short.bin", "zero_to_short_bin:"},
       "\nError: destination file \"short.bin\" is shorter than source file \"/dev/zero\".\n",
       "a_bin_to_zero:\n    rts\n"},
  };
  run_options small_files;
  small_files.file_size = std::size_t{1} << 20;
  small_files.time_limit = 60;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[1]);
    fs::remove(dir_ / "out.asm");
    const outcome r = run(row.args, small_files);
    EXPECT_EQ(expected_banner + pair_console(row.first) + pair_console(row.second) + row.message,
              r.out);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(row.routines, output());
  }
}

TEST_F(EndToEnd, OutputNamingAnInputIsRefusedBeforeAnythingIsEmptied) {
  struct row {
    std::vector<std::string> args;
    std::string outfile;
    bool existed;
  };
  const std::vector<row> rows = {
      {{"-o", "a.bin", "a.bin", "b.bin"}, "a.bin", true},
      // the default output, not there yet: the file the run created goes
      {{"a.bin", "out.asm"}, "out.asm", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.outfile);
    outcome result = run(r.args);
    EXPECT_EQ(expected_banner + "\nError: output file \"" + r.outfile +
                  "\" is also an input file.\n",
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(r.existed, exists(r.outfile));
    EXPECT_EQ(std::string(5, '\0'), output("a.bin"));
  }
}

TEST_F(EndToEnd, StandardOutputThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  run_options full;
  full.stdout_path = "/dev/full";
  // A complete run keeps its routines but does not pass for a success.
  outcome r = run({"a.bin", "b.bin"}, full);
  EXPECT_EQ("\nError: couldn't write standard output.\n", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a, output());
}

TEST_F(EndToEnd, OutputThatIsTheStandardOutputIsRefused) {
  // What a shell does before the run: `> out.asm`, `| cat`.
  struct row {
    std::vector<std::string> options;
    std::string outfile;
    std::string stdout_path;  // empty: a pipe into cat
  };
  const std::vector<row> rows = {
      {{}, "out.asm", "out.asm"},
      {{"-o", "/dev/stdout"}, "/dev/stdout", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.outfile + (r.stdout_path.empty() ? " into a pipe" : " into " + r.stdout_path));
    std::vector<std::string> args = r.options;
    args.insert(args.end(), {"a.bin", "b.bin"});
    run_options console;
    console.stdout_path = r.stdout_path;
    if (r.stdout_path.empty())
      console.prefix = {"bash", "-c", "\"$0\" \"$@\" | cat; exit ${PIPESTATUS[0]}"};
    outcome result = run(args, console);
    EXPECT_EQ("\nError: output file \"" + r.outfile + "\" is also the standard output.\n",
              result.err);
    EXPECT_EQ(1, result.status);
    // The banner, which the run printed first, and nothing else.
    EXPECT_EQ(expected_banner, r.stdout_path.empty() ? result.out : output(r.stdout_path));
  }
  // Standard output and the output file both the null device: nothing
  // of either is kept, so nothing is spoilt.
  run_options nowhere;
  nowhere.stdout_path = "/dev/null";
  outcome r = run({"-o", "/dev/null", "a.bin", "b.bin"}, nowhere);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
}

TEST_F(EndToEnd, OutputThatIsTheStandardErrorIsRefused) {
  // `2>> e.log`: the log's earlier text stays, and the message goes to the
  // standard output, where every other failure goes.
  write_file(dir_ / "e.log", "earlier text\n");
  run_options log;
  log.prefix = {"bash", "-c", "\"$0\" \"$@\" 2>> e.log"};
  const outcome r = run({"-o", "e.log", "a.bin", "b.bin"}, log);
  EXPECT_EQ(expected_banner + "\nError: output file \"e.log\" is also the standard error.\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("earlier text\n", output("e.log"));
}

TEST_F(EndToEnd, ASecondRunOnTheSameOutputFailsAndLeavesTheFirstAlone) {
  // The first run waits for its last input, a FIFO, with its first routine
  // written; a second run on the same output meanwhile must neither empty
  // nor splice into it.
  ASSERT_EQ(0, mkfifo((dir_ / "slow").c_str(), 0600));
  const started_run first = start_in(dir_, {"a.bin", "b.bin", "slow"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (output() != example_a && std::chrono::steady_clock::now() < deadline) usleep(2000);
  ASSERT_EQ(example_a, output());

  const outcome second = run({"b.bin", "a.bin"});
  EXPECT_EQ(expected_banner + "\nError: output file \"out.asm\" is in use by another run.\n",
            second.out);
  EXPECT_EQ(1, second.status);
  EXPECT_EQ(example_a, output());

  // The first run then completes as if alone.
  const std::string last = read_file(dir_ / "a.bin");
  {
    std::ofstream fifo(dir_ / "slow", std::ios::binary);
    fifo << last;
  }
  const outcome done = finish(first);
  EXPECT_EQ(0, done.status);
  const std::string routines = output();
  fs::remove(dir_ / "slow");
  write_file(dir_ / "slow", last);
  ASSERT_EQ(0, run({"-o", "alone.asm", "a.bin", "b.bin", "slow"}).status);
  EXPECT_EQ(output("alone.asm"), routines);
}

TEST_F(EndToEnd, ClosedStandardOutputIsNotTheOutputFile) {
  // The output file may get the standard output's number; the console text
  // must still not reach it, also where more of it than a stdio buffer
  // holds is written while the output is open.
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) files.insert(files.end(), {"a.bin", "b.bin"});
  outcome r = run(files);
  ASSERT_EQ(0, r.status);
  ASSERT_GT(r.out.size(), std::size_t{8192});
  const std::string routines = output();
  run_options closed;
  closed.stdout_closed = true;
  r = run(files, closed);
  EXPECT_EQ("\nError: couldn't write standard output.\n", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(routines, output());
  // A failure is not lost with the console: its message goes to standard
  // error instead.
  r = run({"-o", "x.asm", "a.bin", "missing.bin"}, closed);
  EXPECT_EQ("\nError: couldn't read file \"missing.bin\".\n", r.err);
  EXPECT_EQ(1, r.status);
}

// Checks a failed run's console: the whole of it where the standard output
// is open, else the message, which then goes to the standard error.
void expect_failure_console(const standard_stream_names& stream, const std::string& console,
                            const std::string& message, const outcome& r) {
  if (stream.number == 1) {
    EXPECT_EQ(message, r.err);
  } else {
    EXPECT_EQ(console + message, r.out);
    EXPECT_EQ("", r.err);
  }
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, AnInputNamingAClosedStandardStreamCannotBeRead) {
  // The name reaches whatever the run itself opened as that number, were
  // it allowed one: the output file, or another input read again in its
  // place. It must name nothing, wherever it stands in the list (the
  // empty name below); the pairs before its own keep their routines.
  const std::vector<std::vector<std::string>> lists = {
      {"", "a.bin", "b.bin"},
      {"a.bin", "", "b.bin"},
      {"a.bin", "b.bin", ""},
      {"a.bin", ""},
  };
  for (const standard_stream_names& stream : standard_streams) {
    for (const std::string& name : stream.names) {
      for (std::vector<std::string> files : lists) {
        const auto named = std::find(files.begin(), files.end(), "");
        const std::size_t at = static_cast<std::size_t>(named - files.begin());
        *named = name;
        std::string trace;
        for (const std::string& file : files) trace += " " + file;
        SCOPED_TRACE(trace);
        fs::remove(dir_ / "out.asm");
        const outcome r = run(files, with_stream_closed(stream.number));
        const std::string base = fs::path(name).filename().string();
        std::string console = expected_banner;
        if (at == 2) console += pair_console({});
        console += at == 0 ? summary({base, "a.bin"}) : summary({files[at - 1], base});
        expect_failure_console(stream, console, quoted("couldn't read file", name), r);
        EXPECT_EQ(at == 2 ? example_a : "", output());
      }
    }
  }
}

TEST_F(EndToEnd, AnOutputNamingAClosedStandardStreamCannotBeCreated) {
  for (const standard_stream_names& stream : standard_streams) {
    for (const std::string& name : stream.names) {
      SCOPED_TRACE(name);
      const outcome r = run({"-o", name, "a.bin", "b.bin"}, with_stream_closed(stream.number));
      expect_failure_console(stream, expected_banner, quoted("couldn't create file", name), r);
    }
  }
}

TEST_F(EndToEnd, FailedWriteIsReportedAndNotTakenForSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  outcome r = run({"-o", "/dev/full", "a.bin", "b.bin"});
  pair_view p;
  p.outfile = "/dev/full";
  EXPECT_EQ(expected_banner + pair_console(p) + "\nError: couldn't write file \"/dev/full\".\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, PairThatCannotBeWrittenWholeIsTakenBackOut) {
  // The second routine outgrows a file-size limit (ulimit -f) part way: it
  // is a write failure like a full disk, not SIGXFSZ ending the run, and
  // the file must end with the first routine, not with half of the second.
  write_file(dir_ / "zeros", std::string(4000, '\0'));
  write_file(dir_ / "ones", std::string(4000, '\1'));
  run_options small_files;
  small_files.file_size = 4096;
  outcome r = run({"a.bin", "b.bin", "zeros", "ones"}, small_files);
  pair_view ab, bz{"b.bin", "zeros", "b_bin_to_zeros:"}, zo{"zeros", "ones", "zeros_to_ones:"};
  EXPECT_EQ(expected_banner + pair_console(ab) + pair_console(bz) + pair_console(zo) +
                "\nError: couldn't write file \"out.asm\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a +
                "b_bin_to_zeros:\n    lda #$00\n    sta INFILE_SRC+$0000\n    sta INFILE_SRC+$0001\n"
                "    sta INFILE_SRC+$0002\n    sta INFILE_SRC+$0004\n    rts\n",
            output());
}

// Tests that write gigabytes; the suite's label expensive lets builds
// leave them out.
class HugeOutput : public tool_test {};

// `size` bytes of `path` from `at` on.
std::string read_part(const fs::path& path, std::uint64_t at, std::size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(at));
  std::string part(size, '\0');
  in.read(part.data(), static_cast<std::streamsize>(size));
  part.resize(static_cast<std::size_t>(in.gcount()));
  return part;
}

TEST_F(HugeOutput, PairFailingPast4GiBIsTakenBackOutWhole) {
  // An indentation of 256 MiB makes each empty routine that long: 17 of them
  // fill 4.25 GiB, and the 18th fails half way on the file size limit. It
  // must be taken back out, which takes the output's size past 2 GiB and
  // 4 GiB and sets it back there: what a 32-bit build gets wrong without
  // large-file support.
  constexpr std::uint64_t indent = 0x10000000;
  constexpr std::uint64_t routine = indent + 20;  // label line, spaces, "rts\n"
  constexpr std::uint64_t kept = 17;
  std::error_code ec;
  const fs::space_info space = fs::space(dir_, ec);
  if (ec || space.available < kept * routine + routine + (std::uint64_t{1} << 28))
    GTEST_SKIP() << "needs 4.8 GiB free in the temporary folder " << dir_;
  run_options limited;
  limited.file_size = kept * routine + routine / 2;
  limited.time_limit = 300;
  std::vector<std::string> args = {"-i", "0x10000000"};
  args.insert(args.end(), kept + 2, "a.bin");
  outcome r = run(args, limited);
  const pair_view aa{"a.bin", "a.bin", "a_bin_to_a_bin:"};
  std::string console = expected_banner;
  for (std::uint64_t i = 0; i < kept + 1; ++i) console += pair_console(aa);
  EXPECT_EQ(console + "\nError: couldn't write file \"out.asm\".\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(kept * routine, fs::file_size(dir_ / "out.asm", ec));
  for (std::uint64_t i = 0; i < kept; ++i) {
    SCOPED_TRACE("routine " + std::to_string(i + 1));
    EXPECT_EQ("a_bin_to_a_bin:\n    ", read_part(dir_ / "out.asm", i * routine, 20));
    EXPECT_EQ("        rts\n", read_part(dir_ / "out.asm", (i + 1) * routine - 12, 12));
  }
  fs::remove(dir_ / "out.asm", ec);
}

TEST_F(EndToEnd, ReadErrorsNameTheFileThatFailed) {
  // Reading a process's own memory at offset 0 fails with an I/O error on
  // Linux, which no ordinary file can be made to do.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "needs Linux's /proc";
  outcome r = run({"a.bin", "b.bin", "/proc/self/mem"});
  pair_view ab, bm{"b.bin", "mem", "b_bin_to_mem:"};
  EXPECT_EQ(expected_banner + pair_console(ab) + pair_console(bm) +
                "\nError: couldn't read file \"/proc/self/mem\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a, output());

  r = run({"/proc/self/mem", "a.bin"});
  pair_view ma{"mem", "a.bin", "mem_to_a_bin:"};
  EXPECT_EQ(expected_banner + pair_console(ma) + "\nError: couldn't read file \"/proc/self/mem\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());
}

}  // namespace
