// framepoke-play's output files: made beside their name and renamed into
// place once complete, so that a failed run leaves no file that looks made;
// a FIFO or a device is written into as it is.
#ifndef FRAMEPOKE_PLAY_OUTPUT_H_
#define FRAMEPOKE_PLAY_OUTPUT_H_

#include <string>

/// Writes `text` to a new file beside `path` and renames it to `path`,
/// replacing any regular file of that name; into `path` itself when that
/// is a FIFO, a device or anything else but a regular file. Throws
/// cost_error "PATH: REASON" (the system's words) when it cannot; the new
/// file is then removed. Holds interrupts while the new file exists
/// (prepare_output_writes first): one that comes removes it and ends the
/// process, `path` left as it was.
void write_file_in_place(const std::string& path, const std::string& text);

/// Renames `from` to `to`, replacing `to` where it exists; false (errno
/// set) when the system refuses. POSIX's rename does; on Windows it is
/// MoveFileEx with MOVEFILE_REPLACE_EXISTING.
bool replace_file(const std::string& from, const std::string& to);

#endif  // FRAMEPOKE_PLAY_OUTPUT_H_
