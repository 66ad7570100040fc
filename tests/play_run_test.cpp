// framepoke-play's run as a whole, in-process: for each command line, the
// exit status, standard output and standard error byte for byte, and
// whether an output file was made.
#include "play_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cost_test_folder.h"
#include "file_contents.h"
#include "framepoke_version.h"
#include "interrupts.h"
#include "play_options.h"
#include "output_policy.h"
#include "play_player.h"

namespace fs = std::filesystem;

namespace {

// What one run gave: both streams as text and the exit status. The members stand in the order in
// which run's braced return fills them; out and err are both strings, so swapping them would still
// compile and exchange the two streams in the tests.
struct result {
  std::string out, err;
  int status;
};

// Two files of two routines, one of register x with an inx chain.
constexpr char screen[] =
    "a_to_b:\n    lda #$01\n    sta S+$0000\n    sta S+$0001\n    lda #$07\n    sta S+$0002\n"
    "    rts\n"
    "b_to_a:\n    lda #$00\n    sta S+$0000\n    sta S+$0001\n    sta S+$0002\n    rts\n";
// These routines store through C from register x. The inx makes c_to_d's second value $02, so
// whatever cuts the routine has to follow the register and not just repeat the last load.
// Assembled, c_to_d takes 2+3+1+3+1 = 10 bytes and 18 cycles, d_to_c 9 bytes and 16 cycles, the
// figures the maps below show.
constexpr char colour[] =
    "c_to_d:\n    ldx #$01\n    stx C+$0000\n    inx\n    stx C+$0001\n    rts\n"
    "d_to_c:\n    ldx #$05\n    stx C+$0000\n    stx C+$0001\n    rts\n";

// Gives each test a folder of its own with the same set of input files and makes it the current
// one, so that command lines and the messages compared byte for byte can use short relative names.
// A test calls run, then looks at the result and at what lies in the folder. The current folder
// belongs to the whole process, so two of these tests cannot run at once in threads of one
// process.
class PlayRun : public ::testing::Test {
 protected:
  // The order matters: the old folder is noted first, then the new one entered, and only then are
  // files written, as their names are relative. A file added here also changes the count of
  // regular files that AFailedRunLeavesNoOutputAndAGoodOneReplacesItWhole expects.
  void SetUp() override {
    before_ = fs::current_path();
    fs::current_path(dir_.path());
    write_file("screen.asm", screen);
    write_file("colour.asm", colour);
    // The smallest useful input: 2+3+1 = 6 bytes and 2+4+6 = 12 cycles. With the player's 53
    // bytes, 2 of tables and 6 of call list before it, the output is 67 bytes, $1000 to $1042, and
    // the routine starts at $103d. Many addresses expected below rest on these sizes.
    write_file("one.asm", "e_to_f:\n    lda #$01\n    sta S+$0000\n    rts\n");
    // The spaces come from frame names that hold them. The label is read without trouble but
    // cannot be written for an assembler, so it is refused by name and line.
    write_file("spaced.asm", "frame 1_to_frame 2:\n    lda #$01\n    sta S+$0000\n    rts\n");
    // framepoke's routine for the frames ";a.bin" and "b.bin": its label
    // line reads as a comment until its first instruction.
    write_file("semi.asm", "; made by hand\n;a_bin_to_b_bin:\n\n    lda #$01\n    sta S+$0000\n    rts\n");
    // With S at $fff0 the offset $0010 gives $10000, the first address past the 6502's memory, so
    // this store is just one too far.
    write_file("far.asm", "g_to_h:\n    lda #$01\n    sta S+$0010\n    rts\n");
    // Appended piece by piece: "..." + std::string raises g++ 12's false
    // -Wrestrict alarm at -O3 (GCC bug 105651).
    std::string wide = "e_to_f:\n    lda #$01\n";
    // Thirty stores, S+$0000 to S+$001d, make 2 + 30*3 + 1 = 93 bytes. Placed at $ffa0 the routine
    // ends at $fffc and so covers the first of the vectors at $fffa, although it still fits below
    // $ffff.
    for (int i = 0; i < 30; ++i) {
      wide += "    sta S+$00";
      wide += "0123456789abcdef"[i / 16];
      wide += "0123456789abcdef"[i % 16];
      wide += '\n';
    }
    wide += "    rts\n";
    write_file("wide.asm", wide);
    // There is no rts, so the routine is still open when the file ends. The message names the line
    // of the label, 1, and the last line, 3.
    write_file("bad.asm", "g_to_h:\n    lda #$01\n    sta S+$0000\n");
  }
  // Runs before dir_ is destroyed, so the process has left the test's folder by then, and the next
  // test starts from the folder this one started from.
  void TearDown() override { fs::current_path(before_); }

  // Calls the program's entry point in this process, with string streams in place of the standard
  // ones. The program's name goes first, as in a real argv, and the arguments follow it. What the
  // run does to the process itself, such as to signals or open files, therefore stays with the
  // test, which is why the signal tests fork.
  result run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"framepoke-play"};
    // The pointers borrow from the strings in args, which the caller keeps alive until run
    // returns. No null pointer is added after the last one, so the count passed along is what
    // bounds the array.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = run_framepoke_play(static_cast<int>(argv.size()), argv.data(), out, err);
    return {out.str(), err.str(), status};
  }

  // The names in the folder, sorted, links included.
  static std::vector<std::string> names_here() {
    // Taken before and after a run, the two lists are equal only if no name was added or removed,
    // which shows up a temporary file whatever it is called. Sorting is needed because a directory
    // iterator gives the names in no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared in the fixture, so it lives as long as the test does: SetUp enters its path and
  // TearDown leaves it again.
  test_folder dir_;
  fs::path before_;
};

// One row for each refusal. Status 2 stands for a command line or input that cannot be used,
// status 1 for usable input whose output does not fit its addresses or its frame budget. The rows
// share one folder and run in order, so a row that wrote a file would disturb later ones; the
// checks after the loop look for that.
TEST_F(PlayRun, StatusAndMessagesForEachKindOfFault) {
  const std::string usage = "\nTry 'framepoke-play --help' for more information.\n";
  // Other names of one file: links, and an old output's.
  const std::string one = read_file("one.asm");
  // Hard links and symbolic links have names with nothing in common with one.asm, so comparing
  // spellings cannot find these clashes; the files behind the names have to be compared.
  fs::create_hard_link("one.asm", "hard.asm");
  fs::create_symlink("one.asm", "soft.asm");
  // The same for two outputs that lead to one existing file. If both were written, the second
  // would take the place of the first.
  write_file("old.asm", "old\n");
  fs::create_hard_link("old.asm", "old_hard.asm");
  fs::create_symlink("old.asm", "old_soft.asm");
  // Names of no file yet: one spelt two ways, and one a link leads to.
  fs::create_symlink("new2.s", "dangling.s");
  // A command line with the status and the whole of standard error it must give. Messages about
  // the command line itself end with the usage hint, those about files and layout do not.
  struct row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Worked example for the size rows: one.asm gives $1000 to $1042, and --limit is the first
  // address not to be used, so --limit=$1040 leaves $1040, $1041 and $1042, 3 bytes, over. Moved
  // to $ffcc, the player's 53 bytes would end at $10000, so the player itself is the first that
  // does not fit; at $ffc8 it ends at $fffc and the 8 bytes of tables and call list after it are
  // the first to pass $ffff.
  const std::vector<row> rows = {
      {{}, 2, "framepoke-play: missing file operand" + usage},
      {{"-q", "x"}, 2, "framepoke-play: invalid option -- 'q'" + usage},
      {{"--org"}, 2, "framepoke-play: option '--org' requires an argument" + usage},
      {{"--alternate=1", "x"}, 2, "framepoke-play: option '--alternate' doesn't allow an argument" + usage},
      {{"--org=0x10000", "x"}, 2,
       "framepoke-play: invalid --org value '0x10000' (an address from 512 to 65535, decimal or "
       "hex after $ or 0x)" + usage},
      {{"--limit=$0fff", "x"}, 2, "framepoke-play: --limit $0fff is not above --org $1000" + usage},
      {{"--define=S=$10000", "x"}, 2,
       "framepoke-play: invalid --define value 'S=$10000' (NAME=ADDRESS: a letter or '_' first, "
       "then letters, digits and '_'; an address from 0 to 65535, decimal or hex after $ or 0x)" +
           usage},
      {{"--syntax=kickass", "x"}, 2,
       "framepoke-play: invalid --syntax value 'kickass' (acme, ca65, 64tass, xa or dasm)" + usage},
      {{"--segment=DATA", "x"}, 2, "framepoke-play: option '--segment' is for --syntax=ca65 only" + usage},
      {{"--frame-budget=many", "x"}, 2,
       "framepoke-play: invalid --frame-budget value 'many' (a number of cycles, decimal or hex "
       "after $ or 0x)" + usage},
      {{"--define=S=1024", "none.asm"}, 2, "framepoke-play: none.asm: No such file or directory\n"},
      {{"--define=S=1024", "bad.asm"}, 2,
       "framepoke-play: bad.asm:1: routine g_to_h has no rts: the file ends at line 3 (cut short?)\n"},
      {{"screen.asm"}, 2,
       "framepoke-play: screen.asm:3: label S is not defined: give --define=S=ADDRESS\n"},
      {{"--define=S=$fff0", "far.asm"}, 2,
       "framepoke-play: far.asm:3: store past $ffff: S is $fff0, the offset $0010\n"},
      {{"--define=S=1024", "--define=C=55296", "screen.asm", "one.asm"}, 2,
       "framepoke-play: cannot add up the frame steps: screen.asm holds 2 routines, one.asm holds 1\n"},
      {{"--define=S=1024", "spaced.asm"}, 2,
       "framepoke-play: spaced.asm:1: routine \"frame 1_to_frame 2\" has a label not every "
       "assembler takes: name the frames with letters, digits and '_' (a letter or '_' first) and "
       "run framepoke again\n"},
      {{"--define=S=1024", "semi.asm"}, 2,
       "framepoke-play: semi.asm:2: routine \";a_bin_to_b_bin\" has a label not every "
       "assembler takes: name the frames with letters, digits and '_' (a letter or '_' first) and "
       "run framepoke again\n"},
      {{"--define=S=1024", "--prefix=a_to_b", "screen.asm"}, 2,
       "framepoke-play: screen.asm:1: label a_to_b would be defined twice in the output, also by "
       "the player (rename the frames, or give another --prefix)\n"},
      {{"--define=S=1024", "--limit=$1040", "one.asm"}, 1,
       "framepoke-play: the output, $1000 to $1042, reaches --limit $1040: 3 bytes over; the first "
       "that does not fit: one.asm: e_to_f at $103d\n"},
      {{"--define=S=1024", "--machine=6502", "--org=$ffc0", "one.asm"}, 1,
       "framepoke-play: the output, $ffc0 to $10002, passes $ffff: 3 bytes over; the first that "
       "does not fit: one.asm: e_to_f at $fffd\n"},
      {{"--define=S=1024", "--machine=6502", "--org=$ffcc", "one.asm"}, 1,
       "framepoke-play: the output, $ffcc to $1000e, passes $ffff: 15 bytes over; the first that "
       "does not fit: the player\n"},
      {{"--define=S=1024", "--machine=6502", "--org=$ffc8", "one.asm"}, 1,
       "framepoke-play: the output, $ffc8 to $1000a, passes $ffff: 11 bytes over; the first that "
       "does not fit: the player's tables and call lists\n"},
      {{"--define=S=1024", "-o", "./one.asm", "one.asm"}, 2,
       "framepoke-play: ./one.asm: is also an input file\n"},
      {{"--define=S=1024", "--map=one.asm", "-o", "p.asm", "one.asm"}, 2,
       "framepoke-play: one.asm: is also an input file\n"},
      {{"--define=S=1024", "--syntax=ca65", "--ld65-config=one.asm", "one.asm"}, 2,
       "framepoke-play: one.asm: is also an input file\n"},
      {{"--define=S=1024", "--syntax=ca65", "--ld65-config=p.asm", "-o", "p.asm", "one.asm"}, 2,
       "framepoke-play: p.asm: is named for both the source and the ld65 configuration\n"},
      {{"--define=S=1024", "--syntax=ca65", "--ld65-config=m.txt", "--map=m.txt", "one.asm"}, 2,
       "framepoke-play: m.txt: is named for both the map and the ld65 configuration\n"},
      {{"--define=S=1024", "--map=p.asm", "-o", "p.asm", "one.asm"}, 2,
       "framepoke-play: p.asm: is named for both the source and the map\n"},
      {{"--define=S=1024", "-o", "hard.asm", "one.asm"}, 2,
       "framepoke-play: hard.asm: is also an input file\n"},
      {{"--define=S=1024", "-o", "soft.asm", "one.asm"}, 2,
       "framepoke-play: soft.asm: is also an input file\n"},
      {{"--define=S=1024", "-o", "one.asm", ".//one.asm"}, 2,
       "framepoke-play: one.asm: is also an input file\n"},
      {{"--define=S=1024", "--map=hard.asm", "one.asm"}, 2,
       "framepoke-play: hard.asm: is also an input file\n"},
      {{"--define=S=1024", "--map=soft.asm", "one.asm"}, 2,
       "framepoke-play: soft.asm: is also an input file\n"},
      {{"--define=S=1024", "--map=.//one.asm", "one.asm"}, 2,
       "framepoke-play: .//one.asm: is also an input file\n"},
      {{"--define=S=1024", "--map=./old.asm", "-o", "old.asm", "one.asm"}, 2,
       "framepoke-play: old.asm: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=old_hard.asm", "-o", "old.asm", "one.asm"}, 2,
       "framepoke-play: old.asm: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=old.asm", "-o", "old_soft.asm", "one.asm"}, 2,
       "framepoke-play: old_soft.asm: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=./new.s", "-o", "new.s", "one.asm"}, 2,
       "framepoke-play: new.s: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=new.s", "-o", "../" + dir_.path().filename().string() + "/new.s",
        "one.asm"},
       2,
       "framepoke-play: ../" + dir_.path().filename().string() +
           "/new.s: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=dangling.s", "-o", "new2.s", "one.asm"}, 2,
       "framepoke-play: new2.s: is named for both the source and the map\n"},
      {{"--define=S=1024", "--map=./e\x1b.s", "-o", "e\x1b.s", "one.asm"}, 2,
       "framepoke-play: e\\x1b.s: is named for both the source and the map\n"},
      {{"--define=S=1024", "--syntax=ca65", "--ld65-config=./new.cfg", "--map=new.cfg", "one.asm"},
       2, "framepoke-play: new.cfg: is named for both the map and the ld65 configuration\n"},
      {{"--region=$1000", "x"}, 2,
       "framepoke-play: invalid --region value '$1000' (START-END: two addresses from 0 to 65535, "
       "decimal or hex after $ or 0x, START not after END, which is included)" + usage},
      {{"--region=$c000-$10000", "x"}, 2,
       "framepoke-play: invalid --region value '$c000-$10000' (START-END: two addresses from 0 to "
       "65535, decimal or hex after $ or 0x, START not after END, which is included)" + usage},
      {{"--reserve=$2000-$1fff", "x"}, 2,
       "framepoke-play: invalid --reserve value '$2000-$1fff' (START-END: two addresses from 0 to "
       "65535, decimal or hex after $ or 0x, START not after END, which is included)" + usage},
      {{"--reserve=music", "x"}, 2,
       "framepoke-play: invalid --reserve value 'music' (START-END: two addresses from 0 to "
       "65535, decimal or hex after $ or 0x, START not after END, which is included)" + usage},
      {{"--region=$0100-$0fff", "x"}, 2,
       "framepoke-play: invalid --region value '$0100-$0fff' (a region lies at $0200 or above, "
       "clear of the zero page and the stack)" + usage},
      {{"--region=$1000-$1fff", "--region=$1800-$27ff", "x"}, 2,
       "framepoke-play: --region=$1800-$27ff overlaps --region=$1000-$1fff" + usage},
      {{"--region=$1000-$1fff", "--org=$1000", "x"}, 2,
       "framepoke-play: --region cannot be given with --org or --limit" + usage},
      {{"--region=$e000-$efff", "x"}, 2,
       "framepoke-play: the first region, $e000 on, holds the player and must start below $d000 "
       "on the C64 (or give --machine=6502)" + usage},
      {{"--machine=vic20", "x"}, 2,
       "framepoke-play: invalid --machine value 'vic20' (c64 or 6502)" + usage},
      {{"--ld65-config=p.cfg", "x"}, 2,
       "framepoke-play: option '--ld65-config' is for --syntax=ca65 only" + usage},
      {{"--define=S=$1040", "one.asm"}, 1,
       "framepoke-play: one.asm: e_to_f at $103d-$1042 would lie over $1040, which one.asm:3 "
       "(sta S+$0000) stores into\n"},
      {{"--define=S=$0400", "--define=C=$1050", "screen.asm", "colour.asm"}, 1,
       "framepoke-play: screen.asm: a_to_b at $1048-$1055 would lie over $1050, which "
       "colour.asm:3 (stx C+$0000) stores into\n"},
      {{"--define=S=$0400", "--reserve=$1030-$103f", "one.asm"}, 1,
       "framepoke-play: the player at $1000-$1034 would lie over $1030, kept by "
       "--reserve=$1030-$103f\n"},
      {{"--define=S=$0400", "--reserve=$1037-$1037", "one.asm"}, 1,
       "framepoke-play: the player's tables and call lists at $1035-$103c would lie over $1037, "
       "kept by --reserve=$1037-$1037\n"},
      // Code over $fffa-$ffff would be the 6502's vectors once the KERNAL
      // is banked out.
      {{"--define=S=$0400", "--region=$1000-$1058", "--region=$ffa0-$ffff",
        "--region=$2000-$20ff", "wide.asm"}, 1,
       "framepoke-play: wide.asm: e_to_f at $ffa0-$fffc would lie over $fffa, where the 6502 "
       "reads its NMI, reset and IRQ vectors, the C64's RAM while the KERNAL is banked out (end "
       "the region at $fff9)\n"},
      {{"--define=S=$d800", "--region=$1000-$103f", "--region=$d000-$d0ff", "--region=$2000-$20ff",
        "one.asm"}, 1,
       "framepoke-play: one.asm: e_to_f at $d000-$d005 lies under the I/O area, which must then "
       "be banked out while play runs, and one.asm:3 (sta S+$0000) stores into $d800: it would "
       "reach RAM, not the I/O (give the region another place, or --machine=6502 for another "
       "machine)\n"},
      {{"--define=S=$0400", "--region=$1000-$1040", "--region=$2000-$2003", "one.asm"}, 1,
       "framepoke-play: the output does not fit its regions: 6 bytes fit nowhere; the first that "
       "does not fit: one.asm: e_to_f (6 bytes)\n"},
      // 55 (the player at its worst) + 36 + 3 (the loop's last call's jsr
      // play_init and jmp) + 12: a call that completes its step has no clc.
      {{"--define=S=1024", "--frame-budget=105", "one.asm"}, 1,
       "framepoke-play: --frame-budget=105 is too small for the player and one store: one.asm: "
       "e_to_f needs a call of 106 cycles; the smallest budget that works is 106\n"},
  };
  // The arguments are joined into one line for the failure text, as a loop over a table gives no
  // other hint of which row failed.
  for (const row& r : rows) {
    std::string line;
    for (const std::string& a : r.args) line += " " + a;
    const result got = run(r.args);
    EXPECT_EQ(r.status, got.status) << line;
    EXPECT_EQ(r.err, got.err) << line;
    // Standard output would carry the source, so it must stay empty for both kinds of failure,
    // also in the rows that give no -o.
    EXPECT_EQ("", got.out) << line;
  }
  // Rows above name one.asm as an output by its own name, by other spellings and through both
  // kinds of link; its bytes must have survived them.
  EXPECT_EQ(one, read_file("one.asm"));
  EXPECT_EQ("old\n", read_file("old.asm"));
  // These names led to no file when they were refused. They must still lead to none, new2.s also
  // by way of the link dangling.s, so the comparison of names may not create what it compares.
  EXPECT_FALSE(fs::exists("new.s"));
  EXPECT_FALSE(fs::exists("new2.s"));
  EXPECT_FALSE(fs::exists("new.cfg"));
}

// A name that is a link is written through: the file at its end is
// replaced and the link stays; a link to one of the process's own open
// files (/proc/self/fd/N) is written into, a file or a pipe.
TEST_F(PlayRun, AnOutputNamedThroughALinkIsWrittenThroughIt) {
  // The source as printed is the yardstick: whichever way the output is named, the same bytes must
  // arrive at the far end.
  const result printed = run({"--define=S=1024", "one.asm"});
  ASSERT_EQ(0, printed.status) << printed.err;
  write_file("target.asm", "old\n");
  fs::create_directory("sub");
  fs::create_symlink("target.asm", "link.asm");
  // The target of a symbolic link is resolved from the folder the link lies in, so ../target2.asm
  // seen from sub is target2.asm in the test's folder. chain.asm reaches it through a second link,
  // which fails if the inner target is taken relative to the current folder instead.
  fs::create_symlink("../target2.asm", "sub/up.asm");
  fs::create_symlink("sub/up.asm", "chain.asm");
  // The link's target does not exist yet, so writing through it has to create made.asm and not
  // replace the link by a file.
  fs::create_symlink("made.asm", "dangling.asm");
  for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>>{
           {"link.asm", "target.asm"}, {"chain.asm", "target2.asm"}, {"dangling.asm", "made.asm"}}) {
    // The source is written first and the map second, over the same target. For target2.asm and
    // made.asm the first pass thus tests creating the file and the second replacing it, and a map
    // found in the end cannot be left from the pass before.
    for (const std::string option : {"-o", "--map="}) {
      const std::vector<std::string> args =
          option == "-o" ? std::vector<std::string>{"--define=S=1024", "-o", name, "one.asm"}
                         : std::vector<std::string>{"--define=S=1024", "--map=" + name, "one.asm"};
      const result got = run(args);
      EXPECT_EQ(0, got.status) << name << " " << option << ": " << got.err;
      EXPECT_TRUE(fs::is_symlink(name)) << name << " " << option;
      // The map is recognised by its total line alone, since the other tests check its full text.
      if (option == "-o") EXPECT_EQ(printed.out, read_file(target)) << name;
      else EXPECT_NE(std::string::npos, read_file(target).find("\ntotal ")) << name;
    }
  }
  // Skipping here leaves the results of the checks above in force; just the part that needs the
  // system's list of open files is left out.
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd on this system";
  // The run happens in this process, so /proc/self/fd and this number mean the same file to it.
  // The descriptor has to stay open until the run has returned, or the link would lead nowhere.
  const int file = ::open("cap.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_LE(0, file);
  fs::create_symlink("/proc/self/fd/" + std::to_string(file), "to_file.asm");
  EXPECT_EQ(0, run({"--define=S=1024", "-o", "to_file.asm", "one.asm"}).status);
  ::close(file);
  // Replacing the output by a rename would have put a regular file in the link's place and left
  // cap.txt empty.
  EXPECT_TRUE(fs::is_symlink("to_file.asm"));
  EXPECT_EQ(printed.out, read_file("cap.txt"));
  // Nothing reads the pipe while the run writes to it, so the output has to fit the pipe's buffer
  // or the run would block for ever. The few lines made from one.asm do; a large input would not
  // do here.
  int pipe_ends[2];
  ASSERT_EQ(0, ::pipe(pipe_ends));
  fs::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), "to_pipe.asm");
  EXPECT_EQ(0, run({"--define=S=1024", "-o", "to_pipe.asm", "one.asm"}).status);
  ::close(pipe_ends[1]);
  std::string piped;
  char block[4096];
  // Reads until read gives 0, which a pipe does once its last write end is closed. The test has
  // closed its own end just before; a copy of it left open by the run would make this loop wait
  // without end.
  for (ssize_t got; (got = ::read(pipe_ends[0], block, sizeof block)) > 0;)
    piped.append(block, static_cast<std::size_t>(got));
  ::close(pipe_ends[0]);
  EXPECT_TRUE(fs::is_symlink("to_pipe.asm"));
  EXPECT_EQ(printed.out, piped);
}

// A replaced output keeps the permission bits and owner it had; the new
// file is made under a name of its own, so a name of the longest length a
// folder takes still works.
TEST_F(PlayRun, AReplacedOutputKeepsItsModeAndOwnerAndAnyNameWorks) {
  write_file("play.asm", "old\n");
  write_file("play.map", "old\n");
  // The modes 0600 and 0640 both differ from the 0644 a new file gets under the common umask of
  // 022, so a replacement that forgets to carry the mode over is noticed.
  fs::permissions("play.asm", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions("play.map", static_cast<fs::perms>(0640));
  const bool root = geteuid() == 0;
  // Root may give the file away; a user keeps it as it was.
  const uid_t owner = root ? 65534 : geteuid();
  const gid_t group = root ? 65534 : getegid();
  // For a user who is not root this sets the ids the process already has, so the call succeeds
  // either way and the checks below need no second case.
  ASSERT_EQ(0, ::chown("play.asm", owner, group));
  const std::vector<std::string> names = names_here();
  const result got = run({"--define=S=1024", "-o", "play.asm", "--map=play.map", "one.asm"});
  EXPECT_EQ(0, got.status) << got.err;
  struct stat source {}, map {};
  ASSERT_EQ(0, ::stat("play.asm", &source));
  ASSERT_EQ(0, ::stat("play.map", &map));
  // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, so a
  // bit gained on the way would show as well.
  EXPECT_EQ(0600u, source.st_mode & 07777);
  EXPECT_EQ(0640u, map.st_mode & 07777);
  EXPECT_EQ(owner, source.st_uid);
  EXPECT_EQ(group, source.st_gid);
  // The mode and owner would also be right if nothing had been written; this shows that the
  // content did change.
  EXPECT_NE("old\n", read_file("play.asm"));
  EXPECT_EQ(names, names_here());

  // 255 bytes is the longest name common Linux file systems take. A temporary name formed by
  // adding something to the output's name would be too long here and the run would fail.
  const std::string longest(255, 'p');
  const result long_name = run({"--define=S=1024", "-o", longest, "one.asm"});
  EXPECT_EQ("", long_name.err);
  EXPECT_EQ(0, long_name.status);
  EXPECT_EQ(read_file("play.asm"), read_file(longest));
}

// Every message that names a file shows its controls as framepoke-cost
// does, so that a name cannot move the cursor or start a new line.
TEST_F(PlayRun, FileNamesInMessagesShowTheirControls) {
  // The first string is the real name, with an escape character and a newline in it, the second is
  // how messages must show it. In the source the hex escape ends at the '[' because that is no hex
  // digit; a digit or a letter from a to f right after it would become part of the escape.
  const std::string name = "e\x1b[31m\nx.asm", shown = "e\\x1b[31m\\x0ax.asm";
  write_file(name, read_file("one.asm"));
  std::string stores = "    lda #$01\n";
  // With its load and rts the routine takes 2 + 41*4 + 6 = 172 cycles, more than a budget of 150,
  // so it must be cut. Its second part then wants the label a_to_b_part2, which the file's second
  // routine already has.
  for (int i = 0; i < 41; ++i) stores += "    sta S+$0000\n";
  const std::string cut = "c\x1b\n.asm", cut_shown = "c\\x1b\\x0a.asm";
  write_file(cut, "a_to_b:\n" + stores + "    rts\na_to_b_part2:\n    rts\n");
  const std::string spaced = "s\x1b\n.asm", spaced_shown = "s\\x1b\\x0a.asm";
  const std::string far = "f\x1b\n.asm", far_shown = "f\\x1b\\x0a.asm";
  write_file(far, read_file("far.asm"));
  write_file(spaced, read_file("spaced.asm"));
  struct row {
    std::vector<std::string> args;
    std::string err;
  };
  // Each row reaches a different message that includes a file name: reading, layout, budget,
  // labels, clashes of outputs and opening files. A new message that names a file belongs here
  // too.
  for (const row& r : std::vector<row>{
           {{name}, shown + ":3: label S is not defined: give --define=S=ADDRESS"},
           {{"--define=S=$fff0", far}, far_shown + ":3: store past $ffff: S is $fff0, the offset $0010"},
           {{"--define=S=1024", spaced}, spaced_shown + ":1: routine \"frame 1_to_frame 2\" has a "
            "label not every assembler takes: name the frames with letters, digits and '_' (a "
            "letter or '_' first) and run framepoke again"},
           {{"--define=S=1024", "screen.asm", name},
            "cannot add up the frame steps: screen.asm holds 2 routines, " + shown + " holds 1"},
           {{"--define=S=1024", "--frame-budget=1", name},
            "--frame-budget=1 is too small for the player and one store: " + shown +
                ": e_to_f needs a call of 106 cycles; the smallest budget that works is 106"},
           {{"--define=S=1024", "--limit=$1040", name},
            "the output, $1000 to $1042, reaches --limit $1040: 3 bytes over; the first that does "
            "not fit: " + shown + ": e_to_f at $103d"},
           {{"--define=S=1024", "--frame-budget=150", cut},
            "the label a_to_b_part2 of a part of " + cut_shown +
                ": a_to_b would be defined twice in the output (rename the frames)"},
           {{"--define=S=1024", "-o", name, name}, shown + ": is also an input file"},
           {{"--define=S=1024", "--map=" + name, "-o", name, "one.asm"},
            shown + ": is named for both the source and the map"},
           {{"--define=S=1024", "-o", "no\x1b/such/p.asm", "one.asm"},
            "no\\x1b/such/p.asm: No such file or directory"},
           {{"--define=S=1024", "no\x1b\n.asm"}, "no\\x1b\\x0a.asm: No such file or directory"},
       }) {
    const result got = run(r.args);
    // The expected text has one newline, at its end, so a raw newline from a name would make the
    // comparison fail.
    EXPECT_EQ("framepoke-play: " + r.err + "\n", got.err) << r.err;
  }
}

// The offset named is the store's, not a '$' of a comment after it.
TEST_F(PlayRun, StorePastFfffNamesTheStoresOffset) {
  // The store line as written in the file, and the offset as the message must repeat it.
  struct row {
    std::string store, offset;
  };
  // The offset ends where its hex digits end: before a blank, a tab or a semicolon, or at the
  // line's end. It is shown as the file spells it, so $001F keeps its capital and $10000 its five
  // digits, even though that one is past the memory without S being added.
  for (const row& r : std::vector<row>{
           {"    sta S+$0010 ; was $ff", "$0010"},
           {"    sta S+$0010;$ff", "$0010"},
           {"    STA S+$001F\t \t; $fe $ff", "$001F"},
           {"\tsta S+$10000", "$10000"},
           {"    sta S+$0010", "$0010"},
       }) {
    write_file("far.asm", "g_to_h:\n    lda #$01\n" + r.store + "\n    rts\n");
    const result got = run({"--define=S=$fff0", "far.asm"});
    EXPECT_EQ(2, got.status) << r.store;
    EXPECT_EQ("framepoke-play: far.asm:3: store past $ffff: S is $fff0, the offset " + r.offset +
                  "\n",
              got.err)
        << r.store;
  }
}

// The smallest --frame-budget a refusal names is met, and one less is not,
// over routines of every kind: short and long, of loads, stores and steps,
// zero-page and absolute, one file or several, in turns or not.
TEST_F(PlayRun, TheSmallestFrameBudgetNamedWorksAndOneLessFails) {
  // A fixed seed gives the same 24 inputs on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps at 32 bits, which is well defined and part of the generator.
  std::uint32_t seed = 12345;
  // Draws a number from 0 to below - 1. It uses the upper half of the seed, because the low bits
  // of such a generator repeat after very few steps. Each input depends on the number of draws
  // before it, so adding or removing one call changes the inputs after it.
  auto next = [&](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  const std::string smallest_is = "the smallest budget that works is ";
  for (int input = 0; input < 24; ++input) {
    // The number of routines is drawn once and used for each file of the input: files with
    // different numbers of frame steps are refused, and the test would then never get to the
    // budget.
    const std::uint32_t file_count = 1 + next(3), routines = 1 + next(3);
    std::vector<std::string> args = {"--define=S=$0400", "--define=ZP=$0010", "--syntax=ca65",
                                     "--map"};
    if (next(2)) args.push_back("--alternate");
    for (std::uint32_t f = 0; f < file_count; ++f) {
      // Appended piece by piece, against g++ 12's false -Wrestrict alarm
      // on long sums of temporaries.
      std::string text;
      // Takes views, not strings. The temporaries made in the braces live until the end of the
      // full expression that calls add, which is long enough as add copies them into text at once.
      auto add = [&](std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) text += piece;
        text += '\n';
      };
      for (std::uint32_t r = 0; r < routines; ++r) {
        add({"f", std::to_string(f), "_", std::to_string(r), ":"});
        const std::string reg(1, "axy"[next(3)]);
        // About one routine in four has no store and is a bare rts. Otherwise every third input
        // draws up to 40 stores, enough to be cut into many parts, and the rest up to 4.
        const std::uint32_t stores = next(4) == 0 ? 0 : 1 + next(input % 3 == 0 ? 40 : 4);
        if (stores > 0) add({"    ld", reg, " #$01"});
        for (std::uint32_t i = 0; i < stores; ++i) {
          // Roughly a third of the stores go through ZP, at $0010 to $001f, where a store takes 3
          // cycles and 2 bytes instead of 4 and 3, so that parts of equal length in stores can
          // differ in cost. The elements of a braced list are evaluated from left to right, which
          // keeps the order of the two draws fixed.
          add({"    st", reg, next(3) == 0 ? " ZP+$000" : " S+$000",
               std::string(1, "0123456789abcdef"[next(16)])});
          // After a store the register gets a new value by a load, by a step, or stays as it is.
          // The 6502 has no one-instruction step for a, so that draw changes nothing there. After
          // a cut the next part has to start with the value reached so far.
          switch (next(4)) {
            case 0: add({"    ld", reg, " #$07"}); break;
            case 1:
              if (reg != "a") add({"    in", reg});
              break;
            default: break;
          }
        }
        text += "    rts\n";
      }
      const std::string file = "gen" + std::to_string(f) + ".asm";
      write_file(file, text);
      args.push_back(file);
    }
    // Runs the same input with a given budget. It works on a copy of args, so the budgets of
    // earlier calls do not pile up in front of the operands.
    auto with_budget = [&](std::uint64_t budget) {
      std::vector<std::string> a = args;
      a.insert(a.begin(), "--frame-budget=" + std::to_string(budget));
      return run(a);
    };
    std::string line;
    for (const std::string& a : args) line += " " + a;
    // A budget of 1 is less than the player alone takes, so the run is refused whatever the input
    // and has to name the smallest budget that works.
    const result refused = with_budget(1);
    ASSERT_EQ(1, refused.status) << line << "\n" << refused.err;
    const std::size_t at = refused.err.find(smallest_is);
    ASSERT_NE(std::string::npos, at) << refused.err;
    // The number is followed by the end of the line, where stoull stops reading, so the rest of
    // the text does no harm.
    const std::uint64_t smallest = std::stoull(refused.err.substr(at + smallest_is.size()));
    const result met = with_budget(smallest);
    EXPECT_EQ(0, met.status) << line << " with " << smallest << "\n" << met.err;
    // And it is no more than needed: some call takes all of it, counted as
    // the budget counts it (the player at its worst, and every call of the
    // loop's last step with the jsr play_init of its last call), from what
    // the map shows as laid out.
    struct call_row {
      // One line of the map's table of calls. Here own is the player's share of the call, with its
      // call list, and cycles the whole call, so their difference is what the routines take.
      std::size_t step, pieces;
      std::uint64_t own, cycles;
      bool completes;
    };
    std::vector<call_row> calls;
    // The search finds the newline before the table's header, and the 1 added steps over it, so
    // the first getline below removes exactly the header.
    std::istringstream map(met.err.substr(met.err.find("\ncall  step") + 1));
    std::string header, carry;
    std::getline(map, header);
    // Reading a call's number fails at the first word after the table, the blank line between them
    // being skipped as white space, and that ends the loop. The columns read match because no
    // --raster-line is given, which would add two more to each line.
    for (std::size_t call; map >> call;) {
      call_row c{};
      map >> c.step >> c.pieces >> c.own >> c.cycles >> carry;
      // The carry is set on return from the call that completes a step and clear while more calls
      // of the step follow.
      c.completes = carry == "set";
      calls.push_back(c);
    }
    // No line read would mean that the table was not found, and calls.back() below needs at least
    // one element.
    ASSERT_FALSE(calls.empty()) << met.err;
    std::uint64_t costliest = 0;
    // Swaps the player's share as laid out for its worst case plus what the call list costs, then
    // keeps the greatest sum. For one.asm alone the map shows 84 for the player and 96 for the
    // call: 96 - 84 = 12 for the routine, 55 for the player at its worst and 39 for jsr play_init
    // and jmp make 106, the budget the messages above name.
    for (const call_row& c : calls)
      costliest = std::max(costliest, c.cycles - c.own + player_worst_cycles +
                                          stub_cycles(c.pieces, c.completes,
                                                      c.step == calls.back().step));
    EXPECT_EQ(smallest, costliest) << line << "\n" << met.err;
    // One cycle less must not only fail but name the same smallest budget again, so the number
    // does not depend on the budget that was tried.
    const result short_by_one = with_budget(smallest - 1);
    EXPECT_EQ(1, short_by_one.status) << line << " with " << smallest - 1;
    EXPECT_NE(std::string::npos, short_by_one.err.find(smallest_is + std::to_string(smallest)))
        << short_by_one.err;
  }
}

// Where nothing is left below --limit, the CSV's "left" line has no
// addresses, as the text's has "-", not a first address after its last.
TEST_F(PlayRun, TheCsvMapLeavesNoRangeWhereTheTextShowsNone) {
  // One --limit with the line the map must have for it in both forms. In the CSV the unused fields
  // stay empty, so the commas are part of what is checked.
  struct row {
    std::string limit;
    int status;
    std::string text, csv;
  };
  // The output ends at $1042. With --limit=$1044 one byte, $1043, is left; with $1043 none is, and
  // a range would read $1043-$1042; with $1040 the output is 3 bytes over.
  for (const row& r : std::vector<row>{
           {"--limit=$1044", 0, "left below $1044  $1043-$1043      1", "left,,,,,,$1043,$1043,1,"},
           {"--limit=$1043", 0, "left below $1043            -      0", "left,,,,,,,,0,"},
           {"--limit=$1040", 1, "over --limit $1040            -      3", "over,,,,,,,,3,"},
       }) {
    for (const bool csv : {false, true}) {
      std::vector<std::string> args = {"--define=S=1024", r.limit, "--map=map.txt", "-o", "p.asm",
                                       "one.asm"};
      // The option changes the form of the map that --map=map.txt writes, not the place it goes
      // to.
      if (csv) args.push_back("--csv");
      const result got = run(args);
      // The map is written even where the status is 1, so that it can show what is over; the check
      // of its text below covers that row too.
      EXPECT_EQ(r.status, got.status) << r.limit;
      const std::string map = read_file("map.txt");
      const std::string wanted = csv ? r.csv : r.text;
      EXPECT_NE(std::string::npos, map.find("\n" + wanted + "\n")) << r.limit << "\n" << map;
    }
  }
}

// A part's, a call list's, a table's and the player's labels each collide
// with a routine's or a --define's.
TEST_F(PlayRun, NoLabelIsDefinedTwice) {
  std::string stores = "    lda #$01\n";
  // With the load and rts, 41 stores take 172 cycles, which a budget of 150 cannot hold. a_to_b is
  // therefore cut and needs a label for its second part, the one cut.asm gives to a routine of its
  // own and solo.asm leaves to a --define.
  for (int i = 0; i < 41; ++i) stores += "    sta S+$0000\n";
  write_file("cut.asm", "a_to_b:\n" + stores + "    rts\na_to_b_part2:\n    rts\n");
  write_file("solo.asm", "a_to_b:\n" + stores + "    rts\n");
  // The loop's only call is also its last, which needs jsr play_init, so it gets a call list, and
  // that list's label is play_call_1. A routine of this name therefore clashes although it has no
  // store and no cut.
  write_file("call.asm", "play_call_1:\n    rts\n");
  write_file("lo.asm", "play_lo:\n    rts\n");
  write_file("jump.asm", "play_jump:\n    rts\n");
  // 64tass takes these as the part's and the call list's labels.
  write_file("cut_case.asm", "a_to_b:\n" + stores + "    rts\nA_TO_B_PART2:\n    rts\n");
  write_file("call_case.asm", "Play_Call_1:\n    rts\n");
  const std::string twice = " would be defined twice in the output";
  struct row {
    std::vector<std::string> args;
    std::string err;
  };
  // An empty message stands for a run that works. The rows come in pairs where one thing makes the
  // difference: the case variants clash for 64tass, which ignores case, and pass for the default
  // syntax; --prefix=x takes the player's names out of the way. In the row with play_call_1
  // defined and lo.asm read there are two clashes, and play_lo is the one reported.
  for (const row& r : std::vector<row>{
           {{"--define=S=1024", "--frame-budget=150", "cut.asm"},
            "the label a_to_b_part2 of a part of cut.asm: a_to_b" + twice + " (rename the frames)"},
           {{"--define=S=1024", "--define=a_to_b_part2=1", "--frame-budget=150", "solo.asm"},
            "the label a_to_b_part2 of a part of solo.asm: a_to_b" + twice + " (rename the frames)"},
           {{"call.asm"},
            "the label play_call_1 of the player's call list 1" + twice + " (give another --prefix)"},
           {{"--define=S=1024", "--frame-budget=150", "--syntax=64tass", "cut_case.asm"},
            "the label a_to_b_part2 of a part of cut_case.asm: a_to_b" + twice +
                " (rename the frames)"},
           {{"--define=S=1024", "--frame-budget=150", "cut_case.asm"}, ""},
           {{"--syntax=64tass", "call_case.asm"},
            "the label play_call_1 of the player's call list 1" + twice + " (give another --prefix)"},
           {{"call_case.asm"}, ""},
           {{"--define=play_call_1=1", "lo.asm", "--prefix=x"}, ""},
           {{"--define=play_call_1=1", "lo.asm"},
            "lo.asm:1: label play_lo" + twice + ", also by the player (rename the frames, or give "
            "another --prefix)"},
           {{"jump.asm"},
            "jump.asm:1: label play_jump" + twice + ", also by the player (rename the frames, or "
            "give another --prefix)"},
           {{"--define=x_hi=1", "jump.asm", "--prefix=x"},
            "--define=x_hi: label x_hi" + twice + ", also by the player (rename the frames, or "
            "give another --prefix)"},
       }) {
    const result got = run(r.args);
    EXPECT_EQ(r.err.empty() ? "" : "framepoke-play: " + r.err + "\n", got.err)
        << ::testing::PrintToString(r.args);
    EXPECT_EQ(r.err.empty() ? 0 : 2, got.status) << ::testing::PrintToString(r.args);
  }
}

// Each label the output defines is one the --syntax's assembler takes as
// written: none with '_' first and no two equal but for case in 64tass, no
// register name in ca65, no mnemonic but in dasm. Each refused with the
// label and where it came from named, and nothing written; the same command
// for another assembler works.
TEST_F(PlayRun, RefusesALabelTheSyntaxCannotAssemble) {
  // framepoke -l _S, and frames A.bin and a.bin after b.bin.
  write_file("local.asm", "a_bin_to_b_bin:\n    lda #$01\n    sta _S+$0000\n    rts\n");
  // The two labels differ in the case of one letter, which is enough for the other assemblers here
  // but not for 64tass.
  write_file("upper.asm", "b_bin_to_A_bin:\n    lda #$01\n    sta S+$0000\n    rts\n");
  write_file("lower.asm", "b_bin_to_a_bin:\n    lda #$02\n    sta S+$0000\n    rts\n");
  write_file("x.asm", "x:\n    lda #$01\n    sta S+$0000\n    rts\n");
  write_file("under.asm", "_a_to_b:\n    lda #$01\n    sta S+$0000\n    rts\n");
  // Equal to the player's entry label play but for case, so it clashes with a label the output
  // adds itself and not with one from another input.
  write_file("shout.asm", "PLAY:\n    lda #$01\n    sta S+$0000\n    rts\n");
  const std::string not_one = " is not one ";
  struct row {
    std::vector<std::string> args;
    std::string err;  // empty: status 0
  };
  // Most refusals are followed by a run with another syntax or prefix that works, to show that the
  // label itself is fine to read and that just the chosen assembler decides. The message starts
  // with where the label came from: a --define, a --prefix or a file and line.
  std::vector<row> rows = {
      {{"--syntax=64tass", "--define=_S=0x400", "local.asm"},
       "--define=_S: label _S is not one 64tass takes: 64tass reads it as a local label (a '_' "
       "first)"},
      {{"--define=_S=0x400", "local.asm"}, ""},
      {{"--syntax=64tass", "--define=S=0x400", "upper.asm", "lower.asm"},
       "lower.asm:1: label b_bin_to_a_bin would be defined twice in the output, also as "
       "b_bin_to_A_bin by upper.asm:1, as 64tass ignores case (rename the frames, or give "
       "another --prefix)"},
      {{"--define=S=0x400", "upper.asm", "lower.asm"}, ""},
      {{"--syntax=64tass", "--define=s=1", "--define=S=0x400", "one.asm"},
       "--define=S: label S would be defined twice in the output, also as s by --define=s, as "
       "64tass ignores case (rename the frames, or give another --prefix)"},
      {{"--syntax=ca65", "--define=s=1", "--define=S=0x400", "one.asm"}, ""},
      {{"--define=x=1", "--syntax=ca65", "--define=S=0x400", "one.asm"},
       "--define=x: label x is not one ca65 takes: ca65 reads it as a register name"},
      {{"--syntax=ca65", "--prefix=a", "--define=S=0x400", "one.asm"},
       "--prefix=a: label a is not one ca65 takes: ca65 reads it as a register name"},
      {{"--syntax=ca65", "--define=S=0x400", "x.asm"},
       "x.asm:1: label x is not one ca65 takes: ca65 reads it as a register name"},
      {{"--syntax=xa", "--define=S=0x400", "x.asm", "--prefix=a", "--define=z=1"}, ""},
      {{"--syntax=64tass", "--define=S=0x400", "under.asm"},
       "under.asm:1: label _a_to_b is not one 64tass takes: 64tass reads it as a local label (a "
       "'_' first)"},
      {{"--syntax=64tass", "--prefix=_p", "--define=S=0x400", "one.asm"},
       "--prefix=_p: label _p_init is not one 64tass takes: 64tass reads it as a local label (a "
       "'_' first)"},
      {{"--syntax=64tass", "--define=S=0x400", "shout.asm"},
       "shout.asm:1: label PLAY would be defined twice in the output, also as play by the "
       "player, as 64tass ignores case (rename the frames, or give another --prefix)"},
      {{"--syntax=dasm", "--define=S=0x400", "--define=lda=1", "--define=rts=2", "--prefix=jmp",
        "under.asm", "shout.asm"},
       ""},
  };
  // dasm is missing from the list because it takes mnemonics as labels, as the last row above
  // shows. The rows are built in a loop since the four refusals differ in the assembler's name
  // alone.
  for (const char* syntax : {"acme", "ca65", "64tass", "xa"}) {
    // The comparison goes through std::string, as comparing two char pointers would compare
    // addresses. The message spells ACME in capitals, the option does not.
    const std::string name = syntax == std::string("acme") ? "ACME" : syntax;
    const std::string option = "--syntax=" + std::string(syntax);
    for (const char* word : {"lda", "rts"})
      rows.push_back({{option, "--define=S=0x400", "--define=" + std::string(word) + "=1",
                       "one.asm"},
                      "--define=" + std::string(word) + ": label " + word + not_one + name +
                          " takes: " + name + " reads it as a mnemonic"});
    // The prefix itself is the label of the player's entry point, so --prefix=jmp would define
    // jmp.
    rows.push_back({{option, "--define=S=0x400", "--prefix=jmp", "one.asm"},
                    "--prefix=jmp: label jmp" + not_one + name + " takes: " + name +
                        " reads it as a mnemonic"});
  }
  for (const row& r : rows) {
    std::vector<std::string> args = r.args;
    args.insert(args.begin(), {"-o", "out.asm"});
    const result got = run(args);
    const std::string line = ::testing::PrintToString(args);
    EXPECT_EQ(r.err.empty() ? "" : "framepoke-play: " + r.err + "\n", got.err) << line;
    EXPECT_EQ(r.err.empty() ? 0 : 2, got.status) << line;
    EXPECT_EQ("", got.out) << line;
    EXPECT_EQ(r.err.empty(), fs::exists("out.asm")) << line;
    // Removed before the next row, whose check that the file exists or not would otherwise see
    // this row's output. Removing a name that does not exist is no error.
    fs::remove("out.asm");
  }
}

// A file that fails holds nothing from then on: what it read does not
// count against the next file's share of the 6502's memory.
TEST_F(PlayRun, AFailedFileCountsNothingAgainstTheNext) {
  std::string stores = "    lda #$01\n";
  // Each file holds 2 + 20000*3 = 60002 bytes of code before its end, close below the 65536 of the
  // 6502. Together they are far above it, so a count that the failed file left behind would bring
  // whole.asm over.
  for (int i = 0; i < 20000; ++i) stores += "    sta S+$0000\n";
  write_file("half.asm", "a_to_b:\n" + stores + "    what\n");
  write_file("whole.asm", "c_to_d:\n" + stores + "    rts\n");
  const result got = run({"--define=S=1024", "half.asm", "whole.asm"});
  EXPECT_EQ("framepoke-play: half.asm:20003: not a line framepoke writes: \"    what\"\n", got.err);
  EXPECT_EQ(2, got.status);
  EXPECT_EQ("", got.out);
}

TEST_F(PlayRun, HelpAndVersion) {
  // --help is answered although an unknown option follows it.
  EXPECT_EQ(std::string(play_help_text), run({"--help", "--bogus"}).out);
  EXPECT_EQ(std::string("framepoke-play (framepoke) ") + framepoke_version + "\n",
            run({"--version"}).out);
}

TEST_F(PlayRun, AFailedRunLeavesNoOutputAndAGoodOneReplacesItWhole) {
  write_file("play.asm", "old\n");
  // S is not defined, which is found while the input is read: status 2, before there is anything
  // to write.
  EXPECT_EQ(2, run({"-o", "play.asm", "screen.asm"}).status);
  EXPECT_EQ("old\n", read_file("play.asm"));
  // The limit lies inside the player, so the run fails later, at the layout, with status 1. The
  // option's value is joined to -o here, and the good run below uses the long form, so the three
  // ways to name the output are met between the tests.
  EXPECT_EQ(1, run({"--define=S=1024", "--limit=$1010", "-oplay.asm", "one.asm"}).status);
  EXPECT_EQ("old\n", read_file("play.asm"));
  const result printed = run({"--define=S=1024", "one.asm"});
  ASSERT_EQ(0, printed.status) << printed.err;
  EXPECT_EQ(0, run({"--define=S=1024", "--output=play.asm", "one.asm"}).status);
  EXPECT_EQ(printed.out, read_file("play.asm"));
  std::size_t files = 0;
  // Adds 1 for each regular file, the bool counting as a number. The 9 are the 8 files SetUp
  // writes and play.asm.
  for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file();
  EXPECT_EQ(9u, files) << "a temporary file was left";
}

// An interrupt that comes while an output file is being made, here one
// already waiting when the file is begun, removes the new file, leaves the
// old one as it was and ends the process by that signal.
TEST_F(PlayRun, AnInterruptWhileAnOutputIsMadeLeavesNoFileBesideIt) {
  write_file("play.asm", "old\n");
  const std::vector<std::string> names = names_here();
  // The signal is meant to end the process, so it is raised in a child. The parent, which runs the
  // tests, then examines how the child ended and what it left in the folder the two share.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    prepare_output_writes();
    // The interrupt has to be held before it is raised, or it would end the child before the
    // output is begun and the test would pass without testing the removal.
    hold_interrupts();
    std::raise(SIGTERM);
    // No exception may leave this block, or the child would go on as a second copy of the test
    // program.
    try {
      write_outputs({{"play.asm", "new\n"}});
    } catch (...) {
    }
    // Reached only if the signal did not end the child; the status 0 then fails the check in the
    // parent. _Exit runs no exit handlers and flushes no buffers, so output the parent had pending
    // at the fork is not written twice.
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ("old\n", read_file("play.asm"));
  EXPECT_EQ(names, names_here());
}

// From the rename on, a signal ends the run neither as if it had failed nor
// with only one of its outputs replaced: here one waits from just after
// the renames, and the run ends with status 0 and both new files.
TEST_F(PlayRun, ASignalAfterTheOutputsAreReplacedLeavesThemAndStatusZero) {
  write_file("play.asm", "old\n");
  write_file("play.map", "old map\n");
  const std::vector<std::string> names = names_here();
  // The expected source is made in the parent before the fork, so the child's files can be
  // compared with it once the child is gone.
  const result printed = run({"--define=S=1024", "one.asm"});
  ASSERT_EQ(0, printed.status) << printed.err;
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    const result got = run({"--define=S=1024", "-o", "play.asm", "--map=play.map", "one.asm"});
    // Raised after the run has returned, so the outputs are already in place. From here a SIGTERM
    // that took effect would give the caller a failed status for a finished job.
    std::raise(SIGTERM);
    // Unlike the _Exit in the test above, std::exit runs exit handlers and destroys static
    // objects, so the signal must not end the child during these either.
    std::exit(got.status);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // WIFEXITED has to be checked first, as the exit status has a meaning only for a process that
  // ended by itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(printed.out, read_file("play.asm"));
  EXPECT_NE(std::string::npos, read_file("play.map").find("\ntotal "));
  EXPECT_EQ(names, names_here());
}

TEST_F(PlayRun, WritesThePlayerTablesAndRoutinesAndCutsAStepIntoParts) {
  const result got = run({"--define=S=$0400", "--prefix=p", "one.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  // There is one routine and so one call, which is the loop's last. Its table entry leads to a
  // call list that first resets the player with jsr p_init and then jumps to the routine, whose
  // rts returns in the list's place. The prefix p appears in every label the player adds, while
  // e_to_f keeps its name.
  const std::string expected_tail =
      "p_lo:\n        !byte <p_call_1\np_hi:\n        !byte >p_call_1\n"
      "p_call_1:\n        jsr p_init\n        jmp e_to_f\n"
      "e_to_f:\n    lda #$01\n    sta S+$0000\n    rts\n";
  EXPECT_EQ(expected_tail, got.out.substr(got.out.size() - expected_tail.size()));

  // The last step's calls are budgeted with the jsr play_init of the loop's
  // last call: 55 + clc 2 + jmp 3 + 36, and 12 for a part of one store,
  // 16 for two. Step 1 fits whole (55 + 22).
  const result cut = run({"--define=S=$0400", "--frame-budget=110", "screen.asm"});
  ASSERT_EQ(0, cut.status) << cut.err;
  const std::string parts =
      "a_to_b:\n    lda #$01\n    sta S+$0000\n    sta S+$0001\n    lda #$07\n    sta S+$0002\n"
      "    rts\n"
      "b_to_a:\n    lda #$00\n    sta S+$0000\n    rts\n"
      "b_to_a_part2:\n    lda #$00\n    sta S+$0001\n    rts\n"
      "b_to_a_part3:\n    lda #$00\n    sta S+$0002\n    rts\n";
  EXPECT_EQ(parts, cut.out.substr(cut.out.size() - parts.size()));
  // A call that leaves its step unfinished clears the carry before it jumps. The last part
  // completes the step and starts the loop again, so it has jsr play_init and no clc. The first
  // call needs no list, as its table entry can point to a_to_b directly.
  EXPECT_NE(std::string::npos, cut.out.find("play_call_2:\n        clc\n        jmp b_to_a\n"
                                            "play_call_3:\n        clc\n        jmp b_to_a_part2\n"
                                            "play_call_4:\n        jsr play_init\n"
                                            "        jmp b_to_a_part3\n"));

  // An inx chain cut: the part reloads the value the chain has reached.
  std::string chain = "c_to_d:\n    ldx #$01\n";
  // Appended piece by piece: g++ 12 for i686 takes the temporaries of one
  // long sum for copies that may overlap (a false -Wrestrict alarm).
  for (int i = 0; i < 12; ++i) {
    chain += "    stx C+$000";
    chain += "0123456789ab"[i];
    chain += '\n';
    // No inx after the twelfth store, so the chain holds the values $01 to $0c, store n of offset
    // n having the value n + 1.
    if (i < 11) chain += "    inx\n";
  }
  chain += "    rts\nd_to_c:\n    ldx #$05\n    stx C+$0000\n    rts\n";
  write_file("chain.asm", chain);
  const result reloaded = run({"--define=C=$d800", "--frame-budget=110", "chain.asm"});
  ASSERT_EQ(0, reloaded.status) << reloaded.err;
  // Seven stores with six inx between them take 2 + 28 + 12 + 6 = 48 cycles, and 55 + 5 + 48 = 108
  // fits 110, while an eighth store with its inx would give 114. The next part therefore begins at
  // offset $0007 and must load $08, the value the chain would have had there.
  EXPECT_NE(std::string::npos,
            reloaded.out.find("    stx C+$0006\n    rts\nc_to_d_part2:\n    ldx #$08\n    stx C+$0007\n"))
      << reloaded.out;
}

TEST_F(PlayRun, DasmGetsAnIndentForInstructionsInColumnZero) {
  // dasm takes a word in the first column for a label, so these instructions would not be read as
  // such without an indent. The comment line can stay where it is, and the label has to.
  write_file("flush.asm", "e_to_f:\nlda #$01\nsta S+$0000\n; kept\nrts\n");
  const result got = run({"--syntax=dasm", "--define=S=1024", "flush.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  const std::string routine = "e_to_f:\n        lda #$01\n        sta S+$0000\n; kept\n        rts\n";
  EXPECT_EQ(routine, got.out.substr(got.out.size() - routine.size()));
  EXPECT_NE(std::string::npos, got.out.find("        processor 6502\nS = $0400\n        org $1000\n"));
}

// The ca65 source is a module of its own: it exports the player's two
// entry points, under --prefix's names, for the program that calls them.
TEST_F(PlayRun, Ca65ExportsThePlayersEntryPoints) {
  for (const std::string prefix : {"play", "p"}) {
    const result got = run({"--syntax=ca65", "--prefix=" + prefix, "--define=S=1024", "one.asm"});
    ASSERT_EQ(0, got.status) << got.err;
    // The addresses come first, then the exports and the segment, so the labels are exported
    // whatever segment the code is put in. The second name exported is the prefix itself, the
    // entry that is called for each frame.
    EXPECT_NE(std::string::npos, got.out.find("S = $0400\n        .export " + prefix + "_init, " +
                                              prefix + "\n        .segment \"CODE\"\n"))
        << got.out;
  }
}

// Routines, and parts, of the same code are written once, and every call
// runs that copy: the same instructions, however their text reads (a
// comment, a blank line, indents, capitals) and through whichever label a
// store reaches its address (T lies where S does); not those of another
// register or another store.
TEST_F(PlayRun, EachRoutineIsWrittenOnceAndEveryCallRunsThatCopy) {
  // b_to_a and d_to_a are alike but for their last store, and c_to_d is a_to_b with the other
  // register; these near misses must keep code of their own. a_to_b_again differs from a_to_b in
  // text alone.
  write_file("rep.asm",
             "a_to_b:\n    lda #$01\n    sta S+$0000\n    sta S+$0001\n    rts\n"
             "b_to_a:\n    lda #$00\n    sta S+$0000\n    sta S+$0001\n    rts\n"
             "a_to_b_again:\n  LDA #$01   ; by hand\n  sta S+$0000\n\n  STA S+$0001\n  rts\n"
             "b_to_c:\n    lda #$00\n    sta T+$0000\n    sta T+$0001\n    rts\n"
             "c_to_d:\n    ldx #$01\n    stx S+$0000\n    stx S+$0001\n    rts\n"
             "d_to_a:\n    lda #$00\n    sta S+$0000\n    sta S+$0002\n    rts\n");
  const result got = run({"--define=S=$0400", "--define=T=$0400", "--map", "rep.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  // The tables still have one entry for each of the six calls; the shared ones repeat an address.
  // Just the last call needs a list, and it is numbered after the call, play_call_6, not after its
  // place among the lists. The names without code of their own are defined at the end as equal to
  // the copy they share.
  const std::string tail =
      "play_lo:\n        !byte <a_to_b, <b_to_a, <a_to_b, <b_to_a\n        !byte <c_to_d, <play_call_6\n"
      "play_hi:\n        !byte >a_to_b, >b_to_a, >a_to_b, >b_to_a\n        !byte >c_to_d, >play_call_6\n"
      "play_call_6:\n        jsr play_init\n        jmp d_to_a\n"
      "a_to_b:\n    lda #$01\n    sta S+$0000\n    sta S+$0001\n    rts\n"
      "b_to_a:\n    lda #$00\n    sta S+$0000\n    sta S+$0001\n    rts\n"
      "c_to_d:\n    ldx #$01\n    stx S+$0000\n    stx S+$0001\n    rts\n"
      "d_to_a:\n    lda #$00\n    sta S+$0000\n    sta S+$0002\n    rts\n"
      "a_to_b_again = a_to_b\nb_to_c = b_to_a\n";
  // Checked first because the sizes are unsigned: with an output shorter than the tail the
  // subtraction below would wrap and substr would throw, hiding what the output was.
  ASSERT_LE(tail.size(), got.out.size());
  EXPECT_EQ(tail, got.out.substr(got.out.size() - tail.size()));
  EXPECT_NE(std::string::npos, got.out.find("its tables and 4 routines and parts.\n"));
  // A shared routine shows the addresses of the copy it runs and 0 bytes, so that the column adds
  // up to the 36 bytes of the routines, 4 of 9 bytes each. Its cycles are shown in full, as each
  // call still runs them. The last call's player share is 84 instead of 45 because of the 39
  // cycles for jsr play_init and jmp.
  EXPECT_EQ(
      "file     routine       part  step  call  first   last  bytes  cycles\n"
      "rep.asm  a_to_b           -     1     1  $1047  $104f      9      16\n"
      "rep.asm  b_to_a           -     2     2  $1050  $1058      9      16\n"
      "rep.asm  a_to_b_again     -     3     3  $1047  $104f      0      16  same as rep.asm a_to_b\n"
      "rep.asm  b_to_c           -     4     4  $1050  $1058      0      16  same as rep.asm b_to_a\n"
      "rep.asm  c_to_d           -     5     5  $1059  $1061      9      16\n"
      "rep.asm  d_to_a           -     6     6  $1062  $106a      9      16\n"
      "\n"
      "call  step  routines  player  cycles  carry\n"
      "   1     1         1      45      61    set\n"
      "   2     2         1      45      61    set\n"
      "   3     3         1      45      61    set\n"
      "   4     4         1      45      61    set\n"
      "   5     5         1      45      61    set\n"
      "   6     6         1      84     100    set\n"
      "\n"
      "                     addresses  bytes\n"
      "player             $1000-$1034     53\n"
      "tables             $1035-$1040     12\n"
      "call lists         $1041-$1046      6\n"
      "routines           $1047-$106a     36\n"
      "total              $1000-$106a    107\n"
      "left below $10000  $106b-$ffff  61333\n"
      "the player's own cycles per call, jsr play and call lists included: 45 at best, 84 at worst\n",
      got.err);
  const result csv = run({"--define=S=$0400", "--define=T=$0400", "--csv", "rep.asm"});
  ASSERT_EQ(0, csv.status) << csv.err;
  // The CSV has no column for the copy, so a line starting with same follows the routine's own and
  // names the file, label and part whose code it runs.
  EXPECT_NE(std::string::npos,
            csv.err.find("routine,rep.asm,a_to_b_again,1,3,3,$1047,$104f,0,16\n"
                         "same,rep.asm,a_to_b,1,,,,,,\n"
                         "routine,rep.asm,b_to_c,1,4,4,$1050,$1058,0,16\n"
                         "same,rep.asm,b_to_a,1,,,,,,\n"
                         "routine,rep.asm,c_to_d,1,5,5,$1059,$1061,9,16\n"))
      << csv.err;
  EXPECT_NE(std::string::npos, csv.err.find("\ntotal,,,,,,$1000,$106a,107,\n")) << csv.err;

  // Parts: y_to_z's second part is x_to_y's, though their first parts
  // differ; z_to_x is x_to_y, part for part.
  std::string x = "    lda #$01\n", y = "    lda #$02\n    sta S+$0000\n    lda #$01\n";
  for (const char* offset : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b"}) {
    std::string store = "    sta S+$000";
    store += offset;
    store += '\n';
    x += store;
    // y has stored offset 0 with the value $02 already, so it takes the stores from 1 on. Its two
    // loads make its first part longer than x's, yet both cuts fall after offset 9: x's part takes
    // 55 + 5 + 48 = 108 cycles and y's 55 + 5 + 50 = 110, just the budget.
    if (offset[0] != '0') y += store;
  }
  write_file("cut.asm", "x_to_y:\n" + x + "    rts\ny_to_z:\n" + y + "    rts\nz_to_x:\n" + x +
                            "    rts\nw:\n    lda #$02\n    sta S+$0000\n    rts\n");
  const result cut = run({"--define=S=$0400", "--frame-budget=110", "--map", "cut.asm"});
  ASSERT_EQ(0, cut.status) << cut.err;
  // Second parts complete their step and need no list, so their table entries lead straight to the
  // shared part. A first part has to clear the carry, which its code does not do, so it goes
  // through a list of its own even where the code behind it is shared, as play_call_5 does.
  EXPECT_NE(std::string::npos,
            cut.out.find("play_lo:\n        !byte <play_call_1, <x_to_y_part2, <play_call_3, "
                         "<x_to_y_part2\n        !byte <play_call_5, <x_to_y_part2, <play_call_7\n"))
      << cut.out;
  EXPECT_NE(std::string::npos, cut.out.find("play_call_5:\n        clc\n        jmp x_to_y\n"));
  EXPECT_NE(std::string::npos,
            cut.out.find("    sta S+$0009\n    rts\nw:\n    lda #$02\n    sta S+$0000\n    rts\n"
                         "y_to_z_part2 = x_to_y_part2\nz_to_x = x_to_y\nz_to_x_part2 = x_to_y_part2\n"))
      << cut.out;
  // The shared lines name the part as well as the routine. The routines' total of 83 bytes is 33 +
  // 9 + 35 + 6, the pieces that are written; w comes last and so takes the list that restarts the
  // loop.
  const std::string pieces =
      "file     routine  part  step  call  first   last  bytes  cycles\n"
      "cut.asm  x_to_y    1/2     1     1  $1055  $1075     33      48\n"
      "cut.asm  x_to_y    2/2     1     2  $1076  $107e      9      16\n"
      "cut.asm  y_to_z    1/2     2     3  $107f  $10a1     35      50\n"
      "cut.asm  y_to_z    2/2     2     4  $1076  $107e      0      16  same as cut.asm x_to_y part 2\n"
      "cut.asm  z_to_x    1/2     3     5  $1055  $1075      0      48  same as cut.asm x_to_y part 1\n"
      "cut.asm  z_to_x    2/2     3     6  $1076  $107e      0      16  same as cut.asm x_to_y part 2\n"
      "cut.asm  w           -     4     7  $10a2  $10a7      6      12\n";
  EXPECT_EQ(pieces, cut.err.substr(0, pieces.size()));
  EXPECT_NE(std::string::npos, cut.err.find("\nroutines           $1055-$10a7     83\n")) << cut.err;
}

// Routines of more code than the 6502's memory still get a map: every
// routine with its bytes and cycles, "-" for the addresses of what has no
// place, the total and how far over; the status is 1 and no source is
// written. Past 64 KiB of code the lines' text is not kept, yet a routine
// that differs from an earlier one only in it, comments, blank lines,
// capitals and tabs, is still found the same.
TEST_F(PlayRun, TheMapListsEveryRoutineWhateverTheSize) {
  // Builds a routine of 11000 stores, 2 + 33000 + 1 = 33003 bytes of code. With by_hand it has the
  // same instructions in another dress: a comment, a blank line, and on every hundredth store a
  // tab, capitals and capital hex digits. Two different ones together pass 65536 bytes.
  auto routine = [](const std::string& name, const char* load, bool by_hand) {
    std::string text = name + ":\n" + load;
    if (by_hand) text += "\n; by hand\n";
    char store[32];
    for (unsigned i = 0; i < 11000; ++i) {
      std::snprintf(store, sizeof store, by_hand && i % 100 == 0 ? "\tSTA S+$%04X\n" : "    sta S+$%04x\n", i);
      text += store;
    }
    return text + "    rts\n";
  };
  write_file("huge.asm", routine("a_to_b", "    lda #$01\n", false) +
                             routine("b_to_c", "    lda #$02\n", false) +
                             routine("c_to_d", "  LDA #$01 ; by hand\n", true) + "; between\n" +
                             routine("d_to_a", "    lda #$03\n", false));
  // S lies at the limit, $a000, so the stores fall above the room the output may take and no
  // overlap gets in the way of the message about the size.
  const result got = run({"--machine=6502", "--define=S=$a000", "--limit=$a000", "--map", "-o", "huge_play.asm", "huge.asm"});
  EXPECT_EQ(1, got.status);
  EXPECT_EQ("", got.out);
  // a_to_b fits, $1043 to $912d, and c_to_d has an address because it shares that copy. b_to_c and
  // d_to_a have none, nor have the sums that include them. The 99076 bytes in total are 53 + 8 + 6
  // + 3*33003, and $1000 to $9fff holds 36864 of them, which leaves 62212 over.
  EXPECT_EQ(
      "file      routine  part  step  call  first   last  bytes  cycles\n"
      "huge.asm  a_to_b      -     1     1  $1043  $912d  33003   44008\n"
      "huge.asm  b_to_c      -     2     2      -      -  33003   44008\n"
      "huge.asm  c_to_d      -     3     3  $1043  $912d      0   44008  same as huge.asm a_to_b\n"
      "huge.asm  d_to_a      -     4     4      -      -  33003   44008\n"
      "\n"
      "call  step  routines  player  cycles  carry\n"
      "   1     1         1      45   44053    set\n"
      "   2     2         1      45   44053    set\n"
      "   3     3         1      45   44053    set\n"
      "   4     4         1      84   44092    set\n"
      "\n"
      "                      addresses  bytes\n"
      "player              $1000-$1034     53\n"
      "tables              $1035-$103c      8\n"
      "call lists          $103d-$1042      6\n"
      "routines                      -  99009\n"
      "total                         -  99076\n"
      "over --limit $a000            -  62212\n"
      "the player's own cycles per call, jsr play and call lists included: 45 at best, 84 at worst\n"
      "framepoke-play: the output, $1000 to $19303, reaches --limit $a000: 62212 bytes over; the "
      "first that does not fit: huge.asm: b_to_c at $912e\n",
      got.err);
  EXPECT_FALSE(fs::exists("huge_play.asm"));

  const result csv = run({"--machine=6502", "--define=S=$a000", "--csv", "--limit=$a000", "huge.asm"});
  EXPECT_EQ(1, csv.status);
  EXPECT_EQ("", csv.out);
  // The message about the size follows the CSV on the same stream, so a program that reads the map
  // from standard error has to expect one more line than the table when the status is 1.
  EXPECT_EQ(
      "what,file,routine,part,step,call,first,last,bytes,cycles\n"
      "routine,huge.asm,a_to_b,1,1,1,$1043,$912d,33003,44008\n"
      "routine,huge.asm,b_to_c,1,2,2,-,-,33003,44008\n"
      "routine,huge.asm,c_to_d,1,3,3,$1043,$912d,0,44008\n"
      "same,huge.asm,a_to_b,1,,,,,,\n"
      "routine,huge.asm,d_to_a,1,4,4,-,-,33003,44008\n"
      "call,,,last,1,1,,,,44053\n"
      "call,,,last,2,2,,,,44053\n"
      "call,,,last,3,3,,,,44053\n"
      "call,,,last,4,4,,,,44092\n"
      "player,,,,,,$1000,$1034,53,45-84\n"
      "tables,,,,,,$1035,$103c,8,\n"
      "calls,,,,,,$103d,$1042,6,\n"
      "total,,,,,,-,-,99076,\n"
      "over,,,,,,,,62212,\n"
      "framepoke-play: the output, $1000 to $19303, reaches --limit $a000: 62212 bytes over; the "
      "first that does not fit: huge.asm: b_to_c at $912e\n",
      csv.err);

  // A store past $ffff read after the text is dropped is named all the same.
  write_file("past.asm", routine("a_to_b", "    lda #$01\n", false) +
                             routine("b_to_c", "    lda #$02\n", false) +
                             "c_to_d:\n    lda #$01\n    sta S+$e000\n    rts\n");
  EXPECT_EQ("framepoke-play: past.asm:22009: store past $ffff: S is $2000, the offset $e000\n",
            run({"--machine=6502", "--define=S=$2000", "past.asm"}).err);
}

// Routines read again count once against the 6502's memory, as the output
// shares them: an animation that goes back and forth between two frames
// keeps its text, that of a routine after the repeats too, and its source
// is written, however often it repeats.
TEST_F(PlayRun, RepeatedRoutinesCountOnceAsTheyAreRead) {
  // One routine has 6000 stores and 18003 bytes. The two kinds together make 36006 bytes, well
  // within 65536, but the six routines built from them would make 108018 if the repeats were
  // counted.
  auto routine = [](const std::string& name, const char* load) {
    std::string text = name + ":\n" + load;
    char store[32];
    for (unsigned i = 0; i < 6000; ++i) {
      std::snprintf(store, sizeof store, "    sta S+$%04x\n", i);
      text += store;
    }
    return text + "    rts\n";
  };
  std::string blink;
  for (const char* round : {"1", "2", "3"}) {
    blink += routine(std::string("a_to_b") + round, "    lda #$01\n");
    blink += routine(std::string("b_to_a") + round, "    lda #$00\n");
  }
  write_file("blink.asm", blink + "c_to_a:\n    lda #$02\n    sta S+$0000\n    rts\n");
  // The shared output ends below $a000 and the stores begin at $b000, so the run can succeed.
  // Empty standard error and the text of c_to_a, which is read after the repeats, show that no
  // text was dropped.
  const result got = run({"--define=S=$b000", "blink.asm"});
  EXPECT_EQ(0, got.status) << got.err;
  EXPECT_EQ("", got.err);
  EXPECT_NE(std::string::npos, got.out.find("\nb_to_a1:\n    lda #$00\n    sta S+$0000\n"));
  EXPECT_NE(std::string::npos, got.out.find("c_to_a:\n    lda #$02\n    sta S+$0000\n    rts\n"
                                            "a_to_b2 = a_to_b1\nb_to_a2 = b_to_a1\n"
                                            "a_to_b3 = a_to_b1\nb_to_a3 = b_to_a1\n"));

  // What the reader cannot know: routines of the same stores through three
  // labels at one address count three times as they are read, so that the
  // text of the routine after them is dropped, yet shared they fit.
  std::string aliased;
  // The labels differ, and while the files are read nothing says that they have one address, so
  // 3*33003 = 99009 bytes are counted. Placed at S = T = U the routines are the same code and take
  // 33003.
  for (const char* label : {"S", "T", "U"}) {
    std::string text = std::string(label) + "_routine:\n    lda #$01\n";
    char store[32];
    for (unsigned i = 0; i < 11000; ++i) {
      std::snprintf(store, sizeof store, "    sta %s+$%04x\n", label, i);
      text += store;
    }
    aliased += text + "    rts\n";
  }
  write_file("aliased.asm", aliased + "last:\n    lda #$02\n    sta S+$0000\n    rts\n");
  const result cut = run({"--define=S=$a000", "--define=T=$a000", "--define=U=$a000", "aliased.asm"});
  EXPECT_EQ(2, cut.status);
  EXPECT_EQ("framepoke-play: aliased.asm:33010: the text of routine last was not kept, as the "
            "routines read up to it took more than 65536 bytes, yet with routines shared the "
            "output fits: give framepoke-play fewer routines at a time\n",
            cut.err);
  EXPECT_EQ("", cut.out);
}

TEST_F(PlayRun, TheMapNamesEveryRoutineCallAndArea) {
  const result got = run({"--define=S=$0400", "--define=C=$d800", "--map", "--limit=$d000",
                          "-o", "play.asm", "screen.asm", "colour.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  // With two files a call runs two routines, and all but the last are reached by jsr, the last by
  // jmp. The first call's list costs 6 + 3 cycles over the player's 45, which gives 54, and the
  // call 54 + 22 + 18 = 94. The second adds 36 for starting the loop again: 90, and 126 with its
  // routines. The lists take 6 and 9 bytes.
  EXPECT_EQ(
      "file        routine  part  step  call  first   last  bytes  cycles\n"
      "screen.asm  a_to_b      -     1     1  $1048  $1055     14      22\n"
      "colour.asm  c_to_d      -     1     1  $1056  $105f     10      18\n"
      "screen.asm  b_to_a      -     2     2  $1060  $106b     12      20\n"
      "colour.asm  d_to_c      -     2     2  $106c  $1074      9      16\n"
      "\n"
      "call  step  routines  player  cycles  carry\n"
      "   1     1         2      54      94    set\n"
      "   2     2         2      90     126    set\n"
      "\n"
      "                    addresses  bytes\n"
      "player            $1000-$1034     53\n"
      "tables            $1035-$1038      4\n"
      "call lists        $1039-$1047     15\n"
      "routines          $1048-$1074     45\n"
      "total             $1000-$1074    117\n"
      "left below $d000  $1075-$cfff  49035\n"
      "the player's own cycles per call, jsr play and call lists included: 54 at best, 90 at worst\n",
      got.err);
}

// Three regions: the player's, one under the KERNAL that takes step 1 and
// is loaded into the third, which takes step 2, the move and the image.
TEST_F(PlayRun, TheMapNamesEachRegionWhereItLoadsAndWhatItNeeds) {
  // The first region's 80 bytes hold the player, tables and call lists, 75 bytes, and have no room
  // for a routine. The second takes step 1's 14 + 10 = 24 bytes, and with 8 left has no room for
  // step 2's 12. The third then holds those 21 bytes, the 25 of the move and the 24 of the image:
  // 70.
  const std::vector<std::string> args = {
      "--define=S=$0400", "--define=C=$d800", "--region=$1000-$104f", "--region=$e000-$e01f",
      "--region=$2000-$20ff", "-o", "play.asm", "screen.asm", "colour.asm"};
  std::vector<std::string> text = args, csv = args;
  text.push_back("--map");
  csv.push_back("--csv");
  const result got = run(text);
  ASSERT_EQ(0, got.status) << got.err;
  // The player is 56 bytes instead of 53 because play_init now begins with a jsr to the move. The
  // 24 bytes loaded at $202e and run at $e000 are counted twice in the total, once as routines and
  // once as load image, as both places are taken.
  EXPECT_EQ(
      "file        routine  part  step  call  first   last  bytes  cycles\n"
      "screen.asm  a_to_b      -     1     1  $e000  $e00d     14      22\n"
      "colour.asm  c_to_d      -     1     1  $e00e  $e017     10      18\n"
      "screen.asm  b_to_a      -     2     2  $2000  $200b     12      20\n"
      "colour.asm  d_to_c      -     2     2  $200c  $2014      9      16\n"
      "\n"
      "call  step  routines  player  cycles  carry\n"
      "   1     1         2      54      94    set\n"
      "   2     2         2      90     126    set\n"
      "\n"
      "                       addresses  bytes\n"
      "player               $1000-$1037     56\n"
      "tables               $1038-$103b      4\n"
      "call lists           $103c-$104a     15\n"
      "routines                       -     45\n"
      "play_init's move     $2015-$202d     25\n"
      "load images                    -     24\n"
      "total                          -    169\n"
      "left in the regions            -    199\n"
      "the player's own cycles per call, jsr play and call lists included: 54 at best, 90 at worst\n"
      "\n"
      "region       needs                                    runs at      loads at     bytes  left\n"
      "$1000-$104f  -                                        $1000-$104a  here            75     5\n"
      "$e000-$e01f  KERNAL ROM banked out, $01 = $35 or $34  $e000-$e017  $202e-$2045     24     8\n"
      "$2000-$20ff  -                                        $2000-$2045  here            70   186\n"
      "play_init moves each region loaded elsewhere into place, with ROMs and I/O banked out and "
      "interrupts held, then puts $01 back\n",
      got.err);
  const std::string source = read_file("play.asm");
  // The move copies the image from its load address to $e000, 24 bytes
  // counted down; the loop's last call starts again after it.
  EXPECT_NE(std::string::npos,
            source.find("play_init:\n        jsr play_move\nplay_reset:\n")) << source;
  // x counts from 24 down to 1 and the loop ends at 0 without copying, so both base addresses are
  // one below their blocks: $202d + 24 is the image's last byte at $2045, $dfff + 1 the first at
  // $e000. After the copy the old value of $01 is put back before plp restores the interrupt flag,
  // so no interrupt comes while the ROM is away.
  EXPECT_NE(std::string::npos,
            source.find("        ldx #24\nplay_move_1:\n        lda $202d,x\n        sta $dfff,x\n"
                        "        dex\n        bne play_move_1\n        pla\n        sta $01\n"
                        "        plp\n        rts\n!pseudopc $e000 {\na_to_b:\n"))
      << source;
  // The loop restarts at play_reset, behind the move. Had it called play_init, the image would be
  // copied again in each round, at a cost in cycles the map does not show.
  EXPECT_NE(std::string::npos, source.find("        jsr play_reset\n        jsr b_to_a\n"));
  const result listed = run(csv);
  ASSERT_EQ(0, listed.status) << listed.err;
  // The load line belongs to the region line before it and gives where that region's image lies in
  // the loaded file. A field with a comma in it is quoted.
  const std::string tail =
      "move,,,,,,$2015,$202d,25,\n"
      "region,,,,,,$1000,$104f,75,\n"
      "region,\"KERNAL ROM banked out, $01 = $35 or $34\",,,,,$e000,$e01f,24,\n"
      "load,,,,,,$202e,$2045,24,\n"
      "region,,,,,,$2000,$20ff,70,\n"
      "total,,,,,,,,169,\n"
      "left,,,,,,,,199,\n";
  ASSERT_LE(tail.size(), listed.err.size());
  EXPECT_EQ(tail, listed.err.substr(listed.err.size() - tail.size()));
}

// What fits nowhere has no place in the map, also what must not lie in a
// moved region that has room: play_init's move and the load images. A
// region counts only what it holds.
TEST_F(PlayRun, TheMapGivesWhatFitsNowhereNoPlaceInARegion) {
  // The second region has room to spare but lies under the KERNAL, so it is itself filled by the
  // move. The move and the image cannot lie there, and the first region has just 5 bytes left.
  const std::vector<std::string> args = {"--define=S=$0400", "--define=C=$d800",
                                         "--region=$1000-$104f", "--region=$e000-$e0ff",
                                         "screen.asm", "colour.asm"};
  std::vector<std::string> text = args, csv = args;
  text.push_back("--map");
  csv.push_back("--csv");
  const std::string message =
      "framepoke-play: the output does not fit its regions: 70 bytes fit nowhere; the first that "
      "does not fit: play_init's move (25 bytes)\n";
  const result got = run(text);
  EXPECT_EQ(1, got.status);
  // The 70 bytes that fit nowhere are the move's 25 and the image's 45, for all the 45 bytes of
  // routines run from the second region. The 216 bytes left, 5 and 211, show that room alone does
  // not help. The region's place to load is "-", as its image has none.
  const std::string tail =
      "                       addresses  bytes\n"
      "player               $1000-$1037     56\n"
      "tables               $1038-$103b      4\n"
      "call lists           $103c-$104a     15\n"
      "routines                       -     45\n"
      "play_init's move               -     25\n"
      "load images                    -     45\n"
      "total                          -    190\n"
      "left in the regions            -    216\n"
      "fits nowhere                   -     70\n"
      "the player's own cycles per call, jsr play and call lists included: 54 at best, 90 at worst\n"
      "\n"
      "region       needs                                    runs at      loads at  bytes  left\n"
      "$1000-$104f  -                                        $1000-$104a  here         75     5\n"
      "$e000-$e0ff  KERNAL ROM banked out, $01 = $35 or $34  $e000-$e02c  -            45   211\n"
      "play_init moves each region loaded elsewhere into place, with ROMs and I/O banked out and "
      "interrupts held, then puts $01 back\n" + message;
  ASSERT_LE(tail.size(), got.err.size()) << got.err;
  EXPECT_EQ(tail, got.err.substr(got.err.size() - tail.size()));
  const result listed = run(csv);
  EXPECT_EQ(1, listed.status);
  const std::string csv_tail =
      "move,,,,,,-,-,25,\n"
      "region,,,,,,$1000,$104f,75,\n"
      "region,\"KERNAL ROM banked out, $01 = $35 or $34\",,,,,$e000,$e0ff,45,\n"
      "load,,,,,,-,-,45,\n"
      "total,,,,,,,,190,\n"
      "left,,,,,,,,216,\n"
      "nowhere,,,,,,,,70,\n" + message;
  ASSERT_LE(csv_tail.size(), listed.err.size()) << listed.err;
  EXPECT_EQ(csv_tail, listed.err.substr(listed.err.size() - csv_tail.size()));
  // A moved last region over which pieces fit nowhere: its image is what
  // it holds, and no address passes $ffff.
  const result far = run({"--define=S=$0400", "--define=C=$0800", "--region=$1000-$104a",
                          "--region=$fff0-$ffff", "--map", "screen.asm", "colour.asm"});
  // The first region's 75 bytes are exactly the player, its tables and its call lists. The second
  // has 16 bytes: a_to_b's 14 go in, up to $fffd, and none of the other routines fits the 2 that
  // remain. The region's line must show those 14 bytes and not the size of what was turned away.
  EXPECT_EQ(1, far.status);
  EXPECT_EQ(std::string::npos, far.err.find("$1000f")) << far.err;
  EXPECT_NE(std::string::npos,
            far.err.find("$fff0-$ffff  KERNAL ROM banked out, $01 = $35 or $34  $fff0-$fffd  -  "
                         "          14     2\n"))
      << far.err;
}

// The player, its tables and its call lists lie in the first region: past
// its end they have no place, though a later region reaches further.
TEST_F(PlayRun, TheMapGivesThePlayersListsNoPlacePastTheFirstRegion) {
  // The first region has 58 bytes: 53 for the player and 2 for the tables leave 3, too few for the
  // call list's 6. The large second region could take the list but is not offered to it.
  const std::vector<std::string> args = {"--define=S=$0400", "--region=$1000-$1039",
                                         "--region=$2000-$20ff", "one.asm"};
  std::vector<std::string> text = args, csv = args;
  text.push_back("--map");
  csv.push_back("--csv");
  const result got = run(text);
  EXPECT_EQ(1, got.status);
  EXPECT_NE(std::string::npos, got.err.find("player               $1000-$1034     53\n"
                                            "tables               $1035-$1036      2\n"
                                            "call lists                     -      6\n"))
      << got.err;
  const result listed = run(csv);
  EXPECT_EQ(1, listed.status);
  EXPECT_NE(std::string::npos, listed.err.find("player,,,,,,$1000,$1034,53,84-84\n"
                                               "tables,,,,,,$1035,$1036,2,\n"
                                               "calls,,,,,,-,-,6,\n"))
      << listed.err;
}

// One region whose routines reach under the BASIC ROM: the text gives its
// totals with their addresses and then the region's line; the CSV gives
// the region's line before the total and the bytes left, which then have
// no addresses, as with several regions.
TEST_F(PlayRun, TheMapOfOneRegionThatNeedsARomBankedOutListsTheRegion) {
  // The same layout in both forms. From $9fc0 the player, tables and call list end at $9ffe, so
  // the routines begin one byte below $a000, where the BASIC ROM starts, and run into it. The
  // region's first part then needs no bank and the rest does.
  for (const auto& [csv, tail] : std::vector<std::pair<bool, std::string>>{
           {false,
            "routines          $9fff-$a018     26\n"
            "total             $9fc0-$a018     89\n"
            "left below $c000  $a019-$bfff   8167\n"
            "the player's own cycles per call, jsr play and call lists included: 45 at best, 84 "
            "at worst\n"
            "\n"
            "region       needs                                        runs at      loads at  "
            "bytes  left\n"
            "$9fc0-$bfff  BASIC ROM banked out, $01 = $36, $35 or $34  $9fc0-$a018  here         "
            "89  8167\n"},
           {true,
            "calls,,,,,,$9ff9,$9ffe,6,\n"
            "region,\"BASIC ROM banked out, $01 = $36, $35 or $34\",,,,,$9fc0,$bfff,89,\n"
            "total,,,,,,,,89,\n"
            "left,,,,,,,,8167,\n"},
       }) {
    std::vector<std::string> args = {"--define=S=$0400", "--org=$9fc0", "--limit=$c000", "--map",
                                     "-o", "play.asm", "screen.asm"};
    if (csv) args.push_back("--csv");
    const result got = run(args);
    ASSERT_EQ(0, got.status) << got.err;
    ASSERT_LE(tail.size(), got.err.size()) << got.err;
    // Only the end is compared, as the lines before it are of the kinds the tests above check in
    // full.
    EXPECT_EQ(tail, got.err.substr(got.err.size() - tail.size())) << csv;
  }
}

// The move's labels are checked like the others'.
TEST_F(PlayRun, TheMovesLabelsAreNotDefinedTwice) {
  // The loop that copies the first moved region has the label play_move_1. The first region has 64
  // bytes, just enough for the player with its jsr to the move, 56, the tables, 2, and the call
  // list, 6, so the routine goes under the KERNAL and a move is needed.
  write_file("moved.asm", "play_move_1:\n    lda #$01\n    sta S+$0000\n    rts\n");
  const result got = run({"--define=S=$0400", "--region=$1000-$103f", "--region=$e000-$e0ff",
                          "--region=$2000-$20ff", "moved.asm"});
  EXPECT_EQ(2, got.status);
  EXPECT_EQ("framepoke-play: the label play_move_1 of play_init's move would be defined twice "
            "in the output (give another --prefix)\n",
            got.err);
}

// --keep-registers adds its 19 bytes and 30 cycles a call; --raster-line
// gives each call's lines on PAL and NTSC, --screen=off without badlines.
TEST_F(PlayRun, TheMapGivesEachCallsRasterLinesAndTheKeptRegistersCycles) {
  const result got = run({"--define=S=$0400", "--define=C=$d800", "--map", "--limit=$d000",
                          "--keep-registers", "--raster-line=50", "-o", "play.asm",
                          "screen.asm", "colour.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  EXPECT_EQ(
      "file        routine  part  step  call  first   last  bytes  cycles\n"
      "screen.asm  a_to_b      -     1     1  $105b  $1068     14      22\n"
      "colour.asm  c_to_d      -     1     1  $1069  $1072     10      18\n"
      "screen.asm  b_to_a      -     2     2  $1073  $107e     12      20\n"
      "colour.asm  d_to_c      -     2     2  $107f  $1087      9      16\n"
      "\n"
      "call  step  routines  player  cycles  carry  PAL lines  NTSC lines\n"
      "   1     1         2      84     124    set          3           3\n"
      "   2     2         2     120     156    set          4           4\n"
      "raster lines from line 50, each call from its cycle 20 on, badlines of text or a bitmap "
      "counted\n"
      "\n"
      "                    addresses  bytes\n"
      "player            $1000-$1047     72\n"
      "tables            $1048-$104b      4\n"
      "call lists        $104c-$105a     15\n"
      "routines          $105b-$1087     45\n"
      "total             $1000-$1087    136\n"
      "left below $d000  $1088-$cfff  49016\n"
      "the player's own cycles per call, jsr play and call lists included: 84 at best, 120 at "
      "worst\n",
      got.err);
  const result csv = run({"--define=S=$0400", "--define=C=$d800", "--csv", "--raster-line=50",
                          "--screen=off", "-o", "play.asm", "screen.asm", "colour.asm"});
  ASSERT_EQ(0, csv.status) << csv.err;
  EXPECT_EQ("what,file,routine,part,step,call,first,last,bytes,cycles,pal_lines,ntsc_lines\n"
            "routine,screen.asm,a_to_b,1,1,1,$1048,$1055,14,22,,\n"
            "routine,colour.asm,c_to_d,1,1,1,$1056,$105f,10,18,,\n"
            "routine,screen.asm,b_to_a,1,2,2,$1060,$106b,12,20,,\n"
            "routine,colour.asm,d_to_c,1,2,2,$106c,$1074,9,16,,\n"
            "call,,,last,1,1,,,,94,2,2\n"
            "call,,,last,2,2,,,,126,3,3\n"
            "player,,,,,,$1000,$1034,53,54-90,,\n"
            "tables,,,,,,$1035,$1038,4,,,\n"
            "calls,,,,,,$1039,$1047,15,,,\n"
            "total,,,,,,$1000,$1074,117,,,\n"
            "left,,,,,,$1075,$ffff,61323,,,\n",
            csv.err);
}

// From line 50, 3 lines hold 127 cycles on PAL (44, badline 51's 20, 63)
// and 133 on NTSC: step 2, 136 cycles with the player at its worst, is cut.
TEST_F(PlayRun, ALineBudgetCutsAStepSoThatEveryCallEndsWithinIt) {
  const result got = run({"--define=S=$0400", "--define=C=$d800", "--raster-line=50",
                          "--line-budget=3", "--csv", "-o", "play.asm", "screen.asm",
                          "colour.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  // The cut falls between the two routines of step 2. The first call runs b_to_a whole, 45 + 5 for
  // clc and jmp + 20 = 70 cycles, and the second d_to_c, 45 + 39 + 16 = 100. Step 1 stays whole at
  // 94, or 104 with the player at its worst.
  EXPECT_NE(std::string::npos, got.err.find("call,,,last,1,1,,,,94,3,3\n"
                                            "call,,,more,2,2,,,,70,3,3\n"
                                            "call,,,last,2,3,,,,100,3,3\n"))
      << got.err;
  const result blank = run({"--define=S=$0400", "--define=C=$d800", "--raster-line=50",
                            "--line-budget=3", "--screen=off", "--csv", "-o", "play.asm",
                            "screen.asm", "colour.asm"});
  ASSERT_EQ(0, blank.status) << blank.err;
  // With the display blanked, three lines hold 44 + 63 + 63 = 170 cycles on PAL, more than the 136
  // step 2 needs at its worst, so the same budget no longer cuts it.
  EXPECT_NE(std::string::npos, blank.err.find("call,,,last,2,2,,,,126,3,3\n")) << blank.err;
}

TEST_F(PlayRun, BadRasterOptionsNameTheOptionAndWriteNothing) {
  const std::string usage = "\nTry 'framepoke-play --help' for more information.\n";
  struct row {
    std::vector<std::string> args;
    std::string err;
  };
  // A line budget that is too small is among the rows with status 2, while a --frame-budget that
  // is too small gives status 1. The 108 cycles are 55 + 5 + 36 + 12: a part of one store that
  // does not complete the last step costs more than the one that does.
  for (const row& r : std::vector<row>{
           {{"--raster-line=312"},
            "framepoke-play: invalid --raster-line value '312' (a raster line from 0 to 311, "
            "decimal or hex after $ or 0x)" + usage},
           {{"--raster-line=-1"},
            "framepoke-play: invalid --raster-line value '-1' (a raster line from 0 to 311, "
            "decimal or hex after $ or 0x)" + usage},
           {{"--line-budget=9"},
            "framepoke-play: option '--line-budget' needs --raster-line, the line it counts "
            "from" + usage},
           {{"--raster-line=0", "--line-budget=lots"},
            "framepoke-play: invalid --line-budget value 'lots' (a number of raster lines, "
            "decimal or hex after $ or 0x)" + usage},
           {{"--screen=dim"},
            "framepoke-play: invalid --screen value 'dim' (on, text or a bitmap, or off, the "
            "display blanked)" + usage},
           {{"--labels="}, "framepoke-play: invalid --labels value '' (a file name)" + usage},
           // From line 50, 2 lines hold 64 cycles; a call of one store of
           // b_to_a in the loop's last step takes 108, 3 lines.
           {{"--raster-line=50", "--line-budget=2"},
            "framepoke-play: --line-budget=2 is too small for the player and one store: "
            "screen.asm: b_to_a needs a call of 108 cycles, 3 raster lines from line 50; the "
            "smallest budget that works is 3\n"},
       }) {
    // Source, map and labels all have a file name here, so that a refusal which came after one of
    // them was written would leave a file to find.
    std::vector<std::string> args = {"--define=S=$0400", "--define=C=$d800", "--map=map.txt",
                                     "--labels=labels.txt", "-o", "out.asm"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"screen.asm", "colour.asm"});
    const result got = run(args);
    EXPECT_EQ(2, got.status) << r.err;
    EXPECT_EQ(r.err, got.err);
    EXPECT_EQ("", got.out);
    for (const char* file : {"out.asm", "map.txt", "labels.txt"})
      EXPECT_FALSE(fs::exists(file)) << file << ": " << r.err;
  }
}

// A routine that runs another's copy is labelled at the copy, as the source
// defines it.
TEST_F(PlayRun, TheLabelsForViceNameASharedRoutineAtItsCopy) {
  write_file("rep.asm",
             "a_to_b:\n    lda #$01\n    sta S+$0000\n    rts\n"
             "b_to_a:\n    lda #$00\n    sta S+$0000\n    rts\n"
             "a_to_b_again:\n    lda #$01\n    sta S+$0000\n    rts\n");
  const result got = run({"--define=S=$0400", "--labels=rep.lbl", "-o", "rep.s", "rep.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  EXPECT_NE(std::string::npos, read_file("rep.s").find("\na_to_b_again = a_to_b\n"));
  const std::string labels = read_file("rep.lbl");
  // The newline in the search string keeps it from matching a_to_b_again, whose line begins the
  // same way.
  const std::size_t at = labels.find(" .a_to_b\n");
  ASSERT_NE(std::string::npos, at) << labels;
  // A label's line reads "al C:hhhh .name", and the search stops at the blank, so the four digits
  // lie just before it.
  const std::string address = labels.substr(at - 4, 4);
  EXPECT_NE(std::string::npos, labels.find("al C:" + address + " .a_to_b_again\n")) << labels;
}

// Every label VICE reads names the address the map gives it.
TEST_F(PlayRun, TheLabelsForViceHoldTheMapsAddresses) {
  // The registers kept cost 30 cycles, so a call that does not complete the last step takes 55 +
  // 30 + 5 + 36 = 126 before its routine. With 12 for a part of one store that is 138, with 16 for
  // two 142, so a budget of 140 cuts step 2 to single stores. This gives labels of parts to
  // compare as well.
  const result got = run({"--define=S=$0400", "--define=C=$d800", "--keep-registers",
                          "--frame-budget=140", "--labels=labels.txt", "--csv", "--map=map.csv",
                          "-o", "play.asm", "screen.asm", "colour.asm"});
  ASSERT_EQ(0, got.status) << got.err;
  const std::string labels = read_file("labels.txt");
  EXPECT_EQ(0u, labels.find("al C:1000 .play_init\nal C:1035 .play\nal C:"));
  // Filled from the labels file and then asked with the addresses of the map. The digits are
  // stored in the map's form, so the two can be compared as text.
  std::map<std::string, std::string> address;  // label: $hhhh
  std::istringstream lines(labels);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(0u, line.find("al C:")) << line;
    // Fixes the columns that the two substr calls below rely on: the four digits at 5 to 8, a
    // blank, a dot, and the name from 11 on.
    ASSERT_EQ(' ', line[9]) << line;
    ASSERT_EQ('.', line[10]) << line;
    std::string hex = line.substr(5, 4);
    // The labels file has capital hex digits and the map small ones. The cast to unsigned char is
    // needed because tolower takes no negative values other than EOF.
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // emplace reports false for a name that is already there, so a label listed twice fails even
    // if both lines give the same address.
    EXPECT_TRUE(address.emplace(line.substr(11), "$" + hex).second) << line;
  }
  std::istringstream map(read_file("map.csv"));
  std::size_t routines = 0;
  for (std::string line; std::getline(map, line);) {
    std::vector<std::string> field;
    std::istringstream fields(line);
    // Splitting at each comma is enough here, as quoted fields come with regions that need a ROM
    // banked out and this output has none.
    for (std::string f; std::getline(fields, f, ',');) field.push_back(f);
    if (field[0] == "routine") {
      // Field 2 is the routine, 3 its part and 6 its first address. Part 1 keeps the routine's
      // name, and later parts add _part and their number.
      const std::string label = field[3] == "1" ? field[2] : field[2] + "_part" + field[3];
      // A label missing from the file gives an empty string through operator[], which differs from
      // the map's address, so it fails here with its name shown.
      EXPECT_EQ(field[6], address[label]) << label;
      ++routines;
    }
    // An area has no label of its own in the map, so its address is compared with that of the
    // first label inside it. play_call_1 exists because the first call runs two routines and so
    // needs a list.
    const std::map<std::string, std::string> first_label = {
        {"player", "play_init"}, {"tables", "play_lo"}, {"calls", "play_call_1"}};
    if (const auto named = first_label.find(field[0]); named != first_label.end()) {
      EXPECT_EQ(field[6], address[named->second]) << field[0];
    }
  }
  EXPECT_EQ(7u, routines);  // b_to_a in 3 parts, d_to_c in 2
  // play itself: where the source's label lies, counted from play_init's.
  const std::string source = read_file("play.asm");
  EXPECT_NE(std::string::npos, source.find("\nplay:\n        sta play_a+1\n"));
  EXPECT_EQ(address["play"], "$1035");
}

}  // namespace

namespace {

// The runs of a --program that cannot be written: each option's own
// message, status 2 for what cannot be used and 1 for what does not fit,
// and no output.
class PlayProgram : public PlayRun {};

TEST_F(PlayProgram, RefusesWhatCannotRunAndWritesNothing) {
  write_file("three.bin", "abc");
  write_file("empty.bin", "");
  // From $ff00 there are 256 bytes up to $ffff, so 4000 bytes run past the end of memory. The
  // content does not matter for that message.
  write_file("big.bin", std::string(4000, '\0'));
  const std::string usage = "\nTry 'framepoke-play --help' for more information.\n";
  const std::string each = "(LABEL:CYCLES: a letter or '_' first, then letters, digits and "
                           "'_'; the cycles the routine takes, its rts included, up to 19656, "
                           "decimal or hex after $ or 0x)";
  // The shared start of the messages about the program's own bytes. Without --first they end at
  // $0871, so $0872 is the first address a region may start at, and a region from $0871 on is
  // refused for a single byte.
  const std::string no_room = "framepoke-play: --program: no room for the BASIC line, the "
                              "program's code and its --first frames at $0801-$0871: ";
  struct row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // A --define in a row comes after the one for the same label that the loop puts first, and it is
  // the later one that counts, as the address $ff00 in the message for big.bin shows. In the
  // --limit row the player starts at $0872, and the 117 bytes of output end at $08e6, which is 103
  // bytes from $0880 on.
  const std::vector<row> rows = {
      {{"--program", "--raster-line=312"}, 2,
       "framepoke-play: invalid --raster-line value '312' (a raster line from 0 to 311, decimal "
       "or hex after $ or 0x)" + usage},
      {{"--program", "--each-frame=music"}, 2,
       "framepoke-play: invalid --each-frame value 'music' " + each + usage},
      {{"--program", "--each-frame=music:"}, 2,
       "framepoke-play: invalid --each-frame value 'music:' " + each + usage},
      {{"--program", "--steps-every=0"}, 2,
       "framepoke-play: invalid --steps-every value '0' (a number of frames from 1 to 255, "
       "decimal or hex after $ or 0x)" + usage},
      {{"--first=S=three.bin"}, 2, "framepoke-play: option '--first' is for --program only" + usage},
      {{"--program", "--first=S=a\"b"}, 2,
       "framepoke-play: invalid --first value 'S=a\"b' (NAME=FILE: NAME a label given by "
       "--define, a letter or '_' first, then letters, digits and '_'; FILE a name without "
       "quotes, backslashes or controls)" + usage},
      {{"--program", "--first=X=three.bin"}, 2,
       "framepoke-play: --first=X=three.bin: label X is not defined: give --define=X=ADDRESS\n"},
      {{"--program", "--first=S=none.bin"}, 2,
       "framepoke-play: none.bin: No such file or directory\n"},
      {{"--program", "--first=S=empty.bin"}, 2,
       "framepoke-play: --first=S=empty.bin: the file is empty\n"},
      {{"--program", "--define=S=0xff00", "--first=S=big.bin"}, 1,
       "framepoke-play: --first=S=big.bin: its 4000 bytes from $ff00 pass $ffff, larger than "
       "the memory at S\n"},
      {{"--program", "--define=S=0x2000", "--define=C=0x2002", "--first=S=three.bin"}, 1,
       "framepoke-play: --first=S=three.bin: its 3 bytes from $2000 reach $2002, which "
       "colour.asm:3 stores into for C: larger than its routines' stores allow\n"},
      {{"--program", "--define=S=0x0800", "--first=S=three.bin"}, 1,
       "framepoke-play: --first=S=three.bin: its 3 bytes from $0800 meet the program's own bytes "
       "at $0801-$087f\n"},
      {{"--program", "--region=0x0400-0x9fff"}, 1,
       no_room + "the region $0400-$9fff meets them (start it at $0872 or later, or give no "
                 "--region and --org)\n"},
      {{"--program", "--org=0x0871"}, 1,
       no_room + "the region $0871-$ffff meets them (start it at $0872 or later, or give no "
                 "--region and --org)\n"},
      {{"--program", "--reserve=0x0810-0x0820"}, 1,
       no_room + "--reserve=$0810-$0820 keeps part of them\n"},
      {{"--program", "--limit=0x0880"}, 1,
       "framepoke-play: the output, $0872 to $08e6, reaches --limit $0880: 103 bytes over; the "
       "first that does not fit: the player\n"},
      // The interrupt's 58 cycles and the music's 106 count against the
      // budget: without them, 272 - 164 would do.
      {{"--program", "--each-frame=music:100", "--frame-budget=271"}, 1,
       "framepoke-play: --frame-budget=271 is too small for the player and one store: "
       "screen.asm: b_to_a needs a call of 272 cycles; the smallest budget that works is 272\n"},
  };
  for (const row& r : rows) {
    std::vector<std::string> args = {"--define=S=1024", "--define=C=0xd800", "-o", "out.asm"};
    // The row's options go between the common ones and the two input files, so that each row is a
    // complete command with an output that must not appear.
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"screen.asm", "colour.asm"});
    const result got = run(args);
    std::string line;
    for (const std::string& a : r.args) line += a + " ";
    EXPECT_EQ(r.status, got.status) << line;
    EXPECT_EQ(r.err, got.err) << line;
    EXPECT_EQ("", got.out) << line;
    EXPECT_FALSE(fs::exists("out.asm")) << line;
  }
}

// --program's own labels and the --each-frame routines' are held to the
// same rules as the player's.
// With --program a call's lines count from where its own handler's jsr
// play begins at the latest: cycle 30, 44 when it counts frames first.
TEST_F(PlayProgram, ItsCallsLinesCountFromItsHandlersJsr) {
  struct row {
    std::vector<std::string> options;
    std::string calls;
  };
  // With no badlines, a call that begins at cycle 30 has 34 cycles in its first PAL line and 97 in
  // two, enough for the 94 of step 1. Beginning at cycle 44 it has 20 and 83, so it reaches a
  // third line. Step 2 with 126 cycles ends in its third line in each case, and the cycles
  // themselves do not change.
  const std::vector<row> rows = {
      {{}, "call,,,last,1,1,,,,94,2,2\ncall,,,last,2,2,,,,126,3,3\n"},
      {{"--program"}, "call,,,last,1,1,,,,94,2,2\ncall,,,last,2,2,,,,126,3,3\n"},
      {{"--program", "--steps-every=2"},
       "call,,,last,1,1,,,,94,3,3\ncall,,,last,2,2,,,,126,3,3\n"},
  };
  for (const row& r : rows) {
    std::vector<std::string> words = {"--define=S=$0400", "--define=C=$d800", "--csv",
                                      "--raster-line=250", "--screen=off", "-o", "play.asm"};
    words.insert(words.end(), r.options.begin(), r.options.end());
    words.insert(words.end(), {"screen.asm", "colour.asm"});
    const result got = run(words);
    ASSERT_EQ(0, got.status) << got.err;
    std::string calls;
    std::istringstream lines(got.err);
    // The comma is part of the five characters compared, so the line for the call lists, which
    // starts with calls, is left out.
    for (std::string line; std::getline(lines, line);)
      if (line.compare(0, 5, "call,") == 0) calls += line + "\n";
    EXPECT_EQ(r.calls, calls) << r.options.size();
    fs::remove("play.asm");
  }
}

TEST_F(PlayProgram, ItsOwnLabelsAreNotDefinedTwiceAndTheSyntaxTakesThem) {
  write_file("clash.asm", "play_irq:\n    lda #$01\n    sta S+$0000\n    rts\n");
  // The default prefix gives the program's interrupt handler the label play_irq, the same as the
  // routine's. The second run changes just the prefix and works, so the routine's name is no fault
  // in itself.
  const result clash = run({"--program", "--define=S=1024", "-o", "out.asm", "clash.asm"});
  EXPECT_EQ(2, clash.status);
  EXPECT_EQ("framepoke-play: the label play_irq of --program's own code would be defined twice "
            "in the output (give another --prefix)\n",
            clash.err);
  const result renamed =
      run({"--program", "--prefix=fx", "--define=S=1024", "-o", "out.asm", "clash.asm"});
  EXPECT_EQ(0, renamed.status) << renamed.err;
  // The run that worked has left its output, which would make the last check of this test fail.
  fs::remove("out.asm");
  const result mnemonic = run({"--program", "--define=S=1024", "--each-frame=sta:10", "-o",
                               "out.asm", "one.asm"});
  EXPECT_EQ(2, mnemonic.status);
  // The name in --each-frame is one the output calls but does not define, and still it is held to
  // the syntax's rules: sta would be read as an instruction. No --syntax is given, so ACME's rules
  // apply.
  EXPECT_EQ("framepoke-play: --each-frame=sta: label sta is not one ACME takes: ACME reads it as "
            "a mnemonic\n",
            mnemonic.err);
  EXPECT_FALSE(fs::exists("out.asm"));
}

}  // namespace
