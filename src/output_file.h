// The output file's life: created or emptied once, then one routine
// appended per pair, each whole or not at all.
#ifndef FRAMEPOKE_OUTPUT_FILE_H_
#define FRAMEPOKE_OUTPUT_FILE_H_

#include <functional>
#include <string>
#include <vector>

#include "text_output.h"

/// The run's output file.
class output_file {
 public:
  /// Creates or empties the file at `path`. `inputs` are the input paths as
  /// they will be opened. An output that already names one of them is
  /// refused before it is touched; one that did not exist and turns out,
  /// once created, to be one of them is removed again. Throws run_error:
  /// "output file ... is also an input file", "couldn't create file" or
  /// "couldn't write file".
  output_file(std::string path, const std::vector<std::string>& inputs);

  /// Opens the file for appending and appends what `write` puts into the
  /// text_output it is given. The routine is appended whole or not at all:
  /// when writing fails (run_error "couldn't write file") or anything else
  /// is thrown, and when an interrupt ends the process meanwhile, the file
  /// is cut back to its size before the call. On a device there is nothing
  /// to cut back.
  void append(const std::function<void(text_output&)>& write) const;

  /// The path as given.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif  // FRAMEPOKE_OUTPUT_FILE_H_
