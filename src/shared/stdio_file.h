// Ownership of an open stdio stream.
#ifndef FRAMEPOKE_STDIO_FILE_H_
#define FRAMEPOKE_STDIO_FILE_H_

#include <cstddef>
#include <cstdio>
#include <memory>

/// How much every input is read at a time: large enough that the cost of a
/// read call vanishes, small enough to stay in cache while it is compared.
inline constexpr std::size_t read_block_bytes = std::size_t{1} << 16;

/// Closes the stream it is given, ignoring the result: where that matters
/// (a file written to), the owner releases the stream and closes it itself.
struct stdio_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// An open stdio stream, closed when it goes.
using stdio_file = std::unique_ptr<std::FILE, stdio_closer>;

#endif  // FRAMEPOKE_STDIO_FILE_H_
