// How the programs check, open and replace their outputs, each wording the
// reasons; what a failure or an interrupt leaves is one of two rules:
// framepoke keeps each completed routine (`output_file`), framepoke-play
// replaces every output whole or none (`write_outputs`).
#ifndef FRAMEPOKE_OUTPUT_FILE_H_
#define FRAMEPOKE_OUTPUT_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"
#include "path_name.h"
#include "stdio_file.h"
#include "text_output.h"

/// What the file `output` names already is, so that it may not be written
/// over: one of the `inputs` inputs (`input`, each asked for in order until
/// one is it); with `streams`, then the standard output or error; `none`
/// when it names nothing known.
enum class output_clash { none, input, standard_output, standard_error };
output_clash clash_of(const std::optional<file_identity>& output, std::size_t inputs,
                      const identity_at& input, bool streams);

/// The run's output file, open from construction until `close`.
class output_file {
 public:
  /// Creates or empties the file at `path` and keeps it open, locked
  /// against other writers (`claim_output_file`). What the name reaches is
  /// checked first, by one identity, against `inputs` (whose paths are
  /// opened later) and the standard output and error: such an output is
  /// refused before it is touched, a file the open made taken back. An
  /// input is compared by its look in `looks` (look_at_inputs', in the
  /// order of `inputs`) where that reached something, else looked at once
  /// the output is open. Throws run_error: "output file ... is also an
  /// input file", "... is also the standard output" (for standard error),
  /// "... is also the standard error", "... is in use by another run" or
  /// "couldn't create file".
  output_file(std::string path, const std::vector<input_name>& inputs,
              const std::vector<name_look>& looks = {});

  /// Appends what `write` puts into the text_output it is given. The
  /// routine is appended whole or not at all: its size before is recorded,
  /// and when writing fails (run_error "couldn't write file") or anything
  /// else is thrown, the file is cut back to it. An interrupt meanwhile is
  /// held off; the file is cut back to that size at the next write, and the
  /// process then ends by the interrupt. On a device or a pipe there is
  /// nothing to cut back and interrupts are not held off. When cutting back
  /// fails, run_error "couldn't cut file ... back: it may hold a partial
  /// routine" is thrown instead; after an interrupt, that one is left held
  /// until the message is out (`release_interrupts`). Once the file is
  /// closed, "couldn't write file" is thrown and nothing written.
  void append(const std::function<void(text_output&)>& write);

  /// Closes the file. Throws run_error "couldn't write file" when the
  /// system reports a failure then, for writes it had taken on.
  void close();

 private:
  std::string path_;
  stdio_file file_;
  // A regular file's size, told once when it is claimed and then counted
  // as routines are appended, instead of a look at the file per routine
  // (bench/compare's screen workload); nothing for a device or a pipe.
  std::optional<std::uint64_t> size_;
};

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

#endif  // FRAMEPOKE_OUTPUT_FILE_H_
