#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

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

descriptor_kind examine_file(std::FILE* file) {
  descriptor_kind kind;
  struct _stat64 status {};
  // A stream without a descriptor (-2) would reach the invalid parameter
  // handler.
  const int descriptor = _fileno(file);
  if (descriptor < 0 || _fstat64(descriptor, &status) != 0) return kind;
  kind.directory = (status.st_mode & _S_IFMT) == _S_IFDIR;
  if ((status.st_mode & _S_IFMT) == _S_IFREG)
    kind.regular_size = static_cast<std::uint64_t>(status.st_size);
  return kind;
}

// Each of the name's questions is asked where it was before: a look at a
// name opens it, and there is nothing a single look would save.
name_look look_at_name(const std::string&) { return {}; }

std::FILE* open_input_file(const std::string& path) {
  // The C runtime keeps the numbers 0 to 2 for the standard streams, and
  // Windows has no names that reach a stream by its number.
  return std::fopen(path.c_str(), "rb");
}

namespace {

HANDLE handle_of(std::FILE* file) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// A stream in `mode` for `handle`, which it takes over (`flags` for the C
// runtime's descriptor); null when `handle` is not open or the stream
// cannot be made. The C runtime keeps the numbers 0 to 2 for the standard
// streams. Text mode by default, as fopen(path, "w") would give: every line
// feed becomes CR LF.
stdio_file stream_of(HANDLE handle, int flags = _O_WRONLY | _O_TEXT, const char* mode = "w") {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) CloseHandle(handle);
  stdio_file file(fd < 0 ? nullptr : _fdopen(fd, mode));
  if (fd >= 0 && !file) _close(fd);
  return file;
}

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

std::uint64_t file_time(const FILETIME& time) {
  return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

// Both looks at a file that Windows offers. Three questions for a file a
// name opened; a standard handle may need all six, and `standard_handle`
// asks them: Wine cannot tell the volume of a standard handle it was
// started with on a Unix file, though it gives the file index (the inode
// number), nor does GetFileInformationByHandle work on such a handle.
file_identity look_at(HANDLE handle, bool standard_handle = false) {
  file_identity looks;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info)) {
    file_identity::look narrow;
    narrow.volume = info.dwVolumeSerialNumber;
    std::memcpy(narrow.index.data(), &info.nFileIndexLow, sizeof info.nFileIndexLow);
    std::memcpy(narrow.index.data() + 4, &info.nFileIndexHigh, sizeof info.nFileIndexHigh);
    narrow.size_and_times = {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                             file_time(info.ftCreationTime), file_time(info.ftLastWriteTime)};
    looks.narrow = narrow;
  }
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    file_identity::look wide = looks.narrow.value_or(file_identity::look{});
    wide.volume = id.VolumeSerialNumber;
    static_assert(sizeof id.FileId == sizeof wide.index);
    std::memcpy(wide.index.data(), &id.FileId, sizeof wide.index);
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!looks.narrow &&
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
      wide.size_and_times = {static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                             static_cast<std::uint64_t>(basic.CreationTime.QuadPart),
                             static_cast<std::uint64_t>(basic.LastWriteTime.QuadPart)};
    }
    looks.wide = wide;
  }
  DWORD serial = 0;
  if (standard_handle &&
      !GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
    if (looks.wide) looks.wide->volume.reset();
    if (looks.narrow) looks.narrow->volume.reset();
  }
  return looks;
}

}  // namespace

output_opening open_output_file(const std::string& path) {
  // Other writers are kept out for as long as the run holds the file, and
  // a file another writer holds is left as it is: the share mode lets
  // others read it only.
  output_opening opening;
  const HANDLE handle = CreateFileW(native_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  opening.created = handle != INVALID_HANDLE_VALUE && error != ERROR_ALREADY_EXISTS;
  stdio_file file = stream_of(handle);
  if (file)
    opening.file_or_why_not = std::move(file);
  else if (error == ERROR_SHARING_VIOLATION)
    opening.file_or_why_not = output_open_result::in_use;
  return opening;
}

output_open_result claim_output_file(const std::string&, output_opening& opening) {
  // The share mode locked the file when it was opened.
  if (const auto* why_not = std::get_if<output_open_result>(&opening.file_or_why_not))
    return *why_not;
  const HANDLE handle = handle_of(opening.file());
  if (GetFileType(handle) != FILE_TYPE_DISK) return output_open_result::opened;
  // Windows has no replace-via-truncate to avoid, so the file is emptied
  // through the run's own handle.
  LARGE_INTEGER start{};
  return SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle)
             ? output_open_result::opened
             : output_open_result::failed;
}

std::uint64_t bytes_written_as_text(const char* data, std::size_t size) {
  return size + static_cast<std::uint64_t>(std::count(data, data + size, '\n'));
}

bool truncate_file(std::FILE* file, std::uint64_t size) {
  const auto at = static_cast<long long>(size);
  return _chsize_s(_fileno(file), at) == 0 && _fseeki64(file, at, SEEK_SET) == 0;
}

std::optional<file_identity> identify_native_file(const std::filesystem::path& path) {
  // The handles tell one file under any name: std::filesystem::equivalent
  // compares the drive letters first, so C:\x and Z:\...\x, which Wine
  // shows as one file, or a subst drive, would pass for two files. The
  // file is opened only to be examined: no access to its contents is asked
  // for, and others may do anything meanwhile.
  const HANDLE handle = CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const file_identity looks = look_at(handle);
  CloseHandle(handle);
  return looks;
}

std::optional<file_identity> identify_file(std::FILE* file) { return look_at(handle_of(file)); }

std::optional<file_identity> identify_standard_stream(standard_stream which) {
  const HANDLE console = GetStdHandle(which == standard_stream::input    ? STD_INPUT_HANDLE
                                      : which == standard_stream::output ? STD_OUTPUT_HANDLE
                                                                         : STD_ERROR_HANDLE);
  if (console == nullptr || console == INVALID_HANDLE_VALUE ||
      GetFileType(console) == FILE_TYPE_CHAR)
    return std::nullopt;
  return look_at(console, true);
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
  return stream_of(handle, _O_RDWR | _O_BINARY, "w+b").release();
}

// Windows has no names for a process's own streams that lead through links.
bool names_own_stream(const std::filesystem::path&) { return false; }

output_kind kind_of_output(const std::filesystem::path& path) {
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

bool may_write(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = errno_of(GetLastError());
    return false;
  }
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
  errno = EACCES;
  return false;
}

std::FILE* create_new_file(const std::filesystem::path& path, const std::filesystem::path&) {
  // The new file takes its folder's permissions, as the old one most often
  // did; a read-only old file is refused before.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_of(GetLastError());
    return nullptr;
  }
  stdio_file file = stream_of(handle);
  if (!file) {
    DeleteFileW(path.c_str());
    errno = EIO;
  }
  return file.release();
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  errno = errno_of(GetLastError());
  return false;
}

bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b) {
  const std::wstring& x = a.native();
  const std::wstring& y = b.native();
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}
