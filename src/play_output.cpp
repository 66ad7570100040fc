#include "play_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "cost_error.h"
#include "stdio_file.h"

void write_file_in_place(const std::string& path, const std::string& text) {
  // A name of its own per run, so that two runs on one output do not
  // write into each other's file.
  std::random_device random;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  const std::string temporary = path + ".tmp-" + tag;
  int failure = 0;
  {
    // Text mode: lines end in CR LF on Windows, as on standard output there
    // and in framepoke's own files.
    stdio_file file(std::fopen(temporary.c_str(), "w"));
    if (!file) throw cost_error(path + ": " + std::strerror(errno));
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fflush(file.get()) != 0)
      failure = errno;
    if (std::fclose(file.release()) != 0 && failure == 0) failure = errno;
  }
  if (failure == 0 && !replace_file(temporary, path)) failure = errno;
  if (failure != 0) {
    std::remove(temporary.c_str());
    throw cost_error(path + ": " + std::strerror(failure));
  }
}
