#include "play_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "cost_error.h"
#include "interrupts.h"
#include "stdio_file.h"

void write_file_in_place(const std::string& path, const std::string& text) {
  // A name of its own per run, so that two runs on one output do not
  // write into each other's file.
  std::random_device random;
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(random()));
  const std::string temporary = path + ".tmp-" + tag;
  // From before the new file exists until it is renamed or removed, an
  // interrupt waits, so that none is left beside the output; one that came
  // meanwhile removes it and leaves the output as it was.
  hold_interrupts();
  int failure = 0;
  {
    // Text mode: lines end in CR LF on Windows, as on standard output there
    // and in framepoke's own files.
    stdio_file file(std::fopen(temporary.c_str(), "w"));
    if (!file) {
      failure = errno;
      release_interrupts();
      throw cost_error(path + ": " + std::strerror(failure));
    }
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() ||
        std::fflush(file.get()) != 0)
      failure = errno;
    if (std::fclose(file.release()) != 0 && failure == 0) failure = errno;
  }
  if (failure == 0 && !interrupt_received() && !replace_file(temporary, path)) failure = errno;
  if (failure != 0 || interrupt_received()) std::remove(temporary.c_str());
  release_interrupts();
  if (failure != 0) throw cost_error(path + ": " + std::strerror(failure));
}
