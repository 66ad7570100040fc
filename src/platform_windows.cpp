#include "platform.h"

#include <io.h>
#include <sys/stat.h>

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
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
    return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool truncate_file(int descriptor, std::uint64_t size) {
  return _chsize_s(descriptor, static_cast<long long>(size)) == 0;
}

// A console control handler runs on a thread of its own while the main
// thread goes on writing, so it cannot cut the file back safely without
// stopping the writer first. Ctrl-C and Ctrl-Break therefore end the run
// as they do by default; the README says what such a run leaves behind.
void start_interrupt_rollback(int, std::uint64_t) {}

void stop_interrupt_rollback() {}
