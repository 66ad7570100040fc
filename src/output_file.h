// The output file's life: created or emptied and opened once per run, then
// one routine appended per pair, each whole or not at all.
#ifndef FRAMEPOKE_OUTPUT_FILE_H_
#define FRAMEPOKE_OUTPUT_FILE_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text_output.h"

/// The run's output file, open from construction until `close`.
class output_file {
 public:
  /// Creates or empties the file at `path` and keeps it open. `inputs` are
  /// the input paths as they will be opened. An output that already names
  /// one of them, or the file open as the standard output, is refused
  /// before it is touched; one that did not exist and turns out, once
  /// created, to be an input is removed again. Throws run_error: "output
  /// file ... is also an input file", "output file ... is also the
  /// standard output" (for standard error) or "couldn't create file".
  /// From here on the process is prepared for writing it
  /// (`prepare_output_writes`).
  output_file(std::string path, const std::vector<std::string>& inputs);

  /// Appends what `write` puts into the text_output it is given. The
  /// routine is appended whole or not at all: its size before is recorded,
  /// and when writing fails (run_error "couldn't write file") or anything
  /// else is thrown, the file is cut back to it. An interrupt meanwhile is
  /// held off; the file is cut back to that size at the next write, and the
  /// process then ends by the interrupt. On a device or a pipe there is
  /// nothing to cut back and interrupts are not held off.
  void append(const std::function<void(text_output&)>& write);

  /// Closes the file. Throws run_error "couldn't write file" when the
  /// system reports a failure then, for writes it had taken on.
  void close();

  /// The path as given.
  const std::string& path() const { return path_; }

 private:
  struct closer {
    void operator()(std::FILE* file) const;
  };
  std::string path_;
  std::unique_ptr<std::FILE, closer> file_;
};

#endif  // FRAMEPOKE_OUTPUT_FILE_H_
