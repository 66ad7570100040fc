// Unnamed temporary files standing in for the inputs of a pair.
#ifndef FRAMEPOKE_TESTS_TEMP_FILE_H_
#define FRAMEPOKE_TESTS_TEMP_FILE_H_

#include <algorithm>
#include <cstddef>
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

#ifdef __GLIBC__
/// A read-only stream that cannot be positioned, like a pipe, and that can be
/// told to fail after delivering some bytes; an `endless` one gives zeros
/// after its content, as /dev/zero does, until it fails.
struct pipe_like {
  bytes content;
  std::size_t at = 0;
  std::size_t fail_after = static_cast<std::size_t>(-1);
  bool endless = false;
};

inline file_ptr open_pipe_like(pipe_like& state) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    pipe_like& p = *static_cast<pipe_like*>(cookie);
    if (p.at >= p.fail_after) return -1;
    const std::size_t end = p.endless ? p.fail_after : p.content.size();
    const std::size_t n = std::min({size, end - p.at, p.fail_after - p.at});
    for (std::size_t i = 0; i < n; ++i)
      buffer[i] = p.at + i < p.content.size() ? static_cast<char>(p.content[p.at + i]) : '\0';
    p.at += n;
    return static_cast<ssize_t>(n);
  };
  return file_ptr(fopencookie(&state, "r", io));
}

/// A file on a disk that holds `capacity` bytes: writes past them fail, as
/// on a full disk or under a file-size limit; it can be read and positioned.
struct small_disk {
  std::size_t capacity = 0;
  bytes content;
  std::size_t at = 0;
};

inline std::FILE* open_small_disk(small_disk& state) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    small_disk& d = *static_cast<small_disk*>(cookie);
    const std::size_t n = std::min(size, d.content.size() - std::min(d.at, d.content.size()));
    if (n == 0) return 0;
    std::copy_n(d.content.begin() + static_cast<std::ptrdiff_t>(d.at), n, buffer);
    d.at += n;
    return static_cast<ssize_t>(n);
  };
  io.write = [](void* cookie, const char* buffer, std::size_t size) -> ssize_t {
    small_disk& d = *static_cast<small_disk*>(cookie);
    // 0, not -1: glibc's fwrite on such a stream takes -1 for the whole
    // block written.
    if (d.at >= d.capacity) return 0;
    const std::size_t n = std::min(size, d.capacity - d.at);
    if (d.content.size() < d.at + n) d.content.resize(d.at + n);
    std::copy_n(buffer, n, d.content.begin() + static_cast<std::ptrdiff_t>(d.at));
    d.at += n;
    return static_cast<ssize_t>(n);
  };
  io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    small_disk& d = *static_cast<small_disk*>(cookie);
    const off64_t base = whence == SEEK_SET ? 0
                         : whence == SEEK_CUR ? static_cast<off64_t>(d.at)
                                              : static_cast<off64_t>(d.content.size());
    if (base + *offset < 0) return -1;
    d.at = static_cast<std::size_t>(base + *offset);
    *offset = static_cast<off64_t>(d.at);
    return 0;
  };
  return fopencookie(&state, "w+", io);
}
#endif

#endif  // FRAMEPOKE_TESTS_TEMP_FILE_H_
