/*
 * Takes a FIFO's or socket's identity from stat, which follows symbolic links, so two names of one
 * pipe compare equal.
 */
#include <sys/stat.h>

#include "single_read.h"

std::optional<file_identity> single_read_identity(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
    return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)};
}
