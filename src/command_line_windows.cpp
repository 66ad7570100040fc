#include "command_line.h"

#include <cstdio>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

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

std::string quoted(std::wstring_view text, UINT code_page) {
  return '"' + shown(text, code_page) + '"';
}

std::string outside(UINT code_page) {
  return "is outside the ANSI code page (" + std::to_string(code_page) + ")";
}

// The first file that the wildcard pattern `pattern` matches whose name the
// code page cannot hold, with the pattern's folder in front, as the
// start-up's expansion names it.
std::optional<std::wstring> unheld_match(const std::wstring& pattern, UINT code_page) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::size_t folder_end = pattern.find_last_of(L"\\/:");
  const std::wstring folder =
      folder_end == std::wstring::npos ? std::wstring() : pattern.substr(0, folder_end + 1);
  std::optional<std::wstring> result;
  do {
    if (!held_exactly(found.cFileName, code_page)) result = folder + found.cFileName;
  } while (!result && FindNextFileW(search, &found));
  FindClose(search);
  return result;
}

}  // namespace

std::optional<std::string> argument_outside_code_page() {
  const UINT code_page = GetACP();
  int count = 0;
  LPWSTR* const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return std::nullopt;
  std::optional<std::string> result;
  for (int i = 1; i < count && !result; ++i) {
    const std::wstring argument = arguments[i];
    if (!held_exactly(argument, code_page)) {
      result = "argument " + quoted(argument, code_page) + " " + outside(code_page);
    } else if (argument.find_first_of(L"*?") != std::wstring::npos) {
      // The start-up has replaced a pattern by the names it matches, each
      // converted with best fit as well.
      if (const std::optional<std::wstring> match = unheld_match(argument, code_page))
        result = "file " + quoted(*match, code_page) + ", matched by " + quoted(argument, code_page) +
                 ", " + outside(code_page);
    }
  }
  LocalFree(arguments);
  return result;
}
