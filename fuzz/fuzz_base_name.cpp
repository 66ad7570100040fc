// Fuzzes base_name. The first byte picks LC_CTYPE (C, C.UTF-8, or
// Shift-JIS where that locale is installed); the rest is the path. Result
// and shortened path copy must equal those of the rules applied to the
// path's characters and keep every character.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "path_name.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_base_name: %s\n", what);
  std::abort();
}

std::vector<std::string> locales;

// The path cut into the characters of the current LC_CTYPE; a byte that
// does not start a valid character is a character of its own.
std::vector<std::string> characters(const std::string& path) {
  std::vector<std::string> chars;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t n = std::mbrlen(path.data() + i, path.size() - i, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
      n = 1;
      state = std::mbstate_t{};
    }
    chars.push_back(path.substr(i, n));
    i += n;
  }
  return chars;
}

bool separator(const std::string& c) { return c == "/" || c == "\\"; }

std::string joined(const std::vector<std::string>& chars, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += chars[i];
  return text;
}

// The rules for the last component of a path, one by one.
std::string by_the_rules(std::string& path) {
  if (path.empty()) return ".";
  const std::vector<std::string> chars = characters(path);
  std::size_t first = 0;
  if (chars.size() >= 2 && chars[1] == ":") {
    first = 2;
    if (chars.size() == 2) return ".";
  }
  std::size_t end = chars.size();
  while (end > first && separator(chars[end - 1])) --end;
  if (end == first) return "/";
  std::size_t begin = end;
  while (begin > first && !separator(chars[begin - 1])) --begin;
  path = joined(chars, 0, end);
  return joined(chars, begin, end);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"C", "C.UTF-8", "ja_JP.SJIS", "ja_JP.sjis"}) {
    if (std::setlocale(LC_CTYPE, name)) locales.push_back(name);
  }
  std::setlocale(LC_CTYPE, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
  if (path.find('\0') != std::string::npos) return 0;  // no argument holds one

  std::setlocale(LC_CTYPE, locales[data[0] % locales.size()].c_str());
  std::string expected_path = path;
  const std::string expected = by_the_rules(expected_path);
  std::string copy = path;
  const std::string result = base_name(copy);
  if (result != expected) fail("base name differs from the rules");
  if (copy != expected_path) fail("path copy differs from the rules");
  // Whatever the rules, the copy only ever loses trailing separators, and a
  // real base name is the copy's end.
  if (path.compare(0, copy.size(), copy) != 0) fail("path copy is not a prefix of the path");
  if (path.find_first_not_of("/\\", copy.size()) != std::string::npos)
    fail("more than separators were cut");
  if (result != "." && result != "/" && !copy.ends_with(result)) fail("base name is not the end");
  std::setlocale(LC_CTYPE, "C");
  return 0;
}
