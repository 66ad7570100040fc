// Prints what the difference table of one pair holds in memory:
//   table_memory SOURCE DESTINATION
// -> "<differing positions> <table bytes> <bytes per position>"
#include <cstdio>

#include "difference_table.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* source = std::fopen(argv[1], "rb");
  std::FILE* destination = std::fopen(argv[2], "rb");
  if (!source || !destination) return 1;
  const difference_table table =
      build_difference_table(source, destination, 0, "    ", "sta", "INFILE_SRC");
  if (table.status != table_status::complete) return 1;
  unsigned long long positions = 0;
  for (const offset_list& entry : table.entries) positions += entry.size();
  const double per = positions ? static_cast<double>(table.memory_bytes()) / static_cast<double>(positions) : 0.0;
  std::printf("%llu %zu %.2f\n", positions, table.memory_bytes(), per);
  return 0;
}
