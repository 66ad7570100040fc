// framepoke's output file, where each completed routine stays whatever
// ends the run, on the checks every program's outputs share.
#ifndef FRAMEPOKE_OUTPUT_FILE_H_
#define FRAMEPOKE_OUTPUT_FILE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"
#include "output_policy.h"
#include "path_name.h"
#include "stdio_file.h"
#include "text_output.h"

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

#endif  // FRAMEPOKE_OUTPUT_FILE_H_
