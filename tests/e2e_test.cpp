// End-to-end tests: run the built framepoke in a fresh folder and compare
// its standard output, standard error, exit status and output file byte for
// byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expected_help.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

const std::string banner =
    std::string(79, '=') + "\n" +
    "framepoke - Frame Poke Builder - Version 1.0\n" +
    "                                    speedcode for successive 6502 memory frames\n" +
    std::string(79, '=') + "\n\n";

const std::string& help_text = expected_help;

std::string bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

// Every test starts in a fresh folder holding the documentation's worked
// example: a.bin = 00 00 00 00 00, b.bin = 01 02 02 00 05.
class EndToEnd : public tool_test {};

const std::string example_x =
    "a_bin_to_b_bin:\n"
    "    ldx #$01\n"
    "    stx screen+$0000\n"
    "    inx\n"
    "    stx screen+$0001\n"
    "    stx screen+$0002\n"
    "    ldx #$05\n"
    "    stx screen+$0004\n"
    "    rts\n";

// ---------------------------------------------------------------- help

TEST_F(EndToEnd, NoArgumentsShowsHelpAndCreatesNothing) {
  outcome r = run({});
  EXPECT_EQ(banner + help_text, r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_FALSE(exists("out.asm"));
}

TEST_F(EndToEnd, HelpWordFirstWinsOverEverythingAfterIt) {
  write_file(dir_ / "out.asm", "keep me\n");
  for (const char* word : {"-h", "-help", "-?", "--help"}) {
    SCOPED_TRACE(word);
    outcome r = run({word, "-i", "abc", "a.bin", "b.bin"});
    EXPECT_EQ(banner + help_text, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("keep me\n", output());
  }
}

TEST_F(EndToEnd, CapitalHelpWordsAreOptionLetters) {
  outcome r = run({"-H"});
  EXPECT_EQ(banner + "\nError: no files specified.\n", r.out);
  EXPECT_EQ("framepoke: unknown option -- H\n", r.err);
  EXPECT_EQ(1, r.status);

  // -Help is H and e, unknown, then -l with the value p.
  r = run({"-Help", "a.bin", "b.bin"});
  pair_view p;
  p.label = "p";
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("framepoke: unknown option -- H\nframepoke: unknown option -- e\n", r.err);
  EXPECT_EQ(0, r.status);
}

TEST_F(EndToEnd, HelpWordsAfterAnOptionAreScannedAsLetters) {
  outcome r = run({"-r", "x", "--help", "-?", "a.bin", "b.bin"});
  // --help is '-', h, e unknown and l=p; -? is an unknown '?'.
  EXPECT_EQ(
      "framepoke: unknown option -- -\nframepoke: unknown option -- h\n"
      "framepoke: unknown option -- e\nframepoke: unknown option -- ?\n",
      r.err);
  pair_view p;
  p.label = "p";
  p.reg = 'x';
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
}

// ---------------------------------------------------------------- routines

TEST_F(EndToEnd, WorkedExample) {
  outcome r = run({"-r", "x", "-l", "screen", "a.bin", "b.bin"});
  pair_view p;
  p.reg = 'x';
  p.label = "screen";
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(example_x, output());

  r = run({"a.bin", "b.bin"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(example_a, output());
}

TEST_F(EndToEnd, LoopOfFilesGivesOneRoutinePerPairInOrder) {
  write_file(dir_ / "c.prg", bytes({1, 2, 2, 0, 4}));
  outcome r = run({"-r", "y", "a.bin", "b.bin", "c.prg", "a.bin"});
  pair_view ab, bc, ca;
  ab.reg = bc.reg = ca.reg = 'y';
  bc.src = "b.bin";
  bc.dst = "c.prg";
  bc.label_line = "b_bin_to_c_prg:";
  ca.src = "c.prg";
  ca.dst = "a.bin";
  ca.label_line = "c_prg_to_a_bin:";
  EXPECT_EQ(banner + pair_console(ab) + pair_console(bc) + pair_console(ca) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "a_bin_to_b_bin:\n"
      "    ldy #$01\n    sty INFILE_SRC+$0000\n"
      "    iny\n    sty INFILE_SRC+$0001\n    sty INFILE_SRC+$0002\n"
      "    ldy #$05\n    sty INFILE_SRC+$0004\n"
      "    rts\n"
      "b_bin_to_c_prg:\n"
      "    ldy #$04\n    sty INFILE_SRC+$0004\n"
      "    rts\n"
      "c_prg_to_a_bin:\n"
      "    ldy #$00\n    sty INFILE_SRC+$0000\n    sty INFILE_SRC+$0001\n"
      "    sty INFILE_SRC+$0002\n    sty INFILE_SRC+$0004\n"
      "    rts\n",
      output());
}

TEST_F(EndToEnd, SameFileTwiceGivesAnEmptyRoutine) {
  outcome r = run({"a.bin", "a.bin"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("a_bin_to_a_bin:\n    rts\n", output());
}

TEST_F(EndToEnd, OptionValuesShapeTheOutput) {
  struct row {
    std::vector<std::string> options;
    std::string expected;
  };
  const std::string label127(127, 'L');
  const std::vector<row> rows = {
      {{"-i", "0"}, "a_bin_to_b_bin:\nlda #$05\nsta INFILE_SRC+$0004\nrts\n"},
      {{"-i0x10"},
       "a_bin_to_b_bin:\n" + std::string(16, ' ') + "lda #$05\n" + std::string(16, ' ') +
           "sta INFILE_SRC+$0004\n" + std::string(16, ' ') + "rts\n"},
      {{"-i", "010"}, "a_bin_to_b_bin:\n        lda #$05\n        sta INFILE_SRC+$0004\n        rts\n"},
      {{"-i", "08"}, "a_bin_to_b_bin:\nlda #$05\nsta INFILE_SRC+$0004\nrts\n"},
      {{"-l", ""}, "a_bin_to_b_bin:\n    lda #$05\n    sta +$0004\n    rts\n"},
      {{"-l", label127}, "a_bin_to_b_bin:\n    lda #$05\n    sta " + label127 + "+$0004\n    rts\n"},
      {{"-l", "one", "-l", "two"}, "a_bin_to_b_bin:\n    lda #$05\n    sta two+$0004\n    rts\n"},
      // The skipped bytes are not compared and offsets count from after them.
      {{"-s", "2"}, "a_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0002\n    rts\n"},
      {{"-s", "3x"}, "a_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0001\n    rts\n"},
      {{"-s", "5"}, "a_bin_to_b_bin:\n    rts\n"},
      {{"-s", "-1"},
       "a_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n"},
  };
  // Only the last byte differs, so each routine shows the settings plainly.
  write_file(dir_ / "a.bin", bytes({1, 2, 2, 0, 4}));
  for (const row& r : rows) {
    std::string trace;
    for (const std::string& o : r.options) trace += o + " ";
    SCOPED_TRACE(trace);
    std::vector<std::string> args = r.options;
    args.push_back("a.bin");
    args.push_back("b.bin");
    outcome result = run(args);
    EXPECT_EQ(0, result.status) << result.out;
    EXPECT_EQ("", result.err);
    EXPECT_EQ(r.expected, output());
  }
}

TEST_F(EndToEnd, SkipOf0x7eIsShownInDecimal) {
  write_file(dir_ / "tune.sid", std::string(0x7e, 'h') + bytes({1, 2}));
  write_file(dir_ / "next.sid", std::string(0x7e, 'H') + bytes({1, 3}));
  outcome r = run({"-s", "0x7e", "-o", "sid.asm", "tune.sid", "next.sid"});
  pair_view p{"tune.sid", "next.sid", "tune_sid_to_next_sid:", 126, "sid.asm"};
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("tune_sid_to_next_sid:\n    lda #$03\n    sta INFILE_SRC+$0001\n    rts\n",
            output("sid.asm"));
}

TEST_F(EndToEnd, OffsetsPast64KiBKeepAllTheirDigits) {
  std::string src(0x10002, '\0');
  std::string dst = src;
  dst[0xffff] = 7;
  dst[0x10000] = 7;
  dst[0x10001] = 8;
  write_file(dir_ / "big1", src);
  write_file(dir_ / "big2", dst);
  outcome r = run({"-r", "x", "big1", "big2"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "big1_to_big2:\n    ldx #$07\n    stx INFILE_SRC+$ffff\n    stx INFILE_SRC+$10000\n"
      "    inx\n    stx INFILE_SRC+$10001\n    rts\n",
      output());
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
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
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

TEST_F(EndToEnd, DestinationLongerThanSourceIsComparedOnlyAsFarAsTheSource) {
  write_file(dir_ / "long.bin", bytes({1, 2, 2, 0, 5, 9, 9, 9}));
  outcome r = run({"a.bin", "long.bin"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "a_bin_to_long_bin:\n    lda #$01\n    sta INFILE_SRC+$0000\n    lda #$02\n"
      "    sta INFILE_SRC+$0001\n    sta INFILE_SRC+$0002\n    lda #$05\n"
      "    sta INFILE_SRC+$0004\n    rts\n",
      output());
}

// ---------------------------------------------------------------- scanning

TEST_F(EndToEnd, ScanStopsAtTheFirstFileName) {
  // -o is a file name here, so it is the missing destination of the first pair.
  outcome r = run({"a.bin", "-o", "new.asm", "b.bin"});
  pair_view p;
  p.dst = "-o";
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"-o\".\n", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());
  EXPECT_FALSE(exists("new.asm"));
}

TEST_F(EndToEnd, ValueAfterALetterIsTakenWhateverItBeginsWith) {
  write_file(dir_ / "x.asm", bytes({0, 0, 0, 0, 0}));
  outcome r = run({"-l", "-o", "x.asm", "a.bin", "b.bin"});
  pair_view xa{"x.asm", "a.bin", "x_asm_to_a_bin:"};
  pair_view ab;
  xa.label = ab.label = "-o";
  EXPECT_EQ(banner + pair_console(xa) + pair_console(ab) + "done!\n", r.out);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("x_asm_to_a_bin:\n    rts\n"
            "a_bin_to_b_bin:\n    lda #$01\n    sta -o+$0000\n    lda #$02\n"
            "    sta -o+$0001\n    sta -o+$0002\n    lda #$05\n    sta -o+$0004\n    rts\n",
            output());
}

TEST_F(EndToEnd, DoubleDashAndLoneDashStartTheFileList) {
  write_file(dir_ / "-", bytes({0, 0, 0, 0, 0}));
  write_file(dir_ / "-x", bytes({0, 0, 0, 0, 5}));
  outcome r = run({"-q", "--", "-", "-x"});
  pair_view p{"-", "-x", "-_to_-x:"};
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("framepoke: unknown option -- q\n", r.err);
  EXPECT_EQ(0, r.status);

  r = run({"-r", "y", "-", "-x"});
  p.reg = 'y';
  EXPECT_EQ(banner + pair_console(p) + "done!\n", r.out);
  EXPECT_EQ("-_to_-x:\n    ldy #$05\n    sty INFILE_SRC+$0004\n    rts\n", output());
}

TEST_F(EndToEnd, ClusteredLetters) {
  outcome r = run({"-qi8", "-:r", "x", "a.bin", "b.bin"});
  EXPECT_EQ("framepoke: unknown option -- q\nframepoke: unknown option -- :\n", r.err);
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(
      "a_bin_to_b_bin:\n        ldx #$01\n        stx INFILE_SRC+$0000\n        inx\n"
      "        stx INFILE_SRC+$0001\n        stx INFILE_SRC+$0002\n        ldx #$05\n"
      "        stx INFILE_SRC+$0004\n        rts\n",
      output());
}

// ---------------------------------------------------------------- errors

TEST_F(EndToEnd, TooFewFilesEndBeforeTheOutputIsTouched) {
  struct row {
    std::vector<std::string> args;
    std::string message;
    std::string err;
  };
  const std::vector<row> rows = {
      {{"-r", "x"}, "\nError: no files specified.\n", ""},
      {{"--"}, "\nError: no files specified.\n", ""},
      {{"x.bin"}, "\nError: no destination file given.\n", ""},
      {{"-l", "lab", "x.bin"}, "\nError: no destination file given.\n", ""},
      {{"-r", "x", "-i"}, "\nError: no files specified.\n",
       "framepoke: option requires an argument -- i\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.back());
    outcome result = run(r.args);
    EXPECT_EQ(banner + r.message, result.out);
    EXPECT_EQ(r.err, result.err);
    EXPECT_EQ(1, result.status);
    EXPECT_FALSE(exists("out.asm"));
  }
}

TEST_F(EndToEnd, RejectedOptionValues) {
  const std::string i_msg = "\nError: -i needs an integer value for string intendation\n";
  const std::string s_msg = "\nError: -s needs an integer value for file offset\n";
  const std::string l_msg = "\nError: -l label parameter too long\n";
  const std::string o_msg = "\nError: -o outfile parameter too long\n";
  const std::string r_msg = "\nError: valid values for -r are: a, x, y\n";
  struct row {
    std::vector<std::string> options;
    std::string message;
  };
  const std::vector<row> rows = {
      {{"-i", "abc"}, i_msg},
      {{"-i", ""}, i_msg},
      {{"-i", "-1"}, i_msg},
      {{"-i", "2147483648"}, i_msg},
      {{"-s", "abc"}, s_msg},
      {{"-s", "0x80000000"}, s_msg},
      {{"-s", "-2147483649"}, s_msg},
      {{"-l", std::string(128, 'L')}, l_msg},
      {{"-o", std::string(128, 'o')}, o_msg},
      {{"-r", "X"}, r_msg},
      {{"-r", "ax"}, r_msg},
      {{"-r", "b"}, r_msg},
      {{"-r", ""}, r_msg},
      // Validation runs in argument order: only the first bad value counts.
      {{"-r", "q", "-i", "abc"}, r_msg},
      {{"-i", "abc", "-r", "q"}, i_msg},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.options[0] + " " + r.options[1]);
    std::vector<std::string> args = r.options;
    args.push_back("a.bin");
    args.push_back("b.bin");
    outcome result = run(args);
    EXPECT_EQ(banner + r.message, result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(1, result.status);
    EXPECT_FALSE(exists("out.asm"));
  }
}

TEST_F(EndToEnd, OutputThatCannotBeCreated) {
  outcome r = run({"-o", "nowhere/out.asm", "a.bin", "b.bin"});
  EXPECT_EQ(banner + "\nError: couldn't create file \"nowhere/out.asm\".\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, UnreadableInputsAreReportedAfterTheirSummary) {
  write_file(dir_ / "out.asm", "old routines\n");
  outcome r = run({"missing.bin", "b.bin"});
  pair_view p;
  p.src = "missing.bin";
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"missing.bin\".\n", r.out);
  EXPECT_EQ(1, r.status);
  // The output was emptied before the first pair.
  EXPECT_EQ("", output());

  r = run({"a.bin", "sub/missing.bin"});
  p = pair_view{};
  p.dst = "missing.bin";
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"sub/missing.bin\".\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, EarlierRoutinesStayWhenALaterPairFails) {
  outcome r = run({"a.bin", "b.bin", "gone.bin"});
  pair_view ab, bg{"b.bin", "gone.bin"};
  EXPECT_EQ(banner + pair_console(ab) + summary(bg) +
                "\nError: couldn't read file \"gone.bin\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a, output());
}

TEST_F(EndToEnd, DirectoriesAreUnreadableInputs) {
  fs::create_directory(dir_ / "frames");
  // Trailing separators are cut from the name that is opened and shown.
  outcome r = run({"a.bin", "frames//"});
  pair_view p;
  p.dst = "frames";
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"frames\".\n", r.out);
  EXPECT_EQ(1, r.status);

  // An empty source is never compared, yet a directory is refused when opened.
  write_file(dir_ / "empty", "");
  r = run({"empty", "frames"});
  p = pair_view{"empty", "frames"};
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"frames\".\n", r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());

  // A path of separators only is shown as it was given.
  r = run({"/", "a.bin"});
  p = pair_view{"/", "a.bin"};
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"/\".\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, SpecialBaseNamesInTheSummary) {
  outcome r = run({"", "/"});
  pair_view p{".", "/"};
  EXPECT_EQ(banner + summary(p) + "\nError: couldn't read file \"\".\n", r.out);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, ShorterDestinationIsAnErrorAndLeavesNoPartialRoutine) {
  write_file(dir_ / "short.bin", bytes({9, 9, 9}));
  outcome r = run({"a.bin", "b.bin", "short.bin"});
  pair_view ab, bs{"b.bin", "short.bin", "b_bin_to_short_bin:"};
  EXPECT_EQ(banner + pair_console(ab) + pair_console(bs) +
                "\nError: destination file \"short.bin\" is shorter than source file "
                "\"b.bin\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a, output());

  // A skip past the destination's end but not the source's is a shortfall too.
  r = run({"-s", "4", "b.bin", "short.bin"});
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());
}

TEST_F(EndToEnd, OutputNamingAnInputIsRefusedBeforeAnythingIsEmptied) {
  const std::string a_before = output("a.bin");
  fs::create_directory(dir_ / "sub");
  fs::create_hard_link(dir_ / "b.bin", dir_ / "sub" / "link.bin");
  struct row {
    std::string outfile;
    std::vector<std::string> files;
  };
  const std::vector<row> rows = {
      {"a.bin", {"a.bin", "b.bin"}},
      {"./b.bin", {"a.bin", "sub/../b.bin"}},
      {"sub/link.bin", {"a.bin", "b.bin"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.outfile);
    std::vector<std::string> args = {"-o", r.outfile};
    args.insert(args.end(), r.files.begin(), r.files.end());
    outcome result = run(args);
    EXPECT_EQ(banner + "\nError: output file \"" + r.outfile + "\" is also an input file.\n",
              result.out);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(a_before, output("a.bin"));
    EXPECT_EQ(bytes({1, 2, 2, 0, 5}), output("b.bin"));
  }
}

TEST_F(EndToEnd, OutputNamingAnInputThatDoesNotExistYetIsRefusedAndRemoved) {
  fs::create_directory(dir_ / "d");
  struct row {
    std::vector<std::string> args;
    std::string outfile;
  };
  const std::vector<row> rows = {
      {{"a.bin", "out.asm"}, "out.asm"},
      {{"-o", "new.asm", "a.bin", "b.bin", "new.asm"}, "new.asm"},
      {{"-o", "n.asm", "n.asm", "b.bin"}, "n.asm"},
      {{"-o", "d/n.asm", "a.bin", "d//n.asm"}, "d/n.asm"},
      {{"-o", "d/../n.asm", "a.bin", "./n.asm/"}, "d/../n.asm"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.outfile);
    outcome result = run(r.args);
    EXPECT_EQ(banner + "\nError: output file \"" + r.outfile + "\" is also an input file.\n",
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(1, result.status);
    EXPECT_FALSE(exists(r.outfile)) << "the file the run created must be gone";
    EXPECT_FALSE(exists("out.asm"));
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
  // So does the help.
  r = run({}, full);
  EXPECT_EQ("\nError: couldn't write standard output.\n", r.err);
  EXPECT_EQ(1, r.status);
  // A run that fails anyway keeps its own status and says nothing more.
  r = run({"a.bin", "missing.bin"}, full);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(1, r.status);
}

TEST_F(EndToEnd, OutputThatIsTheStandardOutputIsRefused) {
  // What a shell does before the run: `> out.asm`, `>> x.asm`, `| cat`.
  write_file(dir_ / "x.asm", "older text\n");
  fs::create_directory(dir_ / "d");
  struct row {
    std::vector<std::string> options;
    std::string outfile;
    std::string stdout_path;  // empty: a pipe into cat
    bool appended;
    std::string before;  // the file's text before the run
  };
  const std::vector<row> rows = {
      {{}, "out.asm", "out.asm", false, ""},
      {{"-o", "x.asm"}, "x.asm", "x.asm", true, "older text\n"},
      {{"-o", "d/../x.asm"}, "d/../x.asm", "x.asm", true, "older text\n"},
      {{"-o", "/dev/stdout"}, "/dev/stdout", "f.txt", false, ""},
      {{"-o", "/dev/stdout"}, "/dev/stdout", "", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.outfile + (r.stdout_path.empty() ? " into a pipe" : " into " + r.stdout_path));
    if (r.appended) write_file(dir_ / r.stdout_path, r.before);
    std::vector<std::string> args = r.options;
    args.insert(args.end(), {"a.bin", "b.bin"});
    run_options console;
    console.stdout_path = r.stdout_path;
    console.stdout_appended = r.appended;
    if (r.stdout_path.empty())
      console.prefix = {"bash", "-c", "\"$0\" \"$@\" | cat; exit ${PIPESTATUS[0]}"};
    outcome result = run(args, console);
    EXPECT_EQ("\nError: output file \"" + r.outfile + "\" is also the standard output.\n",
              result.err);
    EXPECT_EQ(1, result.status);
    // The banner, which the run printed first, and nothing else.
    EXPECT_EQ(r.before + banner, r.stdout_path.empty() ? result.out : output(r.stdout_path));
  }
  // Standard output and the output file both the null device: nothing
  // of either is kept, so nothing is spoilt.
  run_options nowhere;
  nowhere.stdout_path = "/dev/null";
  outcome r = run({"-o", "/dev/null", "a.bin", "b.bin"}, nowhere);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(0, r.status);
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
}

TEST_F(EndToEnd, FailedWriteIsReportedAndNotTakenForSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  outcome r = run({"-o", "/dev/full", "a.bin", "b.bin"});
  pair_view p;
  p.outfile = "/dev/full";
  EXPECT_EQ(banner + pair_console(p) + "\nError: couldn't write file \"/dev/full\".\n", r.out);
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
  EXPECT_EQ(banner + pair_console(ab) + pair_console(bz) + pair_console(zo) +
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
  std::string console = banner;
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
  EXPECT_EQ(banner + pair_console(ab) + pair_console(bm) +
                "\nError: couldn't read file \"/proc/self/mem\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ(example_a, output());

  r = run({"/proc/self/mem", "a.bin"});
  pair_view ma{"mem", "a.bin", "mem_to_a_bin:"};
  EXPECT_EQ(banner + pair_console(ma) + "\nError: couldn't read file \"/proc/self/mem\".\n",
            r.out);
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("", output());
}

}  // namespace
