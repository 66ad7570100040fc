#include "path_name.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "locale_support.h"

namespace {

struct base_name_row {
  std::string argument;
  std::string base;
  std::string path;  ///< what is opened and shown
};

void expect_names(const std::vector<base_name_row>& rows) {
  for (const base_name_row& row : rows) {
    SCOPED_TRACE("argument [" + row.argument + "]");
    const input_name name = name_input(row.argument);
    EXPECT_EQ(row.base, name.base);
    EXPECT_EQ(row.path, name.path);
  }
}

// The rows with LC_CTYPE set to `name` (found in `locpath`, the system's
// folder when null), and the C locale again afterwards.
void expect_names_in(const char* locpath, const char* name,
                     const std::vector<base_name_row>& rows) {
  {
    scoped_env path("LOCPATH", locpath);
    ASSERT_NE(nullptr, std::setlocale(LC_CTYPE, name)) << name;
  }
  expect_names(rows);
  std::setlocale(LC_CTYPE, "C");
}

}  // namespace

TEST(BaseName, Paths) {
  expect_names({
      {"frame.bin", "frame.bin", "frame.bin"},
      {"dir\\sub\\frame.bin", "frame.bin", "dir\\sub\\frame.bin"},
      {"dir/sub/frame.bin", "frame.bin", "dir/sub/frame.bin"},
      {"/abs/frame.bin", "frame.bin", "/abs/frame.bin"},
      {"C:frame.bin", "frame.bin", "C:frame.bin"},
      {"C:\\dir\\x.prg", "x.prg", "C:\\dir\\x.prg"},
      {"dir/", "dir", "dir"},
      {"dir//", "dir", "dir"},
      {"a/b/", "b", "a/b"},
      {"x/\\/", "x", "x"},
      {"a//b", "b", "a//b"},
      {"a\\/b", "b", "a\\/b"},
      {"C:dir\\", "dir", "C:dir"},
      {"C:a/", "a", "C:a"},
      {"./", ".", "."},
      {"../x", "x", "../x"},
      {"", ".", ""},
      {"C:", ".", "C:"},
      {"::", ".", "::"},
      {"C:\\", "/", "C:\\"},
      {"C:/", "/", "C:/"},
      {"C:\\\\", "/", "C:\\\\"},
      {"/", "/", "/"},
      {"//", "/", "//"},
      {"\\", "/", "\\"},
      {":", ":", ":"},
      {"C", "C", "C"},
      {"ab:c", "ab:c", "ab:c"},
      {"dir/a:b", "a:b", "dir/a:b"},
      {"a:b:c", "b:c", "a:b:c"},
      {"/:x", "x", "/:x"},
      {" ", " ", " "},
      {"my file.prg", "my file.prg", "my file.prg"},
  });
}

TEST(BaseName, ShiftJisSecondByteIsNoSeparator) {
  const generated_locale& locale = shift_jis();
  if (!locale.problem.empty()) {
    if (cross_c_library_lacks_shift_jis())
      GTEST_SKIP() << "the target's C library finds no SHIFT_JIS converter (gconv module), "
                      "so no Shift-JIS locale loads: Debian's cross C library packages ship "
                      "none (for i686, libc6-i386 has them)";
    SKIP_OR_FAIL_IN_CI(locale.problem);
  }
  // 0x95 0x5c is one character; 0x95 followed by a byte that cannot end it
  // is not text and counts as one character of its own.
  expect_names_in(locale.folder.c_str(), "ja_JP.SJIS",
                  {
                      {"dir/\x95\x5c.bin", "\x95\x5c.bin", "dir/\x95\x5c.bin"},
                      {"dir/\x95\x5c", "\x95\x5c", "dir/\x95\x5c"},
                      {"dir\\\x95\x5c\\", "\x95\x5c", "dir\\\x95\x5c"},
                      {"\x95\x5c\x95\x5c/", "\x95\x5c\x95\x5c", "\x95\x5c\x95\x5c"},
                      {"\x95\x5c", "\x95\x5c", "\x95\x5c"},
                      {"\x95\x5c:x", "x", "\x95\x5c:x"},
                      {"dir\x95/x.bin", "x.bin", "dir\x95/x.bin"},
                      {"dir/\x95", "\x95", "dir/\x95"},
                      {"\x95:x", "x", "\x95:x"},
                      {"a\\b", "b", "a\\b"},
                  });
  // The same bytes in the C locale: the 0x5c is a backslash.
  expect_names_in(nullptr, "C", {{"dir/\x95\x5c", "\x95", "dir/\x95"}});
}

TEST(BaseName, Utf8CharactersAndInvalidBytes) {
  const generated_locale* made = c_utf8();
  if (made && !made->problem.empty()) {
    SKIP_OR_FAIL_IN_CI(made->problem);
  }
  expect_names_in(made ? made->folder.c_str() : nullptr, "C.UTF-8",
                  {
                      {"dir/\xe8\xa1\xa8.bin", "\xe8\xa1\xa8.bin", "dir/\xe8\xa1\xa8.bin"},
                      {"a/\xc3\xa9/", "\xc3\xa9", "a/\xc3\xa9"},
                      // a two-byte first character makes a drive designator
                      {"\xc3\xa9:x", "x", "\xc3\xa9:x"},
                      {"\xc3\xa9:", ".", "\xc3\xa9:"},
                      {"\xc3\xa9:\\", "/", "\xc3\xa9:\\"},
                      // bytes that are not text count one character each
                      {"dir/\xff\\x", "x", "dir/\xff\\x"},
                      {"\xff:x", "x", "\xff:x"},
                      {"\xe8:x", "x", "\xe8:x"},
                      {"dir/\xe8\xa1", "\xe8\xa1", "dir/\xe8\xa1"},
                      {"dir/\xe8\xa1/", "\xe8\xa1", "dir/\xe8\xa1"},
                  });
  // In the C locale the first of those is no drive designator.
  expect_names_in(nullptr, "C", {{"\xc3\xa9:x", "\xc3\xa9:x", "\xc3\xa9:x"}});
}
