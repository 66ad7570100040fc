#include "platform.h"

#include <io.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::filesystem::path native_path(const std::string& path) {
  // fopen and the command line read narrow names in the ANSI code page;
  // std::filesystem would read them in the C library's locale, which is
  // "C", and so take any byte beyond ASCII for another character.
  const int size = static_cast<int>(path.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), wide_size);
  return wide;
}

int file_descriptor(std::FILE* file) { return _fileno(file); }

std::optional<std::uint64_t> regular_file_size(int descriptor) {
  struct _stat64 status {};
  if (descriptor < 0 || _fstat64(descriptor, &status) != 0 ||
      (status.st_mode & _S_IFMT) != _S_IFREG)
    return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::FILE* create_text_file(const std::string& path) {
  // The C runtime keeps the numbers 0 to 2 for the standard streams.
  return std::fopen(path.c_str(), "w");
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
struct file_identity {
  unsigned long long volume = 0;
  // Wine cannot tell the volume of a standard handle it was started with
  // from a Unix file, though it gives the file index (the inode number).
  bool volume_known = true;
  unsigned char index[16] = {};

  bool same_as(const file_identity& other) const {
    return std::memcmp(index, other.index, sizeof index) == 0 &&
           (volume == other.volume || !volume_known || !other.volume_known);
  }
};

std::optional<file_identity> identity(HANDLE handle, bool by_file_id) {
  file_identity id;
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
    const std::optional<file_identity> a = identity(first, by_file_id);
    const std::optional<file_identity> b = identity(second, by_file_id);
    if (a && b) return a->same_as(*b);
  }
  return false;
}

}  // namespace

bool is_standard_output(const std::filesystem::path& path) {
  const HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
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

namespace {

// Windows calls the console control handler on a thread of its own while
// the main thread goes on writing, so the two agree through one state:
// an event while nothing is held ends the process from the handler; while
// a routine is being written the handler only records it and waits, and
// the writer cuts the routine back and ends the process.
enum state : int { idle, held, interrupted, ending };
std::atomic<int> guard{idle};

[[noreturn]] void end_interrupted() {
  // What the default handling of Ctrl-C gives.
  ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace

int __stdcall on_console_event(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
    return FALSE;
  int expected = idle;
  if (guard.compare_exchange_strong(expected, ending)) end_interrupted();
  expected = held;
  guard.compare_exchange_strong(expected, interrupted);
  // The writer ends the process at its next step; for a closed console
  // Windows waits some seconds for that before it ends the process itself.
  for (;;) Sleep(INFINITE);
}

void prepare_output_writes() {
  // Windows has no file-size limit that ends a process.
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void hold_interrupts() {
  int expected = idle;
  // Refused only while the handler is ending the process already.
  if (!guard.compare_exchange_strong(expected, held)) end_interrupted();
}

bool interrupt_received() { return guard.load() == interrupted; }

void release_interrupts() {
  int expected = held;
  if (!guard.compare_exchange_strong(expected, idle)) end_interrupted();
}
