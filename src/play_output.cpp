#include "play_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "cost_error.h"
#include "cost_text.h"
#include "file_system.h"
#include "interrupts.h"

namespace {

// Writes `text` to `file` and closes it: 0, or the errno of the first
// failure.
int write_and_close(std::FILE* file, const std::string& text) {
  int failure = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
    failure = errno;
  if (std::fclose(file) != 0 && failure == 0) failure = errno;
  return failure;
}

}  // namespace

void write_file_in_place(const std::string& path, const std::string& text) {
  // Text mode throughout: lines end in CR LF on Windows, as on standard
  // output there and in framepoke's own files.
  // A FIFO, a device or anything else that is no regular file is written
  // into, as framepoke writes its own output: a file renamed over it would
  // take it away from its reader, and from everyone when it is /dev/null.
  std::error_code unknown;
  const std::filesystem::file_status status = std::filesystem::status(native_path(path), unknown);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    const int failure = file ? write_and_close(file, text) : errno;
    if (failure != 0) throw cost_error(shown_file_name(path) + ": " + std::strerror(failure));
    return;
  }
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
  std::FILE* file = std::fopen(temporary.c_str(), "w");
  if (!file) {
    const int failure = errno;
    release_interrupts();
    throw cost_error(shown_file_name(path) + ": " + std::strerror(failure));
  }
  int failure = write_and_close(file, text);
  if (failure == 0 && !interrupt_received() && !replace_file(temporary, path)) failure = errno;
  if (failure != 0 || interrupt_received()) std::remove(temporary.c_str());
  release_interrupts();
  if (failure != 0) throw cost_error(shown_file_name(path) + ": " + std::strerror(failure));
}
