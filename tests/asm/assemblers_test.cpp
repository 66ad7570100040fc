// framepoke's output fed to five third-party assemblers (acme, ca65/ld65,
// 64tass, xa, dasm), each through a prelude of its own syntax that defines
// the label and the origin and then includes the output. They must all take
// it and produce the same machine code.

#include <algorithm>
#include <iostream>
#include <map>

#include "asm_support.h"

namespace asm_test {
namespace {

constexpr unsigned label_address = 0x4000;

struct assembled {
  std::string assembler;
  outcome result;
  bytes code;
};

std::vector<assembled> assemble_everywhere(const fs::path& dir, const std::string& label,
                                           unsigned address, const fs::path& source) {
  std::vector<assembled> all;
  for (const assembler& a : assemblers()) {
    const fs::path out = dir / ("code_" + a.name + ".bin");
    fs::remove(out);
    outcome result = a.assemble(dir, label, address, source, out);
    all.push_back({a.name, result, read_file(out)});
  }
  return all;
}

// Assembles `source` with all five and expects the same machine code from
// each; returns it.
bytes assemble_alike(const fs::path& dir, const std::string& label, const fs::path& source,
                     const std::string& context) {
  const std::vector<assembled> all = assemble_everywhere(dir, label, label_address, source);
  for (const assembled& a : all) {
    EXPECT_EQ(0, a.result.status) << a.assembler << " rejected " << context << "\n"
                                  << a.result.out;
    EXPECT_EQ(hex(all.front().code), hex(a.code))
        << a.assembler << " differs from " << all.front().assembler << " on " << context;
  }
  EXPECT_FALSE(all.front().code.empty()) << context;
  return all.front().code;
}

// Three related frames for the file list a b c a: each differs from the
// one before in runs of random, 0, 255 and rising values.
void write_abc(const fs::path& dir, std::size_t size, std::uint64_t seed,
               std::size_t header = 0) {
  random_source random(seed);
  random_source header_random(seed + 1);
  bytes frame(size);
  for (std::uint8_t& b : frame) b = random.byte();
  for (const char* name : {"a", "b", "c"}) {
    bytes file(header);
    for (std::uint8_t& b : file) b = header_random.byte();  // differs per file: must be skipped
    file.insert(file.end(), frame.begin(), frame.end());
    write_file(dir / name, file);
    scribble(frame, size / 3, random);
  }
}

std::size_t count_of(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

// The worked example of a routine, encoded by hand: every assembler must
// give exactly these bytes, so that agreement among them cannot hide a
// fault that all five share.
TEST(Assemblers, EncodeTheWorkedExampleAsExpected) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  write_file(dir / "a.bin", {0x00, 0x00, 0x00, 0x00, 0x00});
  write_file(dir / "b.bin", {0x01, 0x02, 0x02, 0x00, 0x05});
  struct row {
    const char* reg;
    const char* expected;  // label at $4000
  };
  for (const row& r : {
           row{"a", "a9 01 8d 00 40 a9 02 8d 01 40 8d 02 40 a9 05 8d 04 40 60"},
           row{"x", "a2 01 8e 00 40 e8 8e 01 40 8e 02 40 a2 05 8e 04 40 60"},
           row{"y", "a0 01 8c 00 40 c8 8c 01 40 8c 02 40 a0 05 8c 04 40 60"},
       }) {
    run_framepoke(dir, std::string("-r ") + r.reg + " -l screen a.bin b.bin");
    for (const assembled& a : assemble_everywhere(dir, "screen", label_address, dir / "out.asm")) {
      EXPECT_EQ(0, a.result.status) << a.assembler << "\n" << a.result.out;
      EXPECT_EQ(r.expected, hex(a.code)) << a.assembler << ", register " << r.reg;
    }
  }
}

// All three registers, indents 1 to 8 and labels other than the default, on
// the multi-pair run a b c a. The label's name and the indentation must not
// change the machine code, so each register's code is compared across all
// of its variants as well as across the assemblers.
TEST(Assemblers, AgreeOnEveryRegisterIndentAndLabel) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  write_abc(dir, 700, 1);
  const std::string longest(127, 'L');  // the longest label framepoke takes
  const std::vector<std::string> labels = {"INFILE_SRC", "screen", "Frame_Buf2", longest};

  for (const char* reg : {"a", "x", "y"}) {
    bytes reference;
    for (int indent = 1; indent <= 8; ++indent) {
      const std::string& label = labels[static_cast<std::size_t>(indent) % labels.size()];
      const std::string label_option = label == "INFILE_SRC" ? "" : " -l " + label;
      run_framepoke(dir, std::string("-r ") + reg + " -i " + std::to_string(indent) +
                             label_option + " a b c a");
      const std::string source = ::read_file(dir / "out.asm");
      ASSERT_EQ(3u, count_of(source, "_to_")) << "three routines for a b c a";
      const std::string instruction_start =
          std::string(1, '\n').append(static_cast<std::size_t>(indent), ' ');
      ASSERT_EQ(count_of(source, "\n") - 3, count_of(source, instruction_start))
          << "every line but the three labels starts with the indentation";
      ASSERT_EQ(0u, count_of(source, instruction_start + " ")) << "and with no more spaces";
      if (reg[0] != 'a') {
        EXPECT_LT(0u, count_of(source, std::string(" in") + reg + "\n")) << "no chain occurred";
      }

      const std::string context = std::string("-r ") + reg + " -i " + std::to_string(indent) +
                                  " -l " + label.substr(0, 12);
      const bytes code = assemble_alike(dir, label, dir / "out.asm", context);
      if (reference.empty()) reference = code;
      EXPECT_EQ(hex(reference), hex(code)) << context << " differs from -i 1 of the same register";
    }
  }
}

// Skipped headers (-s 2 for .PRG files, -s 0x7e for .SID files) leave
// exactly the code that the bare payloads give without -s.
TEST(Assemblers, AgreeOnSkippedHeaders) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  struct row {
    const char* skip_option;
    std::size_t header;
  };
  for (const row& r : {row{"2", 2}, row{"0x7e", 0x7e}}) {
    write_abc(dir, 400, 7);  // payloads only
    run_framepoke(dir, "-r y -o bare.asm a b c a");
    const bytes bare = assemble_alike(dir, "INFILE_SRC", dir / "bare.asm", "bare payloads");

    write_abc(dir, 400, 7, r.header);  // same payloads behind a header
    run_framepoke(dir, std::string("-r y -s ") + r.skip_option + " -o skipped.asm a b c a");
    const bytes skipped = assemble_alike(dir, "INFILE_SRC", dir / "skipped.asm",
                                         std::string("-s ") + r.skip_option);
    EXPECT_EQ(hex(bare), hex(skipped)) << "-s " << r.skip_option;
  }
}

// With -i 0 every instruction starts in column 1. acme, ca65, 64tass and xa
// take that and give the same code as with an indent. dasm reads a word in
// column 1 as a label: an instruction with an operand is an error there, and
// one without (rts, inx, iny) silently becomes a label, so that a routine of
// a label and rts alone assembles to no code at all.
TEST(Assemblers, IndentZeroIsTakenByAllButDasm) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  write_abc(dir, 300, 3);
  run_framepoke(dir, "-r x -i 4 -o indented.asm a b c a");
  run_framepoke(dir, "-r x -i 0 -o column1.asm a b c a");
  const std::map<std::string, bool> takes_column1 = {
      {"acme", true}, {"ca65", true}, {"64tass", true}, {"xa", true}, {"dasm", false}};

  const std::vector<assembled> indented =
      assemble_everywhere(dir, "INFILE_SRC", label_address, dir / "indented.asm");
  const std::vector<assembled> column1 =
      assemble_everywhere(dir, "INFILE_SRC", label_address, dir / "column1.asm");
  ASSERT_EQ(takes_column1.size(), column1.size());
  for (std::size_t i = 0; i < column1.size(); ++i) {
    const assembled& a = column1[i];
    ASSERT_EQ(0, indented[i].result.status) << a.assembler << "\n" << indented[i].result.out;
    if (takes_column1.at(a.assembler)) {
      EXPECT_EQ(0, a.result.status) << a.assembler << "\n" << a.result.out;
      EXPECT_EQ(hex(indented[i].code), hex(a.code)) << a.assembler;
    } else {
      EXPECT_NE(0, a.result.status) << a.assembler << " took -i 0 output";
      EXPECT_NE(std::string::npos, a.result.out.find("Unknown Mnemonic")) << a.result.out;
    }
  }

  // Identical frames: the routine is its label and rts.
  run_framepoke(dir, "-i 0 -o empty.asm a a");
  for (const assembled& a : assemble_everywhere(dir, "INFILE_SRC", label_address,
                                                dir / "empty.asm")) {
    EXPECT_EQ(0, a.result.status) << a.assembler << "\n" << a.result.out;
    EXPECT_EQ(takes_column1.at(a.assembler) ? "60" : "", hex(a.code)) << a.assembler;
  }
}

// A label in the zero page: framepoke writes every offset with four digits,
// which acme takes as a request for absolute addressing, while the others
// pick zero-page stores where the address fits. Both are correct 6502 code,
// but the machine code is not the same; this pins the difference.
TEST(Assemblers, DifferOnlyInAddressingForAZeroPageLabel) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  write_file(dir / "a.bin", {0x00, 0x00, 0x00, 0x00, 0x00});
  write_file(dir / "b.bin", {0x01, 0x02, 0x02, 0x00, 0x05});
  run_framepoke(dir, "-r x -l zp a.bin b.bin");
  const std::string absolute = "a2 01 8e fc 00 e8 8e fd 00 8e fe 00 a2 05 8e 00 01 60";
  const std::string zero_page = "a2 01 86 fc e8 86 fd 86 fe a2 05 8e 00 01 60";
  const std::map<std::string, std::string> expected = {{"acme", absolute},
                                                       {"ca65", zero_page},
                                                       {"64tass", zero_page},
                                                       {"xa", zero_page},
                                                       {"dasm", zero_page}};
  for (const assembled& a : assemble_everywhere(dir, "zp", 0x00fc, dir / "out.asm")) {
    EXPECT_EQ(0, a.result.status) << a.assembler << "\n" << a.result.out;
    EXPECT_EQ(expected.at(a.assembler), hex(a.code)) << a.assembler;
  }
}

// The size of every routine, each assembled on its own by every assembler
// that takes it, against framepoke-cost's count of its bytes: all three
// registers, indents 0 to 8, several labels, multi-pair runs, and a label in
// the zero page, where ACME's absolute stores are what framepoke-cost counts
// without --address and the others' zero-page stores what it counts with it.
TEST(Assemblers, SizeEveryRoutineAsFramepokeCostCountsIt) {
  ASM_TEST_REQUIRE(all_assembler_needs());
  const fs::path dir = fresh_dir();
  const std::string longest(127, 'L');
  struct variant {
    std::string options;        // framepoke's, besides -r
    std::string label;
    unsigned address;           // where the assemblers put the label
    std::string cost_options;   // framepoke-cost's
    std::vector<std::string> assemblers;  // that give framepoke-cost's sizes
  };
  const std::vector<std::string> all = {"acme", "ca65", "64tass", "xa", "dasm"};
  const std::vector<std::string> zero_page = {"ca65", "64tass", "xa", "dasm"};
  const std::vector<variant> variants = {
      {"-i 0", "INFILE_SRC", label_address, "", {"acme", "ca65", "64tass", "xa"}},
      {"-i 1 -l screen", "screen", label_address, "", all},
      {"-i 4 -l Frame_Buf2", "Frame_Buf2", label_address, "", all},
      {"-i 8 -l " + longest, longest, label_address, "", all},
      // Offsets 0 to $1ff from $0080: stores below $0100 and above it.
      {"-l zp", "zp", 0x0080, "", {"acme"}},
      {"-l zp", "zp", 0x0080, "--address 0x80", zero_page},
      {"-l zp", "zp", 0x0080, "'--address=$0080'", zero_page},
      {"-i 0 -l zp", "zp", 0x0000, "--address 0", {"ca65", "64tass", "xa"}},
  };
  std::size_t compared = 0;
  for (const char* reg : {"a", "x", "y"}) {
    for (const variant& v : variants) {
      const std::string context = std::string("-r ") + reg + " " + v.options.substr(0, 20) +
                                  " / framepoke-cost " + v.cost_options;
      write_abc(dir, v.address < 0x100 ? 0x200 : 700, 11);
      run_framepoke(dir, std::string("-r ") + reg + " " + v.options + " a b c a");
      const std::vector<cost_row> rows = run_framepoke_cost(dir, v.cost_options + " out.asm");
      const std::vector<std::string> routines = split_routines(::read_file(dir / "out.asm"));
      ASSERT_EQ(3u, routines.size()) << context;
      ASSERT_EQ(routines.size(), rows.size()) << context;
      for (std::size_t i = 0; i < routines.size(); ++i) {
        ::write_file(dir / "routine.asm", routines[i]);
        EXPECT_EQ(rows[i].name + ":", routines[i].substr(0, routines[i].find('\n'))) << context;
        for (const assembler& a : assemblers()) {
          if (std::find(v.assemblers.begin(), v.assemblers.end(), a.name) == v.assemblers.end())
            continue;
          const fs::path out = dir / ("routine_" + a.name + ".bin");
          fs::remove(out);
          const outcome result = a.assemble(dir, v.label, v.address, dir / "routine.asm", out);
          ASSERT_EQ(0, result.status) << a.name << ", " << context << "\n" << result.out;
          EXPECT_EQ(rows[i].bytes, static_cast<long>(read_file(out).size()))
              << a.name << ", " << context << ", " << rows[i].name;
          ++compared;
        }
      }
    }
  }
  std::cout << "framepoke-cost agreed with the assemblers on " << compared
            << " assembled routines\n";
}

}  // namespace
}  // namespace asm_test
