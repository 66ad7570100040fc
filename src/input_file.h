// An input image of a pair, read as raw bytes.
#ifndef FRAMEPOKE_INPUT_FILE_H_
#define FRAMEPOKE_INPUT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

/// A file open for reading as raw bytes, unbuffered (reads come in large
/// blocks), with the path that its messages name.
class input_file {
 public:
  /// Opens `path`. Throws run_error "couldn't read file" naming `path` when
  /// it cannot be opened or is a directory.
  static input_file open(const std::string& path);

  /// Takes over `file`, already open for reading, named `path` in messages.
  input_file(std::FILE* file, std::string path);

  /// Moves past the first `offset` bytes when `offset` is positive, so that
  /// the next read starts at byte `offset` of the file: a regular file is
  /// positioned, any other input (a pipe, a FIFO, a character device) has
  /// its bytes read and dropped. An input that ends before then is at its
  /// end, as a regular file positioned past its end is. Throws run_error
  /// "couldn't read file" naming the path when a read fails.
  void skip_to(std::int32_t offset);

  /// Reads up to `size` bytes into `buffer`; fewer only at the end of the
  /// file. Throws run_error "couldn't read file" naming the path when the
  /// read fails.
  std::size_t read(std::uint8_t* buffer, std::size_t size);

  /// The path as opened, for messages.
  const std::string& path() const { return path_; }

 private:
  struct closer {
    void operator()(std::FILE* file) const;
  };
  std::unique_ptr<std::FILE, closer> file_;
  std::string path_;
};

#endif  // FRAMEPOKE_INPUT_FILE_H_
