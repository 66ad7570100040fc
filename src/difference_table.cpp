#include "difference_table.h"

#include <memory>

#include "run_error.h"

namespace {

// Both inputs are read in blocks of this size: large enough that the cost of
// a read call vanishes, small enough to stay in cache while it is compared.
constexpr std::size_t block_bytes = std::size_t{1} << 16;

}  // namespace

std::size_t difference_table::memory_bytes() const {
  std::size_t bytes = 0;
  for (const offset_list& entry : entries) bytes += entry.memory_bytes();
  return bytes;
}

difference_table build_difference_table(input_file& source, input_file& destination,
                                        std::int32_t skip) {
  difference_table table;

  source.skip_to(skip);
  destination.skip_to(skip);

  // Not zero-filled: every byte is read into before it is looked at, and a
  // run of many small frames would otherwise spend its time clearing them.
  const std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[block_bytes]);
  const std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[block_bytes]);
  std::uint64_t base = 0;
  for (;;) {
    const std::size_t got = source.read(src.get(), block_bytes);
    if (got == 0) return table;
    const std::size_t matched = destination.read(dst.get(), got);
    if (matched < got)
      throw run_error("\nError: destination file \"" + destination.path() +
                      "\" is shorter than source file \"" + source.path() + "\".\n");
    collect_differences(src.get(), dst.get(), got, base, table.entries);
    base += got;
    if (got < block_bytes) return table;
  }
}
