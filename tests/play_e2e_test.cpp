// The built framepoke-play run as a user runs it: its standard output,
// standard error, status and files byte for byte, its input from a file, a
// pipe or a FIFO, a standard output that cannot be written, memory kept
// bounded on hostile input, and the README's map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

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

TEST_F(PlayEndToEnd, AnOutputThatCannotBeMadeIsNamedAndNothingIsLeft) {
  const outcome got = play({"--define=screen=1024", "-o", "no/such/play.asm", "out.asm"});
  EXPECT_EQ("framepoke-play: no/such/play.asm: No such file or directory\n", got.err);
  EXPECT_EQ(2, got.status);
  EXPECT_EQ("", got.out);
}

// A file-size limit (ulimit -f) that the source or the map outgrows is a
// failed write, named, not SIGXFSZ ending the run: no new file is left and
// the old one stays as it was.
TEST_F(PlayEndToEnd, AFileSizeLimitIsAFailedWriteThatLeavesNothingBehind) {
  for (const std::string option : {"--output=play.asm", "--map=play.asm"}) {
    write_file(dir_ / "play.asm", "old\n");
    run_options limited;
    limited.file_size = 64;
    const outcome got = play({"--define=screen=1024", option, "out.asm"}, limited);
    EXPECT_EQ("framepoke-play: play.asm: File too large\n", got.err) << option;
    EXPECT_EQ(2, got.status) << option;
    EXPECT_EQ("old\n", output("play.asm")) << option;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind("play.asm.", 0) == 0)
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{}, left) << option;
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
