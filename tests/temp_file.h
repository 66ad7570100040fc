// Unnamed temporary files standing in for the inputs of a pair.
#ifndef FRAMEPOKE_TESTS_TEMP_FILE_H_
#define FRAMEPOKE_TESTS_TEMP_FILE_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "stdio_file.h"

using bytes = std::vector<std::uint8_t>;
using file_ptr = stdio_file;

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
