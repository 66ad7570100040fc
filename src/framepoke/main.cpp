// framepoke's entry point: everything else lives in run_framepoke so tests
// can run it in-process.
#include <iostream>

#include "console_streams.h"
#include "framepoke.h"

int main(int argc, char* argv[]) {
  prepare_console_streams();
  return run_framepoke(argc, argv, std::cout, std::cerr);
}
