// What differs between POSIX systems and Windows, kept out of the run's own
// code: how a narrow file name reaches the file system, file sizes by
// descriptor, and what a console interrupt does to the output file.
#ifndef FRAMEPOKE_PLATFORM_H_
#define FRAMEPOKE_PLATFORM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

/// The file system's name for `path` as fopen reads it: the bytes as they
/// are on POSIX; on Windows the ANSI code page, which std::filesystem would
/// otherwise not use for narrow names.
std::filesystem::path native_path(const std::string& path);

/// The descriptor of the open stream `file`.
int file_descriptor(std::FILE* file);

/// Size of the regular file open on `descriptor`; nothing for a device, a
/// pipe or when it cannot be told.
std::optional<std::uint64_t> regular_file_size(int descriptor);

/// Cuts the file open on `descriptor` back to `size` bytes; false when that
/// fails.
bool truncate_file(int descriptor, std::uint64_t size);

/// From now until `stop_interrupt_rollback`, an interrupt (SIGINT, SIGTERM
/// or SIGHUP where there are signals) cuts the file open on `descriptor`
/// back to `size` bytes and then ends the process by that same signal, so
/// the caller sees the interruption. Where the platform offers no safe way
/// to do this, nothing happens.
void start_interrupt_rollback(int descriptor, std::uint64_t size);

/// Ends what `start_interrupt_rollback` began: an interrupt from now on
/// ends the process without touching the file, as it would by default.
void stop_interrupt_rollback();

#endif  // FRAMEPOKE_PLATFORM_H_
