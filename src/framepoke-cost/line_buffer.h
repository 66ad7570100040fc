// What framepoke-cost writes on standard error, handed on a line at a time:
// std::cerr writes every piece of a message at once, so a message of nine
// pieces cost nine writes.
#ifndef FRAMEPOKE_LINE_BUFFER_H_
#define FRAMEPOKE_LINE_BUFFER_H_

#include <ostream>
#include <streambuf>
#include <string>

/// A stream buffer that holds what is written through it and hands it on
/// to `target` in whole lines: each piece written that ends one or more
/// lines is followed by one write of those lines to `target` and a flush
/// of it, so that `target` sees at most one write per line and every line
/// as soon as it is complete, in the order written. What is left of a line
/// is handed on at a flush (pubsync) and when the buffer goes, also when
/// an exception unwinds it.
class line_buffer : public std::streambuf {
 public:
  explicit line_buffer(std::ostream& target) : target_(target) {}
  line_buffer(const line_buffer&) = delete;
  line_buffer& operator=(const line_buffer&) = delete;
  ~line_buffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize n) override;
  int sync() override;

 private:
  // Hands on the first `n` bytes held; false when `target` failed.
  bool hand_on(std::size_t n);

  std::ostream& target_;
  std::string held_;
};

#endif  // FRAMEPOKE_LINE_BUFFER_H_
