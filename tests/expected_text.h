// What framepoke is expected to print: the banner and the help text as
// users must see them, written out once for every test that compares them,
// and the console lines and messages of a run.
#ifndef FRAMEPOKE_TESTS_EXPECTED_TEXT_H_
#define FRAMEPOKE_TESTS_EXPECTED_TEXT_H_

#include <sstream>
#include <string>

#include "framepoke_version.h"

/// The five lines every run starts with: rules of 79 '=', the project's
/// version, the credit ending in column 79, and an empty line.
inline const std::string expected_banner =
    "===============================================================================\n"
    "framepoke - Frame Poke Builder - Version " + std::string(framepoke_version) + "\n"
    "                                    speedcode for successive 6502 memory frames\n"
    "===============================================================================\n"
    "\n";

/// The 46 lines of the help text, each ending in a line feed.
inline const std::string expected_help =
    "Description:\n"
    "============\n"
    "framepoke creates 6502 speedcode that is needed to generate the destination    \n"
    "file(s) from the given source file(s).\n"
    "\n"
    "If more than two input files are given multiple routines will be created. I.e.\n"
    "for 3 files:\n"
    "   routine1 : file1 -> file2\n"
    "   routine2 : file2 -> file3\n"
    "\n"
    "So if you want make an animation loop, you could use the command:\n"
    "   framepoke file1 file2 file3 file1\n"
    "\n"
    "Hint: use sane filenames for your infiles, because the assembler labels for\n"
    "the routines will be created automagically depending on the filenames.\n"
    "I.e. \"file1_to_file1:\", \"my_srcfile_prg_to_my_dstfile_prg:\"\n"
    "\n"
    "Usage:\n"
    "======\n"
    "   framepoke [options] {files}\n"
    "\n"
    "Usage examples:\n"
    "===============\n"
    "   framepoke infile_src infile_dst\n"
    "   framepoke -o outfile infile_src infile_dst\n"
    "   framepoke -o outfile -l mylabel infile_src infile_dst\n"
    "   framepoke -o outfile -l mylabel -r x infile_src infile_dst\n"
    "   framepoke -o outfile -l mylabel -r y -s 0x7e infile_src infile_dst\n"
    "\n"
    "Command line options:\n"
    "=====================\n"
    "   -i spaces  : intendation of exported speedcode (space characters).\n"
    "                [default: 4]\n"
    "   -l mylabel : label to be used in the output speedcode before offset.\n"
    "                [default: INFILE_SRC]\n"
    "   -o outfile : name of the output file for the speedcode.\n"
    "                [default: out.asm]\n"
    "   -r [a,x,y] : register to be used for the speedcode (a, x or y). If set to\n"
    "                x or y the speedcode will use inx/iny for successive values.\n"
    "                Depending on the files this will reduce speedcode size.\n"
    "                [default: a]\n"
    "   -s skip    : number of bytes to be skipped. I.e. set -s 2 for .PRG files\n"
    "                or -s 0x7e for .SID files.\n"
    "                [default: 0]\n"
    "\n"
    "Have fun!\n";

/// The console side of one pair: what its summary and label echo show.
struct pair_view {
  std::string src = "a.bin";
  std::string dst = "b.bin";
  std::string label_line = "a_bin_to_b_bin:";
  long skip = 0;
  std::string outfile = "out.asm";
  std::string label = "INFILE_SRC";
  char reg = 'a';
};

/// The six summary lines of a pair.
inline std::string summary(const pair_view& p) {
  std::ostringstream s;
  s << "src filename:      " << p.src << "\n"
    << "dst filename:      " << p.dst << "\n"
    << "skip bytes:        " << p.skip << "\n"
    << "output filename:   " << p.outfile << "\n"
    << "label:             " << p.label << "\n"
    << "register:          " << p.reg << "\n";
  return s.str();
}

/// The summary followed by the "acme symbol:" line and its blank line, as a
/// pair whose inputs opened prints them.
inline std::string pair_console(const pair_view& p) {
  return summary(p) + "acme symbol:       " + p.label_line + "\n\n";
}

/// An error message naming a path: "\nError: <what> \"<path>\".\n".
inline std::string quoted(const std::string& what, const std::string& path) {
  return "\nError: " + what + " \"" + path + "\".\n";
}

/// The routine for the worked example's a.bin (00 00 00 00 00) to b.bin
/// (01 02 02 00 05) with the default settings.
inline const std::string example_a =
    "a_bin_to_b_bin:\n"
    "    lda #$01\n"
    "    sta INFILE_SRC+$0000\n"
    "    lda #$02\n"
    "    sta INFILE_SRC+$0001\n"
    "    sta INFILE_SRC+$0002\n"
    "    lda #$05\n"
    "    sta INFILE_SRC+$0004\n"
    "    rts\n";

/// The same routine with -r x -l screen.
inline const std::string example_x =
    "a_bin_to_b_bin:\n"
    "    ldx #$01\n"
    "    stx screen+$0000\n"
    "    inx\n"
    "    stx screen+$0001\n"
    "    stx screen+$0002\n"
    "    ldx #$05\n"
    "    stx screen+$0004\n"
    "    rts\n";

#endif  // FRAMEPOKE_TESTS_EXPECTED_TEXT_H_
