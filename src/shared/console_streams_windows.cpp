#include "console_streams.h"

#include <io.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "console_text.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The C runtime leaves a console's standard output and error unbuffered,
// and its fwrite then writes such a stream a character at a time: one
// console write per character, each a round trip to the console.

// The console control handler, and an interrupt that ends the process,
// write the held text from a thread of their own.
std::timed_mutex guard;
// Made once and never destroyed, so that whatever flushes std::cout and
// std::cerr at the very end still finds it.
console_text* held_text = nullptr;

// Through the C runtime's descriptor, so that line feeds become CR LF as
// before and the bytes reach the console in the same code page.
bool write_descriptor(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX / 2));
    const int written = _write(fd, data, chunk);
    if (written <= 0) return false;
    const std::size_t done = std::min(static_cast<std::size_t>(written), size);
    data += done;
    size -= done;
  }
  return true;
}

// std::cout's or std::cerr's buffer, which keeps nothing itself: every
// character goes to held_text.
class console_buffer : public std::streambuf {
 public:
  explicit console_buffer(console_text::stream which) : which_(which) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return put(&ch, 1) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    return put(data, static_cast<std::size_t>(size)) ? size : 0;
  }
  int sync() override {
    const std::lock_guard<std::timed_mutex> lock(guard);
    return held_text->flush(which_) ? 0 : -1;
  }

 private:
  bool put(const char* data, std::size_t size) {
    const std::lock_guard<std::timed_mutex> lock(guard);
    return held_text->write(which_, std::string_view(data, size));
  }
  console_text::stream which_;
};

BOOL WINAPI write_before_the_end(DWORD) {
  write_pending_console_text();
  return FALSE;  // the next handler, or the default one, ends the process
}

}  // namespace

void prepare_console_streams() {
  const bool output = _isatty(1) != 0;
  const bool error = _isatty(2) != 0;
  if (!output && !error) return;  // files and pipes are buffered by the C runtime
  held_text = new console_text(
      [](const char* data, std::size_t size) { return write_descriptor(1, data, size); },
      [](const char* data, std::size_t size) { return write_descriptor(2, data, size); });
  if (output) std::cout.rdbuf(new console_buffer(console_text::stream::output));
  if (error) std::cerr.rdbuf(new console_buffer(console_text::stream::error));
  // Before the standard streams' own flush at exit, which would leave a
  // standard error's last line behind were it not complete.
  std::atexit(write_pending_console_text);
  SetConsoleCtrlHandler(write_before_the_end, TRUE);
}

void show_console_text(std::ostream& out) {
  if (dynamic_cast<console_buffer*>(out.rdbuf())) out.flush();
}

void write_pending_console_text() {
  if (!held_text) return;
  // Waits for a write under way on another thread, but not for ever: a
  // thread ended while it held the text (ExitProcess ends the others first)
  // must not keep the process from ending.
  if (!guard.try_lock_for(std::chrono::seconds(1))) return;
  held_text->flush_all();
  guard.unlock();
}
