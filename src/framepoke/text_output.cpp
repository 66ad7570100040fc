#include "text_output.h"

#include <algorithm>
#include <cstring>

text_output::text_output(sink destination, std::size_t capacity)
    : sink_(std::move(destination)),
      capacity_(std::max<std::size_t>(capacity, 64)),
      buffer_(new char[capacity_]) {}

char* text_output::claim(std::size_t size) {
  if (capacity_ - used_ >= size) return buffer_.get() + used_;
  // Too small a rest: flushes, and grows the buffer where even all of it is.
  flush();
  if (capacity_ < size) {
    buffer_.reset(new char[size]);
    capacity_ = size;
  }
  return buffer_.get();
}

void text_output::write(std::string_view text) {
  while (!text.empty()) {
    if (used_ == capacity_) flush();
    const std::size_t n = std::min(text.size(), capacity_ - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void text_output::flush() {
  // Emptied first, so that nothing is handed on twice after a sink threw.
  const std::size_t pending = used_;
  used_ = 0;
  if (pending > 0) sink_(buffer_.get(), pending);
}
