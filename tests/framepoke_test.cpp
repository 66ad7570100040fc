#include "framepoke.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>

#include <bit>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "help_text.h"

namespace {

struct base_name_row {
  std::string path;
  std::string base;
  std::string path_after;
};

void expect_base_names(const std::vector<base_name_row>& rows) {
  for (const base_name_row& row : rows) {
    SCOPED_TRACE("path [" + row.path + "]");
    std::string path = row.path;
    EXPECT_EQ(row.base, base_name(path));
    EXPECT_EQ(row.path_after, path);
  }
}

bool under_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

// Sets an environment variable for as long as it lives.
class scoped_env {
 public:
  scoped_env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~scoped_env() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  scoped_env(const scoped_env&) = delete;
  scoped_env& operator=(const scoped_env&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// base_name with the user's locale set by the environment; also checks that
// the program's own locale is the same afterwards.
void expect_base_names_in(const char* locpath, const char* user_locale,
                          const std::vector<base_name_row>& rows) {
  scoped_env path("LOCPATH", locpath);
  scoped_env all("LC_ALL", user_locale);
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  expect_base_names(rows);
  const char* after = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(nullptr, after);
  EXPECT_EQ(before, after) << "the program's locale is restored";
}

// Whether `name` can be loaded with the given LOCPATH.
bool locale_loads(const char* locpath, const char* name) {
  scoped_env path("LOCPATH", locpath);
  locale_t loaded = newlocale(LC_CTYPE_MASK, name, locale_t{});
  if (!loaded) return false;
  freelocale(loaded);
  return true;
}

// A locale made with localedef in a private folder, in the byte order of
// the target the tests were built for (a big-endian target under qemu-user
// cannot read the host's little-endian locale files).
struct generated_locale {
  std::filesystem::path folder;
  std::string problem;  // empty when the locale can be used

  generated_locale(const char* name, const char* source, const char* charmap,
                   const std::string& missing) {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "fp_locale_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      problem = "cannot make a temporary folder";
      return;
    }
    folder = pattern;
    const char* byte_order =
        std::endian::native == std::endian::big ? "--big-endian" : "--little-endian";
    const std::string command = std::string("localedef ") + byte_order +
                                " --no-archive --no-warnings=ascii -c -f " + charmap + " -i " +
                                source + " '" + (folder / name).string() + "' >/dev/null 2>&1";
    // localedef's status also reflects warnings; whether the locale loads is
    // what counts.
    [[maybe_unused]] int status = std::system(command.c_str());
    if (!locale_loads(folder.c_str(), name)) problem = missing;
  }
  ~generated_locale() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
  generated_locale(const generated_locale&) = delete;
  generated_locale& operator=(const generated_locale&) = delete;
};

const generated_locale& shift_jis() {
  static const generated_locale locale(
      "ja_JP.SJIS", "ja_JP", "SHIFT_JIS",
      "needs localedef with the ja_JP source and the SHIFT_JIS charmap "
      "(Debian packages libc-bin and locales)");
  return locale;
}

// A character set other than UTF-8 needs the C library's converter module
// (gconv) for it. The cross C libraries the tests of aarch64 and s390x run
// with under qemu-user (Debian's libc6-<arch>-cross) ship none, so there a
// Shift-JIS locale cannot be loaded whatever the host has installed.
bool cross_c_library_lacks_shift_jis() {
#if defined(FRAMEPOKE_CROSS_BUILD)
  const std::filesystem::path made = shift_jis().folder / "ja_JP.SJIS" / "LC_CTYPE";
  iconv_t converter = iconv_open("SHIFT_JIS", "UTF-8");
  if (converter != reinterpret_cast<iconv_t>(-1)) {
    iconv_close(converter);
    return false;
  }
  std::error_code ec;
  return std::filesystem::exists(made, ec);
#else
  return false;
#endif
}

// C.UTF-8: the system's (LOCPATH left alone, `folder` empty), or one made
// with localedef where the system's files are missing or cannot be read (a
// big-endian target).
const generated_locale* c_utf8() {
  if (locale_loads(nullptr, "C.UTF-8")) return nullptr;
  static const generated_locale locale("C.UTF-8", "C", "UTF-8",
                                       "needs the C.UTF-8 locale or localedef to make it "
                                       "(Debian packages libc-bin and locales)");
  return &locale;
}

}  // namespace

TEST(BaseName, Paths) {
  expect_base_names({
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
    if (under_ci()) FAIL() << locale.problem;
    GTEST_SKIP() << locale.problem;
  }
  // 0x95 0x5c is one character; 0x95 followed by a byte that cannot end it
  // is not text and counts as one character of its own.
  expect_base_names_in(locale.folder.c_str(), "ja_JP.SJIS",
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
  expect_base_names_in(nullptr, "C", {{"dir/\x95\x5c", "\x95", "dir/\x95"}});
}

TEST(BaseName, Utf8CharactersAndInvalidBytes) {
  const generated_locale* made = c_utf8();
  if (made && !made->problem.empty()) {
    if (under_ci()) FAIL() << made->problem;
    GTEST_SKIP() << made->problem;
  }
  expect_base_names_in(made ? made->folder.c_str() : nullptr, "C.UTF-8",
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
  expect_base_names_in(nullptr, "C", {{"\xc3\xa9:x", "\xc3\xa9:x", "\xc3\xa9:x"}});
}

TEST(RunFramepoke, RunsThatEndBeforeAnyFileIsTouched) {
  std::ostringstream banner_stream, help_stream;
  print_info(banner_stream);
  print_help(help_stream);
  const std::string banner = banner_stream.str();
  const std::string help = banner + help_stream.str();
  const struct {
    std::vector<const char*> argv;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {{"fp"}, 0, help, ""},
      {{"fp", "-h", "-i", "abc"}, 0, help, ""},
      {{"fp", "-?"}, 0, help, ""},
      {{"fp", "--help", "a", "b"}, 0, help, ""},
      {{"fp", "-help"}, 0, help, ""},
      {{"fp", "-H"}, 1, banner + "\nError: no files specified.\n", "fp: unknown option -- H\n"},
      {{"fp", "-i"}, 1, banner + "\nError: no files specified.\n",
       "fp: option requires an argument -- i\n"},
      {{"fp", "x.bin"}, 1, banner + "\nError: no destination file given.\n", ""},
      {{"fp", "-i", "-1", "a", "b"}, 1,
       banner + "\nError: -i needs an integer value for string intendation\n", ""},
  };
  for (const auto& row : rows) {
    std::string trace;
    for (const char* a : row.argv) trace += std::string(" ") + a;
    SCOPED_TRACE(trace);
    std::vector<const char*> argv = row.argv;
    argv.push_back(nullptr);
    std::ostringstream out, err;
    EXPECT_EQ(row.status, run_framepoke(static_cast<int>(row.argv.size()), argv.data(), out, err));
    EXPECT_EQ(row.out, out.str());
    EXPECT_EQ(row.err, err.str());
  }
}
