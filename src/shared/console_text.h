// The console streams' text on its way to the system, held back and handed
// on in whole lines or larger pieces.
#ifndef FRAMEPOKE_CONSOLE_TEXT_H_
#define FRAMEPOKE_CONSOLE_TEXT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

/// Holds the text of the standard output and the standard error and hands
/// it to a writer of each in pieces, keeping the order in which the two
/// streams were given their text: before one stream takes text, whatever
/// the other holds goes out. The standard output is handed on when asked
/// (flush) or when its buffer is full; the standard error a line at a time.
/// Not thread-safe: its owner guards it.
class console_text {
 public:
  /// One of the two streams.
  enum class stream { output, error };

  /// Writes a piece of a stream's text; false when it could not.
  using writer = std::function<bool(const char* data, std::size_t size)>;

  /// Text of the standard output goes to `output`, of the standard error to
  /// `error`; the output's buffer holds `capacity` characters (at least 1).
  console_text(writer output, writer error, std::size_t capacity = std::size_t{1} << 16);

  /// Appends `text` to `which`, after handing on what the other one holds.
  /// False once a write of `which`'s text has failed.
  bool write(stream which, std::string_view text);

  /// Hands on what `which` holds: all of the output's; the error's complete
  /// lines, whose end follows. False once a write of `which`'s text has
  /// failed.
  bool flush(stream which);

  /// Hands on everything both streams hold, as the process ends.
  void flush_all();

 private:
  struct held {
    writer write;
    std::string text;
    bool failed = false;
  };
  held& of(stream which) { return which == stream::output ? output_ : error_; }
  // Hands on the first `size` characters of `h`'s text.
  static void hand_on(held& h, std::size_t size);

  held output_;
  held error_;
  std::size_t capacity_;
};

#endif  // FRAMEPOKE_CONSOLE_TEXT_H_
