#include "routine_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The sink keeps a reference to the string, so the string must outlive the text_output that holds
// the sink. Pieces are appended in the order they arrive, whatever their size.
text_output::sink into(std::string& text) {
  return [&text](const char* data, std::size_t size) { text.append(data, size); };
}

// The register table's row for `letter`.
const reg_mode& mode_of(char letter) {
  // The letter must be one that reg_modes holds, as the result of the search is dereferenced
  // directly. The tests pass a, x and y.
  return *std::find_if(reg_modes.begin(), reg_modes.end(),
                       [&](const reg_mode& mode) { return mode.letter == letter; });
}

// The flush is needed before the text is read: with the default buffer of 262144 bytes, a short
// body may still sit in it whole. Passing a small capacity forces the writer to hand over pieces
// on the way.
std::string body_of(const difference_table& table, char reg, std::string_view indent_text,
                    std::string_view label, std::size_t capacity = std::size_t{1} << 18) {
  std::string text;
  text_output out(into(text), capacity);
  write_routine_body(table, mode_of(reg), indent_text, label, out);
  out.flush();
  return text;
}

// A table with the given offsets per value.
difference_table table_with(const std::map<int, std::vector<std::uint64_t>>& entries) {
  // The value is the index into entries, so keys must be valid byte values. Offsets are added in
  // the order given and not sorted, so a row that wants ascending stores has to list them that
  // way.
  difference_table table;
  for (const auto& [value, offsets] : entries)
    for (std::uint64_t o : offsets) table.entries[static_cast<std::size_t>(value)].push_back(o);
  return table;
}

}  // namespace

// Values are written in ascending order and each is loaded once, followed by its stores. For x and
// y a value exactly one above the previous one comes from an increment, so $10, $11 chains while
// $10, $12 loads again; a has no such instruction and loads each time. An empty table still gives
// an rts.
TEST(RoutineWriter, Bodies) {
  const struct {
    const char* name;
    std::map<int, std::vector<std::uint64_t>> entries;
    char reg;
    const char* indent;
    const char* body;
    // Rows that leave out the label get L, which is why this field has to come last. The empty
    // label is a case of its own and must be given.
    const char* label = "L";
  } rows[] = {
      // the worked example, 00 00 00 00 00 to 01 02 02 00 05
      {"worked example, a", {{1, {0}}, {2, {1, 2}}, {5, {4}}}, 'a', "    ",
       "    lda #$01\n    sta screen+$0000\n    lda #$02\n    sta screen+$0001\n"
       "    sta screen+$0002\n    lda #$05\n    sta screen+$0004\n    rts\n",
       "screen"},
      {"worked example, x", {{1, {0}}, {2, {1, 2}}, {5, {4}}}, 'x', "    ",
       "    ldx #$01\n    stx screen+$0000\n    inx\n    stx screen+$0001\n"
       "    stx screen+$0002\n    ldx #$05\n    stx screen+$0004\n    rts\n",
       "screen"},
      {"empty table", {}, 'a', "    ", "    rts\n"},
      {"empty table, x", {}, 'x', "    ", "    rts\n"},
      {"empty table, indent 0", {}, 'y', "", "rts\n"},
      {"x chain", {{0x10, {1}}, {0x11, {2}}, {0x12, {0}}}, 'x', "    ",
       "    ldx #$10\n    stx L+$0001\n    inx\n    stx L+$0002\n    inx\n    stx L+$0000\n"
       "    rts\n"},
      {"x gap", {{0x10, {1}}, {0x12, {2}}}, 'x', "    ",
       "    ldx #$10\n    stx L+$0001\n    ldx #$12\n    stx L+$0002\n    rts\n"},
      {"a never chains", {{0x10, {1}}, {0x11, {2}}}, 'a', "    ",
       "    lda #$10\n    sta L+$0001\n    lda #$11\n    sta L+$0002\n    rts\n"},
      {"y value 0 alone", {{0, {7}}}, 'y', "    ", "    ldy #$00\n    sty L+$0007\n    rts\n"},
      {"y 0 then 1", {{0, {7}}, {1, {8}}}, 'y', "  ",
       "  ldy #$00\n  sty L+$0007\n  iny\n  sty L+$0008\n  rts\n"},
      {"y 0xff loaded after a gap", {{0xfd, {1}}, {0xff, {2}}}, 'y', " ",
       " ldy #$fd\n sty L+$0001\n ldy #$ff\n sty L+$0002\n rts\n"},
      {"x 0xfe, 0xff chained", {{0xfe, {1}}, {0xff, {2}}}, 'x', "",
       "ldx #$fe\nstx L+$0001\ninx\nstx L+$0002\nrts\n"},
      {"indent 0", {{0xab, {0x1234, 0x10000}}}, 'a', "",
       "lda #$ab\nsta L+$1234\nsta L+$10000\nrts\n"},
      {"offsets past 64 KiB keep all their digits", {{7, {0xffff, 0x10000}}, {8, {0x10001}}}, 'x',
       "    ", "    ldx #$07\n    stx L+$ffff\n    stx L+$10000\n    inx\n    stx L+$10001\n"
       "    rts\n"},
      {"stores in ascending order per value", {{9, {3, 4, 0x1f, 0xffff}}}, 'x', "\t",
       "\tldx #$09\n\tstx L+$0003\n\tstx L+$0004\n\tstx L+$001f\n\tstx L+$ffff\n\trts\n"},
      {"empty label", {{5, {3}}}, 'a', "    ", "    lda #$05\n    sta +$0003\n    rts\n", ""},
      {"label kept as given", {{5, {3}}}, 'y', "  ", "  ldy #$05\n  sty a.b c+$0003\n  rts\n",
       "a.b c"},
      {"default label", {{5, {3}}}, 'x', "    ",
       "    ldx #$05\n    stx INFILE_SRC+$0003\n    rts\n", "INFILE_SRC"},
  };
  for (const auto& row : rows) {
    // Names the row in a failure, which otherwise would show only two long strings.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.body, body_of(table_with(row.entries), row.reg, row.indent, row.label));
  }
}

TEST(RoutineWriter, SmallBufferGivesTheSameBody) {
  // Lines longer than the whole buffer must still come out intact.
  const std::string indent(40, ' ');
  const std::string label(120, 'q');
  // The one-offset value is added apart: GCC 14 takes the copy of a
  // one-element vector out of the table's initializer list for an overflow
  // (-Warray-bounds), which it is not (ASan sees none).
  difference_table table = table_with({{1, {0, 1, 2}}});
  table.entries[2].push_back(0x12345);
  const std::string expected = body_of(table, 'x', indent, label);
  const std::string start = indent + "ldx #$01\n" + indent + "stx " + label + "+$0000\n";
  // Checks the reference itself before use; otherwise a mistake made at every capacity would
  // compare equal in the loop.
  EXPECT_EQ(start, expected.substr(0, start.size()));
  for (std::size_t capacity : {std::size_t{1}, std::size_t{64}, std::size_t{100}, std::size_t{200},
                               std::size_t{4096}}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    EXPECT_EQ(expected, body_of(table, 'x', indent, label, capacity));
  }
}

// Only dots change, each to one underscore: "a.b.c" and "..d." give a_b_c, _to_ and __d_. Spaces,
// dashes, slashes, colons and bytes outside ASCII pass through, and empty names are accepted, so
// the result need not be a label an assembler takes.
TEST(LabelLine, FromBaseNames) {
  const struct {
    const char* source;
    const char* destination;
    const char* line;
  } rows[] = {
      {"a.bin", "b.bin", "a_bin_to_b_bin:\n"},
      {"my_srcfile.prg", "my_dstfile.prg", "my_srcfile_prg_to_my_dstfile_prg:\n"},
      {"file1", "file1", "file1_to_file1:\n"},
      {"a.b.c", "..d.", "a_b_c_to___d_:\n"},
      {"my file.prg", "frame-2.bin", "my file_prg_to_frame-2_bin:\n"},
      {"", "", "_to_:\n"},
      {".", "/", "__to_/:\n"},
      {"x:y", "\xe8\xa1\xa8.bin", "x:y_to_\xe8\xa1\xa8_bin:\n"},
      {"_._", "x.\\/:", "____to_x_\\/::\n"},
      {"-", "-x", "-_to_-x:\n"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.line, make_label_line(row.source, row.destination))
        << row.source << " / " << row.destination;
}

// A second way to the same text, through the standard library, so the fast writer is not compared
// with itself. The buffer has ample room: 16 digits, the newline and the final null need 18 bytes.
std::string reference_line(const std::string& prefix, std::uint64_t offset) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%04" PRIx64 "\n", offset);
  return prefix + digits;
}

// Four digits is a minimum and not a width: $1a is padded to 001a, $10000 keeps its five digits,
// and a leading zero beyond four is dropped.
TEST(StoreLine, OffsetInAtLeastFourLowercaseDigitsNeverCut) {
  const struct {
    std::uint64_t offset;
    const char* text;
  } rows[] = {
      {0, "0000"},
      {1, "0001"},
      {0x1a, "001a"},
      {0xfff, "0fff"},
      {0x1000, "1000"},
      {0xffff, "ffff"},
      {0x10000, "10000"},
      {0x1116f, "1116f"},
      {0xabcdef, "abcdef"},
      {0xffffffffu, "ffffffff"},
      {std::uint64_t{1} << 32, "100000000"},
      {0x0123456789abcdefu, "123456789abcdef"},
      {std::numeric_limits<std::uint64_t>::max(), "ffffffffffffffff"},
  };
  for (const auto& row : rows) {
    // The 8 bytes past the longest number hold a marker, so a write beyond the permitted range
    // shows up.
    char out[speedcode::max_offset_digits + 8];
    std::fill(std::begin(out), std::end(out), '#');
    const std::size_t n = format_offset(out, row.offset);
    EXPECT_EQ(row.text, std::string(out, n));
    // The plain formatter must stop right after its last digit. The quick one is held to less: it
    // may write past the length it returns, but not past max_offset_digits, so its callers need
    // room for that many.
    EXPECT_EQ('#', out[n]) << "nothing written past the digits";
    std::fill(std::begin(out), std::end(out), '#');
    EXPECT_EQ(row.text, std::string(out, format_offset_quick(out, row.offset)));
    EXPECT_TRUE(std::all_of(out + speedcode::max_offset_digits, std::end(out), [](char c) { return c == '#'; }))
        << "nothing written past speedcode::max_offset_digits";
  }
}

TEST(StoreLine, QuickDigitsAreThePlainOnes) {
  // Every width and every digit in every place: both ends of each width,
  // each hexadecimal digit repeated, and a walk through the 32-bit range.
  std::vector<std::uint64_t> offsets;
  // For bits = 16 this gives ffff, 10000 and 10001, both sides of the step from four digits to
  // five. Going on to 40 passes the 32-bit boundary as well.
  for (int bits = 0; bits <= 40; ++bits) {
    const std::uint64_t top = std::uint64_t{1} << bits;
    offsets.insert(offsets.end(), {top, top - 1, top + 1});
  }
  for (std::uint64_t digit = 0; digit < 16; ++digit)
    offsets.push_back(digit * 0x11111111u);
  // The counter has 64 bits, so it can pass 0xffffffff and end the loop; one of 32 bits would
  // wrap. The step gives 258 values.
  for (std::uint64_t offset = 0; offset <= 0xffffffffu; offset += 0xfedcbau)
    offsets.push_back(offset);
  for (std::uint64_t offset : offsets) {
    // Neither array has spare room: max_offset_digits is what the quick formatter may fill.
    char plain[speedcode::max_offset_digits], quick[speedcode::max_offset_digits];
    const std::size_t n = format_offset(plain, offset);
    EXPECT_EQ(std::string(plain, n), std::string(quick, format_offset_quick(quick, offset)))
        << offset;
  }
}

// Writes lines one after another through a single output, so a line can start anywhere in the
// buffer. With 64 bytes and the usual prefix of 20, two lines of 25 fit and the third does not;
// the prefix of 5007 bytes has to be passed on in spite of the buffer's size.
TEST(StoreLine, EveryPrefixLengthThroughAnyBuffer) {
  const std::uint64_t offsets[] = {
      0x0,        0x1,        0xfff,       0x1000,     0xffff,
      0x10000,    0xabcdef,   0x1234567,   0x89abcdef, 0xffffffff,
      0x100000000, 0x123456789ab, 0xfedcba9876543210, std::numeric_limits<std::uint64_t>::max()};
  const std::string prefixes[] = {
      "    sta INFILE_SRC+$",                            // the usual prefix
      "sta +$",                                           // the shortest
      "sta " + std::string(26, 'L') + "+$",               // 32 bytes in all
      "sta " + std::string(27, 'L') + "+$",               // one more
      std::string(20, ' ') + "sty " + std::string(127, 'L') + "+$",
      std::string(5000, ' ') + "stx x+$",                 // longer than any buffer below
  };
  for (const std::string& prefix : prefixes) {
    std::string expected;
    for (std::uint64_t offset : offsets) expected += reference_line(prefix, offset);
    for (std::size_t capacity : {std::size_t{1} << 18, std::size_t{64}}) {
      SCOPED_TRACE("prefix of " + std::to_string(prefix.size()) + ", buffer of " +
                   std::to_string(capacity));
      std::string text;
      text_output out(into(text), capacity);
      for (std::uint64_t offset : offsets) write_store_line(out, prefix, offset);
      out.flush();
      EXPECT_EQ(expected, text);
    }
  }
}

// The batch against its plain form, line by line: counts around a batch's
// size, each prefix, and buffers smaller than a batch or a line.
TEST(StoreLine, ABatchGivesTheLinesOneByOneGive) {
  const std::string prefixes[] = {
      "    sta INFILE_SRC+$",
      "sta +$",
      "sta " + std::string(26, 'L') + "+$",  // 32 bytes, copied as one block
      "sta " + std::string(27, 'L') + "+$",  // one more, copied as it is
      std::string(20, ' ') + "sty " + std::string(127, 'L') + "+$",
      std::string(5000, ' ') + "stx x+$",
  };
  for (const std::string& prefix : prefixes) {
    for (const std::size_t count : std::vector<std::size_t>{0, 1, 31, 32, 33, 64, 100}) {
      std::vector<std::uint64_t> offsets;
      for (std::size_t i = 0; i < count; ++i) offsets.push_back(i * i * 0x9e3779b9u + i);
      for (std::size_t capacity : {std::size_t{1} << 20, std::size_t{64}}) {
        SCOPED_TRACE("prefix of " + std::to_string(prefix.size()) + ", " + std::to_string(count) +
                     " lines, buffer of " + std::to_string(capacity));
        std::string plain, batched;
        {
          text_output out(into(plain), capacity);
          out.write("ldx #$01\n");
          for (std::uint64_t offset : offsets) write_store_line(out, prefix, offset);
          out.write("rts\n");
          out.flush();
        }
        {
          text_output out(into(batched), capacity);
          out.write("ldx #$01\n");
          store_line_batch stores(out, prefix);
          for (std::uint64_t offset : offsets) stores.add(offset);
          stores.finish();
          out.write("rts\n");
          out.flush();
        }
        EXPECT_EQ(plain, batched);
      }
    }
  }
}
