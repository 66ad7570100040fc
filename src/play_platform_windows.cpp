/*
 * Renames a file over another through the Win32 API.
 */
#include <windows.h>

#include <cerrno>

#include "play_output.h"

bool replace_file(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // MoveFileEx reports through GetLastError, so the cause is turned into the errno that callers
  // read.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}
