#include "path_name.h"

#include <cwchar>
#include <utility>

std::string base_name(std::string& path) {
  std::size_t drive_end = 0;  // where the text after a drive designator starts
  std::size_t begin = 0;      // the last component seen so far: [begin, end)
  std::size_t end = 0;        // 0 until a character that is not a separator
  bool after_separator = true;
  std::mbstate_t state{};
  for (std::size_t at = 0, index = 0; at < path.size(); ++index) {
    std::size_t length = std::mbrlen(path.data() + at, path.size() - at, &state);
    // A byte that is not text in this locale (mbrlen's (size_t)-1 or -2,
    // beyond any length left) stands for itself, as does a null byte.
    if (length == 0 || length > path.size() - at) {
      length = 1;
      state = std::mbstate_t{};
    }
    const char c = length == 1 ? path[at] : '\0';
    if (index == 1 && c == ':') {
      // The first two characters were a drive designator, not a name.
      drive_end = at + 1;
      end = 0;
      after_separator = true;
    } else if (c == '/' || c == '\\') {
      after_separator = true;
    } else {
      if (after_separator) begin = at;
      after_separator = false;
      end = at + length;
    }
    at += length;
  }
  if (end == 0) return path.size() == drive_end ? "." : "/";
  path.resize(end);
  return path.substr(begin);
}

input_name name_input(std::string argument) {
  std::string base = base_name(argument);
  return {std::move(argument), std::move(base)};
}
