/*
 * Decides when held text goes to its writer. Both write and flush pass through hand_on, which sets
 * a stream's failed flag for good, so later calls keep reporting the failure. Only flush_all sends
 * an unfinished line of the error stream without new output text forcing it out.
 */
#include "console_text.h"

#include <algorithm>
#include <utility>

// A capacity of 0 would leave write's loop taking no characters and never ending.
console_text::console_text(writer output, writer error, std::size_t capacity)
    : output_{std::move(output), {}, false},
      error_{std::move(error), {}, false},
      capacity_(std::max<std::size_t>(capacity, 1)) {}

void console_text::hand_on(held& h, std::size_t size) {
  if (size == 0) return;
  // Dropped whether or not it could be written, so that nothing is written
  // twice after a failure.
  if (!h.write(h.text.data(), size)) h.failed = true;
  h.text.erase(0, size);
}

bool console_text::write(stream which, std::string_view text) {
  held& other = of(which == stream::output ? stream::error : stream::output);
  hand_on(other, other.text.size());
  held& own = of(which);
  if (which == stream::error) {
    own.text.append(text);
    hand_on(own, own.text.rfind('\n') + 1);  // npos + 1 is 0: no line ends yet
  } else {
    while (!text.empty()) {
      // Room is made only when more text comes: with capacity 4, "abcdef" hands on "abcd" and
      // holds "ef".
      if (own.text.size() >= capacity_) hand_on(own, own.text.size());
      const std::size_t n = std::min(text.size(), capacity_ - own.text.size());
      own.text.append(text.substr(0, n));
      text.remove_prefix(n);
    }
  }
  return !own.failed;
}

bool console_text::flush(stream which) {
  held& own = of(which);
  hand_on(own, which == stream::output ? own.text.size() : own.text.rfind('\n') + 1);
  return !own.failed;
}

void console_text::flush_all() {
  hand_on(output_, output_.text.size());
  hand_on(error_, error_.text.size());
}
