// Ownership of an open stdio stream.
#ifndef FRAMEPOKE_STDIO_FILE_H_
#define FRAMEPOKE_STDIO_FILE_H_

#include <cstdio>
#include <memory>

/// Closes the stream it is given, ignoring the result: where that matters
/// (a file written to), the owner releases the stream and closes it itself.
struct stdio_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open stdio stream, closed when it goes.
using stdio_file = std::unique_ptr<std::FILE, stdio_closer>;

#endif  // FRAMEPOKE_STDIO_FILE_H_
