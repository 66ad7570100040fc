#include "difference_table.h"

#include <memory>
#include <utility>
#include <span>

#include "run_error.h"

namespace {

// A source read from its input, with the interface of kept_bytes' source.
class stream_source {
 public:
  explicit stream_source(input_file& input)
      : input_(input), block_(new std::uint8_t[read_block_bytes]) {}

  void skip_source(std::int32_t skip) { input_.skip_to(skip); }
  std::span<const std::uint8_t> read(std::size_t size) {
    return {block_.get(), input_.read(block_.get(), size)};
  }
  const std::string& source_path() const { return input_.path(); }

 private:
  input_file& input_;
  // Not zero-filled: every byte is read into before it is looked at, and a
  // run of many small frames would otherwise spend its time clearing them.
  const std::unique_ptr<std::uint8_t[]> block_;
};

// `dst` is a block of `read_block_bytes` to read the destination into.
template <typename Source>
difference_table compare(Source& source, input_file& destination, std::int32_t skip,
                         kept_bytes* keep, std::uint8_t* dst) {
  difference_table table;
  source.skip_source(skip);
  destination.skip_to(skip);
  if (keep) {
    std::optional<std::uint64_t> size = destination.size();
    if (size) *size -= std::min<std::uint64_t>(*size, skip > 0 ? std::uint64_t(skip) : 0);
    keep->begin_destination(destination.path(), size);
  }

  std::uint64_t base = 0;
  for (;;) {
    const std::span<const std::uint8_t> src = source.read(read_block_bytes);
    const std::size_t got = src.size();
    if (got == 0) break;
    const std::size_t matched = destination.read(dst, got);
    if (matched < got)
      throw run_error("destination file \"" + destination.path() +
                      "\" is shorter than source file \"" + source.source_path() + "\".");
    collect_differences(src.data(), dst, got, base, table.entries);
    // Only now, with this block of the source compared, may the
    // destination's bytes take its place.
    if (keep) keep->keep(dst, got);
    base += got;
    if (got < read_block_bytes) break;
  }
  if (keep) keep->turn(std::move(destination));
  return table;
}

}  // namespace

std::size_t difference_table::memory_bytes() const {
  std::size_t bytes = 0;
  for (const offset_list& entry : entries) bytes += entry.memory_bytes();
  return bytes;
}

difference_table build_difference_table(input_file& source, input_file& destination,
                                        std::int32_t skip) {
  stream_source stream(source);
  // Not zero-filled, as the source's block.
  const std::unique_ptr<std::uint8_t[]> dst(new std::uint8_t[read_block_bytes]);
  return compare(stream, destination, skip, nullptr, dst.get());
}

difference_table build_difference_table(kept_bytes& kept, input_file destination,
                                        std::int32_t skip, bool keep_destination) {
  return compare(kept, destination, skip, keep_destination ? &kept : nullptr,
                 kept.destination_block(read_block_bytes));
}
