#include "routine_writer.h"

#include <gtest/gtest.h>

#include "temp_file.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

text_output::sink into(std::string& text) {
  return [&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  };
}

std::string body_of(const difference_table& table, char reg, std::string_view indent_text,
                    std::size_t capacity = std::size_t{1} << 18) {
  std::string text;
  text_output out(into(text), capacity);
  write_routine_body(table, find_reg_mode(reg), indent_text, out);
  EXPECT_TRUE(out.flush());
  return text;
}

// The routine for a pair of images, built the way a run builds it.
std::string routine(const char* source_name, const bytes& source, const char* destination_name,
                    const bytes& destination, char reg, int indent, const std::string& label) {
  const std::string indent_text(static_cast<std::size_t>(indent), ' ');
  file_ptr s = file_holding(source);
  file_ptr d = file_holding(destination);
  const difference_table table = build_difference_table(
      s.get(), d.get(), 0, indent_text, find_reg_mode(reg).store, label);
  EXPECT_EQ(table_status::complete, table.status);
  return make_label_line(source_name, destination_name) + body_of(table, reg, indent_text);
}

// A table with the given offsets per value, stores written as in a run.
difference_table table_with(const std::map<int, std::vector<std::uint64_t>>& entries,
                            char reg, std::string_view indent_text, std::string_view label) {
  difference_table table;
  table.store_prefix = std::string(indent_text) + std::string(find_reg_mode(reg).store) + " " +
                       std::string(label) + "+$";
  for (const auto& [value, offsets] : entries)
    for (std::uint64_t o : offsets) table.entries[static_cast<std::size_t>(value)].push_back(o);
  return table;
}

}  // namespace

TEST(RoutineWriter, WorkedExampleWithRegisterX) {
  EXPECT_EQ(
      "a_bin_to_b_bin:\n"
      "    ldx #$01\n"
      "    stx screen+$0000\n"
      "    inx\n"
      "    stx screen+$0001\n"
      "    stx screen+$0002\n"
      "    ldx #$05\n"
      "    stx screen+$0004\n"
      "    rts\n",
      routine("a.bin", {0, 0, 0, 0, 0}, "b.bin", {1, 2, 2, 0, 5}, 'x', 4, "screen"));
}

TEST(RoutineWriter, WorkedExampleWithRegisterA) {
  EXPECT_EQ(
      "a_bin_to_b_bin:\n"
      "    lda #$01\n"
      "    sta screen+$0000\n"
      "    lda #$02\n"
      "    sta screen+$0001\n"
      "    sta screen+$0002\n"
      "    lda #$05\n"
      "    sta screen+$0004\n"
      "    rts\n",
      routine("a.bin", {0, 0, 0, 0, 0}, "b.bin", {1, 2, 2, 0, 5}, 'a', 4, "screen"));
}

TEST(RoutineWriter, Bodies) {
  const struct {
    const char* name;
    std::map<int, std::vector<std::uint64_t>> entries;
    char reg;
    const char* indent;
    const char* body;
  } rows[] = {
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
      {"stores in ascending order per value", {{9, {3, 4, 0x1f, 0xffff}}}, 'x', "\t",
       "\tldx #$09\n\tstx L+$0003\n\tstx L+$0004\n\tstx L+$001f\n\tstx L+$ffff\n\trts\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.body, body_of(table_with(row.entries, row.reg, row.indent, "L"), row.reg,
                                row.indent));
  }
}

TEST(RoutineWriter, SmallBufferGivesTheSameBody) {
  // Lines longer than the whole buffer must still come out intact.
  const std::string indent(40, ' ');
  const std::string label(120, 'q');
  const difference_table table = table_with({{1, {0, 1, 2}}, {2, {0x12345}}}, 'x', indent, label);
  const std::string expected = body_of(table, 'x', indent);
  const std::string start = indent + "ldx #$01\n" + indent + "stx " + label + "+$0000\n";
  EXPECT_EQ(start, expected.substr(0, start.size()));
  for (std::size_t capacity : {std::size_t{1}, std::size_t{64}, std::size_t{100}, std::size_t{200},
                               std::size_t{4096}}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    EXPECT_EQ(expected, body_of(table, 'x', indent, capacity));
  }
}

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
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.line, make_label_line(row.source, row.destination))
        << row.source << " / " << row.destination;
}

TEST(PointToUnderscore, ReplacesEveryDotOnly) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"", ""},         {"abc", "abc"},   {".", "_"},         {"a.b.c", "a_b_c"},
      {"...", "___"},   {"a b-c", "a b-c"}, {"_._", "___"},   {"x.\\/:", "x_\\/:"},
  };
  for (const auto& row : rows) {
    std::string text = row.in;
    point_to_underscore(text);
    EXPECT_EQ(row.out, text) << row.in;
  }
}

TEST(TextOutput, DeliversEverythingInOrderThroughATinyBuffer) {
  std::string text;
  std::vector<std::size_t> pieces;
  text_output out(
      [&](const char* data, std::size_t size) {
        text.append(data, size);
        pieces.push_back(size);
        return true;
      },
      1);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '.') + "\n";
    out.write(line);
    expected += line;
    char* p = out.claim(3);
    p[0] = 'a';
    p[1] = 'b';
    p[2] = 'z';
    out.commit(2);
    expected += "ab";
  }
  EXPECT_TRUE(out.flush());
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(expected, text);
  EXPECT_GT(pieces.size(), 10u) << "a small buffer hands text on in several pieces";
  const std::size_t calls = pieces.size();
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(calls, pieces.size()) << "flushing an empty buffer calls nothing";
}

TEST(TextOutput, AFailedSinkDropsEverythingAfter) {
  int calls = 0;
  std::string delivered;
  text_output out(
      [&](const char* data, std::size_t size) {
        ++calls;
        if (calls == 2) return false;
        delivered.append(data, size);
        return true;
      },
      64);
  out.write(std::string(64, 'a'));
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(1, calls);
  out.write(std::string(10, 'b'));
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(2, calls);
  out.write(std::string(1000, 'c'));
  char* p = out.claim(10);
  std::fill(p, p + 10, 'd');
  out.commit(10);
  EXPECT_FALSE(out.flush());
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(2, calls) << "nothing more reaches the sink";
  EXPECT_EQ(std::string(64, 'a'), delivered);
}

TEST(RegMode, Rows) {
  const struct {
    char letter;
    char reg;
    const char* load;
    const char* store;
    const char* step;
    bool chained;
  } rows[] = {
      {'a', 'a', "lda #$", "sta", "", false},
      {'x', 'x', "ldx #$", "stx", "inx", true},
      {'y', 'y', "ldy #$", "sty", "iny", true},
      {'X', 'a', "lda #$", "sta", "", false},
      {'\0', 'a', "lda #$", "sta", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("letter ") + row.letter);
    const reg_mode& mode = find_reg_mode(row.letter);
    EXPECT_EQ(row.reg, mode.reg);
    EXPECT_EQ(row.load, mode.load);
    EXPECT_EQ(row.store, mode.store);
    EXPECT_EQ(row.step, mode.step);
    EXPECT_EQ(row.chained, mode.chained);
  }
}
