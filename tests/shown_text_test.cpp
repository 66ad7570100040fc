#include "shown_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

struct row {
  std::string text;
  std::string shown;  // with the C1 controls escaped
  std::string kept;   // without, as on Windows in a legacy ANSI code page
};

}  // namespace

TEST(CostText, ShowsEveryControlAsItsBytesAndLeavesTheRestAlone) {
  for (const row& r : {
           row{"a_bin_to_b_bin", "a_bin_to_b_bin", "a_bin_to_b_bin"},
           row{"a\x1b[2J\x7f", "a\\x1b[2J\\x7f", "a\\x1b[2J\\x7f"},
           // C1 controls: the bytes, and U+0080 to U+009F in UTF-8.
           row{"a\x9b" "2J", "a\\x9b2J", "a\x9b" "2J"},
           row{"\x80\x9f", "\\x80\\x9f", "\x80\x9f"},
           row{"a\xc2\x9b" "2J", "a\\xc2\\x9b2J", "a\xc2\x9b" "2J"},
           row{"\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f", "\xc2\x80\xc2\x9f"},
           // Other UTF-8 characters stay, those holding bytes 0x80 to 0x9f
           // as well: U+00A0, é, П, €, an emoji.
           row{"\xc2\xa0\xc3\xa9\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80",
               "\xc2\xa0\xc3\xa9\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80",
               "\xc2\xa0\xc3\xa9\xd0\x9f\xe2\x82\xac\xf0\x9f\x98\x80"},
           // Not UTF-8: a character cut short, an overlong form, a surrogate,
           // past U+10FFFF; a byte above 0x9f alone (Latin-1 é) stays.
           row{"\xe2\x82", "\xe2\\x82", "\xe2\x82"},
           row{"\xc0\x9b", "\xc0\\x9b", "\xc0\x9b"},
           row{"\xed\xa0\x80", "\xed\xa0\\x80", "\xed\xa0\x80"},
           row{"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80", "\xf4\x90\x80\x80"},
           row{"caf\xe9", "caf\xe9", "caf\xe9"},
       }) {
    EXPECT_EQ(r.shown, shown_text(r.text, true)) << r.text;
    EXPECT_EQ(r.kept, shown_text(r.text, false)) << r.text;
    EXPECT_EQ(r.shown, shown_text(r.text)) << "POSIX: " << r.text;
  }
}

// File names in messages, alone and as "FILE:LINE", as shown_text shows
// them.
TEST(CostText, NamesAFileAndALineOfItWithTheNamesControlsShown) {
  struct named {
    std::string name;
    std::uint64_t line;
    std::string shown, at_line;
  };
  for (const named& r : std::vector<named>{
           {"one.asm", 3, "one.asm", "one.asm:3"},
           {"e\x1b[31m\nx.asm", 12, "e\\x1b[31m\\x0ax.asm", "e\\x1b[31m\\x0ax.asm:12"},
           {"-", 1, "-", "-:1"},
           {"", ~std::uint64_t{0}, "", ":18446744073709551615"},
       }) {
    EXPECT_EQ(r.shown, shown_file_name(r.name));
    EXPECT_EQ(r.at_line, file_line(r.name, r.line));
  }
}

// A field that would end the field or the line is quoted: a name may hold
// any byte but '/' and NUL, a line feed too.
TEST(CostText, QuotesACsvFieldThatWouldBreakItsLine) {
  for (const auto& [text, field] : std::vector<std::pair<std::string, std::string>>{
           {"a_bin_to_b_bin", "a_bin_to_b_bin"},
           {"my file", "my file"},
           {"", ""},
           {"a,b", "\"a,b\""},
           {"say \"hi\"", "\"say \"\"hi\"\"\""},
           {"a\rb", "\"a\rb\""},
           {"a\nb.asm", "\"a\nb.asm\""},
           {"\n", "\"\n\""},
           {"\x1b\x9b", "\x1b\x9b"},
       })
    EXPECT_EQ(field, csv_field(text)) << text;
}
