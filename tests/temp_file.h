// Unnamed temporary files standing in for the inputs of a pair.
#ifndef FRAMEPOKE_TESTS_TEMP_FILE_H_
#define FRAMEPOKE_TESTS_TEMP_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using bytes = std::vector<std::uint8_t>;

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

/// A temporary file holding `content`, positioned at its start; empty (and
/// the test failed) when no temporary file can be made.
inline file_ptr file_holding(const bytes& content) {
  file_ptr file(std::tmpfile());
  if (!file) {
    ADD_FAILURE() << "tmpfile failed";
    return file;
  }
  if (!content.empty()) std::fwrite(content.data(), 1, content.size(), file.get());
  std::rewind(file.get());
  return file;
}

#endif  // FRAMEPOKE_TESTS_TEMP_FILE_H_
