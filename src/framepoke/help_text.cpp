/*
 * Holds the program's fixed console text as compile-time constants and writes it to whichever
 * stream the caller passes. The banner is assembled from a width, a credit and the version
 * constant, while the help is one ready-made block. The functions keep no state and do not depend
 * on each other, so the caller decides the order of output.
 */
#include "help_text.h"

#include <string>

#include "framepoke_version.h"

namespace {

constexpr std::string_view credit = "speedcode for successive 6502 memory frames";
// Must be at least the credit's length: the padding is an unsigned subtraction, which would wrap
// to a huge count otherwise. With 43 characters of credit, 79 - 43 gives 36 spaces.
constexpr std::size_t banner_width = 79;

// Adjacent literals join into one string, so each line needs its own \n. The defaults quoted here
// are plain text and have to be kept in step with the options by hand.
constexpr std::string_view help =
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

}  // namespace

void print_info(std::ostream& out) {
  // Parentheses matter: with braces this would be a two-character string, not 79 repeated signs.
  const std::string rule(banner_width, '=');
  out << rule << '\n'
      << "framepoke - Frame Poke Builder - Version " << framepoke_version << '\n'
      << std::string(banner_width - credit.size(), ' ') << credit << '\n'
      << rule << '\n'
      << '\n';
}

void print_help(std::ostream& out) { out << help; }

// The comparison is by content, case-sensitive and over the whole word, so "-H", "-helpme" and an
// empty argument all give false.
bool is_help_word(std::string_view argument) {
  return argument == "-h" || argument == "-help" || argument == "-?" || argument == "--help";
}
