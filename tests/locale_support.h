// Locales for the tests of base names: the system's C.UTF-8 or one made
// with localedef, a Shift-JIS one made with localedef, and a way to set the
// environment for as long as a test needs it.
#ifndef FRAMEPOKE_TESTS_LOCALE_SUPPORT_H_
#define FRAMEPOKE_TESTS_LOCALE_SUPPORT_H_

#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ci.h"

/// Sets an environment variable (unsets it for a null `value`) for as long
/// as it lives.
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

/// Whether `name` can be loaded with the given LOCPATH.
inline bool locale_loads(const char* locpath, const char* name) {
  scoped_env path("LOCPATH", locpath);
  locale_t loaded = newlocale(LC_CTYPE_MASK, name, locale_t{});
  if (!loaded) return false;
  freelocale(loaded);
  return true;
}

/// A locale made with localedef in a private folder, in the byte order of
/// the target the tests were built for (a big-endian target under qemu-user
/// cannot read the host's little-endian locale files).
struct generated_locale {
  std::filesystem::path folder;
  std::string problem;  ///< empty when the locale can be used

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

/// ja_JP.SJIS, made once per test program.
inline const generated_locale& shift_jis() {
  static const generated_locale locale(
      "ja_JP.SJIS", "ja_JP", "SHIFT_JIS",
      "needs localedef with the ja_JP source and the SHIFT_JIS charmap "
      "(Debian packages libc-bin and locales)");
  return locale;
}

/// A character set other than UTF-8 needs the C library's converter module
/// (gconv) for it. The cross C libraries the tests of aarch64 and s390x run
/// with under qemu-user (Debian's libc6-<arch>-cross) ship none, so there a
/// Shift-JIS locale cannot be loaded whatever the host has installed.
inline bool cross_c_library_lacks_shift_jis() {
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

/// C.UTF-8: the system's (nullptr, LOCPATH left alone), or one made with
/// localedef where the system's files are missing or cannot be read (a
/// big-endian target).
inline const generated_locale* c_utf8() {
  if (locale_loads(nullptr, "C.UTF-8")) return nullptr;
  static const generated_locale locale("C.UTF-8", "C", "UTF-8",
                                       "needs the C.UTF-8 locale or localedef to make it "
                                       "(Debian packages libc-bin and locales)");
  return &locale;
}

#endif  // FRAMEPOKE_TESTS_LOCALE_SUPPORT_H_
