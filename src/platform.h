// What differs between POSIX systems and Windows, kept out of the run's own
// code: how a narrow file name reaches the file system, file sizes and
// identities, and how interrupts and file-size limits meet the output file.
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

/// The descriptor of the open stream `file`; -1 for a stream that has none.
int file_descriptor(std::FILE* file);

/// Size of the regular file open on `descriptor`; nothing for a device, a
/// pipe, a stream without a descriptor or when it cannot be told.
std::optional<std::uint64_t> regular_file_size(int descriptor);

/// Opens `path` for writing as text, creating or emptying it, like
/// fopen(path, "w"). The stream's descriptor is never one of the standard
/// streams' (0, 1, 2), even when one of them was closed when the program
/// started, so that console text cannot reach it. Null when it fails.
std::FILE* create_text_file(const std::string& path);

/// Cuts the file open as `file` back to `size` bytes and puts its position
/// there, so that the next write follows on; false when that fails.
bool truncate_file(std::FILE* file, std::uint64_t size);

/// Whether `path` names the file open as the standard output: the same
/// file-system object (device and inode; on Windows volume serial number
/// and file index). False when the standard output is closed, when either
/// cannot be examined, and for a character device such as a terminal or
/// the null device, which keeps nothing of what is written to it.
bool is_standard_output(const std::filesystem::path& path);

/// Prepares the process for writing the output file; called once it is
/// open. From then on a file-size limit makes a write fail (EFBIG) instead
/// of ending the process, and an interrupt (SIGINT, SIGTERM or SIGHUP;
/// Ctrl-C, Ctrl-Break or closing the console on Windows) goes through
/// `hold_interrupts`: while they are not held it ends the process at once,
/// as it would by default; a signal ignored when the program started stays
/// ignored.
void prepare_output_writes();

/// From now until `release_interrupts` an interrupt does not end the
/// process but is recorded; `interrupt_received` then says so. The holder
/// must not wait for anything that may never come (input, a pipe's reader).
void hold_interrupts();

/// Whether an interrupt came while they were held.
bool interrupt_received();

/// Ends the hold. An interrupt that came meanwhile now ends the process the
/// way it would have by default: by the same signal, so the caller sees
/// 128 + n; on Windows with STATUS_CONTROL_C_EXIT.
void release_interrupts();

#ifdef _WIN32
/// The console control handler `prepare_output_writes` installs, which
/// Windows calls on a thread of its own. For Ctrl-C, Ctrl-Break and
/// closing the console it ends the process at once while interrupts are
/// not held; while they are, it records the event and waits for the holder
/// to end the process. Returns FALSE for the events it leaves alone.
int __stdcall on_console_event(unsigned long event);
#endif

#endif  // FRAMEPOKE_PLATFORM_H_
