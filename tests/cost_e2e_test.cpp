// End-to-end tests of framepoke-cost: the built program run in a fresh
// folder on what the built framepoke wrote there, its standard output,
// standard error and exit status compared byte for byte.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framepoke_version.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

class CostEndToEnd : public tool_test {
 protected:
  outcome cost(const std::vector<std::string>& args, run_options options = {}) {
    options.binary = FRAMEPOKE_COST_BINARY;
    return run(args, options);
  }
  // Runs framepoke, which must succeed.
  void framepoke(const std::vector<std::string>& args) {
    const outcome r = run(args);
    ASSERT_EQ(0, r.status) << r.out << r.err;
  }
};

const std::string header =
    "routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %\n";

// The worked example, a.bin to b.bin, with each register.
const std::string worked_a = "a_bin_to_b_bin       4      3     0     19      28   0.14    0.16\n";
const std::string worked_x = "a_bin_to_b_bin       4      2     1     18      28   0.14    0.16\n";

// The total line of a table of one routine whose line is `line`.
std::string total_of(const std::string& line) {
  return "total" + std::string(9, ' ') + line.substr(14);
}

const std::string usage_hint = "Try 'framepoke-cost --help' for more information.\n";

TEST_F(CostEndToEnd, ReportsTheWorkedExampleWithEveryRegisterIndentAndLabel) {
  struct row {
    std::vector<std::string> options;
    const std::string& line;
  };
  for (const row& r : {row{{}, worked_a}, row{{"-r", "x", "-l", "screen"}, worked_x},
                       row{{"-r", "y", "-i", "0", "-l", ""}, worked_x},
                       row{{"-r", "x", "-i", "12", "-l", "my label+$x"}, worked_x}}) {
    std::vector<std::string> args = r.options;
    args.insert(args.end(), {"a.bin", "b.bin"});
    framepoke(args);
    const std::string total = total_of(r.line);
    const outcome got = cost({"out.asm"});
    EXPECT_EQ(header + r.line + total, got.out) << ::testing::PrintToString(args);
    EXPECT_EQ("", got.err);
    EXPECT_EQ(0, got.status);

    write_file(dir_ / "crlf.asm", crlf(read_file(dir_ / "out.asm")));
    EXPECT_EQ(header + r.line + total, cost({"crlf.asm"}).out) << "CR LF";
  }
}

// The worked example's 28 cycles from badline 51: its 9 cycles after the
// VIC-II's on PAL, 11 on NTSC, then the next line; blanked, one line.
TEST_F(CostEndToEnd, CountsRasterLinesAndFailsAStepOverTheLineBudget) {
  framepoke({"a.bin", "b.bin"});
  const std::string lines_header =
      "routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %  PAL lines  NTSC lines\n";
  const std::string figures = "     4      3     0     19      28   0.14    0.16";
  const outcome over = cost({"--raster-line=51", "--line-budget=1", "out.asm"});
  EXPECT_EQ(lines_header + "a_bin_to_b_bin  " + figures + "          2           2\n" +
                "total           " + figures + "          2           2\n" +
                "step 1          " + figures + "          2           2\n",
            over.out);
  EXPECT_EQ("framepoke-cost: step 1 takes 2 raster lines on PAL and 2 on NTSC from line 51, more "
            "than the line budget of 1: out.asm: a_bin_to_b_bin (28)\n",
            over.err);
  EXPECT_EQ(1, over.status);
  const outcome blank = cost({"--raster-line=51", "--screen=off", "--line-budget=1", "out.asm"});
  EXPECT_EQ("", blank.err);
  EXPECT_EQ(0, blank.status);
  const outcome bad = cost({"--raster-line=400", "out.asm"});
  EXPECT_EQ("", bad.out);
  EXPECT_EQ("framepoke-cost: invalid --raster-line value '400' (a raster line from 0 to 311, "
            "decimal or hex after $ or 0x)\n" + usage_hint,
            bad.err);
  EXPECT_EQ(2, bad.status);
}

TEST_F(CostEndToEnd, ReportsEveryRoutineOfEveryFileInOrder) {
  write_file(dir_ / "c.bin", std::string("\x01\x02\x03\x00\x04", 5));
  framepoke({"-r", "x", "-o", "loop.asm", "a.bin", "b.bin", "c.bin", "a.bin"});
  framepoke({"-o", "same.asm", "a.bin", "a.bin"});
  const outcome r = cost({"loop.asm", "same.asm", "--csv"});
  EXPECT_EQ(
      "file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n"
      "loop.asm,a_bin_to_b_bin,4,2,1,18,28,0.14,0.16\n"
      "loop.asm,b_bin_to_c_bin,2,1,1,10,18,0.09,0.11\n"
      "loop.asm,c_bin_to_a_bin,4,1,0,15,24,0.12,0.14\n"
      "same.asm,a_bin_to_a_bin,0,0,0,1,6,0.03,0.04\n",
      r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
}

// A frame whose name holds ';' gives a label line whose start reads as a
// comment or an instruction: it is read as the label all the same, with the
// warning, and gives the figures a name without ';' gives.
TEST_F(CostEndToEnd, ReadsTheLabelLineOfEveryFrameName) {
  const std::string warning_tail =
      " is not one every assembler takes (a letter or '_' first, then letters, digits and '_')\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-i", "0"}, {"-r", "x", "-i", "0"}, {"-r", "y", "-i", "1"}}) {
    // The figures and warnings for a name that holds no ';', "p-.bin".
    write_file(dir_ / "p-.bin", read_file(dir_ / "a.bin"));
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", "p.asm", "p-.bin", "b.bin", "p-.bin"});
    framepoke(args);
    const outcome reference = cost({"--csv", "p.asm"});
    ASSERT_EQ(0, reference.status) << reference.err;
    for (const std::string name : {";a", "rts;a", "; note", "a;rts", "lda #$00;a"}) {
      write_file(dir_ / (name + ".bin"), read_file(dir_ / "a.bin"));
      args = options;
      args.insert(args.end(), {"-o", "s.asm", name + ".bin", "b.bin", name + ".bin"});
      framepoke(args);
      auto renamed = [&](std::string text) {
        for (std::size_t at; (at = text.find("p-_bin")) != std::string::npos;)
          text.replace(at, 6, name + "_bin");
        for (std::size_t at; (at = text.find("p.asm")) != std::string::npos;)
          text.replace(at, 5, "s.asm");
        return text;
      };
      const outcome got = cost({"--csv", "s.asm"});
      EXPECT_EQ(renamed(reference.out), got.out)
          << name << " " << ::testing::PrintToString(options);
      EXPECT_EQ(renamed(reference.err), got.err) << name;
      EXPECT_NE(std::string::npos, got.err.find("label " + name + "_bin_to_b_bin" + warning_tail))
          << got.err;
      EXPECT_EQ(0, got.status) << name;
    }
  }
}

// Control characters of either set, raw or in UTF-8, reach no terminal:
// neither in the table nor in a message, file names included; the CSV
// keeps the bytes.
TEST_F(CostEndToEnd, ShowsC1ControlsAsTheirBytes) {
  write_file(dir_ / "e\xc2\x9b.bin", read_file(dir_ / "a.bin"));
  write_file(dir_ / "\x9b.bin", read_file(dir_ / "b.bin"));
  framepoke({"-r", "x", "-o", "c\x9b.asm", "e\xc2\x9b.bin", "\x9b.bin"});
  const std::string name = "e\\xc2\\x9b_bin_to_\\x9b_bin";
  outcome got = cost({"--budget=27", "c\x9b.asm"});
  EXPECT_EQ("routine                    stores  loads  incs  bytes  cycles  PAL %  NTSC %\n" +
                name + "       4      2     1     18      28   0.14    0.16\n"
                "total                           4      2     1     18      28   0.14    0.16\n",
            got.out);
  EXPECT_EQ("framepoke-cost: c\\x9b.asm: " + name + " takes 28 cycles, more than the budget of 27\n"
            "framepoke-cost: warning: c\\x9b.asm:1: label " + name +
                " is not one every assembler takes (a letter or '_' first, then letters, digits "
                "and '_')\n",
            got.err);
  EXPECT_EQ(1, got.status);

  got = cost({"--csv", "c\x9b.asm"});
  EXPECT_EQ("file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n"
            "c\x9b.asm,e\xc2\x9b_bin_to_\x9b_bin,4,2,1,18,28,0.14,0.16\n",
            got.out);

  got = cost({"nothing\xc2\x85.asm"});
  EXPECT_EQ("framepoke-cost: nothing\\xc2\\x85.asm: No such file or directory\n", got.err);
  EXPECT_EQ(2, got.status);
}

// A file name may hold a line feed: the CSV quotes it, so that it stays
// one field of one line, and the table shows it as its byte.
TEST_F(CostEndToEnd, KeepsAFileNameWithALineFeedInOneCsvField) {
  framepoke({"-r", "x", "-o", "two\nlines.asm", "a.bin", "b.bin"});
  framepoke({"-r", "x", "-o", "one.asm", "a.bin", "b.bin"});
  const outcome got = cost({"--csv", "two\nlines.asm", "one.asm"});
  EXPECT_EQ("file,routine,stores,loads,incs,bytes,cycles,pal_percent,ntsc_percent\n"
            "\"two\nlines.asm\",a_bin_to_b_bin,4,2,1,18,28,0.14,0.16\n"
            "one.asm,a_bin_to_b_bin,4,2,1,18,28,0.14,0.16\n",
            got.out);
  EXPECT_EQ("framepoke-cost: warning: one.asm:1: routine a_bin_to_b_bin is also at "
            "two\\x0alines.asm:1; assembled together, its label is defined twice\n",
            got.err);
  EXPECT_EQ(0, got.status);
}

// Windows editors may start a UTF-8 file with a byte-order mark, and Windows
// PowerShell 5 writes UTF-16.
TEST_F(CostEndToEnd, PassesOverAUtf8MarkAndNamesUtf16) {
  framepoke({"a.bin", "b.bin"});
  const std::string routines = read_file(dir_ / "out.asm");
  write_file(dir_ / "mark.asm", "\xef\xbb\xbf" + routines);
  std::string little = "\xff\xfe", big = "\xfe\xff";
  for (char c : crlf(routines)) {
    little += c;
    little += '\0';
    big += '\0';
    big += c;
  }
  write_file(dir_ / "little.asm", little);
  write_file(dir_ / "big.asm", big);
  outcome got = cost({"mark.asm"});
  EXPECT_EQ(header + worked_a + total_of(worked_a), got.out);
  EXPECT_EQ("", got.err);
  EXPECT_EQ(0, got.status);

  got = cost({"little.asm", "mark.asm", "big.asm"});
  EXPECT_EQ(header + worked_a + total_of(worked_a), got.out);
  EXPECT_EQ("framepoke-cost: little.asm: is UTF-16; save it as UTF-8 or ASCII\n"
            "framepoke-cost: big.asm: is UTF-16; save it as UTF-8 or ASCII\n",
            got.err);
  EXPECT_EQ(2, got.status);
}

// Standard input, here /dev/null, holds no routine: that passes no budget.
TEST_F(CostEndToEnd, StandardInputWithoutARoutineIsTrouble) {
  const outcome got = cost({"--budget=1000", "-"});
  EXPECT_EQ("", got.out);
  EXPECT_EQ("framepoke-cost: -: holds no routine\n", got.err);
  EXPECT_EQ(2, got.status);
}

TEST_F(CostEndToEnd, ZeroPageStoresOnlyWithAnAddressBelowPageOne) {
  framepoke({"-r", "x", "-l", "zp", "a.bin", "b.bin"});
  struct row {
    std::vector<std::string> args;
    std::string line;
  };
  // Offsets 0, 1, 2 and 4: with the label at $00fc all but the last lie in
  // the zero page. Where each address puts the stores is speedcode_reader_test's.
  for (const row& r : {row{{"out.asm"}, "4      2     1     18      28   0.14    0.16"},
                       row{{"--address=$00fc", "out.asm"}, "4      2     1     15      25   0.13    0.15"}}) {
    const outcome got = cost(r.args);
    EXPECT_EQ(header + "a_bin_to_b_bin       " + r.line + "\ntotal                " + r.line + "\n",
              got.out)
        << ::testing::PrintToString(r.args);
    EXPECT_EQ(0, got.status);
  }
}

TEST_F(CostEndToEnd, BudgetEndsWithStatusOneAndNamesEveryRoutineOverIt) {
  write_file(dir_ / "c.bin", std::string("\x01\x02\x03\x00\x04", 5));
  framepoke({"-r", "x", "a.bin", "b.bin", "c.bin", "a.bin"});
  const std::string table =
      "routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
      "a_bin_to_b_bin       4      2     1     18      28   0.14    0.16\n"
      "b_bin_to_c_bin       2      1     1     10      18   0.09    0.11\n"
      "c_bin_to_a_bin       4      1     0     15      24   0.12    0.14\n"
      "total               10      4     2     43      70   0.36    0.41\n";
  struct row {
    std::vector<std::string> budget;
    std::string err;
    int status;
  };
  for (const row& r : {
           row{{"--budget", "28"}, "", 0},
           row{{"--budget", "23"},
               "framepoke-cost: out.asm: a_bin_to_b_bin takes 28 cycles, more than the budget of 23\n"
               "framepoke-cost: out.asm: c_bin_to_a_bin takes 24 cycles, more than the budget of 23\n",
               1},
           // The other budgets' texts are cost_run_test's; here their stream and status.
           row{{"--bytes-budget=42"},
               "framepoke-cost: all routines take 43 bytes, more than the bytes budget of 42\n", 1},
       }) {
    std::vector<std::string> args = r.budget;
    args.push_back("out.asm");
    const outcome got = cost(args);
    EXPECT_EQ(table, got.out) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err, got.err) << ::testing::PrintToString(args);
    EXPECT_EQ(r.status, got.status) << ::testing::PrintToString(args);
  }
}

// One row per contract: a file that cannot be used is named on standard
// error, with status 2, and left out of the report. The messages' texts are
// speedcode_reader_test's and cost_run_test's.
TEST_F(CostEndToEnd, BadInputIsNamedAndLeftOutWithStatusTwo) {
  framepoke({"a.bin", "b.bin"});
  const std::string good = read_file(dir_ / "out.asm");
  write_file(dir_ / "cut.asm", good.substr(0, good.size() - 8));  // "    rts\n" gone
  const std::string cut_message =
      "framepoke-cost: cut.asm:1: routine a_bin_to_b_bin has no rts: the file ends at line 8 "
      "(cut short?)\n";
  outcome got = cost({"cut.asm"});
  EXPECT_EQ("", got.out);
  EXPECT_EQ(cut_message, got.err);
  EXPECT_EQ(2, got.status);

  // Good files around a bad one are still reported, the bad one is not; the
  // file read twice names its routine twice.
  got = cost({"out.asm", "cut.asm", "out.asm"});
  EXPECT_EQ("file     routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
            "out.asm  " + worked_a + "out.asm  " + worked_a +
                "total                         8      6     0     38      56   0.28    0.33\n",
            got.out);
  EXPECT_EQ(cut_message +
                "framepoke-cost: warning: out.asm:1: routine a_bin_to_b_bin is also at out.asm:1; "
                "assembled together, its label is defined twice\n",
            got.err);
  EXPECT_EQ(2, got.status);
}

// framepoke writes a line as long as the indent asked for; one longer than
// the reader takes is named for what it is, not as a foreign line.
TEST_F(CostEndToEnd, ALineLongerThanTheReaderTakesNamesTheLimit) {
  framepoke({"-i", "65000", "a.bin", "b.bin"});
  outcome got = cost({"out.asm"});
  EXPECT_EQ(header + worked_a + total_of(worked_a), got.out);
  EXPECT_EQ("", got.err);
  EXPECT_EQ(0, got.status);

  framepoke({"-i", "65530", "a.bin", "b.bin"});
  got = cost({"out.asm"});
  EXPECT_EQ("", got.out);
  EXPECT_EQ("framepoke-cost: out.asm:2: line longer than the 65536 bytes framepoke-cost reads "
            "(an indent, -i, that large?)\n",
            got.err);
  EXPECT_EQ(2, got.status);
}

TEST_F(CostEndToEnd, AnUnreadableFileIsNamedWithTheSystemsReason) {
  if (const std::string problem = unprivileged_run_problem(); !problem.empty())
    SKIP_OR_FAIL_IN_CI(problem);
  framepoke({"a.bin", "b.bin"});
  fs::permissions(dir_ / "out.asm", fs::perms::none);
  // Root reads files without read permission; the run is made as nobody.
  run_options unprivileged;
  unprivileged.unprivileged = true;
  const outcome got = cost({"out.asm"}, unprivileged);
  EXPECT_EQ("", got.out);
  EXPECT_EQ("framepoke-cost: out.asm: Permission denied\n", got.err);
  EXPECT_EQ(2, got.status);
}

// framepoke-cost reads its files one at a time, so no name of a closed
// standard stream can reach a file it opened: wherever the name stands, it
// is a file that is not there, and the files around it are reported.
TEST_F(CostEndToEnd, AFileNamingAClosedStandardStreamIsNotThere) {
  framepoke({"a.bin", "b.bin"});
  framepoke({"-o", "c.asm", "b.bin", "a.bin"});
  const std::string table =
      "file     routine         stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
      "out.asm  a_bin_to_b_bin       4      3     0     19      28   0.14    0.16\n"
      "c.asm    b_bin_to_a_bin       4      1     0     15      24   0.12    0.14\n"
      "total                         8      4     0     34      52   0.26    0.30\n";
  for (const standard_stream_names& stream : standard_streams) {
    for (const std::string& name : stream.names) {
      for (std::size_t at = 0; at < 3; ++at) {
        std::vector<std::string> files = {"out.asm", "c.asm"};
        files.insert(files.begin() + static_cast<std::ptrdiff_t>(at), name);
        SCOPED_TRACE(files[0] + " " + files[1] + " " + files[2]);
        const outcome got = cost(files, with_stream_closed(stream.number));
        const std::string missing = "framepoke-cost: " + name + ": No such file or directory\n";
        switch (stream.number) {
          case 0:
            EXPECT_EQ(table, got.out);
            EXPECT_EQ(missing, got.err);
            break;
          case 1:
            EXPECT_EQ(missing + "framepoke-cost: couldn't write standard output\n", got.err);
            break;
          default:
            EXPECT_EQ(table, got.out);
            EXPECT_EQ("", got.err);
        }
        EXPECT_EQ(2, got.status);
      }
    }
  }
}

// One row per contract: a usage error goes to standard error with the hint,
// status 2; --version and --help go to standard output, status 0. Every
// option's messages are cost_options_test's.
TEST_F(CostEndToEnd, OptionsFollowGnuConventions) {
  framepoke({"a.bin", "b.bin"});
  outcome got = cost({"--frobnicate", "out.asm"});
  EXPECT_EQ("", got.out);
  EXPECT_EQ("framepoke-cost: unrecognized option '--frobnicate'\n" + usage_hint, got.err);
  EXPECT_EQ(2, got.status);

  got = cost({"--version"});
  EXPECT_EQ(std::string("framepoke-cost (framepoke) ") + framepoke_version + "\n", got.out);
  EXPECT_EQ("", got.err);
  EXPECT_EQ(0, got.status);

  got = cost({"--help", "--frobnicate"});
  EXPECT_EQ(0u, got.out.find("Usage: framepoke-cost [OPTION]... FILE...\n")) << got.out;
  EXPECT_EQ("", got.err);
  EXPECT_EQ(0, got.status);
}

TEST_F(CostEndToEnd, AStandardOutputThatCannotBeWrittenIsTrouble) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  framepoke({"a.bin", "b.bin"});
  run_options full;
  full.stdout_path = "/dev/full";
  const outcome got = cost({"out.asm"}, full);
  EXPECT_EQ("framepoke-cost: couldn't write standard output\n", got.err);
  EXPECT_EQ(2, got.status);
}

// Memory grows with the number of routines; where there is not enough, the
// run ends with its message and status 2, not with an abort.
TEST_F(CostEndToEnd, ExhaustedMemoryEndsWithItsMessage) {
#if defined(FRAMEPOKE_SANITIZED)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows; "
                  "the normal build runs this test";
#endif
  if (const std::string why = skip_under_emulator(
          "prlimit --as limits the emulator's own address space too");
      !why.empty())
    GTEST_SKIP() << why;
  if (!tool_exists("prlimit")) SKIP_OR_FAIL_IN_CI("needs prlimit (Debian package util-linux)");
  std::string many;
  // Appended piece by piece: g++ 12 at -O3 takes the insert that
  // "r" + std::to_string(i) makes for a copy that may overlap itself (a false
  // -Wrestrict alarm, GCC bug 105651).
  for (int i = 0; i < 1000000; ++i) {
    many += 'r';
    many += std::to_string(i);
    many += ":\n rts\n";
  }
  write_file(dir_ / "many.asm", many);
  run_options limited;
  limited.prefix = {"prlimit", "--as=" + std::to_string(64 << 20)};
  const outcome got = cost({"many.asm"}, limited);
  EXPECT_EQ("", got.out);
  EXPECT_EQ("framepoke-cost: out of memory\n", got.err);
  EXPECT_EQ(2, got.status);
}

// The README shows framepoke-cost's output for the example frames; it must
// be what the program prints for them.
TEST_F(CostEndToEnd, TheReadmesTablesAreItsOutput) {
  const std::string readme = read_file(README_FILE);
  ASSERT_FALSE(readme.empty()) << README_FILE;
  const fs::path examples = EXAMPLES_DIR;
  auto frames = [&](const std::string& set) {
    std::vector<std::string> files;
    for (int i : {0, 1, 2, 3, 0}) files.push_back((examples / (set + std::to_string(i) + ".bin")).string());
    return files;
  };
  struct session {
    std::vector<std::pair<std::string, std::vector<std::string>>> framepoke_runs;  // output, options
    std::string shown_command;
    std::vector<std::string> cost_args;
  };
  for (const session& s : {
           session{{{"build/example.asm", {"-r", "x"}}},
                   "$ build/framepoke-cost build/example.asm\n",
                   {"build/example.asm"}},
           session{{{"screen.asm", {"-l", "SCREEN"}}, {"colour.asm", {"-l", "COLOUR"}}},
                   "$ framepoke-cost screen.asm colour.asm\n",
                   {"screen.asm", "colour.asm"}},
       }) {
    fs::create_directories(dir_ / "build");
    for (const auto& [output, options] : s.framepoke_runs) {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-o", output});
      const std::string set = output.find("colour") != std::string::npos ? "colour" : "screen";
      for (const std::string& f : frames(set)) args.push_back(f);
      framepoke(args);
    }
    const outcome got = cost(s.cost_args);
    ASSERT_EQ(0, got.status) << got.err;
    EXPECT_NE(std::string::npos, readme.find(s.shown_command + got.out))
        << "README.md should show\n" << s.shown_command << got.out;
  }
}

}  // namespace
