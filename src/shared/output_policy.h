// Which names every program may take as an output (each words the reasons),
// and framepoke-play's rule that its outputs are replaced whole or not at
// all; framepoke's, that completed routines stay, is its output_file.
#ifndef FRAMEPOKE_OUTPUT_POLICY_H_
#define FRAMEPOKE_OUTPUT_POLICY_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"

/// What the file `output` names already is, so that it may not be written
/// over: one of the `inputs` inputs (`input`, each asked for in order until
/// one is it); with `streams`, then the standard output or error; `none`
/// when it names nothing known.
enum class output_clash { none, input, standard_output, standard_error };
output_clash clash_of(const std::optional<file_identity>& output, std::size_t inputs,
                      const identity_at& input, bool streams);

/// Why write_outputs or refuse_unwritable_output failed: the output as
/// named and the system's errno.
struct output_failure {
  std::string path;
  int error;
};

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
/// these are renamed into place, one after the other. Throws
/// output_failure when a file cannot be written or renamed, every new file
/// not yet renamed removed. Interrupts are held (prepare_output_writes
/// first) from before the first new file exists: one that comes before the
/// renames removes the new files and ends the process, every output left
/// as it was. From the first rename on they stay held until the process
/// ends, so that a run that has replaced an output ends with its status.
void write_outputs(std::vector<output_text> outputs);

/// Whether output files named `a` and `b` would be one file, whether it
/// exists yet or not: the same file where both names lead to one; else,
/// where neither leads to a file yet, the same folder and the same last
/// name (on Windows regardless of case).
bool same_output(const std::string& a, const std::string& b);

/// Throws output_failure when `path` leads to a regular file the process
/// may not write, which write_outputs' rename would replace all the same.
void refuse_unwritable_output(const std::string& path);

#endif  // FRAMEPOKE_OUTPUT_POLICY_H_
