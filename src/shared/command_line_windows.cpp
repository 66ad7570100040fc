#include "command_line.h"

#include <cstdio>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The code page's bytes for `text` when they give `text` back exactly;
// nothing when a character is missing or would be replaced by a look-alike.
std::optional<std::string> held_exactly(std::wstring_view text, UINT code_page) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // UTF-8 takes neither flag nor default character; what it cannot hold
  // (a lone surrogate) fails the round trip instead.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* const defaulted_flag = utf8 ? nullptr : &defaulted;
  const int size =
      WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr, defaulted_flag);
  if (size <= 0 || defaulted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (WideCharToMultiByte(code_page, flags, text.data(), length, bytes.data(), size, nullptr,
                          defaulted_flag) != size ||
      defaulted)
    return std::nullopt;
  const int back = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size,
                                       nullptr, 0);
  if (back != length) return std::nullopt;
  std::wstring again(static_cast<std::size_t>(back), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), size, again.data(), back);
  if (again != text) return std::nullopt;
  return bytes;
}

// `text` in the code page, each character it lacks and each control
// character as <U+XXXX>.
std::string shown(std::wstring_view text, UINT code_page) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 1;
    unsigned long point = text[i];
    if (point >= 0xd800 && point < 0xdc00 && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
        text[i + 1] < 0xe000) {
      point = 0x10000 + ((point - 0xd800) << 10) + (text[i + 1] - 0xdc00ul);
      units = 2;
    }
    const std::optional<std::string> bytes =
        point < 0x20 || point == 0x7f ? std::nullopt : held_exactly(text.substr(i, units), code_page);
    if (bytes) {
      result += *bytes;
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "<U+%04lX>", point);
      result += escape;
    }
    i += units;
  }
  return result;
}

// The C runtime's own reading of the command line, in UTF-16: split by the
// same rules as the program's argv, and with the same wildcard expansion
// (windows_wildcards.cpp) done by the wide file functions, which give each
// match's name as it is. So its words are the program's arguments one for
// one, before the code page touched them. (CommandLineToArgvW splits a few
// quotings otherwise, and lives in shell32, which the programs do not load.)
struct startup_info {
  int new_mode;
};

}  // namespace
extern "C" int __cdecl __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment,
                                      int expand_wildcards, startup_info* info);
extern "C" int _dowildcard;

std::optional<std::string> argument_outside_code_page() {
  const UINT code_page = GetACP();
  int count = 0;
  wchar_t** arguments = nullptr;
  wchar_t** environment = nullptr;
  startup_info info{0};
  if (__wgetmainargs(&count, &arguments, &environment, _dowildcard, &info) < 0 || !arguments)
    return std::nullopt;
  for (int i = 1; i < count; ++i)
    if (!held_exactly(arguments[i], code_page))
      return "argument \"" + shown(arguments[i], code_page) + "\" is outside the ANSI code page (" +
             std::to_string(code_page) + ")";
  return std::nullopt;
}
