#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::filesystem::path native_path(const std::string& path) {
  // fopen and the command line read narrow names in the ANSI code page;
  // std::filesystem would read them by the C library's locale instead,
  // which need not be that code page, and so could take a byte beyond
  // ASCII for another character.
  const int size = static_cast<int>(path.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), wide_size);
  return wide;
}

int file_descriptor(std::FILE* file) { return _fileno(file); }

descriptor_kind examine_descriptor(int descriptor) {
  descriptor_kind kind;
  struct _stat64 status {};
  if (descriptor < 0 || _fstat64(descriptor, &status) != 0) return kind;
  kind.directory = (status.st_mode & _S_IFMT) == _S_IFDIR;
  if ((status.st_mode & _S_IFMT) == _S_IFREG)
    kind.regular_size = static_cast<std::uint64_t>(status.st_size);
  return kind;
}

bool names_one_of(const std::filesystem::path& path, const std::vector<std::string>& others) {
  std::error_code ec;
  for (const std::string& other : others)
    if (std::filesystem::equivalent(path, native_path(other), ec)) return true;
  return false;
}

std::optional<file_identity> single_read_identity(const std::string&) { return std::nullopt; }

std::FILE* open_input_file(const std::string& path) {
  // The C runtime keeps the numbers 0 to 2 for the standard streams, and
  // Windows has no names that reach a stream by its number.
  return std::fopen(path.c_str(), "rb");
}

output_open_result open_output_file(const std::string& path, std::FILE*& file) {
  // Other writers are kept out for as long as the run holds the file, and
  // a file another writer holds is left as it is: the share mode lets
  // others read it only. Windows has no replace-via-truncate to avoid, so
  // the file is emptied through this handle.
  const HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_SHARING_VIOLATION ? output_open_result::in_use
                                                     : output_open_result::failed;
  if (GetFileType(handle) == FILE_TYPE_DISK) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
      CloseHandle(handle);
      return output_open_result::failed;
    }
  }
  // Text mode, as fopen(path, "w") would give: every line feed becomes CR
  // LF. The C runtime keeps the numbers 0 to 2 for the standard streams.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_TEXT);
  if (fd < 0) {
    CloseHandle(handle);
    return output_open_result::failed;
  }
  file = _fdopen(fd, "w");
  if (!file) {
    _close(fd);
    return output_open_result::failed;
  }
  return output_open_result::opened;
}

bool truncate_file(std::FILE* file, std::uint64_t size) {
  const auto at = static_cast<long long>(size);
  return _chsize_s(_fileno(file), at) == 0 && _fseeki64(file, at, SEEK_SET) == 0;
}

namespace {

// A file's volume serial number and file index, as Windows 8 and later give
// them for every handle (FileIdInfo); older systems need
// GetFileInformationByHandle, whose numbers are narrower, so both handles
// are examined the same way.
struct handle_identity {
  unsigned long long volume = 0;
  // Wine cannot tell the volume of a standard handle it was started with
  // from a Unix file, though it gives the file index (the inode number).
  bool volume_known = true;
  unsigned char index[16] = {};

  bool same_as(const handle_identity& other) const {
    return std::memcmp(index, other.index, sizeof index) == 0 &&
           (volume == other.volume || !volume_known || !other.volume_known);
  }
};

std::optional<handle_identity> identity(HANDLE handle, bool by_file_id) {
  handle_identity id;
  if (by_file_id) {
    FILE_ID_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) return std::nullopt;
    id.volume = info.VolumeSerialNumber;
    DWORD serial = 0;
    id.volume_known = GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr,
                                                    nullptr, nullptr, 0) != 0;
    static_assert(sizeof info.FileId == sizeof id.index);
    std::memcpy(id.index, &info.FileId, sizeof id.index);
  } else {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    id.volume = info.dwVolumeSerialNumber;
    std::memcpy(id.index, &info.nFileIndexLow, sizeof info.nFileIndexLow);
    std::memcpy(id.index + 4, &info.nFileIndexHigh, sizeof info.nFileIndexHigh);
  }
  return id;
}

bool same_file(HANDLE first, HANDLE second) {
  for (bool by_file_id : {true, false}) {
    const std::optional<handle_identity> a = identity(first, by_file_id);
    const std::optional<handle_identity> b = identity(second, by_file_id);
    if (a && b) return a->same_as(*b);
  }
  return false;
}

}  // namespace

bool is_standard_stream(const std::filesystem::path& path, standard_stream which) {
  const HANDLE console =
      GetStdHandle(which == standard_stream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE ||
      GetFileType(console) == FILE_TYPE_CHAR)
    return false;
  // Opened to be examined only; no access to its contents is asked for.
  const HANDLE named = CreateFileW(path.c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = same_file(console, named);
  CloseHandle(named);
  return same;
}


std::FILE* open_temporary_file() {
  // The C runtime's tmpfile may make its file in the root of the current
  // drive, where a user may not write.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  wchar_t name[MAX_PATH];
  if (GetTempFileNameW(folder, L"fpk", 0, name) == 0) return nullptr;
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "w+b");
  if (!file) _close(fd);
  return file;
}
