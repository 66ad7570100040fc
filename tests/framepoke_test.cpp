#include "framepoke.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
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

// A Shift-JIS locale made with localedef in a private folder, once.
struct generated_locale {
  std::filesystem::path folder;
  std::string problem;  // empty when the locale can be used

  generated_locale() {
    std::string pattern = (std::filesystem::path(testing::TempDir()) / "fp_locale_XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      problem = "cannot make a temporary folder";
      return;
    }
    folder = pattern;
    const std::string command = "localedef --no-archive --no-warnings=ascii -c -f SHIFT_JIS -i ja_JP '" +
                                (folder / "ja_JP.SJIS").string() + "' >/dev/null 2>&1";
    // localedef's status also reflects warnings; whether the locale loads is
    // what counts.
    [[maybe_unused]] int status = std::system(command.c_str());
    if (!locale_loads(folder.c_str(), "ja_JP.SJIS"))
      problem =
          "needs localedef with the ja_JP source and the SHIFT_JIS charmap "
          "(Debian packages libc-bin and locales)";
  }
  ~generated_locale() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

const generated_locale& shift_jis() {
  static const generated_locale locale;
  return locale;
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
  if (!locale_loads(nullptr, "C.UTF-8")) {
    const char* problem = "needs the C.UTF-8 locale (Debian package libc-bin)";
    if (under_ci()) FAIL() << problem;
    GTEST_SKIP() << problem;
  }
  expect_base_names_in(nullptr, "C.UTF-8",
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
