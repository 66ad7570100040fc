#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

void read_standard_input_as_bytes() { _setmode(_fileno(stdin), _O_BINARY); }

std::FILE* open_file_to_read(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // The C library says EINVAL for a name holding '*', '?' or another
  // character that file names cannot hold; to the user that is no such file.
  if (!file && errno == EINVAL) errno = ENOENT;
  return file;
}

bool is_platform_help_word(std::string_view argument) { return argument == "/?"; }

bool c1_controls_possible() { return GetACP() == CP_UTF8; }
