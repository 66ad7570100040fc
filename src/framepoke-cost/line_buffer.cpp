/*
 * Gathers written text in held_ and passes it to the target up to the last line end. Single
 * characters and longer pieces meet in xsputn, and hand_on does the writing for it and for sync.
 */
#include "line_buffer.h"

#include <cstddef>
#include <string_view>

line_buffer::~line_buffer() {
  try {
    sync();
  } catch (...) {
    // A target that throws has lost the line already; a destructor that
    // threw during unwinding would end the process instead.
  }
}

line_buffer::int_type line_buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize line_buffer::xsputn(const char* text, std::streamsize n) {
  const std::string_view piece(text, static_cast<std::size_t>(n));
  held_ += piece;
  // With "ab" held and "c\nd" written, line_end is 1: 5 - 3 + 1 + 1 = 4 bytes go out and "d"
  // stays.
  const std::size_t line_end = piece.rfind('\n');
  if (line_end != std::string_view::npos &&
      !hand_on(held_.size() - piece.size() + line_end + 1))
    return 0;
  return n;
}

int line_buffer::sync() { return held_.empty() || hand_on(held_.size()) ? 0 : -1; }

bool line_buffer::hand_on(std::size_t n) {
  target_.write(held_.data(), static_cast<std::streamsize>(n));
  target_.flush();
  // Erased even when the target failed, so a later flush does not send it again.
  held_.erase(0, n);
  return static_cast<bool>(target_);
}
