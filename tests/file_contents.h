// Named files that tests write and read back whole, and text as a Windows
// file holds it. Apart from the process runner (run_support.h, which
// includes this), so that in-process tests can use them without building
// the programs the runner starts.
#ifndef FRAMEPOKE_TESTS_FILE_CONTENTS_H_
#define FRAMEPOKE_TESTS_FILE_CONTENTS_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

/// The whole contents of a file; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Creates or replaces a file holding exactly `bytes`, and the folders it
/// lies in where they are missing.
inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream(path, std::ios::binary) << bytes;
}

/// `text` with a carriage return before every line feed, as a Windows text
/// stream writes it.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

#endif  // FRAMEPOKE_TESTS_FILE_CONTENTS_H_
