#include "difference_table.h"

#include <utility>

namespace {

difference_table compare(pair_reader& inputs, input_file& destination, bool followed) {
  difference_table table;
  std::uint64_t base = 0;
  inputs.read_pair(destination, followed,
                   [&](const std::uint8_t* source, const std::uint8_t* dst, std::size_t size) {
                     collect_differences(source, dst, size, base, table.entries);
                     base += size;
                   });
  return table;
}

}  // namespace

std::size_t difference_table::memory_bytes() const {
  std::size_t bytes = 0;
  for (const offset_list& entry : entries) bytes += entry.memory_bytes();
  return bytes;
}

difference_table build_difference_table(pair_reader& inputs, input_file destination,
                                        bool followed) {
  return compare(inputs, destination, followed);
}

difference_table build_difference_table(input_file source, input_file& destination,
                                        std::int32_t skip) {
  pair_reader inputs(std::move(source), skip);
  return compare(inputs, destination, false);
}
