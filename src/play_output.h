// framepoke-play's output files: each made as a new file beside the file its
// name leads to and renamed over it once complete, so that a failed run
// leaves no file that looks made; what is no regular file (a FIFO, a
// device, a name for one of the process's streams) is written into as it
// is.
#ifndef FRAMEPOKE_PLAY_OUTPUT_H_
#define FRAMEPOKE_PLAY_OUTPUT_H_

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

/// A text for the output file `path` (as fopen reads it).
struct output_text {
  std::string path;
  std::string text;
};

/// Writes every text to its file. First those written into as they are:
/// a FIFO, a device, anything else that is no regular file, and a name a
/// link leads from to one of the process's own streams (/proc/self/fd/N,
/// /dev/stdout), so that nothing waits for a reader while a new file
/// exists. Then the others, each to a new file of its own made exclusively
/// in the folder of the file its name leads to (every symbolic link
/// followed, so that a link stays a link), with the old file's permission
/// bits, and its owner and group where the process may set them; and then
/// these are renamed into place, one after the other. Throws cost_error
/// "PATH: REASON" (the system's words) when a file cannot be written or
/// renamed; every new file not yet renamed is then removed. Interrupts are
/// held (prepare_output_writes first) from before the first new file
/// exists: one that comes before the renames removes the new files and
/// ends the process, every output left as it was. From the first rename
/// on they stay held until the process ends, so that a run that has
/// replaced an output ends with its status, not by a signal.
void write_outputs(std::vector<output_text> outputs);

/// Whether output files named `a` and `b` would be one file, whether it
/// exists yet or not: the same file where both names lead to one; else,
/// where neither leads to a file yet, the same folder and the same last
/// name (on Windows regardless of case).
bool same_output(const std::string& a, const std::string& b);

/// Throws cost_error "PATH: Permission denied" when `path` leads to a
/// regular file the process may not write, which a rename would replace
/// all the same.
void refuse_unwritable_output(const std::string& path);

// What differs between POSIX and Windows, in play_platform_*.cpp.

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

#endif  // FRAMEPOKE_PLAY_OUTPUT_H_
