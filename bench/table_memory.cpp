// Prints what the difference table of one pair holds in memory:
//   table_memory SOURCE DESTINATION
// -> "<differing positions> <table bytes> <bytes per position>"
#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>

#include "difference_table.h"
#include "input_file.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  try {
    input_file source = input_file::open(argv[1]);
    input_file destination = input_file::open(argv[2]);
    const difference_table table = build_difference_table(std::move(source), destination, 0);
    unsigned long long positions = 0;
    for (const offset_list& entry : table.entries)
      entry.for_each([&](std::uint64_t) { ++positions; });
    const double per =
        positions ? static_cast<double>(table.memory_bytes()) / static_cast<double>(positions) : 0.0;
    std::printf("%llu %zu %.2f\n", positions, table.memory_bytes(), per);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "table_memory: %s\n", failure.what());
    return 1;
  }
}
