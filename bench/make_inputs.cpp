// Writes the benchmark's input files.
//   make_inputs pair SIZE PERCENT SEED SOURCE DESTINATION
//     SOURCE: SIZE random bytes; DESTINATION: a copy in which PERCENT% of the
//     bytes, at distinct random positions, hold a different value.
//   make_inputs frames COUNT SIZE PERCENT SEED PREFIX
//     PREFIX000.bin ...: COUNT frames of SIZE bytes; each frame differs from
//     the one before in PERCENT% of its bytes, at random positions.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::uint64_t state = 0;

std::uint64_t next_random() {  // splitmix64
  std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  return z ^ (z >> 31);
}

void fill_random(std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    std::uint64_t r = next_random();
    for (std::size_t k = 0; k < 8 && i + k < bytes.size(); ++k)
      bytes[i + k] = static_cast<std::uint8_t>(r >> (8 * k));
  }
}

// Changes `count` distinct random positions of `bytes` to another value.
void change_positions(std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::vector<bool> changed(bytes.size());
  while (count > 0) {
    std::size_t at = static_cast<std::size_t>(next_random() % bytes.size());
    if (changed[at]) continue;
    changed[at] = true;
    bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1 + next_random() % 255));
    --count;
  }
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pair" && argc == 7) {
    std::vector<std::uint8_t> bytes(std::strtoull(argv[2], nullptr, 0));
    const double percent = std::strtod(argv[3], nullptr);
    state = std::strtoull(argv[4], nullptr, 0);
    fill_random(bytes);
    if (!write_file(argv[5], bytes)) return 1;
    change_positions(bytes, static_cast<std::size_t>(static_cast<double>(bytes.size()) * percent / 100));
    return write_file(argv[6], bytes) ? 0 : 1;
  }
  if (mode == "frames" && argc == 7) {
    const unsigned long count = std::strtoul(argv[2], nullptr, 0);
    std::vector<std::uint8_t> bytes(std::strtoull(argv[3], nullptr, 0));
    const double percent = std::strtod(argv[4], nullptr);
    state = std::strtoull(argv[5], nullptr, 0);
    fill_random(bytes);
    for (unsigned long i = 0; i < count; ++i) {
      if (i > 0)
        change_positions(bytes,
                         static_cast<std::size_t>(static_cast<double>(bytes.size()) * percent / 100));
      char name[16];
      std::snprintf(name, sizeof name, "%03lu.bin", i);
      if (!write_file(std::string(argv[6]) + name, bytes)) return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: make_inputs pair SIZE PERCENT SEED SOURCE DESTINATION\n"
                       "       make_inputs frames COUNT SIZE PERCENT SEED PREFIX\n");
  return 2;
}
