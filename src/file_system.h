// What differs between POSIX systems and Windows in how the run meets the
// file system: how a narrow file name reaches it, file sizes and
// identities, how an input is opened, how the output file is opened,
// locked and cut back, and where a temporary file is made.
#ifndef FRAMEPOKE_FILE_SYSTEM_H_
#define FRAMEPOKE_FILE_SYSTEM_H_

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The file system's name for `path` as fopen reads it: the bytes as they
/// are on POSIX; on Windows the ANSI code page, which std::filesystem would
/// otherwise not use for narrow names.
std::filesystem::path native_path(const std::string& path);

/// The descriptor of the open stream `file`; -1 for a stream that has none.
int file_descriptor(std::FILE* file);

/// What the run asks of an open file, told by one look at it.
struct descriptor_kind {
  bool directory = false;                       ///< a folder, which holds no bytes to read
  std::optional<std::uint64_t> regular_size;   ///< a regular file's size
};

/// What is open on `descriptor`; neither a folder nor a regular file when
/// it cannot be told.
descriptor_kind examine_descriptor(int descriptor);

/// Size of the regular file open on `descriptor`; nothing for a device, a
/// pipe, a stream without a descriptor or when it cannot be told.
inline std::optional<std::uint64_t> regular_file_size(int descriptor) {
  return examine_descriptor(descriptor).regular_size;
}

/// The file-system object behind a name.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const file_identity&) const = default;
};

/// The identity of what `path` names (as fopen reads it) when that can be
/// read only once, a pipe, a FIFO or a socket; nothing for a regular file,
/// a device, a folder, a name that cannot be examined, and on Windows,
/// where a pipe reaches a program only as an inherited handle, the
/// standard input, which has no name it could be given twice.
std::optional<file_identity> single_read_identity(const std::string& path);

/// Whether `path` names the same file-system object as one of `others`,
/// following symbolic links: on POSIX the same device and inode; on
/// Windows what the open files say of themselves (same_windows_file), so
/// that one file is one under any drive letter. False for names that cannot
/// be examined. `path` is examined once, so that a
/// run over many inputs costs one look per input.
bool names_one_of(const std::filesystem::path& path, const std::vector<std::string>& others);

/// Opens `path` for reading as raw bytes, as fopen(path, "rb") does; null
/// when it cannot be opened. The stream's descriptor is never one of the
/// standard streams' (0, 1, 2), so that the names of a standard stream the
/// caller closed (/dev/stdin, /dev/fd/1, ...) reach nothing the run has
/// open and cannot be opened either, instead of opening one of the run's
/// own files again.
std::FILE* open_input_file(const std::string& path);

/// How opening the output file went.
enum class output_open_result { opened, failed, in_use };

/// Opens `path` for writing as text, creating it or, once no other writer
/// holds it, emptying it, like fopen(path, "w"). A regular file is locked
/// for the life of the stream: while another stream holds the lock, in this
/// process or another, the file is left as it is and the result is
/// `in_use`. The stream's descriptor is never one of the standard streams'
/// (0, 1, 2), even when one of them was closed when the program started, so
/// that console text cannot reach it. `file` is set only when `opened`.
output_open_result open_output_file(const std::string& path, std::FILE*& file);

/// Cuts the file open as `file` back to `size` bytes and puts its position
/// there, so that the next write follows on; false when that fails.
bool truncate_file(std::FILE* file, std::uint64_t size);

/// The console streams a file can be mistaken for.
enum class standard_stream { output, error };

/// Whether `path` names the file open as the standard output or error: the
/// same file-system object (device and inode; on Windows as
/// names_one_of tells it). False when the stream is closed, when either
/// cannot be examined, and for a character device such as a terminal or
/// the null device, which keeps nothing of what is written to it.
bool is_standard_stream(const std::filesystem::path& path, standard_stream which);

/// A new, empty file open for reading and writing as raw bytes, in the
/// folder for temporary files (POSIX: TMPDIR, else /tmp; Windows: the
/// user's temporary folder), that no name reaches and that goes when the
/// stream is closed or the process ends. Its descriptor is never one of the
/// standard streams'. Null when it cannot be made.
std::FILE* open_temporary_file();

#endif  // FRAMEPOKE_FILE_SYSTEM_H_
