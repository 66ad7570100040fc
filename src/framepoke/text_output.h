// A buffered writer for the routine text.
#ifndef FRAMEPOKE_TEXT_OUTPUT_H_
#define FRAMEPOKE_TEXT_OUTPUT_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

/// Collects text in a large buffer and hands it to a sink in big pieces, so
/// that writing a line costs no call of its own. A sink that cannot write
/// throws; whatever it throws passes through every call here unchanged.
class text_output {
 public:
  /// Receives a piece of text, in order; throws when it cannot be written.
  using sink = std::function<void(const char* data, std::size_t size)>;

  /// The buffer's size unless one is given. A large one gives fewer and
  /// larger writes, which the system takes on faster where a routine runs
  /// to many megabytes (bench/compare's pair workloads, most at 50%
  /// differing); it is allocated, not cleared, so small routines pay
  /// nothing for it.
  static constexpr std::size_t default_capacity = std::size_t{1} << 20;

  /// A writer into `destination` whose buffer holds `capacity` characters
  /// (at least 64).
  explicit text_output(sink destination, std::size_t capacity = default_capacity);

  /// Appends `text`, through the buffer whatever its length.
  void write(std::string_view text);

  /// Room for at least `size` characters at the end of the buffer, which
  /// grows when it is smaller; `commit` then says how many were filled.
  char* claim(std::size_t size);

  /// Keeps the first `used` characters of the last `claim`.
  void commit(std::size_t used) { used_ += used; }

  /// Hands everything buffered to the sink.
  void flush();

 private:
  sink sink_;
  std::size_t capacity_;
  // Not zero-filled: a run of many small frames would otherwise spend much
  // of its time clearing a buffer it barely uses.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

#endif  // FRAMEPOKE_TEXT_OUTPUT_H_
