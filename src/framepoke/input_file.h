// An input image of a pair, read as raw bytes.
#ifndef FRAMEPOKE_INPUT_FILE_H_
#define FRAMEPOKE_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "file_system.h"
#include "path_name.h"
#include "stdio_file.h"

/// A file open for reading as raw bytes, unbuffered (reads come in large
/// blocks), with the path that its messages name.
class input_file {
 public:
  /// Opens `path` (open_input_file). Throws run_error "couldn't read file"
  /// naming `path` when it cannot be opened, a name for a standard stream
  /// the caller closed among them, or is a directory. `known` is what a
  /// look at the name told of it (name_look::kind), taken instead of
  /// examining the open file; without it the file is examined.
  static input_file open(const std::string& path,
                         const std::optional<descriptor_kind>& known = std::nullopt);

  /// Takes over `file`, already open for reading, named `path` in messages;
  /// `known` as for `open`.
  input_file(std::FILE* file, std::string path,
             const std::optional<descriptor_kind>& known = std::nullopt);

  /// Moves past the first `offset` bytes when `offset` is positive, so that
  /// the next read starts at byte `offset` of the file: a regular file is
  /// positioned, any other input (a pipe, a FIFO, a character device) has
  /// its bytes read and dropped. An input that ends before then is at its
  /// end, as a regular file positioned past its end is. Throws run_error
  /// "couldn't read file" naming the path when a read fails.
  void skip_to(std::int32_t offset);

  /// Puts a regular file back at its first byte, so that it can be read
  /// again through the same open file. Throws run_error "couldn't read
  /// file" naming the path when it cannot be positioned.
  void restart();

  /// Reads up to `size` bytes into `buffer`; fewer only at the end of the
  /// file. Throws run_error "couldn't read file" naming the path when the
  /// read fails.
  std::size_t read(std::uint8_t* buffer, std::size_t size);

  /// The file's size, as it was when it was opened (or its name looked at,
  /// for a file opened with what that look told), when it is a regular
  /// file; nothing for a pipe, a FIFO or a device, or when it cannot be
  /// told.
  std::optional<std::uint64_t> size() const { return kind_.regular_size; }

  /// The path as opened, for messages.
  const std::string& path() const { return path_; }

 private:
  stdio_file file_;
  std::string path_;
  descriptor_kind kind_;
};

/// One look at each of `inputs` (look_at_name), in their order, taken
/// before anything is opened, for every check and open of them that
/// follows.
std::vector<name_look> look_at_inputs(const std::vector<input_name>& inputs);

/// Throws run_error "input file ... is named more than once, but it can be
/// read only once." when one of `inputs` that can be read only once (a
/// pipe, a FIFO or a socket) stands at more than one position of the list,
/// spelt the same way or not (the same device and inode); the message names
/// it as it was named first. `looks` are look_at_inputs' of `inputs`.
/// Regular files and devices may be named any number of times. Names that
/// cannot be examined are left to be reported when they are opened.
void refuse_inputs_read_twice(const std::vector<input_name>& inputs,
                              const std::vector<name_look>& looks);

#endif  // FRAMEPOKE_INPUT_FILE_H_
