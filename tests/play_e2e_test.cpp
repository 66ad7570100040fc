// The built framepoke-play run as a user runs it: its standard output,
// standard error, status and files byte for byte, its input from a file, a
// pipe or a FIFO, a standard output that cannot be written, memory kept
// bounded on hostile input, and the README's map.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ci.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

// The names in `folder`, sorted, links included: a file left beside an
// output shows.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class PlayEndToEnd : public tool_test {
 protected:
  void SetUp() override {
    tool_test::SetUp();
    const outcome made = run({"-l", "screen", "a.bin", "b.bin"});  // out.asm
    ASSERT_EQ(0, made.status) << made.out;
  }
  outcome play(const std::vector<std::string>& args, run_options options = {}) {
    options.binary = FRAMEPOKE_PLAY_BINARY;
    return run(args, options);
  }
  outcome shell(const std::string& command) {
    return run_shell(dir_, command);
  }
  // The program as a shell command, under a cross build's emulator too.
  static std::string command() {
    std::string words;
    for (const std::string& word : emulator()) words += shell_quote(word) + " ";
    return words + shell_quote(FRAMEPOKE_PLAY_BINARY);
  }
};

TEST_F(PlayEndToEnd, AFilePipeAndFifoGiveTheSameSourceAndOutputFile) {
  const outcome direct = play({"--define=screen=0x0400", "out.asm"});
  ASSERT_EQ(0, direct.status) << direct.err;
  EXPECT_EQ("", direct.err);
  EXPECT_NE(std::string::npos, direct.out.find("screen = $0400\n* = $1000\nplay_init:\n"));
  EXPECT_NE(std::string::npos, direct.out.find(output("out.asm")));

  const std::string binary = command();
  const outcome piped = shell("cat out.asm | " + binary + " --define=screen=1024 -");
  EXPECT_EQ(0, piped.status);
  EXPECT_EQ(direct.out, piped.out);
  const outcome fifo =
      shell("mkfifo f && { cat out.asm > f & } && " + binary + " --define=screen=1024 f");
  EXPECT_EQ(0, fifo.status);
  EXPECT_EQ(direct.out, fifo.out);

  const outcome written = play({"--define=screen=1024", "-o", "play.asm", "--map=play.map", "out.asm"});
  ASSERT_EQ(0, written.status) << written.err;
  EXPECT_EQ("", written.out);
  EXPECT_EQ("", written.err);
  EXPECT_EQ(direct.out, output("play.asm"));
  EXPECT_NE(std::string::npos, output("play.map").find("\ntotal "));
}

// The built program's raster lines, kept registers and labels for VICE;
// a line budget too small and a raster line past the PAL frame: status 2
// and no file.
TEST_F(PlayEndToEnd, RasterLinesKeptRegistersAndLabelsForVice) {
  const outcome got = play({"--define=screen=1024", "--keep-registers", "--raster-line=250",
                            "--labels=play.lbl", "--map", "-o", "play.asm", "out.asm"});
  EXPECT_EQ(0, got.status);
  EXPECT_EQ("", got.out);
  EXPECT_EQ(
      "file     routine         part  step  call  first   last  bytes  cycles\n"
      "out.asm  a_bin_to_b_bin     -     1     1  $1050  $1062     19      28\n"
      "\n"
      "call  step  routines  player  cycles  carry  PAL lines  NTSC lines\n"
      "   1     1         1     114     142    set          3           3\n"
      "raster lines from line 250, each call from its cycle 20 on, badlines of text or a bitmap "
      "counted\n"
      "\n"
      "                     addresses  bytes\n"
      "player             $1000-$1047     72\n"
      "tables             $1048-$1049      2\n"
      "call lists         $104a-$104f      6\n"
      "routines           $1050-$1062     19\n"
      "total              $1000-$1062     99\n"
      "left below $10000  $1063-$ffff  61341\n"
      "the player's own cycles per call, jsr play and call lists included: 114 at best, 114 at "
      "worst\n",
      got.err);
  EXPECT_EQ("al C:1000 .play_init\nal C:1035 .play\nal C:1048 .play_lo\nal C:1049 .play_hi\n"
            "al C:104A .play_call_1\nal C:1050 .a_bin_to_b_bin\n",
            output("play.lbl"));
  EXPECT_NE(std::string::npos,
            output("play.asm").find("        jmp play_init\nplay:\n        sta play_a+1\n"
                                    "        stx play_x+1\n        sty play_y+1\n"
                                    "        jsr play_run\nplay_a:\n        lda #0\n"
                                    "play_x:\n        ldx #0\nplay_y:\n        ldy #0\n"
                                    "        rts\n"));
  fs::remove(dir_ / "play.asm");
  fs::remove(dir_ / "play.lbl");
  struct row {
    std::vector<std::string> args;
    std::string err;
  };
  for (const row& r : std::vector<row>{
           {{"--raster-line=250", "--line-budget=2"},
            "framepoke-play: --line-budget=2 is too small for the player and one store: out.asm: "
            "a_bin_to_b_bin needs a call of 108 cycles, 3 raster lines from line 250; the "
            "smallest budget that works is 3\n"},
           {{"--raster-line=0x138"},
            "framepoke-play: invalid --raster-line value '0x138' (a raster line from 0 to 311, "
            "decimal or hex after $ or 0x)\nTry 'framepoke-play --help' for more "
            "information.\n"}}) {
    std::vector<std::string> args = {"--define=screen=1024", "--labels=play.lbl", "-o",
                                     "play.asm"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.push_back("out.asm");
    const outcome bad = play(args);
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ("", bad.out);
    EXPECT_EQ(r.err, bad.err);
    EXPECT_FALSE(fs::exists(dir_ / "play.asm"));
    EXPECT_FALSE(fs::exists(dir_ / "play.lbl"));
  }
}

// An output or map that is no regular file (a FIFO a reader waits on, a
// device) is written into as it is, not replaced by a regular file that
// the reader never sees.
TEST_F(PlayEndToEnd, AnOutputThatIsAFifoIsWrittenIntoNotReplaced) {
  const outcome direct = play({"--define=screen=1024", "out.asm"});
  ASSERT_EQ(0, direct.status) << direct.err;
  for (const std::string option : {"--output=p", "--map=p"}) {
    const outcome got = shell("rm -f p got && mkfifo p && { timeout 5 cat p > got & } && " +
                              command() + " --define=screen=1024 " + option +
                              " out.asm >/dev/null 2>&1; s=$?; wait; echo $s; test -p p && echo fifo");
    EXPECT_EQ("0\nfifo\n", got.out) << option;
    if (option == "--output=p") EXPECT_EQ(direct.out, output("got")) << option;
    else EXPECT_NE(std::string::npos, output("got").find("\ntotal ")) << option;
  }
}

TEST_F(PlayEndToEnd, AStandardOutputThatCannotBeWrittenIsTrouble) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  run_options full;
  full.stdout_path = "/dev/full";
  const outcome got = play({"--define=screen=1024", "out.asm"}, full);
  EXPECT_EQ("framepoke-play: couldn't write standard output\n", got.err);
  EXPECT_EQ(2, got.status);
}

// A map asked for on a standard error that cannot take it is an output
// lost, as the source on a standard output would be: trouble, and no
// source is written.
TEST_F(PlayEndToEnd, AMapOnAStandardErrorThatCannotBeWrittenIsTrouble) {
  const std::vector<std::string> before = names_in(dir_);
  const outcome closed = play({"--define=screen=1024", "--map", "-o", "play.asm", "out.asm"},
                              with_stream_closed(2));
  EXPECT_EQ(2, closed.status);
  EXPECT_EQ(before, names_in(dir_));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  const outcome full = shell(command() + " --define=screen=1024 --map -o play.asm out.asm 2>/dev/full");
  EXPECT_EQ(2, full.status);
  EXPECT_EQ(before, names_in(dir_));
}

TEST_F(PlayEndToEnd, AnOutputThatCannotBeMadeIsNamedAndNothingIsLeft) {
  const outcome got = play({"--define=screen=1024", "-o", "no/such/play.asm", "out.asm"});
  EXPECT_EQ("framepoke-play: no/such/play.asm: No such file or directory\n", got.err);
  EXPECT_EQ(2, got.status);
  EXPECT_EQ("", got.out);
}

// A name that leads to the process's own standard output through a link
// of the user's is written into, and stays a link.
TEST_F(PlayEndToEnd, ALinkToTheStandardOutputIsWrittenThroughAndStaysALink) {
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd on this system";
  const outcome direct = play({"--define=screen=1024", "out.asm"});
  ASSERT_EQ(0, direct.status) << direct.err;
  const outcome got = shell("ln -s /proc/self/fd/1 mystdout && " + command() +
                            " --define=screen=1024 -o mystdout out.asm > cap.txt; echo $?; "
                            "test -L mystdout && echo link");
  EXPECT_EQ("0\nlink\n", got.out);
  EXPECT_EQ(direct.out, output("cap.txt"));
}

// The file standard input reads, named as the output or the map, is an
// input like any other: refused, and left as it was.
TEST_F(PlayEndToEnd, TheFileStandardInputReadsIsRefusedAsAnOutput) {
  for (const std::string option : {"-o x.asm", "--map=x.asm", "--map=./x.asm"}) {
    const outcome got = shell("cp out.asm x.asm && " + command() + " --define=screen=1024 " +
                              option + " - < x.asm 2>&1; echo $?");
    const std::string name = option.substr(option.find_first_of(" =") + 1);
    EXPECT_EQ("framepoke-play: " + name + ": is also an input file\n2\n", got.out) << option;
    EXPECT_EQ(output("out.asm"), output("x.asm")) << option;
  }
}

// A FIFO named twice, spelt the same way or not, with a writer waiting:
// refused with framepoke's words, before it is opened, instead of waiting
// for ever for the second reading. A writer still waiting is let go by an
// open of the test's own; the time limit only ends a run that would hang.
TEST_F(PlayEndToEnd, AFifoNamedTwiceIsRefusedNotWaitedFor) {
  for (const std::string second : {"ff", "./ff"}) {
    const outcome got = shell("rm -f ff && mkfifo ff && { cat out.asm > ff & } && timeout 20 " +
                              command() + " --define=screen=1024 -o fo.s ff " + second +
                              " 2>&1; echo $?; : <> ff; wait");
    EXPECT_EQ("framepoke-play: ff: is named more than once, but it can be read only once\n2\n",
              got.out)
        << second;
    EXPECT_FALSE(exists("fo.s")) << second;
  }
}

// A file the user may not write is refused, as framepoke refuses it, though
// a rename in the folder would replace it. Root may write any file, so a
// root run is made as nobody, in a folder nobody may write.
TEST_F(PlayEndToEnd, AnOutputTheUserMayNotWriteIsRefused) {
  if (const std::string problem = unprivileged_run_problem(); !problem.empty())
    SKIP_OR_FAIL_IN_CI(problem);
  fs::create_directory(dir_ / "w");
  fs::permissions(dir_ / "w", fs::perms::all);
  for (const std::string option : {"-o", "--map="}) {
    write_file(dir_ / "w" / "play.asm", "old\n");
    fs::permissions(dir_ / "w" / "play.asm",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run_options unprivileged;
    unprivileged.unprivileged = true;
    std::vector<std::string> args = {"--define=screen=1024", "out.asm"};
    if (option == "-o") args.insert(args.begin(), {"-o", "w/play.asm"});
    else args.insert(args.begin(), "--map=w/play.asm");
    const outcome got = play(args, unprivileged);
    EXPECT_EQ("framepoke-play: w/play.asm: Permission denied\n", got.err) << option;
    EXPECT_EQ(2, got.status) << option;
    EXPECT_EQ("", got.out) << option;
    EXPECT_EQ("old\n", output("w/play.asm")) << option;
    EXPECT_EQ(std::vector<std::string>{"play.asm"}, names_in(dir_ / "w")) << option;
    fs::remove(dir_ / "w" / "play.asm");
  }
}

// A file-size limit (ulimit -f) that the source or the map outgrows is a
// failed write, named, not SIGXFSZ ending the run: no new file is left and
// the old one stays as it was. The console is written before the files, so
// the source goes where the limit does not count.
TEST_F(PlayEndToEnd, AFileSizeLimitIsAFailedWriteThatLeavesNothingBehind) {
  for (const std::string option : {"--output=play.asm", "--map=play.asm"}) {
    write_file(dir_ / "play.asm", "old\n");
    const std::vector<std::string> names = names_in(dir_);
    run_options limited;
    limited.file_size = 64;
    limited.stdout_path = "/dev/null";
    const outcome got = play({"--define=screen=1024", option, "out.asm"}, limited);
    EXPECT_EQ("framepoke-play: play.asm: File too large\n", got.err) << option;
    EXPECT_EQ(2, got.status) << option;
    EXPECT_EQ("old\n", output("play.asm")) << option;
    EXPECT_EQ(names, names_in(dir_)) << option;
  }
}

// Comments and routines without end: memory stays bounded, the run ends
// with its message.
TEST_F(PlayEndToEnd, HostileInputKeepsMemoryBounded) {
  const std::string binary = command();
  const outcome comments = shell(
      "{ printf 'a_to_b:\\n    lda #$01\\n'; yes '; a comment line of some length, again and again' "
      "| head -c 80000000; printf '    rts\\n'; } | " + binary + " --define=L=1024 - >/dev/null");
  EXPECT_EQ(2, comments.status);
  EXPECT_NE(std::string::npos,
            comments.out.find(": more than 64 MiB of text to hold, comments and indents included; "
                              "framepoke-play holds at most that"))
      << comments.out;

  std::string stores = "a_to_b:\n    lda #$01\n";
  for (int i = 0; i < 40000; ++i) stores += "    sta L+$0000\n";
  stores += "    rts\n";
  write_file(dir_ / "big.asm", stores);
  const outcome big = play({"--machine=6502", "--define=L=1024", "--map", "big.asm"});
  EXPECT_EQ(1, big.status);
  EXPECT_EQ(0u, big.err.find("file     routine  part  step  call  first  last   bytes  cycles\n"
                             "big.asm  a_to_b      -     1     1      -     -  120003  160008\n"))
      << big.err;
  EXPECT_NE(std::string::npos,
            big.err.find("\nframepoke-play: the output, $1000 to $1e4ff, passes $ffff: 58624 bytes "
                         "over; the first that does not fit: big.asm: a_to_b at $103d\n"))
      << big.err;
  EXPECT_GT(200 * 1024, big.max_rss_kib);

  // Past 64 KiB of code (zero-page stores counted, 2 bytes each) the text
  // of the routines that follow, here a long comment on every store, is no
  // longer held: 80 MB of it still gives a map, where holding it would
  // pass 64 MiB.
  const std::string comment(2000, 'c');
  const outcome commented = shell(
      "{ printf 'a_to_b:\\n    lda #$01\\n'; yes '    sta L+$0000' | head -n 33000; printf "
      "'    rts\\nb_to_a:\\n    lda #$02\\n'; yes '    sta L+$0000 ; " + comment +
      "' | head -n 40000; printf '    rts\\n'; } | " + binary +
      " --machine=6502 --define=L=1024 --csv - 2>&1 >/dev/null");
  EXPECT_EQ(1, commented.status);
  EXPECT_EQ(0u, commented.out.find("what,file,routine,part,step,call,first,last,bytes,cycles\n"
                                   "routine,-,a_to_b,1,1,1,-,-,99003,132008\n"
                                   "routine,-,b_to_a,1,2,2,-,-,120003,160008\n"))
      << commented.out.substr(0, 2000);

  // Routines without end: held without their text, bounded all the same,
  // at some 90 bytes a line (some 70 in a 32-bit build).
  std::string endless = "a_to_b:\n lda #$01\n";
  for (int i = 0; i < 1200000; ++i) endless += " sta L+$0000\n";
  write_file(dir_ / "endless.asm", endless);
  const outcome held = play({"--define=L=1024", "endless.asm"});
  EXPECT_EQ(2, held.status);
  EXPECT_NE(std::string::npos, held.err.find(": more than 64 MiB of text to hold")) << held.err;
  EXPECT_GT(200 * 1024, held.max_rss_kib);
}

// The README shows framepoke-play's map of the example frames; it must be
// what the program writes for them.
TEST_F(PlayEndToEnd, TheReadmesMapIsItsOutput) {
  const std::string readme = read_file(README_FILE);
  ASSERT_FALSE(readme.empty()) << README_FILE;
  for (const char* set : {"screen", "colour"}) {
    std::vector<std::string> args = {"-l", set[0] == 's' ? "SCREEN" : "COLOUR", "-o",
                                     std::string(set) + ".asm"};
    for (int i : {0, 1, 2, 3, 0})
      args.push_back((fs::path(EXAMPLES_DIR) / (set + std::to_string(i) + ".bin")).string());
    const outcome made = run(args);
    ASSERT_EQ(0, made.status) << made.out;
  }
  const std::string command =
      "$ framepoke-play --define=SCREEN=0x0400 --define=COLOUR=0xd800 --limit=0xd000 --map -o "
      "play.asm screen.asm colour.asm\n";
  const outcome got = play({"--define=SCREEN=0x0400", "--define=COLOUR=0xd800", "--limit=0xd000",
                            "--map", "-o", "play.asm", "screen.asm", "colour.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  EXPECT_NE(std::string::npos, readme.find(command + got.err))
      << "README.md should show\n" << command << got.err;
}

}  // namespace
