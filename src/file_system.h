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

#include "stdio_file.h"
#include "windows_file_facts.h"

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

/// Which file-system object a name or an open file reaches, by what the
/// system tells of it: one look (`wide`), the device and inode, on POSIX;
/// two on Windows, FileIdInfo's (`wide`, whose 128-bit file index ReFS
/// needs) and GetFileInformationByHandle's (`narrow`), either of which may
/// be missing.
struct file_identity {
  std::optional<windows_file_facts> wide;
  std::optional<windows_file_facts> narrow;

  /// Whether both are one object: on POSIX the same device and inode; on
  /// Windows by a look both have, under same_windows_file, so that one file
  /// is one under any drive letter. False when nothing is known of either.
  bool operator==(const file_identity& other) const;
};

/// The identity of what `path` (as fopen reads it) names, following
/// symbolic links; nothing when it cannot be examined. One look per call,
/// so that a run over many inputs costs one per input.
std::optional<file_identity> identify_file(const std::string& path);

/// The identity of the open stream `file`; nothing when it cannot be told.
std::optional<file_identity> identify_file(std::FILE* file);

/// The console streams a file can be mistaken for.
enum class standard_stream { output, error };

/// The identity of the file open as the standard output or error; nothing
/// when the stream is closed or cannot be examined, and for a character
/// device such as a terminal or the null device, which keeps nothing of
/// what is written to it and so is no file to protect.
std::optional<file_identity> identify_standard_stream(standard_stream which);

/// The identity of what `path` names when that can be read only once, a
/// pipe, a FIFO or a socket; nothing for a regular file, a device, a
/// folder, a name that cannot be examined, and on Windows, where a pipe
/// reaches a program only as an inherited handle, the standard input,
/// which has no name it could be given twice.
std::optional<file_identity> single_read_identity(const std::string& path);

/// Opens `path` for reading as raw bytes, as fopen(path, "rb") does; null
/// when it cannot be opened. The stream's descriptor is never one of the
/// standard streams' (0, 1, 2), so that the names of a standard stream the
/// caller closed (/dev/stdin, /dev/fd/1, ...) reach nothing the run has
/// open and cannot be opened either, instead of opening one of the run's
/// own files again.
std::FILE* open_input_file(const std::string& path);

/// How far making the output file the run's went.
enum class output_open_result { opened, failed, in_use };

/// The output file as the run first opens it: for writing as text, on a
/// descriptor that is never one of the standard streams' (0, 1, 2), even
/// when one of them was closed when the program started, so that console
/// text cannot reach it; created when it did not exist, otherwise left as
/// it is, neither locked nor emptied. Opening never waits: a FIFO that no
/// one reads yet is left for claim_output_file.
struct output_opening {
  stdio_file file;        ///< null when it is not open (yet)
  bool created = false;   ///< this open made the file
  /// When `file` is null: `failed`, or `in_use` where another writer holds
  /// the file (Windows, whose share mode keeps it out).
  output_open_result result = output_open_result::failed;
  bool awaits_reader = false;  ///< a FIFO that no one reads yet
};

/// Opens the output file at `path` (output_opening).
output_opening open_output_file(const std::string& path);

/// Makes the opening's file the run's output: opens a FIFO that awaited a
/// reader, waiting for one; locks a regular file for the life of the stream
/// (while another stream holds the lock, in this process or another, the
/// file is left as it is and the result is `in_use`) and then empties it.
/// `opened` leaves `opening.file` ready to be written.
output_open_result claim_output_file(const std::string& path, output_opening& opening);

/// Cuts the file open as `file` back to `size` bytes and puts its position
/// there, so that the next write follows on; false when that fails.
bool truncate_file(std::FILE* file, std::uint64_t size);

/// A new, empty file open for reading and writing as raw bytes, in the
/// folder for temporary files (POSIX: TMPDIR, else /tmp; Windows: the
/// user's temporary folder), that no name reaches and that goes when the
/// stream is closed or the process ends. Its descriptor is never one of the
/// standard streams'. Null when it cannot be made.
std::FILE* open_temporary_file();

#endif  // FRAMEPOKE_FILE_SYSTEM_H_
