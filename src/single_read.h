// Which inputs can be read only once: what differs between POSIX systems
// and Windows in telling them.
#ifndef FRAMEPOKE_SINGLE_READ_H_
#define FRAMEPOKE_SINGLE_READ_H_

#include <cstdint>
#include <optional>
#include <string>

/// The file-system object behind a name.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const file_identity&) const = default;
};

/// The identity of what `path` names (as fopen reads it) when that can be
/// read only once, a pipe, a FIFO or a socket; nothing for a regular file,
/// a device, a folder, a name that cannot be examined, and on Windows,
/// where the file system has no such names.
std::optional<file_identity> single_read_identity(const std::string& path);

#endif  // FRAMEPOKE_SINGLE_READ_H_
