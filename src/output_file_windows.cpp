#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "output_file.h"

namespace fs = std::filesystem;

namespace {

// The errno the C runtime would give for `error`, as far as the messages
// tell them apart.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    default: return EIO;
  }
}

}  // namespace

// Windows has no names for a process's own streams that lead through links.
bool names_own_stream(const fs::path&) { return false; }

output_kind kind_of_output(const fs::path& path) {
  // NUL, CON and a pipe's name open as no file on a disk, and are written
  // into as they are.
  const HANDLE handle = CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? output_kind::none
                                                                          : output_kind::regular;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  const bool folder = disk && GetFileInformationByHandle(handle, &info) &&
                      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(handle);
  return disk && !folder ? output_kind::regular : output_kind::other;
}

bool may_write(const fs::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = errno_of(GetLastError());
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  errno = EACCES;
  return false;
}

std::FILE* create_new_file(const fs::path& path, const fs::path&) {
  // The new file takes its folder's permissions, as the old one most often
  // did; a read-only old file is refused before.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  // Text mode, as fopen(path, "w") would give: every line feed becomes CR LF.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
  if (fd < 0) {
    CloseHandle(handle);
    DeleteFileW(path.c_str());
    errno = EIO;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "w");
  if (!file) {
    _close(fd);
    DeleteFileW(path.c_str());
    errno = EIO;
  }
  return file;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  errno = errno_of(GetLastError());
  return false;
}

bool same_entry_name(const fs::path& a, const fs::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}
