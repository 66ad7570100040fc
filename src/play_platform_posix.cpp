/*
 * Renames a file over another with POSIX rename, which swaps the name atomically.
 */
#include <cstdio>

#include "play_output.h"

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
