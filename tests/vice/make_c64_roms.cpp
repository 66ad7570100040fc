// Writes the project's own C64 ROM images (see c64_roms.h) into the folder
// named by its one argument, for running x64sc by hand as the tests do.
#include <exception>
#include <iostream>

#include "c64_roms.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_c64_roms FOLDER\n";
    return 2;
  }
  try {
    c64::write_rom_files(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
