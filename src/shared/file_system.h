// What differs between POSIX systems and Windows in how the run meets the
// file system: how a narrow file name reaches it, file sizes and
// identities, how an input is opened, how framepoke's output file is
// opened, locked and cut back, how framepoke-play's are made and renamed
// over, and where a temporary file is made.
#ifndef FRAMEPOKE_FILE_SYSTEM_H_
#define FRAMEPOKE_FILE_SYSTEM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "stdio_file.h"

/// The file system's name for `path` as fopen reads it: the bytes as they
/// are on POSIX; on Windows the ANSI code page, which std::filesystem would
/// otherwise not use for narrow names.
std::filesystem::path native_path(const std::string& path);

/// What the run asks of an open file, told by one look at it.
struct descriptor_kind {
  bool directory = false;                       ///< a folder, which holds no bytes to read
  std::optional<std::uint64_t> regular_size;   ///< a regular file's size
};

/// What the stream `file` has open; neither a folder nor a regular file
/// (a device, a pipe) when it has no descriptor or it cannot be told.
descriptor_kind examine_file(std::FILE* file);

/// Which file-system object a name or an open file reaches, by one or two
/// looks: POSIX's device and inode (`wide` alone); Windows's volume and
/// file index by FileIdInfo (`wide`, 128 bits for ReFS) and by
/// GetFileInformationByHandle (`narrow`), either of which may be missing.
struct file_identity {
  struct look {
    std::optional<std::uint64_t> volume;    ///< POSIX: the device; nothing when not told
    std::array<unsigned char, 16> index{};  ///< POSIX: the inode
    std::optional<std::array<std::uint64_t, 3>> size_and_times;  ///< Windows: FILETIMEs
    bool operator==(const look& other) const;  ///< the rule below
  };
  std::optional<look> wide, narrow;

  /// One object, by a look both have: the same index and the same volume
  /// (or one not known); where two volumes differ, the same size, creation
  /// and last-write time. On Windows one file can show two serials: Wine
  /// gives each drive letter its own, a share or a subst drive need not
  /// pass the local volume's on; another file that matches in all that is
  /// taken for it, the safe side. False when nothing is known of either.
  bool operator==(const file_identity& other) const;
};

/// The identity of what `path` (as fopen reads it) names, following links,
/// by one look; nothing when it cannot be examined.
std::optional<file_identity> identify_file(const std::string& path);

/// identify_file for a name already in the file system's own form
/// (native_path's).
std::optional<file_identity> identify_native_file(const std::filesystem::path& path);

/// The identity of the open stream `file`; nothing when it cannot be told.
std::optional<file_identity> identify_file(std::FILE* file);

/// The standard streams a file can be mistaken for.
enum class standard_stream { input, output, error };

/// The identity of the file open as the standard input, output or error; nothing
/// when it is closed, cannot be examined or is a character device (a
/// terminal, the null device), which keeps nothing of what it is given.
std::optional<file_identity> identify_standard_stream(standard_stream which);

/// The identity of what `path` names when that can be read only once, a
/// pipe, a FIFO or a socket; nothing for a regular file, a device, a
/// folder, a name that cannot be examined, and on Windows, where a pipe
/// reaches a program only as an inherited handle, the standard input,
/// which has no name it could be given twice.
std::optional<file_identity> single_read_identity(const std::string& path);

/// The identity the input at a position is compared by, if any.
using identity_at = std::function<std::optional<file_identity>(std::size_t)>;

/// The position of the first of `inputs` inputs that a later one names
/// again, each compared by `once` (the identity of what can be read only
/// once; nothing for what may be read any number of times); nothing when
/// none is named twice.
std::optional<std::size_t> first_named_twice(std::size_t inputs, const identity_at& once);

/// What one look at a name tells, for every question the run asks of an
/// input before and when it opens it; small, as a run may look at many
/// thousands of names and keep every look.
struct name_look {
  /// The look worked; nothing below is known otherwise. Never on Windows,
  /// where a look at a name opens it, so each question is asked where it
  /// was (identify_file, examine_file) instead.
  bool examined = false;
  bool single_read = false;  ///< a pipe, a FIFO or a socket (single_read_identity)
  descriptor_kind kind;      ///< what examine_file would tell once it is opened
  std::uint64_t volume = 0;  ///< the device, for identity_of
  std::uint64_t index = 0;   ///< the inode, for identity_of
};

/// One look at what `path` (as fopen reads it) names, following links.
name_look look_at_name(const std::string& path);

/// The identity `look` saw, as identify_file would have told it; nothing
/// when it was not examined.
std::optional<file_identity> identity_of(const name_look& look);

/// Opens `path` for reading as raw bytes, as fopen(path, "rb") does; null
/// when it cannot be opened. The stream's descriptor is never one of the
/// standard streams' (0, 1, 2), so that the names of a standard stream the
/// caller closed (/dev/stdin, /dev/fd/1, ...) reach nothing the run has
/// open and cannot be opened either, instead of opening one of the run's
/// own files again.
std::FILE* open_input_file(const std::string& path);

/// How far the output file is the run's.
enum class output_open_result { opened, failed, in_use, awaits_reader };

/// The output file as first opened: for writing as text, created when
/// missing, else as it was (neither locked nor emptied), without waiting
/// for a FIFO's reader (`awaits_reader`); `in_use` (Windows) where another
/// writer holds it. Never on descriptor 0, 1 or 2, even when one of them
/// was closed when the program started, so that console text cannot reach it.
struct output_opening {
  /// The file, never null; or why it is not open (`failed`, `in_use` or
  /// `awaits_reader`).
  std::variant<output_open_result, stdio_file> file_or_why_not = output_open_result::failed;
  bool created = false;  ///< this open made the file
  /// The file; null when it is not open.
  std::FILE* file() const {
    const stdio_file* open = std::get_if<stdio_file>(&file_or_why_not);
    return open ? open->get() : nullptr;
  }
};
output_opening open_output_file(const std::string& path);

/// Makes the opening's file the run's output, or says why not (`in_use`:
/// the file as it was): opens a FIFO, waiting for a reader; locks a regular
/// file for the life of the stream against other streams, in this process
/// or another, and then empties it.
output_open_result claim_output_file(const std::string& path, output_opening& opening);

/// The bytes that `size` characters at `data`, written whole through the
/// stream open_output_file opened, add to the file: as many on POSIX; on
/// Windows, whose text streams write each line feed as CR LF, one more per
/// line feed.
std::uint64_t bytes_written_as_text(const char* data, std::size_t size);

/// Cuts the file open as `file` back to `size` bytes and puts its position
/// there, so that the next write follows on; false when that fails.
bool truncate_file(std::FILE* file, std::uint64_t size);

// For framepoke-play's outputs (output_policy.h's write_outputs):

/// Whether `link`, a symbolic link, is one of the process's names for its
/// own open files (Linux: in /proc), which lead to the file itself and not
/// to a name of it.
bool names_own_stream(const std::filesystem::path& link);

/// What a name leads to, links followed.
enum class output_kind { none, regular, other };
output_kind kind_of_output(const std::filesystem::path& path);

/// Whether the process may write the file at `path`; false (errno set)
/// when it may not, or when that cannot be told.
bool may_write(const std::filesystem::path& path);

/// A new file at `path`, made only if nothing has that name (errno EEXIST
/// otherwise), open for writing as text, with the permission bits and,
/// where the process may set them, the owner and group of the regular file
/// at `like` where there is one; null (errno set) when it cannot be made.
std::FILE* create_new_file(const std::filesystem::path& path, const std::filesystem::path& like);

/// Renames `from` to `to`, replacing `to` where it exists; false (errno
/// set) when the system refuses. POSIX's rename does; on Windows it is
/// MoveFileEx with MOVEFILE_REPLACE_EXISTING.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

/// Whether two last components of a path name one entry of a folder: the
/// same bytes on POSIX, the same letters regardless of case on Windows.
bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b);

/// A new, empty file open for reading and writing as raw bytes, in the
/// folder for temporary files (POSIX: TMPDIR, else /tmp; Windows: the
/// user's temporary folder), that no name reaches and that goes when the
/// stream is closed or the process ends. Its descriptor is never one of the
/// standard streams'. Null when it cannot be made.
std::FILE* open_temporary_file();

#endif  // FRAMEPOKE_FILE_SYSTEM_H_
